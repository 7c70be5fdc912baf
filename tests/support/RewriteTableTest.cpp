/*
 * Tests the rewrite tables with a small rewrite, dropAddedZeros, and with rewrites that go wrong
 * on purpose. The first test expects its table to pass; the second runs four tables that must fail
 * and checks the text of each report.
 */
#include "support/RewriteTable.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

// Each cast rests on the isa check before it, so the order of the tests matters. A constant that
// is not a QuasiNumericConst gives false, as a variable does.
bool isZero(CG::Expr const* aExpr) {
    if (!CG::ConstExpr::isa(aExpr)) return false;
    CG::Const const* value = static_cast<CG::ConstExpr const*>(aExpr)->value();
    return CG::QuasiNumericConst::isa(value) &&
           static_cast<CG::QuasiNumericConst const*>(value)->isZero();
}

/// Replaces every x + 0 by x, innermost first.
void dropAddedZeros(CG::Fcn* aFcn) {
    // In b + 0 + 0, read as (b + 0) + 0, the inner sum becomes b first, and the outer one then has
    // b as its lhs. Only the right side is looked at, so 0 + b stays.
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::AddExpr* sum : CG::postOrder<CG::AddExpr>(stmt))
            if (isZero(sum->rhs())) sum->replaceWith(sum->lhs());
}

TEST(RewriteTable, ComparesEachRowWithWhatTheRewriteLeaves) {
    expectRewrites("int32 a, b, c, i; double y;",
                   {
                       {"a = b + 0;", "a = b;"},
                       {"a = (b + 0) * c;", "a = b * c;"},
                       {"a = b + 0 + 0;", "a = b;"},
                       {"y = y + 0.0;", "y = y;"},
                       {"if (a + 0 > 0) { b = c + 0; }", "if (a > 0) { b = c; }"},
                       {"for (i = 0; i < a + 0; i += 1) {}", "for (i = 0; i < a; i += 1) {}"},
                       {"a = 0 + b;", unchanged},
                       {"a = b + 1;", unchanged},
                   },
                   dropAddedZeros);
}

void expectAWrongBody() {
    expectRewrites("int32 a, b;", {{"a = b + 0;", unchanged}}, dropAddedZeros);
}

void readAnUnreadableRow() { expectRewrites("int32 a;", {{"a = ;", unchanged}}, dropAddedZeros); }

/// Leads the first statement back into itself: nothing reaches the end any more.
void loopForever(CG::Fcn* aFcn) {
    CG::Stmt* first = aFcn->cfg()->start()->successor(0);
    first->outPort(0)->connect(first->inPort(0));
}
void leaveAnUnsoundGraph() { expectRewrites("int32 a;", {{"a = 1;", unchanged}}, loopForever); }

// The start has no second out port, so asking for index 1 trips an assertion.
void failAnAssertion(CG::Fcn* aFcn) { aFcn->cfg()->start()->outPort(1); }
void runAFailingRewrite() { expectRewrites("int32 a;", {{"a = 1;", unchanged}}, failAnAssertion); }

TEST(RewriteTable, ReportsTheInputWhatWasExpectedAndWhatCame) {
    // The macro wants exactly one nonfatal failure whose text contains the given part, so a bad
    // row must not report twice.
    EXPECT_NONFATAL_FAILURE(expectAWrongBody(), "rewrite of  a = b + 0;\n"
                                                "  expected  a = b + 0;  (unchanged)\n"
                                                "  got       a = b;");
    EXPECT_NONFATAL_FAILURE(readAnUnreadableRow(),
                            "the input does not read: 1:5: expected an expression");
    EXPECT_NONFATAL_FAILURE(leaveAnUnsoundGraph(), "left an unsound graph:\n"
                                                   "    the end is not reachable from the start");
    EXPECT_NONFATAL_FAILURE(runAFailingRewrite(), "failed    ");
}

} // namespace
