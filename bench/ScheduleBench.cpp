// The whole schedule of the example, run by the driver for just-in-time simulation on the untyped
// arithmetic of ArithmeticProgram.hpp, the input that QuorvelTypeChecking is timed on.
//
// Schedule/wide  many functions of 32 statements
// Schedule/long  one function
//
// Every iteration runs on fresh IR with a fresh driver, both made outside the timing; the nodes of
// the statements before the run are the items. The first run must leave every expression typed and
// give each value the type that its operands call for, with no error reported.

#include "ArithmeticProgram.hpp"
#include "BenchCases.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "driver/Driver.hpp"
#include "driver/ReadableSchedule.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

/// The arithmetic with the services and the driver that run the schedule on it.
struct ScheduledProgram : bench::ArithmeticProgram {
    host::HostServices fServices;
    QV::xform::driver::Driver fDriver;

    ScheduledProgram(std::int64_t aMinNodes, bool aWide, QV::cdr::CodingSettings const& aSettings,
                     QV::xform::driver::ReadableSchedule const& aSchedule)
        : ArithmeticProgram(aMinNodes, aWide, aSettings),
          fDriver(&fServices, fCoder.get(), aSchedule) {}
};

/// What the run left undone, or an empty text. Every statement is still there with all its
/// expressions typed; by the usual arithmetic conversions, a value that mixes int32 and double is
/// double and one of int32 alone is int32, as their assignments show.
std::string verdict(ScheduledProgram const& aProgram) {
    if (aProgram.fServices.errors().hasErrors()) return "the schedule reported errors";
    CG::TypeFactory types(aProgram.fCtx.get());
    std::int64_t assignments = 0;
    for (CG::Fcn* fcn : aProgram.fFcns) {
        std::int64_t index = 0;
        for (CG::Stmt* stmt : CG::statements(fcn->cfg())) {
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
                if (expr->isUntyped()) return "an expression was left untyped";
            for (CG::AssignExpr* assign : CG::postOrder<CG::AssignExpr>(stmt)) {
                CG::Type* wanted = index++ % 2 == 0 ? types.doubleType() : types.sint32Type();
                if (assign->rhs()->type() != wanted) return "a value has the wrong type";
                ++assignments;
            }
        }
    }
    if (assignments != aProgram.fStatements) return "the schedule lost statements";
    return {};
}

/// The example's schedule, or nothing when it cannot be opened or read.
std::optional<QV::xform::driver::ReadableSchedule> readSchedule() {
    std::ifstream in(QV_BENCH_SCHEDULE);
    if (!in) return std::nullopt;
    QV::xform::driver::ReadableSchedule readable;
    try {
        in >> readable;
    } catch (std::exception const&) {
        return std::nullopt;
    }
    return readable;
}

void schedule(benchmark::State& aState, bool aWide) {
    std::optional<QV::xform::driver::ReadableSchedule> readable = readSchedule();
    std::optional<QV::cdr::CodingSettings> jit = host::targetSettings("jit");
    if (!readable.has_value() || !jit.has_value()) {
        aState.SkipWithError("cannot read the schedule " QV_BENCH_SCHEDULE);
        return;
    }
    bench::timeOnFreshPrograms(
        aState,
        [&] { return std::make_unique<ScheduledProgram>(aState.range(0), aWide, *jit, *readable); },
        [&](ScheduledProgram& aProgram) { aProgram.fDriver.run(aProgram.fCtx->globalScope()); },
        verdict);
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("Schedule", schedule);
    return true;
}();

} // namespace
