/*
 * Checks how calls to math functions of unknown type get recorded by one pass and bound to
 * intrinsics by a second one. The passes share no object: what the first finds travels as a
 * memento stored in the coder context, and the second takes it out, so identify() has to run
 * before replace(). The plain fixture runs the two passes directly and inspects the call nodes,
 * the memento and the node list. The derived fixture runs them through a driver schedule with type
 * checking in between, then evaluates the resulting functions on numbers.
 */
#include "type/IdentifyVanillaCalls.hpp"
#include "type/ReplaceVanillaCalls.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "driver/Driver.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The math functions as the chart coder declares what chart code calls by a plain name: the
/// calls are of unknown type.
constexpr char kDecls[] = "fcn sqrt(double) -> (unknown); fcn fabs(double) -> (unknown); "
                          "fcn sin(double) -> (unknown); fcn abs(int16) -> (unknown); "
                          "fcn g(double) -> (unknown); fcn cos(double) -> (double); "
                          "double x, y; int16 i, n;";

// The chart is built from the settings first and owns the context that the reader parses into. The
// reader's initializer takes the address of that context, so it has to stay declared after the
// chart.
struct MathCallBinding : ::testing::Test {
    explicit MathCallBinding(QV::cdr::CodingSettings aSettings = {}) : chart("c", aSettings) {}

    host::ChartBuilder chart;
    host::HostServices services;
    QvTest::IrReader reader{&chart.ctx()};

    /// A function that the coder knows, eligible unless told otherwise.
    CG::Fcn* fcn(std::string const& aBody, std::string const& aDecls = kDecls,
                 bool aEligible = true) {
        // The running number keeps names apart when a test reads several functions into the one
        // global scope: f1, f2 and so on.
        CG::Fcn* fcn = reader.readFcn(aDecls, aBody, "f" + std::to_string(++fCount));
        QV::cdr::FcnInfoSettings info;
        info.fType = 2;
        info.fEligibleForTransforms = aEligible;
        // Reading a function does not make it known to the coder. Without this step getFcnInfo()
        // returns null and identify() passes the function over.
        chart.coder().setFcnInfo(fcn, info);
        return fcn;
    }

    // The pass object is a temporary that is gone when the statement ends, so the memento in the
    // coder is what links this step to replace().
    void identify() {
        QV::xform::IdentifyVanillaCalls(&services, &chart.coder()).apply(chart.ctx().globalScope());
    }
    void replace() {
        QV::xform::ReplaceVanillaCalls(&services, &chart.coder()).apply(chart.ctx().globalScope());
    }
    /// The recorded calls, as printed, taken out of the coder context and put back.
    std::vector<std::string> recorded() {
        // Fetching empties the coder's place for the memento. It has to be stored again below, or
        // a replace() that follows would find nothing to bind.
        auto memento = chart.coder().fetchMemento<QV::xform::VanillaCallsMemento>();
        std::vector<std::string> out;
        // The marker text tells an absent memento from one that is present but lists no calls,
        // which comes back as an empty vector.
        if (memento == nullptr) return {"no memento"};
        for (CG::CallExpr* call : memento->fCalls) out.push_back(CG::printExpr(call));
        chart.coder().storeMemento(std::move(memento));
        return out;
    }
    // Post-order visits operands before their parent, so a nested call such as fabs(sin(x)) would
    // yield sin(x). The result is null for a body without calls, and the tests use it unchecked,
    // so their bodies must contain one.
    static CG::CallExpr* firstCall(CG::Fcn* aFcn) {
        for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt)) return call;
        return nullptr;
    }

    // Shared by fcn() and the overflow test, which builds its own names from it.
    int fCount = 0;
};

using Texts = std::vector<std::string>;

// Six calls are read and four are expected. Within a statement the inner sin(x) precedes
// fabs(sin(x)), and abs(i) comes last because its function was read second.
TEST_F(MathCallBinding, RecordsTheMathCallsOfUnknownTypeInnerFirstAndFunctionByFunction) {
    fcn("y = sqrt(x); y = fabs(sin(x)) + cos(x); y = g(x);");
    fcn("n = abs(i);");
    identify();
    // cos has a type already and g is no math function.
    EXPECT_EQ(recorded(), (Texts{"sqrt(x)", "sin(x)", "fabs(sin(x))", "abs(i)"}));
}

