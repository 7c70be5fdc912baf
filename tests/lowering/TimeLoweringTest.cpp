// The chart's time bookkeeping and its state flags: what the lowered statements compute over a
// few executions, and when they vanish.

#include "lowering/LowerHighLevelNodes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/PLCCGMgrUtils.hpp"
#include "foundation/Assert.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using QvTest::Evaluator;
using QvTest::Value;

/// A chart that keeps its time in now, prev and delta, read from time or codegenTime.
class TimeLoweringTest : public ::testing::Test {
protected:
    // Gives every test a chart with default settings and no time step. A test that needs others
    // calls begin again, which replaces the chart.
    TimeLoweringTest() { begin({}); }
    // The switch is static, not part of the chart, so a test that turns it on would change the
    // tests after it if it were not reset here.
    ~TimeLoweringTest() override { CG::PLCCGMgrUtils::setTargetIndependentTemporal(false); }

    // Builds a new chart in a new context and gives it the variables the lowering refers to.
    // Types, variables and functions taken from the previous chart belong to the old context, so a
    // test has to read its bodies again after calling this.
    void begin(QV::cdr::CodingSettings aSettings, double aTimeStep = 0.0) {
        fChart = std::make_unique<host::ChartBuilder>("chart", aSettings);
        // The reader puts functions into the context it was made with, so it has to be renewed
        // together with the chart.
        fReader = std::make_unique<QvTest::IrReader>(&fChart->ctx());
        fModel = fChart->chart();
        QV::cdr::ChartVars& vars = fChart->chartCoder().vars();
        CG::Type* doubleType = types().doubleType();
        // The names given here are those that appear in the expected texts and by which the
        // evaluator finds the globals.
        vars.fNowTime = global("now", doubleType);
        vars.fPrevTime = global("prev", doubleType);
        vars.fDeltaTime = global("delta", doubleType);
        vars.fTime = global("time", doubleType);
        vars.fCodegenTime = global("codegenTime", doubleType);
        // Kept in a member because the tests compare the parameter types of the declared
        // prototypes with this very type object.
        fDkStructType = CG::cg_type_opaque_ptr_create(&fChart->ctx(), nullptr, "DkStruct");
        vars.fDkStruct = global("S", fDkStructType);
        // Four elements, so the flag indices 0 to 3 can be used in the bodies.
        vars.fUint8FlagVector = global("flags", types().matrixType(types().uint8Type(), {4}));
        // One temporal variable is enough for the chart to keep its time; a test that clears this
        // list sees the time statements vanish.
        vars.fTemporalVars = {global("counter", types().uint32Type())};
        // 0.0 stands for no time step: now is then copied from time instead of being computed as a
        // number of steps.
        chart().timeStep = aTimeStep;
    }
    CG::TypeFactory const& types() const { return fChart->types(); }
    QV::ir::Chart::Impl& chart() const { return *fModel.impl(); }
    /// Makes a state the chart's top state and aFcn its function.
    void topState(CG::Fcn* aFcn) {
        // Two links are set: the chart names its top state, and the chart coder maps that state to
        // its function. Together they tell the top state's function from any other.
        chart().fTopVirtualState = fChart->state("top");
        fChart->chartCoder().setFunctionOfContainer(chart().fTopVirtualState, aFcn);
    }
    CG::Var* global(char const* aName, CG::Type* aType) {
        return CG::VarFactory(&fChart->ctx(), fChart->ctx().globalScope()).createVar(aName, aType);
    }
    CG::Fcn* read(std::string_view aBody, std::string_view aName = "step") {
        return fReader->readFcn("", aBody, aName);
    }
    /// Lowers every function read so far; answers aFcn printed.
    std::string lowered(CG::Fcn* aFcn) {
        // The pass runs over the global scope, not over aFcn alone. Functions that are to be
        // lowered together must therefore all be read before the first call.
        QV::xform::LowerHighLevelNodes(&fServices, &fChart->coder())
            .apply(fChart->ctx().globalScope());
        // A failed verification is reported without ending the test, so the caller still gets the
        // text to compare.
        EXPECT_EQ(QvTest::verifyFcn(aFcn), std::vector<std::string>{});
        return CG::printBody(aFcn->cfg(), {true});
    }
    // Remembers the function in fStep so that a test can check the text first and then run the
    // same function.
    std::string lower(std::string_view aBody) { return lowered(fStep = read(aBody)); }
    /// The prototypes of that name declared so far.
    std::vector<CG::Fcn*> prototypes(std::string_view aName) const {
        // Collects all matches rather than the first, because several lowered statements may each
        // declare a prototype of the same name, and the tests count them.
        std::vector<CG::Fcn*> found;
        for (CG::Symbol* member = fChart->coder().getScopeForExternalPrototypes()->first();
             member != nullptr; member = member->next())
            if (CG::Fcn::isa(member) && member->name() == aName)
                found.push_back(static_cast<CG::Fcn*>(member));
        return found;
    }

