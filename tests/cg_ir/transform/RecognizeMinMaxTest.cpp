/*
 * Checks the pass that turns a conditional over an ordering comparison into a min or max call.
 * Tables of bodies before and after fix which conditionals are rewritten and in what operand
 * order. One test follows a source location from the conditional to the call, and the last one
 * evaluates functions before and after the pass and compares the results. The pass changes the IR
 * in place, so whatever is compared with the old state is read separately or collected before
 * recognize runs.
 */
#include "cg_ir/transform/RecognizeMinMax.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

// Runs the pass over the whole global scope of the context that owns the function, not over aFcn
// alone. The tables take it as their callback; the other tests call it directly.
void recognize(CG::Fcn* aFcn) {
    CG::Service service;
    CG::transform::RecognizeMinMax().apply(aFcn->ctx()->globalScope(), service);
}

TEST(RecognizeMinMax, MakesEachConditionalOverItsOwnComparisonACall) {
    // A greater-than counts as a less-than with its sides swapped, and the call keeps the order of
    // that less-than: a > b ? a : b is b < a ? a : b and becomes max(b, a).
    expectRewrites("int32 a, b, c; struct S { int32 x; } s; int32[3] m;",
                   {
                       {"c = a < b ? a : b;", "c = min(a, b);"},
                       {"c = a < b ? b : a;", "c = max(a, b);"},
                       {"c = a > b ? a : b;", "c = max(b, a);"},
                       {"c = a > b ? b : a;", "c = min(b, a);"},
                       {"c = a <= b ? a : b;", "c = min(a, b);"},
                       {"c = a >= b ? a : b;", "c = max(b, a);"},
                       {"c = a < 0 ? a : 0;", "c = min(a, 0);"},
                       {"c = s.x + 1 < m[1] ? s.x + 1 : m[1];", "c = min(s.x + 1, m[1]);"},
                       // Nested conditionals are recognised first.
                       {"c = (a < b ? a : b) + (b > c ? b : c);", "c = min(a, b) + max(c, b);"},
                   },
                   recognize);
}

TEST(RecognizeMinMax, LeavesWhatItCannotRewriteExactly) {
    // For x = 0.0 and y = -0.0, x <= y holds and yields 0.0, while x < y fails and yields -0.0.
    // One min call cannot stand for both, so the double rows are stricter than the int32 rows of
    // the table above.
    expectRewrites(
        "int32 a, b, c; double x, y, z; fcn g() -> (int32);",
        {
            // Not the operands of the comparison, or not in a comparison that orders them.
            {"c = a < b ? a : c;", unchanged},
            {"c = a < b ? a + 1 : b;", unchanged},
            {"c = a == b ? a : b;", unchanged},
            {"c = a != b ? a : b;", unchanged},
            // Operands with effects would run twice or not at all.
            {"c = g() < b ? g() : b;", unchanged},
            {"c = (a = 1) < b ? a = 1 : b;", unchanged},
            // Equal floating values may differ in the sign of zero: only the strict forms are
            // exact.
            {"z = x <= y ? x : y;", unchanged},
            {"z = x >= y ? y : x;", unchanged},
            {"z = x < y ? x : y;", "z = min(x, y);"},
        },
        recognize);
}

TEST(RecognizeMinMax, TheCallTakesTheConditionalsSourceLocation) {
    QvTest::ReadResult read = QvTest::readFcn("int32 a, b, c;", "c = a < b ? a : b;");
    // The pointer argument only carries the type T and is passed as null. The last match in
    // statement order wins, which is enough because the body holds one conditional before the pass
    // and one call after it.
    auto findIn = [&read]<class T>(T*) {
        CG::Expr* found = nullptr;
        for (CG::Stmt* stmt : CG::statements(read.cfg()))
            for (T* expr : CG::postOrder<T>(stmt)) found = expr;
        return found;
    };
    CG::Expr* conditional = findIn(static_cast<CG::ConditionalExpr*>(nullptr));
    ASSERT_NE(conditional, nullptr);
    CG::SourceLocation const location{7, 3, 11, 0};
    read.fCtx->tags().set(conditional, CG::TagSourceLocation::category(),
                          std::make_unique<CG::TagSourceLocation>(location));
    recognize(read.fFcn);
    CG::Expr* call = findIn(static_cast<CG::CallExpr*>(nullptr));
    ASSERT_NE(call, nullptr);
    ASSERT_NE(call->getLocation(), nullptr);
    EXPECT_EQ(*call->getLocation(), location);
}

