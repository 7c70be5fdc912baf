// A thermostat with hysteresis: the heater switches on below the setpoint minus a band, and off
// above the setpoint plus the band. In between it keeps its state.

#include "examples/Thermostat.hpp"

#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"

namespace example {

namespace {

/// The chart coder's function kinds of the two functions.
enum FunctionKind : QV::CdrFcnTypeEnum {
    kChartStep = 1,
    kStateDuring = 2,
};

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

    aChart.function("chart_step", kChartStep, [&](CG::CoreConstructionFacade& f) {
        f.beginIf(f.lessThanE(f.derefE(temperature), f.minusE(f.derefE(setpoint), f.derefE(band))));
        f.appendExprS(f.assignE(heater, f.boolE(true)));
        f.beginElse();
        f.beginIf(
            f.greaterThanE(f.derefE(temperature), f.addE(f.derefE(setpoint), f.derefE(band))));
        f.appendExprS(f.assignE(heater, f.boolE(false)));
        f.endIf();
        f.endIf();
    });
    aChart.function("Heating_during", kStateDuring, [&](CG::CoreConstructionFacade& f) {
        f.appendExprS(f.assignE(onTime, f.addE(f.derefE(onTime), f.uint32E(1))));
    });
}

} // namespace example