TEST_F(MathCallBinding, FunctionsThatTheCoderDoesNotSelectRecordNothing) {
    fcn("y = sqrt(x);", kDecls, false);
    auto* prototype = static_cast<CG::Fcn*>(chart.ctx().globalScope()->findByName("sqrt"));
    // The prototype gets info of its own, so that lacking info is not what this case tests.
    chart.coder().setFcnInfo(prototype, {});
    {
        // A function without a graph.
        QV::xform::IdentifyVanillaCalls(&services, &chart.coder()).processFcn(prototype);
    }
    // An empty list, not the marker for a missing memento: handling a single function is enough to
    // leave a memento behind.
    EXPECT_EQ(recorded(), Texts{});
    // Read directly instead of through fcn(), which would register info for it. The assertion
    // below confirms that the coder does not know this function.
    CG::Fcn* unknown = reader.readFcn(kDecls, "y = sqrt(x);", "unknown");
    ASSERT_EQ(chart.coder().getFcnInfo(unknown), nullptr);
    identify();
    // The memento is stored all the same.
    EXPECT_EQ(recorded(), Texts{});
}

TEST_F(MathCallBinding, BindingMakesTheMathFunctionTheCalleeTypedAsTheCheckerExpects) {
    CG::Fcn* f = fcn("y = sqrt(x);");
    CG::CallExpr* call = firstCall(f);
    // Kept from before the binding, because afterwards call->callee() returns the new node and the
    // old one could not be checked.
    CG::Expr* oldCallee = call->callee();
    identify();
    replace();
    ASSERT_TRUE(CG::IntrinsicFcn::isa(call->calleeFcn()));
    auto* math = static_cast<CG::IntrinsicFcn*>(call->calleeFcn());
    EXPECT_EQ(math->intrinsic(), CG::Intrinsic::SQRT);
    EXPECT_EQ(call->callee()->type(), math->type());
    // The call keeps the type it had, and nothing is reported.
    EXPECT_EQ(CG::printType(call->type()), "unknown");
    EXPECT_TRUE(services.errors().diagnostics().empty());
    // Compacted: the callee that was replaced left the node list.
    EXPECT_EQ(oldCallee->listIndex(), CG::Node::kNotListed);
    EXPECT_EQ(QvTest::verifyFcn(f), std::vector<std::string>{});
    // The memento was taken: a second binding finds none and changes nothing.
    EXPECT_EQ(recorded(), Texts{"no memento"});
}

// The overflow mode comes from the chart and the breakpoint flag from the coder's settings. The
// third row shows the split: the chart model saturates, but the coder has no chart, so the mode
// stays 0 while the breakpoint is still set.
TEST_F(MathCallBinding, ABoundCallTakesTheChartsOverflowSettings) {
    struct Row {
        bool fChart;
        bool fSaturates;
        bool fBreakpoint;
        std::uint8_t fOverflow;
    };
    for (Row row :
         {Row{true, true, false, 1}, Row{true, false, true, 0}, Row{false, true, true, 0}}) {
        QV::cdr::CtxCoder coder(&chart.ctx(), {.fBreakpointOnOverflow = row.fBreakpoint});
        if (row.fChart) coder.setChartCoder(&chart.chartCoder());
        // This local is a handle, so writing through it changes the fixture's own chart.
        QV::ir::Chart model = chart.chart();
        model->saturateOnIntegerOverflow = row.fSaturates;
        CG::Fcn* f = reader.readFcn(kDecls, "n = abs(i);", "g" + std::to_string(++fCount));
        coder.setFcnInfo(f, {});
        CG::CallExpr* call = firstCall(f);
        {
            QV::xform::IdentifyVanillaCalls(&services, &coder).processFcn(f);
        }
        // The scope may be null here because the recorded calls, not a walk over a scope, decide
        // what gets bound.
        QV::xform::ReplaceVanillaCalls(&services, &coder).processScope(nullptr);
        EXPECT_EQ(call->overflowMode(), row.fOverflow) << row.fChart << row.fSaturates;
        EXPECT_EQ(call->breakpointOnOverflow(), row.fBreakpoint) << row.fChart << row.fSaturates;
    }
}

