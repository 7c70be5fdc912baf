// The temporal-logic counters: what their reset, advance and wrap compute when run, and the forms
// that depend on the target.

#include "lowering/LowerHighLevelNodes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Const.hpp"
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
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using QV::TemporalCounterRecord;
using QvTest::Evaluator;
using QvTest::Value;

/// A counter of that kind; saturating, or with a numeric threshold.
TemporalCounterRecord record(std::int32_t aKind, std::int32_t aSaturate = 0,
                             std::uint32_t aWidth = 32, double aThreshold = 0.0) {
    // The fields not set here keep the record's own defaults. A test that needs another threshold
    // source changes thresholdKind and its companion field on the returned copy.
    TemporalCounterRecord result;
    result.kind = aKind;
    result.saturate = aSaturate;
    result.bitWidth = aWidth;
    result.thresholdValue = aThreshold;
    return result;
}

// Builds on kind 1 with the numeric threshold left at 0.0, since the lowered comparison takes its
// right side from the symbol. Callers may pass an empty Data and then assign a message or a state
// to thresholdSymbol.
TemporalCounterRecord symbolThreshold(QV::ir::Data const& aDatum) {
    TemporalCounterRecord result = record(1);
    result.thresholdKind = TemporalCounterRecord::THRESHOLD_SYMBOL;
    result.thresholdSymbol = aDatum;
    return result;
}

/// A chart with a counter, the services that describe it, and the step function that lowers it.
class TemporalCounterLoweringTest : public ::testing::Test {
protected:
    // Gives every test a chart with default coding settings, so that only tests needing other
    // settings, or several charts, call begin themselves.
    TemporalCounterLoweringTest() { begin({}); }
    ~TemporalCounterLoweringTest() override {
        // The flag is static and outlives the fixture. Without this reset, a test that sets it
        // would change the forms expected by tests that run later in the same process.
        CG::PLCCGMgrUtils::setTargetIndependentTemporal(false);
    }

    // Starts over with new services, chart and reader, so the next counter has index 0 again. The
    // reader is made last because it takes the new chart's context. Variables, types and fStep
    // obtained before the call belong to the old chart and must not be used after it. The
    // target-independent flag is not touched here.
    void begin(QV::cdr::CodingSettings aSettings) {
        fServices = std::make_unique<host::HostServices>();
        fChart = std::make_unique<host::ChartBuilder>("chart", aSettings);
        fReader = std::make_unique<QvTest::IrReader>(&fChart->ctx());
    }
    CG::TypeFactory const& types() const { return fChart->types(); }
    QV::ir::Chart::Impl& chart() const { return *fChart->chart().impl(); }
    /// A variable of the chart's data, which keeps its value between steps.
    CG::Var* global(char const* aName, CG::Type* aType) {
        return CG::VarFactory(&fChart->ctx(), fChart->ctx().globalScope()).createVar(aName, aType);
    }
    /// The record of a counter c of that type under the keys 1 and 2; answers its index.
    std::uint32_t counter(TemporalCounterRecord aRecord, CG::Type* aType = nullptr) {
        // A record that already names its variable keeps it. Otherwise the variable is called c,
        // the name that run reads and the expected texts contain, and it is a uint8 unless the
        // test gives another type.
        if (aRecord.counterVar == nullptr)
            aRecord.counterVar = global("c", aType != nullptr ? aType : types().uint8Type());
        // The keys match the 1u and 2u in the test bodies. ChartStmt4110 takes just the keys and
        // resets, while ChartStmt4111 (advance) and ChartStmt4112 (wrap) take the record's index
        // first. ChartStmt4111 ends with the wrap option.
        return fServices->lowering().addTemporalCounter(1, 2, aRecord);
    }
    /// Reads the step function and lowers it; answers it printed.
    std::string lower(std::string_view aBody) {
        // The function is kept in fStep because run calls the same lowered body afterwards.
        fStep = fReader->readFcn("", aBody);
        return lowered();
    }
    /// Lowers the step function read last; answers it printed.
    std::string lowered() {
        // The pass works on the global scope and rewrites fStep in place, so the records, the
        // chart's flags and the time step must all be set before this point.
        QV::xform::LowerHighLevelNodes(fServices.get(), &fChart->coder())
            .apply(fChart->ctx().globalScope());
        // Each lowering is also verified, even where a test looks only at computed values. A
        // failed check is reported but does not stop the test, so the printed text can still be
        // compared.
        EXPECT_EQ(QvTest::verifyFcn(fStep), std::vector<std::string>{});
        return CG::printBody(fStep->cfg(), {true});
    }
    /// The counter after each of aSteps runs of the step function.
    std::vector<std::int64_t> run(int aSteps, Evaluator& aRun) {
        // All steps share the caller's evaluator, which is what carries c from one call to the
        // next. Values that the caller stored in it beforehand, such as a start value or delta,
        // take part in the first step.
        std::vector<std::int64_t> values;
        for (int i = 0; i < aSteps; ++i) {
            aRun.call(fStep);
            values.push_back(aRun.global("c").asInt());
        }
        return values;
    }
    std::vector<std::int64_t> run(int aSteps) {
        // A new evaluator means that counting starts afresh: a second run does not continue from
        // where the first stopped.
        Evaluator evaluator(&fChart->ctx());
        return run(aSteps, evaluator);
    }
    CG::Scope* prototypes() const { return fChart->coder().getScopeForExternalPrototypes(); }
    /// How many prototypes of that name have been declared.
    int declared(std::string_view aName) const {
        // Goes through the whole scope instead of stopping at the first match, because tests tell
        // a prototype that is reused (1) from one that is declared again (2).
        int count = 0;
        for (CG::Symbol* member = prototypes()->first(); member != nullptr; member = member->next())
            count += member->name() == aName ? 1 : 0;
        return count;
    }

