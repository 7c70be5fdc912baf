/*
 * Runs a rewrite over a table of rows and turns each row that goes wrong into a test failure at
 * the caller's line. failureOf takes one row through four steps, read, rewrite, verify and print,
 * and returns at the first that fails, because the next needs its result. An empty string means
 * that the row passed.
 */
#include "support/RewriteTable.hpp"

#include "support/Verifier.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "foundation/Assert.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace QvTest {

namespace {

/// What went wrong with one row, or nothing.
std::string failureOf(std::string_view aDecls, Rewrite const& aRow, FcnRewrite const& aRewrite,
                      Typing aTyping) {
    std::string report = "rewrite of  " + aRow.fBefore + "\n  expected  " + aRow.fAfter +
                         (aRow.fUnchanged ? "  (unchanged)" : "") + "\n";
    ReadResult read;
    try {
        read = readFcn(aDecls, aRow.fBefore, aTyping);
    } catch (std::runtime_error const& failure) {
        return report + "  the input does not read: " + failure.what();
    }
    try {
        aRewrite(read.fFcn);
    } catch (foundation::AssertionFailure const& failure) {
        // Handlers are tried in order, so an assertion in the rewrite reports as failed and
        // another std::exception as threw.
        return report + "  failed    " + failure.what();
    } catch (std::exception const& failure) {
        return report + "  threw     " + failure.what();
    }
    // An unsound graph is not printed: the printer may never reach the end of it.
    std::vector<std::string> problems = verifyFcn(read.fFcn);
    if (!problems.empty()) {
        report += "  left an unsound graph:";
        for (std::string const& problem : problems) report += "\n    " + problem;
        return report;
    }
    std::string got = bodyText(read.cfg());
    if (got == aRow.fAfter) return {};
    return report + "  got       " + got;
}

} // namespace

void expectRewrites(std::string_view aDecls, std::initializer_list<Rewrite> aRows,
                    FcnRewrite const& aRewrite, Typing aTyping, std::source_location aWhere) {
    // ADD_FAILURE_AT does not return from the function, so the rows after a failing one still run.
    for (Rewrite const& row : aRows) {
        std::string failure = failureOf(aDecls, row, aRewrite, aTyping);
        if (!failure.empty()) ADD_FAILURE_AT(aWhere.file_name(), aWhere.line()) << failure;
    }
}

} // namespace QvTest
