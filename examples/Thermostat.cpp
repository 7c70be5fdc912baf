// A thermostat with hysteresis: the heater switches on below the setpoint minus a band, and off
// above the setpoint plus the band. In between it keeps its state. While heating it smooths its
// last readings and sets the duty of the heater from a fixed-point gain. It counts its steps up to
// a threshold, watches its temperature for changes and raises an event when it overheats. Its
// readings are filtered by a function of the user's custom code, and its duty kept positive by the
// math library's fabs, which the action calls by its plain name. It marks the lower end of the band
// around its temperature with a function of two outputs, of which it uses one.
//
// The actions arrive untyped, as the chart's text gives them; their literals are context-sensitive
// and take their types from where they stand. The chart coder's own statements (initial values,
// the counter, change detection) stand among them, for the lowering to turn into plain code.

#include "examples/Thermostat.hpp"

#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "fixpt/DataValue.hpp"
#include "px/PxArray.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

namespace example {

namespace {

/// The chart coder's function kinds of the functions.
enum FunctionKind : QV::CdrFcnTypeEnum {
    kChartStep = 1,
    kStateDuring = 2,
    kRaiseEvent = 91,
    kBlockDiagramEvent = 94,
};

/// The chart coder's statements that the example uses.
enum StatementKind : std::uint32_t {
    kDataInitialization = 4084,
    kTemporalCounterReset = 4110,
    kTemporalCounterAdvance = 4111,
    kChangeDetectionUpdate = 4119,
    kChangeDetectionChartInit = 4120,
    kTransitionConditionCoverage = 4103,
};

/// The keys under which the chart's one counter is described.
constexpr std::uint32_t kCounterKey1 = 1;
constexpr std::uint32_t kCounterKey2 = 0;

/// The model of a datum's variable.
QV::ir::Variable::Impl* modelOf(host::ChartBuilder& aChart, CG::Var* aVar) {
    return aChart.coder().getVarInfo(aVar)->getObject()->getVariable().impl();
}

/// A row of doubles as an initial value.
std::shared_ptr<pxArray> row(std::initializer_list<double> aValues) {
    std::shared_ptr<pxArray> array =
        pxCreateNumericMatrix(1, aValues.size(), pxDOUBLE_CLASS, pxREAL);
    std::copy(aValues.begin(), aValues.end(), pxGetPr(array.get()));
    return array;
}

/// Appends a statement of the chart coder with integer operands.
void appendChartStmt(CG::CoreConstructionFacade& aFacade, std::uint32_t aKind,
                     std::vector<CG::Expr*> aOperands) {
    aFacade.append(aFacade.nodeFactory().chartStmt(aKind, aOperands));
}

/// A prototype of the chart coder's functions, of that kind.
CG::Fcn* prototype(host::ChartBuilder& aChart, char const* aName, QV::CdrFcnTypeEnum aKind,
                   CG::Type* aInput = nullptr) {
    CG::FcnBuilder builder(aChart.scope(), aName);
    if (aInput != nullptr) builder.createInput("x", aInput);
    builder.setIsPrototype(true);
    CG::Fcn* fcn = builder.create();
    aChart.coder().setFcnInfo(fcn, {aKind, true});
    return fcn;
}

/// A context-sensitive literal: a number whose type the place where it stands settles.
CG::Expr* literal(host::ChartBuilder& aChart, CG::CoreConstructionFacade& aFacade, double aValue) {
    CG::ConstFactory constants(&aChart.ctx(), aChart.scope());
    return aFacade.constE(
        constants.valueConst(aChart.types().inferredType(), FXP::DataValue(aValue)));
}

} // namespace

void buildThermostat(host::ChartBuilder& aChart, host::HostServices& aServices) {
    CG::TypeFactory const& types = aChart.types();
    QV::ir::State heating = aChart.state("Heating");
    aChart.state("Idle");
    CG::Var* temperature = aChart.data("temperature", types.doubleType(), host::kInputData);
    CG::Var* setpoint = aChart.data("setpoint", types.doubleType(), host::kParameterData);
    CG::Var* band = aChart.data("band", types.doubleType(), host::kConstantData);
    CG::Var* heater = aChart.data("heater", types.boolType(), host::kOutputData);
    CG::Var* onTime = aChart.data("onTime", types.uint32Type(), host::kLocalData, heating);
    CG::Var* readings =
        aChart.data("readings", types.vectorType(types.doubleType(), 3), host::kLocalData, heating);
    CG::Var* gain = aChart.data("gain", types.fixptType(true, 16, -8), host::kParameterData);
    CG::Var* level = aChart.data("level", types.sint16Type(), host::kLocalData, heating);
    CG::Var* duty = aChart.data("duty", types.singleType(), host::kOutputData);

    // The event that woke the chart, which condition coverage records.
    CG::Var* chartEvent =
        CG::VarFactory(&aChart.ctx(), aChart.scope()).createVar("chartEvent", types.sint32Type());
    // The coverage of a transition's condition: the condition's number, the condition, the event,
    // and the objective's class, number and chart object.
    auto covered = [&](CG::CoreConstructionFacade& f, std::uint32_t aNumber, CG::Expr* aCondition) {
        CG::Expr* operands[] = {f.uint32E(aNumber), aCondition,
                                f.varE(chartEvent), f.uint32E(1),
                                f.uint32E(aNumber), f.uint32E(heating->getTarid())};
        return f.nodeFactory().chartExpr(kTransitionConditionCoverage, operands);
    };
    aChart.function(
        "chart_step", kChartStep,
        [&](CG::CoreConstructionFacade& f) {
            // Both transitions are covered: the coverage of each condition stands around it.
            f.beginIf(covered(
                f, 1,
                f.lessThanE(f.derefE(temperature), f.minusE(f.derefE(setpoint), f.derefE(band)))));
            f.appendExprS(f.assignE(heater, f.boolE(true)));
            f.beginElse();
            f.beginIf(covered(
                f, 2,
                f.greaterThanE(f.derefE(temperature), f.addE(f.derefE(setpoint), f.derefE(band)))));
            f.appendExprS(f.assignE(heater, f.boolE(false)));
            f.endIf();
            f.endIf();
        },
        aChart.untyped());
    // fabs, called by its plain name: until it is bound to the math library, the call's type is
    // unknown.
    CG::Fcn* fabs = [&] {
        CG::FcnBuilder builder(aChart.scope(), "fabs");
        builder.createInput("x", types.doubleType());
        builder.createOutput("y", types.unknownType());
        builder.setIsPrototype(true);
        return builder.create();
    }();
    // A filter of the user's custom code, which takes the readings through a pointer.
    CG::Fcn* filter = [&] {
        CG::FcnBuilder builder(aChart.scope(), "filter_readings");
        builder.createInput("values", types.pointerType(types.doubleType()));
        builder.setIsPrototype(true);
        return builder.create();
    }();
    aChart.coder().setFcnInfo(filter, {.fIsCustomCodeFcn = true, .fFlag53 = true});
    // The level settles one step at a time, by calling itself until it is down to zero.
    CG::Fcn* settle = CG::FcnBuilder(aChart.scope(), "Heating_settle").create();
    aChart.coder().setFcnInfo(settle, {.fType = kStateDuring, .fObjectId = heating->getTarid()});
    // The band around a reading, as two outputs, of which the chart uses the lower.
    CG::Var* lowMark = aChart.data("lowMark", types.doubleType(), host::kLocalData, heating);
    CG::Fcn* bandAround = [&] {
        CG::FcnBuilder builder(aChart.scope(), "Heating_band");
        builder.createInput("t", types.doubleType());
        builder.createOutput("low", types.doubleType());
        builder.createOutput("high", types.doubleType());
        return builder.create();
    }();
    aChart.coder().setFcnInfo(bandAround,
                              {.fType = kStateDuring, .fObjectId = heating->getTarid()});
    {
        CG::CoreConstructionFacade f(bandAround, aChart.untyped());
        CG::Var* reading = bandAround->inputs().front();
        f.appendExprS(
            f.assignE(bandAround->outputs()[0], f.minusE(f.derefE(reading), f.derefE(band))));
        f.appendExprS(
            f.assignE(bandAround->outputs()[1], f.addE(f.derefE(reading), f.derefE(band))));
    }
    aChart.function(
        "Heating_during", kStateDuring,
        [&](CG::CoreConstructionFacade& f) {
            // onTime += 1c;
            f.appendExprS(f.nodeFactory().binaryExpr(CG::Op::ADD_ASSIGN_EXPR, f.varE(onTime),
                                                     literal(aChart, f, 1)));
            // readings := readings * 0.5c;
            CG::Expr* halved = f.multiplyE(f.derefE(readings), literal(aChart, f, 0.5));
            f.appendExprS(
                f.nodeFactory().binaryExpr(CG::Op::COLON_EQUAL_EXPR, f.varE(readings), halved));
            // level = level * 2c + onTime;
            CG::Expr* doubled = f.multiplyE(f.derefE(level), literal(aChart, f, 2));
            f.appendExprS(f.assignE(level, f.addE(doubled, f.derefE(onTime))));
            // duty = fabs(gain * temperature);
            CG::Expr* magnitude =
                f.callE(fabs, {f.multiplyE(f.derefE(gain), f.derefE(temperature))});
            magnitude->setType(types.unknownType());
            f.appendExprS(f.assignE(duty, magnitude));
            // filter_readings(readings);
            f.appendExprS(f.callE(filter, {f.derefE(readings)}));
            // Heating_settle();
            f.appendExprS(f.callE(settle));
            // lowMark = Heating_band(temperature);
            f.appendExprS(f.assignE(lowMark, f.callE(bandAround, {f.derefE(temperature)})));
        },
        aChart.untyped());
    {
        CG::CoreConstructionFacade f(settle, aChart.untyped());
        f.beginIf(f.greaterThanE(f.derefE(level), literal(aChart, f, 0)));
        f.appendExprS(f.assignE(level, f.minusE(f.derefE(level), literal(aChart, f, 1))));
        f.appendExprS(f.callE(settle));
        f.endIf();
    }
    // The level may lie from 0 to 100, which just-in-time simulation checks at every write.
    modelOf(aChart, level)->fMinimum = row({0.0});
    modelOf(aChart, level)->fMaximum = row({100.0});
    aChart.coder().getVarInfo(level)->getData()->fNumber = 4;

    // The run time's structure, which simulation passes to the run-time functions.
    CG::Var* runtime =
        CG::VarFactory(&aChart.ctx(), aChart.scope())
            .createVar("dkS", CG::cg_type_opaque_ptr_create(
                                  &aChart.ctx(), aChart.ctx().globalScope(), "DkStruct"));
    aChart.chartCoder().setDkStructVar(runtime);
    // The chart's instance of the coverage run time, which just-in-time simulation passes to it.
    aChart.chartCoder().vars().fCoverageInstance =
        CG::VarFactory(&aChart.ctx(), aChart.scope())
            .createVar("coverage",
                       CG::cg_type_opaque_ptr_create(&aChart.ctx(), aChart.ctx().globalScope(),
                                                     "TanduQuorvelInstance"));

    // Initial values: a scalar and a row as written, the enumeration's and the structure's
    // defaults, and the gain from the workspace in simulation or its parameter in generated code.
    modelOf(aChart, band)->fInitialValue = row({0.5});
    modelOf(aChart, readings)->fInitialValue = row({19.0, 20.0, 21.0});
    modelOf(aChart, readings)->fSizeInfo = {3};
    CG::EnumType* modes = types.enumType("Mode", aChart.ctx().globalScope(), types.sint32Type());
    modes->addEnumerator("Off", 0);
    modes->addEnumerator("Heat", 1);
    CG::Var* mode = aChart.data("mode", modes);
    modelOf(aChart, mode)->fDataType = QV::ir::DataType::QV_ENUM_TYPE;
    CG::StructType* range = types.structType("Range", aChart.ctx().globalScope());
    range->addField("low", types.doubleType());
    range->addField("high", types.doubleType());
    CG::Var* limits = aChart.data("limits", range);
    modelOf(aChart, limits)->fDataType = QV::ir::DataType::QV_STRUCT_TYPE;
    QV::ir::Variable::Impl* gainModel = modelOf(aChart, gain);
    gainModel->fDataType = QV::ir::DataType::QV_FIXPT_TYPE;
    gainModel->fFromWorkspace = true;
    gainModel->fInitialValue = row({0.75});
    gainModel->fParameterIndex = 2;
    // The gain's tunable parameter, which generated code declares in the parameter scope.
    CG::Var* parameter =
        aChart.data("gainParameter", gain->type(), host::kParameterData, aChart.topVirtualState());
    aChart.makeVariableParameter(parameter);
    gainModel->fUniqueInitParam = aChart.modelVariable(parameter);

    // The steps counted up to 3, and the changes of the temperature.
    CG::Var* steps = aChart.data("steps", types.uint8Type());
    QV::TemporalCounterRecord counter;
    counter.bitWidth = 8;
    counter.thresholdValue = 3;
    counter.counterVar = steps;
    std::uint32_t counterIndex =
        aServices.lowering().addTemporalCounter(kCounterKey1, kCounterKey2, counter);
    aChart.coder().registerVar(temperature, QV::cdr::CDR_VAR_CHART_INPUT);
    CG::Var* previous = aChart.data("temperature_prev", types.doubleType());
    CG::Var* start = aChart.data("temperature_start", types.doubleType());
    aChart.chartCoder().addChangeDetectionRecord({{temperature, false, 0}, {}, {previous, start}});

    aChart.chartCoder().fcns().fInit =
        aChart.function("chart_init", kChartStep, [&](CG::CoreConstructionFacade& f) {
            for (CG::Var* datum : {band, readings, mode, limits, gain})
                appendChartStmt(f, kDataInitialization, {f.varE(datum)});
            appendChartStmt(f, kTemporalCounterReset,
                            {f.uint32E(kCounterKey1), f.uint32E(kCounterKey2)});
            appendChartStmt(f, kChangeDetectionChartInit, {});
        });

    // Overheating, an event of the block diagram, is raised by the chart.
    CG::Fcn* overheat = prototype(aChart, "overheat", kBlockDiagramEvent);
    CG::Fcn* raise = prototype(aChart, "raise", kRaiseEvent, types.sint32Type());
    aChart.function("chart_during", kChartStep, [&](CG::CoreConstructionFacade& f) {
        appendChartStmt(f, kTemporalCounterAdvance,
                        {f.constE(f.constFactory().intConst(types.uint32Type(), counterIndex)),
                         f.uint32E(kCounterKey1), f.uint32E(kCounterKey2), f.sint32E(0)});
        appendChartStmt(f, kChangeDetectionUpdate, {});
        f.beginIf(f.greaterThanE(f.derefE(start), f.derefE(setpoint)));
        f.appendExprS(f.callE(raise, {f.callE(overheat)}));
        f.endIf();
    });
}

} // namespace example