/// Runs f(u1, u2) on the pairs, before and after the recognition; expects the same results.
void expectSameResults(char const* aType, char const* aBody,
                       std::vector<std::vector<double>> const& aPairs) {
    std::string decls =
        std::string("in ") + aType + " u1; in " + aType + " u2; out " + aType + " y1;";
    // Two separate readings of the same text, each with its own context, because recognize changes
    // its function in place and would leave nothing to compare with.
    QvTest::ReadResult before = QvTest::readFcn(decls, aBody);
    QvTest::ReadResult after = QvTest::readFcn(decls, aBody);
    recognize(after.fFcn);
    ASSERT_EQ(QvTest::verifyFcn(after.fFcn), std::vector<std::string>{}) << aBody;
    // A body that the pass left alone would give equal results trivially. aBody must be spelled
    // exactly as bodyText prints it, since any other spelling would differ even without a rewrite.
    ASSERT_NE(QvTest::bodyText(after.cfg()), aBody) << "not recognised: " << aBody;
    QvTest::Evaluator runBefore(before.fCtx.get());
    QvTest::Evaluator runAfter(after.fCtx.get());
    CG::Type* type = before.fFcn->inputType(0);
    bool const floating = type->typeKind() == CG::TypeKind::Double;
    for (std::vector<double> const& pair : aPairs) {
        // Integer inputs travel as doubles so that one table type serves both cases; the cast
        // gives small values such as -7 back exactly.
        auto value = [&](double aNumber) {
            return floating ? QvTest::Value::floating(type, aNumber)
                            : QvTest::Value::integer(type, static_cast<std::int64_t>(aNumber));
        };
        std::vector<QvTest::Value> inputs{value(pair[0]), value(pair[1])};
        QvTest::Value expected = runBefore.run(before.fFcn, inputs);
        QvTest::Value got = runAfter.run(after.fFcn, inputs);
        std::string where =
            std::string(aBody) + " on " + std::to_string(pair[0]) + ", " + std::to_string(pair[1]);
        // NaN is unequal to itself, so it is matched by kind. -0.0 == 0.0 holds, so the sign bit
        // is compared as well.
        if (floating) {
            EXPECT_EQ(std::isnan(got.asDouble()), std::isnan(expected.asDouble())) << where;
            if (!std::isnan(expected.asDouble())) {
                EXPECT_EQ(got.asDouble(), expected.asDouble()) << where;
                EXPECT_EQ(std::signbit(got.asDouble()), std::signbit(expected.asDouble())) << where;
            }
        } else {
            EXPECT_EQ(got.asInt(), expected.asInt()) << where;
        }
    }
}

TEST(RecognizeMinMax, ComputesWhatTheConditionalComputed) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<double>> const integers{{1, 2}, {2, 1}, {-3, -3}, {0, -7}};
    // With u1 < u2 ? u1 : u2, both pairs of zeros compare equal and yield u2 with its sign, {nan,
    // 1} yields 1 and {1, nan} yields nan.
    std::vector<std::vector<double>> const reals{{1.5, 2}, {2, 1.5}, {-0.0, 0.0}, {0.0, -0.0},
                                                 {nan, 1}, {1, nan}, {3, 3}};
    char const* const strict[] = {"y1 = u1 < u2 ? u1 : u2;", "y1 = u1 < u2 ? u2 : u1;",
                                  "y1 = u1 > u2 ? u1 : u2;", "y1 = u1 > u2 ? u2 : u1;"};
    for (char const* body : strict) {
        expectSameResults("int32", body, integers);
        expectSameResults("double", body, reals);
    }
    // Doubles are left out here: the pass keeps the non-strict forms for them, so the check in
    // expectSameResults that the body changed would fail.
    for (char const* body : {"y1 = u1 <= u2 ? u1 : u2;", "y1 = u1 >= u2 ? u2 : u1;"})
        expectSameResults("int32", body, integers);
}

} // namespace