    std::unique_ptr<host::HostServices> fServices;
    // Declared before the reader, which holds a pointer to this chart's context. Members are
    // destroyed in reverse order, so the reader goes first.
    std::unique_ptr<host::ChartBuilder> fChart;
    std::unique_ptr<QvTest::IrReader> fReader;
    // Not owned. It is set by lower, or by a test that reads the function itself and then calls
    // lowered.
    CG::Fcn* fStep = nullptr;
};

TEST_F(TemporalCounterLoweringTest, ResetSetsTheCounterToZero) {
    counter(record(0));
    EXPECT_EQ(lower("@ChartStmt4110(1u, 2u);"), "c = 0u8;");
}

// The maximum is two to the width, less one: width 2 gives 3, width 1 gives 1, and width 0 gives
// 0, so that counter does not move at all.
TEST_F(TemporalCounterLoweringTest, SaturatingCounterStopsAtTheMaximumOfItsWidth) {
    struct Row {
        std::uint32_t fWidth;
        std::vector<std::int64_t> fExpected;
    } const rows[] = {
        {2, {1, 2, 3, 3, 3}},
        {1, {1, 1}},
        {0, {0, 0}},
    };
    for (Row const& row : rows) {
        begin({});
        counter(record(1, 1, row.fWidth));
        lower("@ChartStmt4111(0u, 1u, 2u, 0);");
        // The length of the expected list is also the number of steps. Each row runs past its
        // maximum, or at least reaches it, to show that the value then holds.
        EXPECT_EQ(run(static_cast<int>(row.fExpected.size())), row.fExpected) << row.fWidth;
    }
    // Width 8 stops at 255 with no else branch.
    begin({});
    counter(record(1, 1, 8));
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), "if (c < 255u) { ++c; }");
    // Without the guard, 300 increments of a uint8 would wrap at 256 and end at 44.
    EXPECT_EQ(run(300).back(), 255);
}

// The limit is 4294967295, the largest 32-bit value, although both the record's width and the
// variable have 64 bits.
TEST_F(TemporalCounterLoweringTest, CounterWiderThan32BitsCountsAs32Bits) {
    counter(record(1, 1, 64), types().uint64Type());
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), "if (c < 4294967295u) { ++c; }");
    EXPECT_EQ(run(3), (std::vector<std::int64_t>{1, 2, 3}));
}

