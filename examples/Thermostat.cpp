// A thermostat with hysteresis: the heater switches on below the setpoint minus a band, and off
// above the setpoint plus the band. In between it keeps its state. While heating it smooths its
// last readings and sets the duty of the heater from a fixed-point gain.
//
// The actions arrive untyped, as the chart's text gives them; their literals are context-sensitive
// and take their types from where they stand.

#include "examples/Thermostat.hpp"

#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "fixpt/DataValue.hpp"

namespace example {

namespace {

/// The chart coder's function kinds of the two functions.
enum FunctionKind : QV::CdrFcnTypeEnum {
    kChartStep = 1,
    kStateDuring = 2,
};

/// A context-sensitive literal: a number whose type the place where it stands settles.
CG::Expr* literal(host::ChartBuilder& aChart, CG::CoreConstructionFacade& aFacade, double aValue) {
    CG::ConstFactory constants(&aChart.ctx(), aChart.scope());
    return aFacade.constE(
        constants.valueConst(aChart.types().inferredType(), FXP::DataValue(aValue)));
}

} // namespace

void buildThermostat(host::ChartBuilder& aChart) {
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

    aChart.function(
        "chart_step", kChartStep,
        [&](CG::CoreConstructionFacade& f) {
            f.beginIf(
                f.lessThanE(f.derefE(temperature), f.minusE(f.derefE(setpoint), f.derefE(band))));
            f.appendExprS(f.assignE(heater, f.boolE(true)));
            f.beginElse();
            f.beginIf(
                f.greaterThanE(f.derefE(temperature), f.addE(f.derefE(setpoint), f.derefE(band))));
            f.appendExprS(f.assignE(heater, f.boolE(false)));
            f.endIf();
            f.endIf();
        },
        aChart.untyped());
    aChart.function(
        "Heating_during", kStateDuring,
        [&](CG::CoreConstructionFacade& f) {
            // onTime = onTime + 1c;
            f.appendExprS(f.assignE(onTime, f.addE(f.derefE(onTime), literal(aChart, f, 1))));
            // readings := readings * 0.5c;
            CG::Expr* halved = f.multiplyE(f.derefE(readings), literal(aChart, f, 0.5));
            f.appendExprS(
                f.nodeFactory().binaryExpr(CG::Op::COLON_EQUAL_EXPR, f.varE(readings), halved));
            // level = level * 2c + onTime;
            CG::Expr* doubled = f.multiplyE(f.derefE(level), literal(aChart, f, 2));
            f.appendExprS(f.assignE(level, f.addE(doubled, f.derefE(onTime))));
            // duty = gain * temperature;
            f.appendExprS(f.assignE(duty, f.multiplyE(f.derefE(gain), f.derefE(temperature))));
        },
        aChart.untyped());
}

} // namespace example