    host::HostServices fServices;
    // Declared before fReader, which points into this chart's context: members are destroyed in
    // reverse order, so the reader goes first.
    std::unique_ptr<host::ChartBuilder> fChart;
    QV::ir::Chart fModel;
    std::unique_ptr<QvTest::IrReader> fReader;
    CG::Type* fDkStructType = nullptr;
    // The function last read by lower. After begin it belongs to the replaced chart until lower is
    // called again.
    CG::Fcn* fStep = nullptr;
};

TEST_F(TimeLoweringTest, NoTimeIsKeptWithoutTemporalVarsTickCountingOrWithPlcTimers) {
    QV::cdr::CodingSettings plc;
    plc.fPLC = true;
    // Each row has one reason to keep no time: no temporal variables, tick counting, the PLC
    // setting, no chart coder. The assignments of 1.0 and 2.0 around the statements must survive,
    // which shows that only the statements vanish.
    for (int row = 0; row < 4; ++row) {
        begin(row == 2 ? plc : QV::cdr::CodingSettings{});
        if (row == 0) fChart->chartCoder().vars().fTemporalVars.clear();
        if (row == 1) chart().tickCountingFlag = true;
        // This is the last row, so the coder is still without a chart coder for the check that
        // follows the loop.
        if (row == 3) fChart->coder().setChartCoder(nullptr);
        EXPECT_EQ(lower("prev = 1.0; @ChartStmt4127(); @ChartStmt4128(); prev = 2.0;"),
                  "prev = 1.0; prev = 2.0;")
            << row;
    }
    // Without a chart there are no state flags to set either.
    EXPECT_EQ(lower("@ChartStmt4130(1); prev = 2.0;"), "prev = 2.0;");
    // Target-independent temporal logic on a PLC target keeps the time.
    begin(plc);
    // With this switch on, the PLC setting that removed the statements in row 2 no longer does so.
    // The fixture's destructor turns it off again.
    CG::PLCCGMgrUtils::setTargetIndependentTemporal(true);
    EXPECT_EQ(lower("@ChartStmt4128();"), "now = time; prev = now;");
}

TEST_F(TimeLoweringTest, WithoutATimeStepNowIsTheTimeAndDeltaTheTimeSinceTheLastExecution) {
    // The order matters: delta has to be taken while prev still holds the last execution's time.
    // With prev = now first, delta would come out as 0.
    EXPECT_EQ(lower("@ChartStmt4127();"), "now = time; delta = now - prev; prev = now;");
    Evaluator run(&fChart->ctx());
    struct Step {
        // prev starts at 0, so the first delta is 1.0 - 0 = 1.0, then 1.5 - 1.0 = 0.5 and 2.25 -
        // 1.5 = 0.75. All of these are exact in binary, so they can be compared for equality.
        double fTime, fDelta;
    } const steps[] = {{1.0, 1.0}, {1.5, 0.5}, {2.25, 0.75}};
    for (Step const& step : steps) {
        // One evaluator serves all steps: prev has to carry over from one call to the next for the
        // deltas to come out.
        run.global("time") = Value::floating(types().doubleType(), step.fTime);
        run.call(fStep);
        EXPECT_EQ(run.global("now").asDouble(), step.fTime);
        EXPECT_EQ(run.global("delta").asDouble(), step.fDelta);
        EXPECT_EQ(run.global("prev").asDouble(), step.fTime);
    }
}