// With threshold 3 the counter goes 1, 2, 3. At 3 the test c < 3 fails, and the else branch
// restarts it at 1, not 0, because the current step is itself counted. Kind 1 wraps even with
// option 1, kind 0 wraps only with option 0, and kind 4 stays at 3 with option 0.
TEST_F(TemporalCounterLoweringTest, ThresholdCounterWrapsToOneUnlessItsKindKeepsIt) {
    struct Row {
        std::int32_t fKind;
        int fWrapOption;
        std::vector<std::int64_t> fExpected;
    } const rows[] = {
        {1, 1, {1, 2, 3, 1, 2}},
        {0, 0, {1, 2, 3, 1, 2}},
        {0, 1, {1, 2, 3, 3, 3}},
        {4, 0, {1, 2, 3, 3, 3}},
    };
    for (Row const& row : rows) {
        begin({});
        counter(record(row.fKind, 0, 32, 3.0));
        lower("@ChartStmt4111(0u, 1u, 2u, " + std::to_string(row.fWrapOption) + ");");
        EXPECT_EQ(run(5), row.fExpected) << row.fKind << " " << row.fWrapOption;
    }
}

// The threshold 2.9 is cut to 2. The comparison is for equality, so a counter that is already at 3
// is left alone, just as one at 1 is.
TEST_F(TemporalCounterLoweringTest, WrapResetsTheCounterExactlyAtTheThreshold) {
    counter(record(1, 0, 32, 2.9));
    EXPECT_EQ(lower("@ChartStmt4112(0u, 1u, 2u);"), "if (c == 2u) { c = 0u8; }");
    Evaluator evaluator(&fChart->ctx());
    for (std::int64_t before : {1, 2, 3}) {
        // The counter is set by hand before each call, so the three cases are independent although
        // they share an evaluator.
        evaluator.global("c") = Value::integer(types().uint8Type(), before);
        evaluator.call(fStep);
        EXPECT_EQ(evaluator.global("c").asInt(), before == 2 ? 0 : before);
    }
}

// Truncation goes toward zero, and then the low 32 bits are kept: -2.9 becomes -2, which is
// 4294967296 - 2 = 4294967294, and 8 * 4294967296 + 5.5 leaves 5. The double 1e300 is a multiple
// of a huge power of two, so its low bits are 0. Infinities and NaN have no truncation and get the
// fixed results listed.
TEST_F(TemporalCounterLoweringTest, NumericThresholdKeepsTheLow32BitsOfItsTruncation) {
    double const inf = std::numeric_limits<double>::infinity();
    struct Row {
        double fValue;
        char const* fExpected;
    } const rows[] = {
        {2.9, "2u"},          {-2.9, "4294967294u"}, {4294967296.0 * 8 + 5.5, "5u"}, {1e300, "0u"},
        {inf, "4294967295u"}, {-inf, "0u"},          {std::nan(""), "0u"},
    };
    for (Row const& row : rows) {
        begin({});
        counter(record(1, 0, 32, row.fValue));
        EXPECT_EQ(lower("@ChartStmt4112(0u, 1u, 2u);"),
                  std::string("if (c == ") + row.fExpected + ") { c = 0u8; }")
            << row.fValue;
    }
}

