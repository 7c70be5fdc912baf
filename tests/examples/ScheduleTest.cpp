// The example's schedule, whole, on the thermostat: on every target and on variants of the
// host's settings, with every function of the context verified at the end of every step, so
// that a step that breaks the graph is named; between them every transform of the schedule runs.
// After the schedule the thermostat is stepped through a scenario and gives the same outputs on
// every target.

#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "construct/ReorderDaskernFunctionIO.hpp"
#include "driver/Driver.hpp"
#include "driver/ReadableSchedule.hpp"
#include "examples/Thermostat.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/Verifier.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/graph/graphviz.hpp>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using QvTest::Evaluator;
using QvTest::Value;

/// The chart coder's function kind of a test that reports its result.
constexpr QV::CdrFcnTypeEnum kTestResultFcn = 175;

QV::xform::driver::ReadableSchedule exampleSchedule() {
    QV::xform::driver::ReadableSchedule schedule;
    std::ifstream in(QV_EXAMPLE_SCHEDULE);
    in >> schedule;
    return schedule;
}

CG::Fcn* fcnNamed(CG::Scope* aScope, char const* aName) {
    CG::Symbol* symbol = aScope->findByName(aName);
    return symbol != nullptr && CG::Fcn::isa(symbol) ? static_cast<CG::Fcn*>(symbol) : nullptr;
}

/// A way of compiling the thermostat: a target, and what the variant changes of the host's
/// settings and of the chart before the run, and checks after it.
struct Variant {
    std::string fName;
    std::string fTarget;
    std::function<void(QV::cdr::CodingSettings&, QV::TransformOptionSettings&)> fSettings;
    std::function<void(host::ChartBuilder&)> fChart;
    std::function<void(host::ChartBuilder&)> fCheck;
    /// The identifiers of the diagnostics that the variant is there to draw, in order.
    std::vector<std::string> fReported{};
};

void PrintTo(Variant const& aVariant, std::ostream* aOut) { *aOut << aVariant.fName; }

/// One compilation of the thermostat by the example's schedule.
class ThermostatRun {
public:
    explicit ThermostatRun(Variant const& aVariant)
        : fSettings(settingsOf(aVariant)), fServices(optionsOf(aVariant)),
          fChart("thermostat", fSettings) {
        example::buildThermostat(fChart, fServices);
        if (aVariant.fChart) aVariant.fChart(fChart);
        verifyAll("the thermostat as built");
        fServices.observer().setCallback([this](bool aBegin, std::string const& aName) {
            if (aBegin) {
                fAnnounced.push_back(aName);
            } else {
                verifyAll(aName);
            }
        });
    }

    void run() {
        QV::xform::driver::Driver driver(&fServices, &fChart.coder(), exampleSchedule());
        driver.run(fChart.scope());
    }

    host::ChartBuilder& chart() { return fChart; }
    /// The names of the steps, as each announced its beginning.
    std::vector<std::string> const& announced() const { return fAnnounced; }
    /// "after <step>: <function>: <problem>" for every problem that the verifier found.
    std::vector<std::string> const& faults() const { return fFaults; }
    /// "<function>: <kind>" for every write left that is not a plain assignment: the steps after
    /// the breaking out of assignments know a write only as one.
    std::vector<std::string> compoundWrites() {
        std::vector<std::string> writes;
        for (CG::Fcn* fcn : functions()) {
            for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
                for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
                    if (CG::isIncrementOrDecrementKind(expr->kind()) ||
                        (CG::isAssignmentKind(expr->kind()) && expr->op() != CG::Op::ASSIGN_EXPR))
                        writes.push_back(std::string(fcn->name()) + ": " +
                                         std::to_string(expr->kind()));
        }
        return writes;
    }
    /// The identifiers of the diagnostics, in order of reporting.
    std::vector<std::string> reported() const {
        std::vector<std::string> identifiers;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics())
            identifiers.push_back(diagnostic.fMessage.identifier());
        return identifiers;
    }
    /// The diagnostics as the host prints them.
    std::vector<std::string> diagnostics() const {
        std::vector<std::string> texts;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics())
            texts.push_back(host::CollectingErrorManager::format(diagnostic));
        return texts;
    }