TEST_F(TimeLoweringTest, ReenablingKeepsTheDelta) {
    EXPECT_EQ(lower("@ChartStmt4128();"), "now = time; prev = now;");
    Evaluator run(&fChart->ctx());
    // A value the statement could not compute from time 3.0 and prev 0, so finding it afterwards
    // means delta was not written.
    run.global("delta") = Value::floating(types().doubleType(), 0.25);
    run.global("time") = Value::floating(types().doubleType(), 3.0);
    run.call(fStep);
    EXPECT_EQ(run.global("prev").asDouble(), 3.0);
    EXPECT_EQ(run.global("delta").asDouble(), 0.25);
}

TEST_F(TimeLoweringTest, SimulationWithATimeStepCountsWholeStepsSinceTheStart) {
    QV::cdr::CodingSettings simulation;
    simulation.fSimulation = true;
    begin(simulation, 0.1);
    // Both statements compute the step count for themselves. The first ends with prev = now, so
    // the second, run at the same time, finds no difference.
    EXPECT_EQ(lower("@ChartStmt4128(); @ChartStmt4127();"),
              "now = floor((time - qv_get_start_time(S)) / 0.1 + 0.5); prev = now; "
              "now = floor((time - qv_get_start_time(S)) / 0.1 + 0.5); delta = now - prev; "
              "prev = now;");
    // Declared anew by each statement: imported prototypes of the run time.
    std::vector<CG::Fcn*> startTime = prototypes("qv_get_start_time");
    // Fatal if it fails, since the loop below would otherwise check a different number of
    // prototypes than the two statements should give.
    ASSERT_EQ(startTime.size(), 2U);
    for (CG::Fcn* fcn : startTime) {
        EXPECT_TRUE(fcn->isImported());
        EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype);
        ASSERT_EQ(fcn->numInputs(), 1);
        EXPECT_EQ(fcn->inputType(0), fDkStructType);
        EXPECT_FALSE(fcn->inputs()[0]->isReadOnlyAndConstInC());
        EXPECT_EQ(fcn->outputType(0), types().doubleType());
    }

    // (1.26 - 1.0) / 0.1 + 0.5 is 3.1: three whole steps.
    Evaluator run(&fChart->ctx());
    // The number 42 only marks the handle; the handler below looks for it to see that the lowered
    // call passes S itself.
    run.global("S") = Value::opaque(fDkStructType, 42);
    run.global("time") = Value::floating(types().doubleType(), 1.26);
    // The function has only a prototype and no body, so the test supplies its result: the chart
    // started at 1.0.
    run.handle("qv_get_start_time", [&](std::vector<Value> const& aArgs) {
        EXPECT_EQ(aArgs.at(0).handle(), 42U);
        return Value::floating(types().doubleType(), 1.0);
    });
    run.call(fStep);
    // The quotient is 2.6, which floor alone would take down to 2; the added 0.5 makes it round to
    // the nearest step.
    EXPECT_EQ(run.global("now").asDouble(), 3.0);
    // The reenabling statement has already made prev the same step.
    EXPECT_EQ(run.global("prev").asDouble(), 3.0);
    EXPECT_EQ(run.global("delta").asDouble(), 0.0);
}

TEST_F(TimeLoweringTest, GeneratedCodeWithATimeStepReadsTheTargetsTime) {
    QV::cdr::CodingSettings codegen;
    // With this setting the time step no longer leads to a division: now is taken from codegenTime
    // as it is, without a call for the start time.
    codegen.fKTQ = true;
    begin(codegen, 0.1);
    EXPECT_EQ(lower("@ChartStmt4127();"), "now = codegenTime; delta = now - prev; prev = now;");
    // Neither simulating nor generating code, a time step has no time source.
    begin({}, 0.1);
    EXPECT_THROW(lower("@ChartStmt4127();"), foundation::AssertionFailure);
}