TEST_F(TemporalCounterLoweringTest, ThresholdOfADatumOrACallIsCastToTheCounterType) {
    // A datum held in a variable is read; one without storage is its named constant.
    CG::Var* limit = fChart->data("limit", types().sint32Type());
    // The chart was just created, so its first datum is the one added on the line before.
    QV::ir::Data datum = fChart->chart()->getData().front();
    counter(symbolThreshold(datum));
    // The datum is an int32 and the counter a uint8. The cast is applied to the threshold, so both
    // sides of the comparison have the counter's type.
    EXPECT_EQ(lower("@ChartStmt4112(0u, 1u, 2u);"), "if (c == (uint8)limit) { c = 0u8; }");
    (void)limit;

    begin({});
    fChart->data("named", types().sint32Type());
    QV::ir::Data constant = fChart->chart()->getData().front();
    CG::Const* seven =
        CG::ConstFactory(&fChart->ctx(), fChart->scope()).signedInt32Const(7, "SEVEN");
    // The pair holds a variable and a constant. With no variable and a constant present, the
    // lowered text uses the constant's name, SEVEN, and not its value 7.
    fChart->coder().setVariableInfo(constant->getVariable(), {nullptr, seven});
    counter(symbolThreshold(constant));
    EXPECT_EQ(lower("@ChartStmt4112(0u, 1u, 2u);"), "if (c == (uint8)SEVEN) { c = 0u8; }");

    begin({});
    // The function has no inputs and returns an int32. Its call is placed inside the condition, so
    // it is evaluated again at every advance.
    CG::Fcn* limitFcn = CG::FcnBuilderEz(fChart->ctx().globalScope(), "limitOf")
                            .output("y", types().sint32Type())
                            .create();
    TemporalCounterRecord called = record(1);
    called.thresholdKind = TemporalCounterRecord::THRESHOLD_FCN_CALL;
    called.thresholdFcn = limitFcn;
    counter(called);
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"),
              "if (c < (uint8)limitOf()) { ++c; } else { c = 1u8; }");

    // A message reads its variable as a datum does.
    begin({});
    QV::ir::Message message(new QV::ir::Message::Impl());
    QV::ir::Variable carried(new QV::ir::Variable::Impl());
    message->fVariable = carried;
    fChart->coder().setVariableInfo(carried, {global("m", types().sint32Type()), nullptr});
    // The empty datum is only a placeholder, replaced by the message on the next line. Nothing is
    // lowered in between.
    TemporalCounterRecord onMessage = symbolThreshold(QV::ir::Data());
    onMessage.thresholdSymbol = message;
    counter(onMessage);
    EXPECT_EQ(lower("@ChartStmt4112(0u, 1u, 2u);"), "if (c == (uint8)m) { c = 0u8; }");

    // A datum that the coder never saw, or an element that is no symbol, has no threshold.
    begin({});
    QV::ir::Data unseen(new QV::ir::Data::Impl());
    // The datum does have a variable, but setVariableInfo was not called for it, so there is
    // neither storage nor a constant to compare with.
    unseen->fVariable = QV::ir::Variable(new QV::ir::Variable::Impl());
    counter(symbolThreshold(unseen));
    EXPECT_THROW(lower("@ChartStmt4112(0u, 1u, 2u);"), foundation::AssertionFailure);
    begin({});
    TemporalCounterRecord onState = symbolThreshold(QV::ir::Data());
    onState.thresholdSymbol = fChart->state("s");
    counter(onState);
    EXPECT_THROW(lower("@ChartStmt4112(0u, 1u, 2u);"), foundation::AssertionFailure);
}

// Detaching the chart coder affects only the time counter: its advance, the second statement,
// yields no code, while the saturating counter is lowered as usual.
TEST_F(TemporalCounterLoweringTest, WithoutAChartNoTimePassesAndCountingGoesOn) {
    fChart->coder().setChartCoder(nullptr);
    counter(record(1, 1, 8));
    // This second record under the same keys gets index 1, which the second statement names.
    counter(record(TemporalCounterRecord::ABSOLUTE_TIME_COUNTER, 0, 8));
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0); @ChartStmt4111(1u, 1u, 2u, 0);"),
              "if (c < 255u) { ++c; }");
}

// With a single record the only valid index is 0, so index 1 is the first one out of range.
// Advance and wrap are checked separately, each on its own chart, because the first failure leaves
// its lowering unfinished.
TEST_F(TemporalCounterLoweringTest, RecordIndexOutsideTheRecordsFails) {
    counter(record(0));
    EXPECT_THROW(lower("@ChartStmt4111(1u, 1u, 2u, 0);"), foundation::AssertionFailure);
    begin({});
    counter(record(0));
    EXPECT_THROW(lower("@ChartStmt4112(1u, 1u, 2u);"), foundation::AssertionFailure);
}

