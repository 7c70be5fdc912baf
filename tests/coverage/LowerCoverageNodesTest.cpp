/*
 * Checks that coverage nodes and coverage placeholder calls are lowered to run-time calls, for
 * just-in-time simulation and for code generation. The tests write a small function as text; the
 * fixture reads it, builds the coder context and chart around it, runs the lowering and returns
 * the new body as text. Further tests cover how a placeholder is recognised, how source locations
 * pass to the new calls, and which assertions fire for input that cannot be lowered.
 */
#include "coverage/LowerCoverageNodes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "host/CoverageRuntime.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using QV::xform::LowerCoverageNodes;

// The placeholders as LowerConditionCoverage declares them; cov is the chart's coverage instance.
constexpr char kDecls[] =
    "fcn transConditionCovFcn(uint32, boolean, unknown, uint32, uint32, uint32) -> (boolean); "
    "fcn assignConditionCovFcn(uint32, boolean, unknown, uint32, uint32, uint32) -> (boolean); "
    "fcn transCovFcn(uint32, boolean, uint32, uint32) -> (boolean); "
    "fcn testobjectiveCovFcn(uint32, int32, uint32, uint32) -> (boolean); "
    "fcn g(boolean) -> (boolean); "
    "opaque<TanduQuorvelInstance> cov; boolean a, b, c, y; int32 n, e;";

// The names that the fixture takes out of the global scope. The function g is not among them, so
// it stays an ordinary function whose calls must survive the lowering.
constexpr char const* kPlaceholders[] = {"transConditionCovFcn", "assignConditionCovFcn",
                                         "transCovFcn", "testobjectiveCovFcn"};

// With these settings the lowered calls are the qv_jit_cov_ functions, which take cov first; with
// kCodeGen they are the qv_cov_ functions, which do not take it.
QV::cdr::CodingSettings const kJit{.fSimulation = true, .fJit = true};
QV::cdr::CodingSettings const kCodeGen{.fKTQ = true};

/// A function read from text, with the placeholders moved into the scope for external
/// prototypes, a chart whose coverage instance is cov, and the host's coverage run time.
struct Coverage {
    // Must stay ahead of fCoder and fRuntime: members are built in the order of their declaration,
    // fCoder takes the context held here, and fRuntime takes the finished fCoder.
    QvTest::ReadResult fRead;
    host::HostServices fServices;
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    QV::cdr::ChartCoder fChart{QV::ir::Chart(new QV::ir::Chart::Impl())};
    std::unique_ptr<host::HostCoverageRuntime> fRuntime;

    Coverage(char const* aBody, QV::cdr::CodingSettings aTarget)
        : fRead(QvTest::readFcn(kDecls, aBody)),
          fCoder(std::make_unique<QV::cdr::CtxCoder>(fRead.fCtx.get(), aTarget)),
          fRuntime(std::make_unique<host::HostCoverageRuntime>(fCoder.get())) {
        CG::Scope* global = fRead.fCtx->globalScope();
        // A placeholder is recognised by its scope as well as its name, so without this move the
        // calls in the test bodies would be left alone. Each name must be declared in kDecls, or
        // there is no symbol to move.
        for (char const* name : kPlaceholders) {
            CG::Symbol* placeholder = global->findByName(name);
            global->remove(placeholder);
            fCoder->getScopeForExternalPrototypes()->append(placeholder);
        }
        fCoder->setChartCoder(&fChart);
        fCoder->setCoverageRuntime(fRuntime.get());
        // The just-in-time calls pass this variable as their first argument, so it has to be set
        // before run().
        fChart.vars().fCoverageInstance = fRead.fFcn->localScope()->findVar("cov");
    }

    // Rewrites the function in place, so a second call would start from lowered code. A complaint
    // of the verifier is a non-fatal failure: the text is still returned, and the caller's
    // comparison shows the body as well.
    std::string run() {
        LowerCoverageNodes(&fServices, fCoder.get()).processFcn(fRead.fFcn);
        EXPECT_TRUE(QvTest::verifyFcn(fRead.fFcn).empty());
        return QvTest::bodyText(fRead.cfg());
    }
};

struct Row {
    char const* fBefore;
    char const* fJit;
    char const* fCodeGen;
};