TEST_F(MathCallBinding, ACallThatHasNoMathFunctionAnyMoreKeepsItsCalleeAndItsGraphIsCompacted) {
    CG::Fcn* f = fcn("y = sqrt(x);");
    CG::CallExpr* call = firstCall(f);
    identify();
    CG::Expr* recordedCallee = call->callee();
    auto* other = static_cast<CG::Fcn*>(chart.ctx().globalScope()->findByName("g"));
    // Changing the callee between the two passes makes the recorded call stale: g is no math
    // function. The former callee node is detached by this but stays listed until the graph is
    // compacted.
    call->setCalleeFcn(other);
    replace();
    EXPECT_EQ(call->calleeFcn(), other);
    EXPECT_EQ(CG::printType(call->type()), "unknown");
    EXPECT_EQ(recordedCallee->listIndex(), CG::Node::kNotListed);
}

// The first replace() finds an empty memento and takes it, so the second finds none. The detached
// callee staying listed proves that neither run compacted the graph.
TEST_F(MathCallBinding, NothingRecordedBindsNothingAndCompactsNothing) {
    CG::Fcn* f = fcn("y = g(x);");
    CG::CallExpr* call = firstCall(f);
    CG::Expr* oldCallee = call->callee();
    // A detached node that only compaction would drop.
    call->setCalleeFcn(call->calleeFcn());
    identify();
    replace();
    EXPECT_NE(oldCallee->listIndex(), CG::Node::kNotListed);
    // Without any memento too.
    replace();
    EXPECT_NE(oldCallee->listIndex(), CG::Node::kNotListed);
}

// Parses the digraph text into the form that the driver takes.
QV::xform::driver::ReadableSchedule schedule(std::string const& aText) {
    QV::xform::driver::ReadableSchedule readable;
    std::istringstream in(aText);
    in >> readable;
    return readable;
}

/// Records, types, binds and casts, as a schedule runs the binding around type checking.
constexpr char kBindingSchedule[] =
    "digraph { START -> IdentifyVanillaCalls -> QuorvelTypeChecking -> ReplaceVanillaCalls -> "
    "InsertCastAfterTypeChecking -> END; }";

// Type checking has to sit between recording and binding, since recording looks for calls whose
// type is still unknown. The casts come last, when the bound callees have their types.
struct BoundMathCallBinding : MathCallBinding {
    void bind() {
        QV::xform::driver::Driver(&services, &chart.coder(), schedule(kBindingSchedule))
            .run(chart.ctx().globalScope());
    }
};

// With x = -2.5, fabs gives 2.5 and sqrt(6.25) gives 2.5, so y is 5.0. The declarations mark x as
// input and y as output to let the evaluator pass and return them. An empty list of external calls
// shows that both calls were computed as intrinsics.
TEST_F(BoundMathCallBinding, ABoundCallComputesTheMathFunction) {
    CG::Fcn* f = fcn("y = fabs(x) + sqrt(x * x);", "fcn sqrt(double) -> (unknown); fcn "
                                                   "fabs(double) -> (unknown); in double x; "
                                                   "out double y;");
    CG::TypeFactory types(&chart.ctx());
    {
        // Before the binding the calls go to functions that nobody defines.
        QvTest::Evaluator run(&chart.ctx());
        EXPECT_THROW(run.run(f, {QvTest::Value::floating(types.doubleType(), -2.5)}),
                     QvTest::EvalError);
    }
    bind();
    EXPECT_TRUE(services.errors().diagnostics().empty());
    EXPECT_EQ(QvTest::verifyFcn(f), std::vector<std::string>{});
    QvTest::Evaluator run(&chart.ctx());
    EXPECT_DOUBLE_EQ(run.run(f, {QvTest::Value::floating(types.doubleType(), -2.5)}).asDouble(),
                     5.0);
    EXPECT_TRUE(run.externalCalls().empty());
}

TEST_F(BoundMathCallBinding, AnIntegerMathCallSaturatesWhereTheChartDoes) {
    CG::TypeFactory types(&chart.ctx());
    for (bool saturates : {false, true}) {
        QV::ir::Chart model = chart.chart();
        // Has to be set before bind(), which copies the setting into the call. The next round
        // therefore reads a new function instead of reusing the one already bound.
        model->saturateOnIntegerOverflow = saturates;
        CG::Fcn* f = fcn("n = abs(i);", "fcn abs(int16) -> (unknown); in int16 i; out int16 n;");
        bind();
        QvTest::Evaluator run(&chart.ctx());
        // The magnitude of the least int16 does not fit: it wraps back, or saturates.
        EXPECT_EQ(run.run(f, {QvTest::Value::integer(types.sint16Type(), -32768)}).asInt(),
                  saturates ? 32767 : -32768);
    }
}

} // namespace