/// An absolute-time counter of a chart with time step aTimeStep, advanced by aDelta each step.
class AbsoluteTimeCounterTest : public TemporalCounterLoweringTest {
protected:
    // Works on the current chart, so it must follow begin and precede lower. The variable delta is
    // what the lowered code adds. The number aDelta plays no part in lowering and is only stored
    // for runTime to put into that variable.
    void timeCounter(double aTimeStep, std::uint32_t aWidth, CG::Type* aType, std::int64_t aDelta) {
        chart().timeStep = aTimeStep;
        fDelta = global("delta", types().uint32Type());
        fChart->chartCoder().vars().fDeltaTime = fDelta;
        counter(record(TemporalCounterRecord::ABSOLUTE_TIME_COUNTER, 0, aWidth), aType);
        fDeltaValue = aDelta;
    }
    std::vector<std::int64_t> runTime(int aSteps, std::int64_t aStart = 0) {
        Evaluator evaluator(&fChart->ctx());
        evaluator.global(fDelta) = Value::integer(types().uint32Type(), fDeltaValue);
        // The variable is fetched back from the services because counter created it. Here key 2 is
        // passed before key 1, while addTemporalCounter receives 1 and then 2.
        CG::Var* counter = fServices->lowering().getTemporalCounters(nullptr, 2, 1)[0].counterVar;
        evaluator.global(counter) = Value::integer(counter->type(), aStart);
        return run(aSteps, evaluator);
    }
    /// Sets the chart's run-time-timer flag and gives the counter of index 0 timer aTimer;
    /// answers the type of the run-time structure S.
    CG::Type* runtimeTimer(int aTimer) {
        chart().runtimeTimerFlag = true;
        CG::Type* dkStructType = CG::cg_type_opaque_ptr_create(&fChart->ctx(), nullptr, "DkStruct");
        fChart->chartCoder().setDkStructVar(global("S", dkStructType));
        // Maps the counter's index 0 to a timer number. That number appears in the lowered
        // condition, so timer 7 gives the comparison with 7.
        fChart->chartCoder().getTimerIndexTable().set(0, aTimer);
        return dkStructType;
    }
    CG::Var* fDelta = nullptr;
    std::int64_t fDeltaValue = 0;
};

// Width 8 sets the limit at 255 while the uint16 variable can hold more. After 100 and 200 the sum
// would be 300, so 255 is stored and then kept.
TEST_F(AbsoluteTimeCounterTest, StopsAtTheMaximumOfItsWidthWhenTheChartHasATimeStep) {
    timeCounter(0.01, 8, types().uint16Type(), 100);
    lower("@ChartStmt4111(0u, 1u, 2u, 0);");
    EXPECT_EQ(runTime(4), (std::vector<std::int64_t>{100, 200, 255, 255}));
    // A counter that is already past the maximum is brought back to it.
    EXPECT_EQ(runTime(1, 300), (std::vector<std::int64_t>{255}));

    // At width 32 the sum would wrap before the comparison.
    begin({});
    // After three steps the counter is 0xF0000000. Adding 0x50000000 once more gives 0x140000000,
    // which 32 bits would cut to 0x40000000, below the maximum. The expected 0xFFFFFFFF shows that
    // this overflow is caught.
    timeCounter(0.01, 32, types().uint32Type(), 0x50000000);
    lower("@ChartStmt4111(0u, 1u, 2u, 0);");
    EXPECT_EQ(runTime(5), (std::vector<std::int64_t>{0x50000000, 0xA0000000, 0xF0000000, 0xFFFFFFFF,
                                                     0xFFFFFFFF}));
}

// A NaN time step counts as none, just like 0.0. The width of 8 then sets no limit: the third step
// reaches 300, beyond 255.
TEST_F(AbsoluteTimeCounterTest, AccumulatesWithoutBoundWhenTheChartHasNoTimeStep) {
    for (double timeStep : {0.0, std::nan("")}) {
        begin({});
        timeCounter(timeStep, 8, types().uint16Type(), 100);
        EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), "c = c + delta;");
        EXPECT_EQ(runTime(3), (std::vector<std::int64_t>{100, 200, 300}));
    }
}