TEST(LowerCoverageNodes, CallsTheRunTimeOfTheTarget) {
    // The texts also pin down the order of arguments. A condition call with (3u, a, &e, 1u, 2u,
    // 9u) becomes (cov, 1u, 2u, 3u, a != 0u): class and number move ahead of the predicate, and
    // the boolean turns into a comparison with zero. Code generation drops cov and appends e, the
    // variable whose address was passed. For transCovFcn(5u, a, 1u, 2u) the 5 does not reach the
    // just-in-time call, which has 0u in that place.
    Row const rows[] = {
        {"@StateEvalCoverage(1u, 2u, 3u);", "qv_jit_cov_state_eval(cov, 4u, 1u, 2u, 3u);",
         "qv_cov_state_eval(1u, 2u, 3u);"},
        {"@ChartStmt4115(1u, 2u, 3u);", "qv_jit_cov_state_eval(cov, 4u, 1u, 2u, 3u);",
         "qv_cov_state_eval(1u, 2u, 3u);"},
        {"@ChartEvalCoverage(1u, 2u, 3u);", "qv_jit_cov_chart_eval(cov, 1u, 1u, 2u, 3u);",
         "qv_cov_chart_eval(1u, 2u, 3u);"},
        // Objective 7 of kind 2, index 5, of object 9; the covered value c comes last.
        {"y = @AssignmentCoverage(7u, c, 2u, 5u, 9u);",
         "y = qv_jit_cov_assignment(cov, 2u, 5u, 7u, c);", "y = qv_cov_assignment(2u, 5u, 7u, c);"},
        // Predicate 3 of class 1, number 2; the chart event only outside just-in-time simulation,
        // the tarid 9 never.
        {"b = transConditionCovFcn(3u, a, &e, 1u, 2u, 9u);",
         "b = qv_jit_cov_condition(cov, 1u, 2u, 3u, a != 0u);",
         "b = qv_cov_condition(1u, 2u, 3u, a != 0u, e);"},
        {"b = assignConditionCovFcn(3u, a, &e, 1u, 2u, 9u);",
         "b = qv_jit_cov_condition(cov, 1u, 2u, 3u, a != 0u);",
         "b = qv_cov_condition(1u, 2u, 3u, a != 0u, e);"},
        // Transition 5 of object type 1, number 2; test objective 5 likewise. Other targets keep
        // both placeholders for their later stages.
        {"b = transCovFcn(5u, a, 1u, 2u);", "b = qv_jit_cov_transition(cov, 1u, 2u, 0u, a != 0u);",
         "b = transCovFcn(5u, a, 1u, 2u);"},
        {"b = testobjectiveCovFcn(5u, n, 1u, 2u);",
         "b = qv_jit_cov_testobjective(cov, 1u, 2u, 5u, n != 0u);",
         "b = testobjectiveCovFcn(5u, n, 1u, 2u);"},
        // Coverage below coverage is lowered once, inside the call that replaced the outer node.
        {"y = @AssignmentCoverage(7u, transConditionCovFcn(3u, a, &e, 1u, 2u, 9u), 2u, 5u, 9u);",
         "y = qv_jit_cov_assignment(cov, 2u, 5u, 7u, qv_jit_cov_condition(cov, 1u, 2u, 3u, a != "
         "0u));",
         "y = qv_cov_assignment(2u, 5u, 7u, qv_cov_condition(1u, 2u, 3u, a != 0u, e));"},
        // Other chart nodes are not coverage.
        {"@ChartStmt4050(1u); y = @TransitionConditionCoverage(1u, a, 2u, 3u, 4u, 5u);",
         "@ChartStmt4050(1u); y = @TransitionConditionCoverage(1u, a, 2u, 3u, 4u, 5u);",
         "@ChartStmt4050(1u); y = @TransitionConditionCoverage(1u, a, 2u, 3u, 4u, 5u);"},
        // Guideline checks go wherever they stand; checks of other kinds stay.
        {"check<6>(a > b); y = check<6>(c); b = g(check<6>(a)); check<3>(a);",
         "y = c; b = g(a); check<3>(a);", "y = c; b = g(a); check<3>(a);"},
    };
    // Each target gets a freshly read function, because the first run has already replaced the
    // nodes that the second one needs.
    for (Row const& row : rows) {
        EXPECT_EQ(Coverage(row.fBefore, kJit).run(), row.fJit) << row.fBefore;
        EXPECT_EQ(Coverage(row.fBefore, kCodeGen).run(), row.fCodeGen) << row.fBefore;
    }
}

