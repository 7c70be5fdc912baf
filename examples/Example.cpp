// Builds a thermostat chart, prints its IR, runs a schedule of transforms over it with one line
// per step, and prints the IR again with the diagnostics.
//
//     qv_example [--target sim|jit|codegen|plc] [SCHEDULE.dot]
//
// Exit status: 0; 1 when an error was reported or the run was ended; 2 for bad usage or a
// schedule that cannot be read or compiled.

#include "cg_ir/print/Printer.hpp"
#include "driver/Driver.hpp"
#include "examples/Thermostat.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "framework/Exceptions.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <boost/graph/exception.hpp>
#include <boost/graph/graphviz.hpp>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int kBadUsage = 2;
constexpr int kReported = 1;
constexpr char const* kUsage = "usage: qv_example [--target sim|jit|codegen|plc] [SCHEDULE.dot]";

// What the program runs with when no arguments are given: the sim target and the schedule path
// that the build supplies as a macro.
struct Arguments {
    std::string fTarget = "sim";
    std::string fSchedule = QV_EXAMPLE_SCHEDULE;
};

// Fills aArguments from the command line; on false some fields may already be changed. With
// "--target jit my.dot", i moves from 1 to 2 to take jit, then my.dot becomes the schedule. A
// repeated --target overrides the earlier one, but a second schedule path fails.
bool parse(int aArgc, char** aArgv, Arguments& aArguments) {
    bool haveSchedule = false;
    for (int i = 1; i < aArgc; ++i) {
        std::string argument = aArgv[i];
        // A trailing --target without a value fails this test and, since it starts with two
        // dashes, the next one too, so it ends as bad usage. The value itself is not checked here;
        // main looks it up.
        if (argument == "--target" && i + 1 < aArgc) {
            aArguments.fTarget = aArgv[++i];
        } else if (argument.rfind("--", 0) != 0 && !haveSchedule) {
            aArguments.fSchedule = argument;
            haveSchedule = true;
        } else {
            return false;
        }
    }
    return true;
}

/// Reads the schedule, or says in one line why it cannot.
bool readSchedule(std::string const& aPath, QV::xform::driver::ReadableSchedule& aSchedule) {
    std::ifstream in(aPath);
    if (!in) {
        std::cerr << "qv_example: cannot open schedule " << aPath << "\n";
        return false;
    }
    // The handler for std::exception must stay last: the two Boost exceptions derive from it and
    // would lose their more specific messages. Every handler falls through to the return of false.
    try {
        in >> aSchedule;
        return true;
    } catch (boost::property_not_found const& failure) {
        std::cerr << "qv_example: schedule " << aPath
                  << " may carry no attributes: " << failure.what() << "\n";
    } catch (boost::graph_exception const& failure) {
        std::cerr << "qv_example: schedule " << aPath << " is not a DOT digraph: " << failure.what()
                  << "\n";
    } catch (std::exception const& failure) {
        std::cerr << "qv_example: cannot read schedule " << aPath << ": " << failure.what() << "\n";
    }
    return false;
}

} // namespace

int main(int aArgc, char** aArgv) {
    Arguments arguments;
    if (!parse(aArgc, aArgv, arguments)) {
        std::cerr << kUsage << "\n";
        return kBadUsage;
    }
    std::optional<QV::cdr::CodingSettings> target = host::targetSettings(arguments.fTarget);
    if (!target) {
        std::cerr << "qv_example: unknown target " << arguments.fTarget << "\n" << kUsage << "\n";
        return kBadUsage;
    }
    QV::xform::driver::ReadableSchedule schedule;
    // Read before the chart is built, so that an unreadable schedule ends the program before any
    // IR is printed.
    if (!readSchedule(arguments.fSchedule, schedule)) return kBadUsage;

    // The thermostat calls a function of the user's custom code.
    target->fHasCustomCode = true;
    host::ChartBuilder chart("thermostat", *target);
    host::HostServices services;
    example::buildThermostat(chart, services);
    // The observer also reports the end of a step; only the beginning prints, which gives one line
    // per step.
    services.observer().setCallback([](bool aBegin, std::string const& aName) {
        if (aBegin) std::cout << "== " << aName << "\n";
    });

    // Optional, so that the constructor can have a try block of its own while the driver outlives
    // it for the run below. An unknown transform name thus surfaces here, before the first IR is
    // printed.
    std::optional<QV::xform::driver::Driver> driver;
    try {
        driver.emplace(&services, &chart.coder(), schedule);
    } catch (QV::xform::UnknownTransformError const& failure) {
        std::cerr << "qv_example: schedule " << arguments.fSchedule
                  << " names an unknown transform: " << failure.name() << "\n";
        return kBadUsage;
    }

    std::cout << "-- IR before (target " << arguments.fTarget << ")\n"
              << CG::printScope(chart.scope()) << "\n";
    int status = 0;
    try {
        driver->run(chart.scope());
    } catch (boost::not_a_dag const&) {
        // A cycle shows only once the driver runs, so the IR before is already printed. It counts
        // as bad usage and returns at once, without the IR after.
        std::cerr << "qv_example: schedule " << arguments.fSchedule << " has a cycle\n";
        return kBadUsage;
    } catch (FallbackException const&) {
        // This handler and those below only set the status, so the IR as far as the run got and
        // its diagnostics are still printed.
        std::cout << "-- the run ended: the chart needs the fallback path\n";
        status = kReported;
    } catch (ITypeException const& failure) {
        std::cout << "-- the run ended on a type error: " << failure.messageId().component() << ":"
                  << failure.messageId().identifier() << "\n";
        status = kReported;
    } catch (foundation::AssertionFailure const& failure) {
        std::cout << "-- the run ended on a broken invariant: " << failure.what() << "\n";
        status = kReported;
    } catch (std::exception const& failure) {
        std::cout << "-- the run ended: " << failure.what() << "\n";
        status = kReported;
    }
    std::cout << "-- IR after\n" << CG::printScope(chart.scope()) << "\n";
    std::cout << "-- diagnostics: " << services.errors().diagnostics().size() << "\n";
    services.errors().print(std::cout);
    // A run that finished without an exception still exits with 1 if errors were reported; a
    // status already set by a handler stays.
    if (services.errors().hasErrors()) status = kReported;
    return status;
}
