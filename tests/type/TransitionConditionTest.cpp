/*
 * Runs the transition condition checker over small functions read from text and looks at what it
 * reports. The fixture parses a body, records it with the coder as the code of a transition or a
 * state, and tags its calls with a source location. Checking then hands back the printed
 * statements that the diagnostics point to. A body has to be registered before it is checked,
 * since the checker is given the coder and takes the function's role from there.
 */
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "type/TransitionConditionTypeChecker.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The declared functions share one signature, int32 to boolean, so a test that swaps one for
// another changes the name (or the builtin mark) and not the types.
constexpr char kDecls[] =
    "int32 x, y; fcn ifWhileCond(int32) -> (boolean); fcn ifWhileCondition(int32) -> "
    "(boolean); fcn IfWhileCond(int32) -> (boolean); builtin fcn bi(int32) -> (boolean);";

struct TransitionConditions : ::testing::Test {
    CG::Ctx ctx;
    QV::cdr::CtxCoder coder{&ctx, {}};
    host::HostServices services;
    QvTest::IrReader reader{&ctx};

    /// The function of the body, made the code of a transition unless told otherwise; every call
    /// gets a location of the given kind.
    CG::Fcn* fcn(std::string const& aBody, bool aTransition = true, int aSource = 5,
                 std::uint32_t aLocationKind = 4) {
        CG::Fcn* fcn = reader.readFcn(kDecls, aBody);
        QV::cdr::FcnInfoSettings info;
        if (aTransition)
            info.fObject = QV::ir::Transition(new QV::ir::Transition::Impl());
        else
            info.fObject = QV::ir::State(new QV::ir::State::Impl());
        info.fSource = aSource;
        coder.setFcnInfo(fcn, info);
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                ctx.tags().set(call, CG::TagSourceLocation::category(),
                               std::make_unique<CG::TagSourceLocation>(
                                   CG::SourceLocation{1, 0, 4, aLocationKind}));
        return fcn;
    }

    /// The printed if statements that were reported, in order.
    std::vector<std::string> check(CG::Fcn* aFcn) {
        QV::xform::TransitionConditionTypeChecker checker(&services, &coder);
        checker.check(aFcn);
        std::vector<std::string> reported;
        // Nothing here empties the diagnostics, so a second check in the same test also returns
        // the earlier reports. The tests that check repeatedly expect an empty list each time.
        for (host::Diagnostic const& diagnostic : services.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fMessage.identifier(), "InvalidMatrixTypeInAssignment");
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:TypeChecking");
            // The node of the diagnostic must be a statement, because the cast is unchecked. Only
            // the first 30 characters are kept; a shorter text is kept whole.
            reported.push_back(
                CG::printStmt(static_cast<CG::Stmt*>(diagnostic.fNode)).substr(0, 30));
        }
        return reported;
    }
};

TEST_F(TransitionConditions, EveryWrappedConditionCallIsReportedAtItsIf) {
    CG::Fcn* f = fcn(
        "if (@CheckExpr(ifWhileCond(x))) { y = 1; } if (@CheckExpr(ifWhileCond(y))) { x = 2; }");
    EXPECT_EQ(check(f).size(), 2U);
}

TEST_F(TransitionConditions, OnlyTheWrappedCallOfThatExactNameCounts) {
    // Each body departs in one point: no wrapper, a negation between wrapper and call, a longer
    // name, another capital, another function.
    for (char const* body :
         {"if (ifWhileCond(x)) { y = 1; }", "if (@CheckExpr(!ifWhileCond(x))) { y = 1; }",
          "if (@CheckExpr(ifWhileCondition(x))) { y = 1; }",
          "if (@CheckExpr(IfWhileCond(x))) { y = 1; }", "if (@CheckExpr(bi(x))) { y = 1; }"})
        EXPECT_TRUE(check(fcn(body)).empty()) << body;
}

TEST_F(TransitionConditions, OnlyTransitionCodeWithAConditionLocationIsExamined) {
    char const* body = "if (@CheckExpr(ifWhileCond(x))) { y = 1; }";
    // Each of these three calls changes one default: a state, source 4 instead of 5, location kind
    // 3 instead of 4.
    EXPECT_TRUE(check(fcn(body, false)).empty());
    EXPECT_TRUE(check(fcn(body, true, 4)).empty());
    EXPECT_TRUE(check(fcn(body, true, 5, 3)).empty());
    // Read directly, so the coder holds no information on it.
    CG::Fcn* unknown = reader.readFcn(kDecls, body, "unknown");
    EXPECT_TRUE(check(unknown).empty());
}

} // namespace
