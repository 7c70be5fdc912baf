// A chart of one counter and a schedule of two steps: its step becomes a plain assignment, which
// type checking then types. Prints each step as it begins and the chart's IR after the run.

#include "cg_ir/print/Printer.hpp"
#include "driver/Driver.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

int main() {
    std::optional<QV::cdr::CodingSettings> simulation = host::targetSettings("sim");
    if (!simulation) return 2;
    host::ChartBuilder chart("counter", *simulation);
    CG::Var* count = chart.data("count", chart.types().sint32Type());
    chart.function(
        "chart_step", 1, [&](CG::CoreConstructionFacade& f) { f.appendExprS(f.incOneE(count)); },
        chart.untyped());

    std::istringstream text(
        "digraph { START -> BreakOutAssignments -> QuorvelTypeChecking -> END }");
    QV::xform::driver::ReadableSchedule schedule;
    text >> schedule;
    host::HostServices services;
    services.observer().setCallback([](bool aBegin, std::string const& aName) {
        if (aBegin) std::cout << "== " << aName << "\n";
    });
    QV::xform::driver::Driver(&services, &chart.coder(), schedule).run(chart.scope());

    std::cout << CG::printScope(chart.scope()) << "\n";
    services.errors().print(std::cout);
    return services.errors().hasErrors() ? 1 : 0;
}