private:
    static QV::cdr::CodingSettings settingsOf(Variant const& aVariant) {
        std::optional<QV::cdr::CodingSettings> settings = host::targetSettings(aVariant.fTarget);
        EXPECT_TRUE(settings.has_value()) << aVariant.fTarget;
        QV::cdr::CodingSettings result =
            settings.has_value() ? *settings : QV::cdr::CodingSettings{};
        // The thermostat calls a function of the user's custom code.
        result.fHasCustomCode = true;
        QV::TransformOptionSettings unused;
        if (aVariant.fSettings) aVariant.fSettings(result, unused);
        return result;
    }

    static QV::TransformOptionSettings optionsOf(Variant const& aVariant) {
        QV::cdr::CodingSettings unused;
        QV::TransformOptionSettings options;
        if (aVariant.fSettings) aVariant.fSettings(unused, options);
        return options;
    }

    /// Every function with a body in the context, however deep its scope.
    std::vector<CG::Fcn*> functions() {
        std::vector<CG::Fcn*> fcns;
        std::vector<CG::Scope*> scopes{fChart.ctx().globalScope()};
        while (!scopes.empty()) {
            CG::Scope* scope = scopes.back();
            scopes.pop_back();
            for (CG::Symbol* symbol = scope->first(); symbol != nullptr; symbol = symbol->next())
                if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr)
                    fcns.push_back(static_cast<CG::Fcn*>(symbol));
            for (CG::Scope* child = scope->firstChild(); child != nullptr;
                 child = child->nextSibling())
                scopes.push_back(child);
        }
        return fcns;
    }

    void verifyAll(std::string const& aStep) {
        for (CG::Fcn* fcn : functions())
            for (std::string const& problem : QvTest::verifyFcn(fcn))
                fFaults.push_back("after " + aStep + ": " + fcn->name() + ": " + problem);
    }

    QV::cdr::CodingSettings fSettings;
    host::HostServices fServices;
    host::ChartBuilder fChart;
    std::vector<std::string> fAnnounced;
    std::vector<std::string> fFaults;
};