TEST(LowerCoverageNodes, RecognisesPlaceholdersByScopeAndName) {
    Coverage coverage("b = transConditionCovFcn(3u, a, &e, 1u, 2u, 9u);", kJit);
    CG::Fcn* placeholder = static_cast<CG::Fcn*>(
        coverage.fCoder->getScopeForExternalPrototypes()->findByName("transConditionCovFcn"));
    // Both condition placeholders lower to the same call, but the two queries must still tell them
    // apart.
    EXPECT_TRUE(LowerCoverageNodes::isTransitionConditionFcn(placeholder, coverage.fCoder.get()));
    EXPECT_FALSE(LowerCoverageNodes::isAssignConditionFcn(placeholder, coverage.fCoder.get()));

    // The same name outside the scope for external prototypes is an ordinary function.
    CG::Fcn* lookalike =
        CG::FcnBuilder(coverage.fRead.fCtx->globalScope(), "transConditionCovFcn").create();
    EXPECT_FALSE(LowerCoverageNodes::isTransitionConditionFcn(lookalike, coverage.fCoder.get()));
    // The body holds a single call, so the first one in pre-order is the placeholder call.
    CG::CallExpr* call = *CG::CfgPreOrderCallExprIterator(coverage.fRead.cfg()).begin();
    call->setCalleeFcn(lookalike);
    EXPECT_FALSE(LowerCoverageNodes::isCoverageFcnCall(call, coverage.fCoder.get()));
    // The lookalike prints under the same name, so unchanged text shows that the callee's scope
    // decided, not its spelling.
    EXPECT_EQ(coverage.run(), "b = transConditionCovFcn(3u, a, &e, 1u, 2u, 9u);");
    // A null call is a valid question and is answered with false.
    EXPECT_FALSE(LowerCoverageNodes::isCoverageFcnCall(nullptr, coverage.fCoder.get()));
}

TEST(LowerCoverageNodes, NewCallsTakeTheTagsOfWhatTheyReplace) {
    for (char const* body :
         {"b = transConditionCovFcn(3u, a, &e, 1u, 2u, 9u);",
          "y = @AssignmentCoverage(7u, c, 2u, 5u, 9u);", "b = transCovFcn(5u, a, 1u, 2u);",
          "b = testobjectiveCovFcn(5u, n, 1u, 2u);"}) {
        Coverage coverage(body, kJit);
        CG::SourceLocation const location{7, 3, 4, 0};
        // The assignment's value is what is lowered.
        CG::Stmt* stmt = nullptr;
        // Each body has one expression statement, the assignment, and the loop picks it out from
        // whatever other statements the graph lists.
        for (CG::Stmt* each : CG::statements(coverage.fRead.cfg()))
            if (CG::ExprStmt::isa(each)) stmt = each;
        ASSERT_NE(stmt, nullptr) << body;
        // Slot 1 of the assignment is its right-hand side, the node that the lowering replaces.
        // The location has to be attached before the run.
        CG::Expr* covered = static_cast<CG::ExprStmt*>(stmt)->expr()->slot(1);
        coverage.fRead.fCtx->tags().set(covered, CG::TagSourceLocation::category(),
                                        std::make_unique<CG::TagSourceLocation>(location));
        coverage.run();
        // Read again through the statement, since the slot now holds the new call.
        CG::Expr* lowered = static_cast<CG::ExprStmt*>(stmt)->expr()->slot(1);
        // Were the old node still in place, the location checks below would pass without proving
        // that anything was carried over.
        ASSERT_NE(lowered, covered) << body;
        ASSERT_NE(lowered->getLocation(), nullptr) << body;
        EXPECT_EQ(*lowered->getLocation(), location) << body;
    }
}

TEST(LowerCoverageNodes, ChecksStandOnlyInStatementsAssignmentsAndCalls) {
    // The check is the condition of an if, which is none of the three places where a check may
    // stand.
    Coverage coverage("if (check<6>(a)) {}", kJit);
    try {
        coverage.run();
        ADD_FAILURE() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(
            std::string(failure.what())
                .find("In processFcn: Check nodes only allowed in ExprStmts or AssignExprs or "
                      "CallExprs."),
            std::string::npos)
            << failure.what();
    }
}

TEST(LowerCoverageNodes, OtherTargetsCannotLowerTransitions) {
    // The strategy is called directly because processFcn leaves transition and test objective
    // placeholders in place for this target, as the table above shows. Null operands are enough,
    // since an assertion is expected and no call is built.
    Coverage coverage("", kCodeGen);
    QV::xform::NonJitCoverageInstrumentationStrategy strategy(coverage.fCoder.get());
    CG::CoreConstructionFacade facade(coverage.fRead.fFcn, nullptr);
    // Returns the assertion's message, or a text that contains none of the expected messages, so a
    // build that does not throw fails the comparison as well.
    auto failure = [](auto aBuild) -> std::string {
        try {
            aBuild();
        } catch (foundation::AssertionFailure const& failure) {
            return failure.what();
        }
        return "no assertion";
    };
    EXPECT_NE(failure([&] {
                  strategy.getTransitionCovCallE(facade, nullptr, nullptr, nullptr);
              }).find("In getTransitionCovCallE: Assertion failed: false"),
              std::string::npos);
    EXPECT_NE(failure([&] {
                  strategy.getTestobjectiveCallE(facade, nullptr, nullptr, nullptr, nullptr);
              }).find("In getTestobjectiveCallE: Assertion failed: false"),
              std::string::npos);
}

} // namespace