TEST_F(AbsoluteTimeCounterTest, TickCountingChartCountsExecutions) {
    timeCounter(0.01, 8, types().uint16Type(), 100);
    // With this flag a time counter takes the threshold form and delta is not read. The record's
    // threshold is the default 0.0, hence the comparison with 0u.
    chart().tickCountingFlag = true;
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), "if (c < 0u) { ++c; } else { c = 1u8; }");
}

// The lowered code adds no time. It only moves the counter from 0 to 1, and only while the active
// timer is the one assigned to this counter.
TEST_F(AbsoluteTimeCounterTest, RuntimeTimerOnlyStartsTheCounter) {
    timeCounter(0.01, 32, types().uint32Type(), 100);
    CG::Type* dkStructType = runtimeTimer(7);
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"),
              "if (c == 0 && qv_get_active_timer(S) == 7) { c = 1; }");
    auto* timer = static_cast<CG::Fcn*>(prototypes()->findByName("qv_get_active_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isPure());
    ASSERT_EQ(timer->numInputs(), 1);
    EXPECT_EQ(timer->inputType(0), dkStructType);
    EXPECT_EQ(timer->outputType(0), types().targetIntType());

    for (int active : {3, 7}) {
        Evaluator evaluator(&fChart->ctx());
        // Stands in for the external function, which has only a prototype. The lambda refers to
        // the loop variable, which outlives the evaluator of this iteration.
        evaluator.handle("qv_get_active_timer", [&](std::vector<Value> const&) {
            return Value::integer(types().targetIntType(), active);
        });
        // With timer 3 active the condition fails and c stays 0. With timer 7 the first step sets
        // c to 1, and the second finds it nonzero and leaves it at 1.
        EXPECT_EQ(run(2, evaluator), (std::vector<std::int64_t>(2, active == 7 ? 1 : 0)));
    }
}

// Three statements give two calls: each reset becomes a timer block call, and the advance between
// them leaves no code of its own. The names and types of the block's parameters are checked too,
// as they form the declared interface.
TEST_F(AbsoluteTimeCounterTest, PlcTimerBlockResetsAndCounts) {
    QV::cdr::CodingSettings plc;
    plc.fPLC = true;
    begin(plc);
    timeCounter(0.01, 16, types().uint16Type(), 100);
    EXPECT_EQ(
        lower("@ChartStmt4110(1u, 2u); @ChartStmt4111(0u, 1u, 2u, 0); @ChartStmt4110(1u, 2u);"),
        "LADRIN_TIMER(c, 1i16, 0); LADRIN_TIMER(c, 1i16, 0);");
    // The second reset finds the prototype that the first declared.
    EXPECT_EQ(declared("LADRIN_TIMER"), 1);
    auto* timer = static_cast<CG::Fcn*>(prototypes()->findByName("LADRIN_TIMER"));
    ASSERT_EQ(timer->numInputs(), 3);
    EXPECT_EQ(timer->inputType(0), types().uint16Type());
    EXPECT_EQ(timer->inputType(1), types().sint16Type());
    EXPECT_EQ(timer->inputType(2), types().sint32Type());
    EXPECT_STREQ(timer->inputs()[0]->name(), "timer");
    EXPECT_STREQ(timer->inputs()[1]->name(), "action");
    EXPECT_STREQ(timer->inputs()[2]->name(), "maxTime");
    EXPECT_STREQ(timer->outputs()[0]->name(), "done");
    EXPECT_EQ(timer->outputType(0), types().boolType());

    // Target-independent temporal logic takes the ordinary forms.
    begin(plc);
    CG::PLCCGMgrUtils::setTargetIndependentTemporal(true);
    // With the flag set, a time step of 0.0 selects the plain accumulation, the same text as for a
    // chart without PLC settings.
    timeCounter(0.0, 16, types().uint16Type(), 100);
    EXPECT_EQ(lower("@ChartStmt4110(1u, 2u); @ChartStmt4111(0u, 1u, 2u, 0);"),
              "c = 0u8; c = c + delta;");
}

TEST_F(TemporalCounterLoweringTest, PlcSaturatingCounterOfWidth32StopsAtItsTypesMaximum) {
    QV::cdr::CodingSettings plc;
    plc.fPLC = true;
    struct Row {
        // The rows hold pointers to member functions, not types, because begin replaces the chart
        // and its type factory. The type is asked for again on each new chart.
        CG::IntegerType* (CG::TypeFactory::*fType)() const;
        char const* fMax;
    } const rows[] = {
        {&CG::TypeFactory::uint16Type, "65535u"},
        {&CG::TypeFactory::sint8Type, "2147483647u"},
        {&CG::TypeFactory::sint16Type, "32767u"},
        {&CG::TypeFactory::uint8Type, "255u"},
    };
    for (Row const& row : rows) {
        begin(plc);
        counter(record(1, 1, 32), (types().*row.fType)());
        EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"),
                  std::string("if (c < ") + row.fMax + ") { ++c; }");
    }
    // Target-independent: the increment is an addition of the counter's own one.
    begin(plc);
    CG::PLCCGMgrUtils::setTargetIndependentTemporal(true);
    // The limit of 255 comes from the width, since the uint16 variable could hold all 300 steps.
    // The one that is added is a uint16 like the counter.
    counter(record(1, 1, 8), types().uint16Type());
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), "if (c < 255u) { c = c + 1u16; }");
    EXPECT_EQ(run(300).back(), 255);
}