/// The four targets as they are, and variants that between them make every step run.
std::vector<Variant> const& variants() {
    static std::vector<Variant> const sVariants = {
        {"sim", "sim", {}, {}, {}},
        {"jit", "jit", {}, {}, {}},
        {"codegen", "codegen", {}, {}, {}},
        {"plc", "plc", {}, {}, {}},
        // Simulation reaches the custom-code filter through its evaluation wrapper, which the
        // custom-code service binds to the real function.
        {"sim_cevalBinding", "sim",
         [](QV::cdr::CodingSettings&, QV::TransformOptionSettings& aOptions) {
             aOptions.fOption3 = true;
         },
         [](host::ChartBuilder& aChart) {
             CG::Fcn* wrapper = fcnNamed(aChart.scope(), "filter_readings");
             ASSERT_NE(wrapper, nullptr);
             wrapper->setIsCevalCall(true);
             CG::FcnBuilder builder(aChart.coder().getScopeForExternalPrototypes(),
                                    "filter_readings");
             builder.createInput("values", aChart.types().pointerType(aChart.types().doubleType()));
             builder.setIsPrototype(true);
             CG::Fcn* real = builder.create();
             aChart.coder().setFcnInfo(real, {.fIsCustomCodeFcn = true, .fFlag53 = true});
         },
         [](host::ChartBuilder& aChart) {
             CG::Fcn* during = fcnNamed(aChart.scope(), "Heating_during");
             ASSERT_NE(during, nullptr);
             bool bound = false;
             for (CG::Stmt* stmt : CG::statements(during->cfg()))
                 for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                     if (CG::Fcn* callee = call->calleeFcnOrNull())
                         bound |= callee->scope() == aChart.coder().getScopeForExternalPrototypes();
             EXPECT_TRUE(bound) << "the filter is still called through its wrapper";
         }},
        // Simulation keeps the results of the chart's tests: the heating state checks itself
        // at every step.
        {"sim_simulationState",
         "sim",
         {},
         [](host::ChartBuilder& aChart) {
             aChart.chartCoder().setNeedsSimStateVariables(true);
             CG::EnumType* results = aChart.types().enumType(
                 "TestResult", aChart.ctx().globalScope(), aChart.types().sint32Type());
             results->addEnumerator("Untested", 0);
             results->addEnumerator("Passed", 1);
             aChart.chartCoder().setSimStateEnumType(results);
             CG::FcnBuilder builder(aChart.scope(), "Heating_check");
             builder.setIsPrototype(true);
             CG::Fcn* check = builder.create();
             aChart.coder().setFcnInfo(check, {.fType = kTestResultFcn});
             CG::Fcn* during = fcnNamed(aChart.scope(), "Heating_during");
             ASSERT_NE(during, nullptr);
             CG::CoreConstructionFacade f(during, aChart.untyped());
             f.appendExprS(f.callE(check));
         },
         [](host::ChartBuilder& aChart) {
             EXPECT_NE(aChart.chartCoder().getSimStateVar1(), nullptr);
             EXPECT_NE(aChart.chartCoder().getSimStateVar2(), nullptr);
         }},
        // A continuous-time thermostat keeps the heat it holds as continuous state, which gets
        // shadows of the last two major steps.
        {"sim_continuousTime",
         "sim",
         {},
         [](host::ChartBuilder& aChart) {
             aChart.chart()->isContinuousTime = true;
             CG::Var* heat = CG::VarFactory(&aChart.ctx(), aChart.scope())
                                 .createVar("heatContent", aChart.types().doubleType());
             aChart.coder().registerVar(heat, QV::cdr::CDR_VAR_CONTINUOUS_STATE);
             aChart.chartCoder().fcns().fInitializer =
                 aChart.function("chart_initializer", 1, [](CG::CoreConstructionFacade&) {});
         },
         [](host::ChartBuilder& aChart) {
             int shadows = 0;
             for (CG::Symbol* symbol = aChart.scope()->first(); symbol != nullptr;
                  symbol = symbol->next())
                 if (CG::Var::isa(symbol) &&
                     aChart.coder().getVarInfo(static_cast<CG::Var*>(symbol)) != nullptr &&
                     aChart.coder().getVarInfo(static_cast<CG::Var*>(symbol))->getVarType() ==
                         QV::cdr::CDR_VAR_CONTINUOUS_STATE_SHADOW)
                     ++shadows;
             EXPECT_EQ(shadows, 2);
         }},
        // Generated code of a chart whose matrix sizes may be symbolic records what it may
        // assume of them.
        {"codegen_symbolicDimensions",
         "codegen",
         {},
         [](host::ChartBuilder& aChart) { aChart.chart()->chartSymbolicDimsFlag = true; },
         [](host::ChartBuilder& aChart) {
             EXPECT_NE(aChart.chartCoder().getEqualRelationMap(), nullptr);
             EXPECT_NE(aChart.chartCoder().getGreaterThanRelationMap(), nullptr);
         }},
        // Generated code calls the band function converted by the caller into one that takes
        // its outputs by reference, in an order of its own; the inputs come first after the run.
        {"codegen_referenceParams",
         "codegen",
         {},
         [](host::ChartBuilder& aChart) {
             CG::TypeFactory const& types = aChart.types();
             CG::Fcn* band = fcnNamed(aChart.scope(), "Heating_band");
             CG::Fcn* during = fcnNamed(aChart.scope(), "Heating_during");
             ASSERT_TRUE(band != nullptr && during != nullptr);
             CG::FcnBuilder builder(aChart.scope(), "Heating_bandByReference");
             builder.createInput("high", types.pointerType(types.doubleType()));
             builder.createInput("t", types.doubleType());
             builder.createInput("low", types.pointerType(types.doubleType()));
             builder.setIsPrototype(true);
             CG::Fcn* converted = builder.create();
             auto memento = std::make_unique<QV::xform::ReferenceParamsMemento>();
             memento->fFcnPairs.emplace_back(band, converted);
             aChart.coder().storeMemento(std::move(memento));
             CG::Var* low = aChart.data("lowBound", types.doubleType());
             CG::Var* high = aChart.data("highBound", types.doubleType());
             CG::Var* temperature = aChart.scope()->findVar("temperature");
             CG::CoreConstructionFacade f(during, aChart.untyped());
             f.appendExprS(f.callE(converted, {f.varE(high), f.derefE(temperature), f.varE(low)}));
         },
         [](host::ChartBuilder& aChart) {
             CG::Fcn* converted = fcnNamed(aChart.scope(), "Heating_bandByReference");
             ASSERT_NE(converted, nullptr);
             std::vector<std::string> names;
             for (CG::Var* input : converted->inputs()) names.emplace_back(input->name());
             EXPECT_THAT(names, testing::ElementsAre("t", "low", "high"));
             // Its call passes the same values to the same parameters as before.
             CG::Fcn* during = fcnNamed(aChart.scope(), "Heating_during");
             ASSERT_NE(during, nullptr);
             std::vector<std::string> calls;
             for (CG::Stmt* stmt : CG::statements(during->cfg()))
                 for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                     if (call->calleeFcnOrNull() == converted) calls.push_back(CG::printExpr(call));
             EXPECT_THAT(calls, testing::ElementsAre(
                                    "Heating_bandByReference(temperature, &lowBound, &highBound)"));
         },
         {}},
        // A row-major layout, for a chart in the other action language with its extra checks
        // on. The filter takes the row of readings, which custom code can take, and then the
        // history of the readings, a matrix of two dimensions, which it cannot: that reference
        // is reported.
        {"codegen_rowMajorChart",
         "codegen",
         {},
         [](host::ChartBuilder& aChart) {
             aChart.coder().setCompileSettings(
                 QV::cdr::CompileSettings({.fRowMajorArrayLayout = true}));
             aChart.chart()->fActionLanguage = 0;
             aChart.chart()->chartExtraChecksFlag = true;
             aChart.chartCoder().setNeedsRowMajorChartCheck(true);
             CG::Var* history = aChart.data(
                 "history", aChart.types().matrixType(aChart.types().doubleType(), {2, 3}));
             CG::Fcn* during = fcnNamed(aChart.scope(), "Heating_during");
             CG::Fcn* filter = fcnNamed(aChart.scope(), "filter_readings");
             ASSERT_TRUE(during != nullptr && filter != nullptr);
             CG::CoreConstructionFacade f(during, aChart.untyped());
             f.appendExprS(f.callE(filter, {f.derefE(history)}));
         },
         {},
         {"RowMajorNotSupportedForCustomCodeFcnWithND"}},
        // The thermostat as a function block, checked for a row-major layout on request: its
        // calibration table is laid out row by row, which a function block cannot take. The
        // chart and the context are told.
        {"codegen_rowMajorFunctionBlock",
         "codegen",
         [](QV::cdr::CodingSettings&, QV::TransformOptionSettings& aOptions) {
             aOptions.fEnablesRowMajorPfbCheck = true;
         },
         [](host::ChartBuilder& aChart) {
             aChart.coder().setCompileSettings(
                 QV::cdr::CompileSettings({.fRowMajorArrayLayout = true}));
             aChart.chart()->chartPfbFlag = true;
             aChart.data("calibration",
                         aChart.types().matrixType(aChart.types().doubleType(), {2, 2}, false));
         },
         {},
         {"RowMajorIncompatibleInPFB", "RowMajorIncompatibleInPFB"}},
    };
    return sVariants;
}

