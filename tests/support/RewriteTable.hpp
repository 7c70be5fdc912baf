#pragma once
// Tables of rewrites, text in and text out. A row is a body before the rewrite and the body after
// it, or unchanged. Each row is read into a context of its own, rewritten, verified and printed on
// one line; a failing row reports its input, what was expected and what came, and the problems
// of a graph that the rewrite left unsound.
//
//     expectRewrites("int32 a, b;", {
//         {"a = b + 0;", "a = b;"},
//         {"a = b + 1;", unchanged},
//     }, dropAddedZeros);
//
// A transform class plugs in as an overload that wraps the run of the class in a FcnRewrite.

#include "support/IrReader.hpp"

#include <functional>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>

namespace QvTest {

/// The after of a row whose body must come out as it went in.
struct Unchanged {};
inline constexpr Unchanged unchanged{};

struct Rewrite {
    Rewrite(char const* aBefore, char const* aAfter) : fBefore(aBefore), fAfter(aAfter) {}
    Rewrite(char const* aBefore, Unchanged) : fBefore(aBefore), fAfter(aBefore), fUnchanged(true) {}
    std::string fBefore;
    std::string fAfter;
    bool fUnchanged = false;
};

/// What a table runs on the function that a row reads.
using FcnRewrite = std::function<void(CG::Fcn*)>;

/// Runs every row; a failure is reported at the caller's line.
void expectRewrites(std::string_view aDecls, std::initializer_list<Rewrite> aRows,
                    FcnRewrite const& aRewrite, Typing aTyping = Typing::Core,
                    std::source_location aWhere = std::source_location::current());

} // namespace QvTest