TEST_F(AbsoluteTimeCounterTest, RuntimeTimerTakesOnlyTimeCountersAndWinsOverTickCounting) {
    // A counting kind counts as it would without the flag.
    runtimeTimer(7);
    counter(record(1, 1, 8));
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), "if (c < 255u) { ++c; }");
    EXPECT_EQ(run(3), (std::vector<std::int64_t>{1, 2, 3}));
    // The prototype is declared only when a time counter needs it, so a counting kind leaves the
    // scope without one.
    EXPECT_EQ(declared("qv_get_active_timer"), 0);

    // A time counter of a tick-counting chart is still started by the run time.
    begin({});
    timeCounter(0.01, 32, types().uint32Type(), 100);
    runtimeTimer(7);
    // Tick counting alone would give the threshold form. The timer form expected here shows that
    // the run-time flag is considered first.
    chart().tickCountingFlag = true;
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"),
              "if (c == 0 && qv_get_active_timer(S) == 7) { c = 1; }");
}

// Unlike LADRIN_TIMER, which is looked up and reused, this prototype is created once per lowered
// advance. The count of 2 fixes that behaviour, so sharing the prototype would make this test
// fail.
TEST_F(AbsoluteTimeCounterTest, RuntimeTimerIsDeclaredAnewForEachAdvance) {
    timeCounter(0.01, 32, types().uint32Type(), 100);
    runtimeTimer(7);
    EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0); @ChartStmt4111(0u, 1u, 2u, 0);"),
              "if (c == 0 && qv_get_active_timer(S) == 7) { c = 1; } "
              "if (c == 0 && qv_get_active_timer(S) == 7) { c = 1; }");
    EXPECT_EQ(declared("qv_get_active_timer"), 2);
}

// The timer block serves time counters only. The counting kinds get a plain assignment of zero
// even with PLC settings, then the usual advance: kinds 0 and 1 restart at 1, and kind 4 has no
// else branch.
TEST_F(TemporalCounterLoweringTest, PlcTimerBlocksResetCountingKindsToZero) {
    QV::cdr::CodingSettings plc;
    plc.fPLC = true;
    struct Row {
        std::int32_t fKind;
        char const* fExpected;
    } const rows[] = {
        {0, "c = 0u8; if (c < 3u) { ++c; } else { c = 1u8; }"},
        {1, "c = 0u8; if (c < 3u) { ++c; } else { c = 1u8; }"},
        {4, "c = 0u8; if (c < 3u) { ++c; }"},
    };
    for (Row const& row : rows) {
        begin(plc);
        counter(record(row.fKind, 0, 32, 3.0), types().uint16Type());
        EXPECT_EQ(lower("@ChartStmt4110(1u, 2u); @ChartStmt4111(0u, 1u, 2u, 0);"), row.fExpected)
            << row.fKind;
        EXPECT_EQ(declared("LADRIN_TIMER"), 0) << row.fKind;
    }
}