class ExampleSchedule : public testing::TestWithParam<Variant> {};

TEST_P(ExampleSchedule, EveryStepLeavesSoundGraphs) {
    ThermostatRun run(GetParam());
    ASSERT_NO_THROW(run.run());
    EXPECT_THAT(run.faults(), testing::IsEmpty());
    EXPECT_THAT(run.reported(), testing::ElementsAreArray(GetParam().fReported))
        << testing::PrintToString(run.diagnostics());
    EXPECT_THAT(run.compoundWrites(), testing::IsEmpty());
    if (GetParam().fCheck) GetParam().fCheck(run.chart());
}

INSTANTIATE_TEST_SUITE_P(Variants, ExampleSchedule, testing::ValuesIn(variants()),
                         [](testing::TestParamInfo<Variant> const& aInfo) {
                             return aInfo.param.fName;
                         });

TEST(ExampleScheduleCoverage, EveryTransformRunsOnSomeVariant) {
    QV::xform::driver::ReadableSchedule schedule = exampleSchedule();
    std::set<std::string> named;
    auto const& graph = schedule.getGraph();
    for (auto vertex : boost::make_iterator_range(boost::vertices(graph))) {
        std::string const& id = boost::get(boost::vertex_name, graph, vertex);
        std::string name = id.substr(0, id.find('_'));
        if (name == "START" || name == "END") continue;
        EXPECT_TRUE(QV::xform::Dictionary::get().contains(name)) << name;
        named.insert(name);
    }
    EXPECT_EQ(named.size(), 44U);

    std::set<std::string> ran;
    for (Variant const& variant : variants()) {
        ThermostatRun run(variant);
        run.run();
        ran.insert(run.announced().begin(), run.announced().end());
    }
    EXPECT_EQ(ran, named);
}

/// Runs the thermostat's functions as the run time of each target would, with the run-time
/// functions that the targets call answered here.
class ThermostatScenario : public testing::TestWithParam<std::string> {};