TEST_F(TimeLoweringTest, StateFlagIsSetAndTheTopStateOfAChartExecutedAtInitAnimates) {
    chart().chartExecAtInitFlag = true;
    CG::Fcn* top = read("@ChartStmt4130(2);", "top");
    topState(top);
    // Read before the first lowering, because that lowering covers both functions. It belongs to
    // no top state, so it must get the flag assignment alone, although the chart is executed at
    // init.
    CG::Fcn* other = read("@ChartStmt4130(1);", "other");
    EXPECT_EQ(lowered(top), "flags[2] = 1u8; qv_force_animation_for_chart_exec_at_init(S);");
    // The pass runs a second time here and finds nothing left to lower, so the animation prototype
    // counted below remains a single one.
    EXPECT_EQ(lowered(other), "flags[1] = 1u8;");
    std::vector<CG::Fcn*> animate = prototypes("qv_force_animation_for_chart_exec_at_init");
    ASSERT_EQ(animate.size(), 1U);
    // The lowered call drops its bool result, so the prototype must not claim to be pure: a pure
    // call whose result is unused may be removed.
    EXPECT_FALSE(animate[0]->isPure());
    EXPECT_EQ(animate[0]->inputType(0), fDkStructType);
    EXPECT_EQ(animate[0]->outputType(0), types().boolType());

    Evaluator run(&fChart->ctx());
    run.handle("qv_force_animation_for_chart_exec_at_init",
               [&](std::vector<Value> const&) { return Value::integer(types().boolType(), 1); });
    run.call(top);
    run.call(other);
    std::vector<std::int64_t> flags;
    for (Value const& flag : run.global("flags").elements()) flags.push_back(flag.asInt());
    // top has set element 2 and other element 1; elements 0 and 3 keep their zero.
    EXPECT_EQ(flags, (std::vector<std::int64_t>{0, 1, 1, 0}));
    EXPECT_EQ(run.externalCalls().size(), 1U);

    // Without the flag the top state only sets its element.
    begin({});
    // begin has replaced the context, so the function and its tie to the top state have to be made
    // again.
    top = read("@ChartStmt4130(0);", "top");
    topState(top);
    EXPECT_EQ(lowered(top), "flags[0] = 1u8;");
}

TEST_F(TimeLoweringTest, NewNodesTakeNoSourceLocation) {
    QV::cdr::CodingSettings simulation;
    simulation.fSimulation = true;
    // One body for each kind of statement. The time step and the init flag are set so that the
    // lowering also creates arithmetic and calls, not just plain assignments.
    for (char const* body : {"@ChartStmt4127();", "@ChartStmt4128();", "@ChartStmt4130(2);"}) {
        begin(simulation, 0.1);
        chart().chartExecAtInitFlag = true;
        CG::Fcn* top = read(body, "top");
        topState(top);
        // Puts a location on the statement that is about to be replaced. Without it the check
        // below would hold even if the lowering copied locations to its new nodes.
        fChart->ctx().tags().set(
            top->cfg()->startEdge()->dstStmt(), CG::TagSourceLocation::category(),
            std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{7, 3, 1, 0}));
        // An empty body would leave the loop below with no lowered nodes to check.
        EXPECT_NE(lowered(top), "") << body;
        for (CG::Node* node : CG::OrderedCfgNodeIterator(top->cfg()))
            EXPECT_EQ(node->getLocation(), nullptr) << body << ": " << node->kind();
    }
}

TEST_F(TimeLoweringTest, StateFlagIndexThatIsNoIntegerConstantFails) {
    // fCondition is a part of the failed condition's text. It tells the two rejections apart: 1.5
    // is a constant of the wrong type, prev is no constant at all.
    struct Row {
        char const* fBody;
        char const* fCondition;
    } const rows[] = {
        {"@ChartStmt4130(1.5);", "IntegerType::isa(constant->type())"},
        {"@ChartStmt4130(prev);", "isA(*aNode)"},
    };
    for (Row const& row : rows) {
        // Each row needs its own chart: the lowering takes every function in the global scope, so
        // the one that failed in the row before would be met again.
        begin({});
        CG::Fcn* step = read(row.fBody);
        try {
            lowered(step);
            ADD_FAILURE() << row.fBody << " passed";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_NE(failure.message().find(row.fCondition), std::string::npos)
                << row.fBody << ": " << failure.message();
        }
    }
}

} // namespace