// The target-independent flag turns the increment of a saturating counter into an addition, but a
// threshold counter keeps ++c. The values confirm that kind 1 wraps after 3 and kind 4 holds
// there.
TEST_F(TemporalCounterLoweringTest, PlcTargetIndependentThresholdCounterIncrementsAsElsewhere) {
    QV::cdr::CodingSettings plc;
    plc.fPLC = true;
    struct Row {
        std::int32_t fKind;
        char const* fExpected;
        std::vector<std::int64_t> fValues;
    } const rows[] = {
        {1, "if (c < 3u) { ++c; } else { c = 1u8; }", {1, 2, 3, 1, 2}},
        {4, "if (c < 3u) { ++c; }", {1, 2, 3, 3, 3}},
    };
    for (Row const& row : rows) {
        begin(plc);
        CG::PLCCGMgrUtils::setTargetIndependentTemporal(true);
        counter(record(row.fKind, 0, 32, 3.0), types().uint16Type());
        EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"), row.fExpected) << row.fKind;
        EXPECT_EQ(run(5), row.fValues) << row.fKind;
    }
}

// From width 32 upward the variable's type sets the limit: a uint16 stops at 65535 even at width
// 40. Without PLC settings, a 64-bit width gives 4294967295 instead.
TEST_F(TemporalCounterLoweringTest, PlcCounterOfWidth32OrWiderStopsAtItsTypesMaximum) {
    QV::cdr::CodingSettings plc;
    plc.fPLC = true;
    struct Row {
        std::uint32_t fWidth;
        CG::IntegerType* (CG::TypeFactory::*fType)() const;
        char const* fMax;
    } const rows[] = {
        {32, &CG::TypeFactory::sint32Type, "2147483647u"},
        {32, &CG::TypeFactory::uint32Type, "4294967295u"},
        {40, &CG::TypeFactory::uint16Type, "65535u"},
        {64, &CG::TypeFactory::sint16Type, "32767u"},
    };
    for (Row const& row : rows) {
        begin(plc);
        counter(record(1, 1, row.fWidth), (types().*row.fType)());
        EXPECT_EQ(lower("@ChartStmt4111(0u, 1u, 2u, 0);"),
                  std::string("if (c < ") + row.fMax + ") { ++c; }")
            << row.fWidth << " " << row.fMax;
    }
}

TEST_F(TemporalCounterLoweringTest, NewNodesTakeTheStatementsLocation) {
    // The numbers are arbitrary. They only have to be recognizable on the nodes that the lowering
    // creates.
    CG::SourceLocation const location{7, 3, 1, 0};
    for (char const* body : {"@ChartStmt4110(1u, 2u);", "@ChartStmt4111(0u, 1u, 2u, 0);",
                             "@ChartStmt4112(0u, 1u, 2u);"}) {
        begin({});
        // Kind 1 with a nonzero threshold makes all three statements produce code, so each body
        // has nodes to examine.
        counter(record(1, 0, 32, 3.0));
        // Reading and lowering are done separately here, because the location must be attached to
        // the statement before the pass replaces it.
        fStep = fReader->readFcn("", body);
        // The edge out of the start node leads to the body's only statement, the one about to be
        // lowered.
        fChart->ctx().tags().set(fStep->cfg()->startEdge()->dstStmt(),
                                 CG::TagSourceLocation::category(),
                                 std::make_unique<CG::TagSourceLocation>(location));
        lowered();
        int located = 0;
        for (CG::Node* node : CG::OrderedCfgNodeIterator(fStep->cfg())) {
            if (CG::StartStmt::isa(node) || CG::EndStmt::isa(node)) continue; // the graph's own
            CG::SourceLocation const* found = node->getLocation();
            EXPECT_TRUE(found != nullptr && *found == location) << body << ": " << node->kind();
            ++located;
        }
        // Guards against an empty result: if the lowering left no nodes, the loop would check
        // nothing and the test would pass without proving anything.
        EXPECT_GT(located, 0) << body;
    }
}

} // namespace