TEST_P(ThermostatScenario, EveryTargetGivesTheSameOutputs) {
    ThermostatRun run({GetParam(), GetParam(), {}, {}, {}, {}});
    ASSERT_NO_THROW(run.run());
    host::ChartBuilder& chart = run.chart();
    CG::TypeFactory const& types = chart.types();
    Evaluator eval(&chart.ctx());

    // Condition coverage answers the condition that it records.
    eval.handle("qv_cov_condition", [](std::vector<Value> const& aArgs) { return aArgs.at(3); });
    eval.handle("qv_jit_cov_condition",
                [](std::vector<Value> const& aArgs) { return aArgs.at(4); });
    // Simulation reads the gain from the workspace, generated code from its parameter.
    eval.handle("qv_pxe_get_xfun_param", [&](std::vector<Value> const&) {
        return Value::floating(types.doubleType(), 0.75);
    });
    int raised = 0;
    auto raise = [&raised](std::vector<Value> const&) {
        ++raised;
        return Value();
    };
    eval.handle("qv_raise_event", raise);
    eval.handle("VOXRaiseEvent", raise);
    auto none = [](std::vector<Value> const&) { return Value(); };
    eval.handle("filter_readings", none);
    eval.handle("qv_data_range_error", none);
    eval.handle("qv_cycle_depth_limit_error", none);
    // Just-in-time simulation records the range of every value written.
    eval.handle("tanduSigUpdateFcn",
                [&](std::vector<Value> const&) { return Value::integer(types.uint32Type(), 0); });

    CG::Scope* scope = chart.scope();
    CG::Fcn* init = fcnNamed(scope, "chart_init");
    CG::Fcn* step = fcnNamed(scope, "chart_step");
    CG::Fcn* during = fcnNamed(scope, "chart_during");
    CG::Fcn* heating = fcnNamed(scope, "Heating_during");
    ASSERT_TRUE(init != nullptr && step != nullptr && during != nullptr && heating != nullptr);

    eval.global("setpoint") = Value::floating(types.doubleType(), 20.0);
    // Generated code reads the gain from its tunable parameter: 0.75 in the gain's type, sfix16
    // with 8 fraction bits.
    if (CG::Var* parameter = chart.chartCoder().vars().fParameterScope->findVar("gainParameter"))
        eval.global(parameter) = Value::integer(parameter->type(), 192);
    eval.global("temperature") = Value::floating(types.doubleType(), 20.0);
    eval.call(init);

    // Each step the chart takes its transitions, the heating state acts while the heater is on,
    // and the chart counts the step and raises overheating above the setpoint. The heater
    // switches on below 19.5, off above 20.5; the counter counts 1, 2, 3 and starts again.
    struct Row {
        double fTemperature;
        bool fHeater;
        std::uint32_t fOnTime;
        bool fRaised;
        std::int64_t fSteps;
    };
    Row const rows[] = {
        {18.0, true, 1, false, 1}, {19.8, true, 2, false, 2}, {21.0, false, 2, true, 3},
        {20.2, false, 2, true, 1}, {19.0, true, 3, false, 2}, {22.0, false, 3, true, 3},
    };
    double lastHeated = 0.0;
    int heatedSteps = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE("temperature " + std::to_string(row.fTemperature));
        eval.global("temperature") = Value::floating(types.doubleType(), row.fTemperature);
        int const raisedBefore = raised;
        eval.call(step);
        if (eval.global("heater").isTrue()) {
            eval.call(heating);
            lastHeated = row.fTemperature;
            ++heatedSteps;
        }
        eval.call(during);
        EXPECT_EQ(eval.global("heater").isTrue(), row.fHeater);
        EXPECT_EQ(eval.global("onTime").asUnsigned(), row.fOnTime);
        EXPECT_EQ(raised - raisedBefore, row.fRaised ? 1 : 0);
        EXPECT_EQ(eval.global("steps").asInt(), row.fSteps);
        // The level doubles and takes the time on, then settles back to zero.
        EXPECT_EQ(eval.global("level").asInt(), 0);
        EXPECT_EQ(eval.global("duty").asDouble(), static_cast<float>(0.75 * lastHeated));
        EXPECT_EQ(eval.global("lowMark").asDouble(), heatedSteps == 0 ? 0.0 : lastHeated - 0.5);
    }
    // Halved at every heated step.
    std::vector<double> readings;
    for (Value const& element : eval.global("readings").elements())
        readings.push_back(element.asDouble());
    EXPECT_THAT(readings, testing::ElementsAre(19.0 / 8, 20.0 / 8, 21.0 / 8));
    for (QvTest::ExternalCall const& call : eval.externalCalls()) {
        EXPECT_NE(call.fName, "qv_data_range_error");
        EXPECT_NE(call.fName, "qv_cycle_depth_limit_error");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ThermostatScenario,
                         testing::Values("sim", "jit", "codegen", "plc"));

} // namespace
