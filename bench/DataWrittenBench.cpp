// The data-written vector of just-in-time simulation with run-time error checking: every datum of
// the chart needs instrumentation and is numbered.
//
// CreateDataWrittenToVector/wide  states of 8 data each, side by side under the top state
// CreateDataWrittenToVector/long  one state that holds all the data
//
// Every iteration numbers a fresh chart, made outside the timing; the chart's data are the items.

#include "BenchCases.hpp"
#include "coder/CtxCoder.hpp"
#include "construct/CreateDataWrittenToVector.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t kWideDataPerState = 8;

struct Program {
    std::unique_ptr<host::ChartBuilder> fChart;
    std::int64_t fNodes = 0;

    Program(std::int64_t aData, bool aWide)
        : fChart(std::make_unique<host::ChartBuilder>(
              "chart", QV::cdr::CodingSettings{.fSimulation = true, .fJitRuntimeError = true})),
          fNodes(aData) {
        QV::ir::State top = fChart->state("top");
        fChart->chart()->fTopVirtualState = top;
        QV::ir::State state = top;
        for (std::int64_t i = 0; i < aData; ++i) {
            if (aWide && i % kWideDataPerState == 0)
                state = fChart->state("s" + std::to_string(i), top);
            CG::Var* var = fChart->data("d" + std::to_string(i), fChart->types().doubleType(),
                                        host::kLocalData, state);
            fChart->coder().getVarInfo(var)->getData()->getVariable()->variableFlagA = true;
        }
    }
};

void createDataWrittenToVector(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide); },
        [&](Program& aProgram) {
            QV::xform::CreateDataWrittenToVector(&services, &aProgram.fChart->coder())
                .apply(aProgram.fChart->scope());
        },
        [](Program& aProgram) {
            auto memento = aProgram.fChart->coder()
                               .fetchMemento<QV::xform::CreateDataWrittenToVectorMemento>();
            if (memento == nullptr || memento->fInfo == nullptr ||
                memento->fInfo->fVars->size() != aProgram.fNodes)
                return std::string("not every datum was numbered");
            return std::string();
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("CreateDataWrittenToVector", createDataWrittenToVector);
    return true;
}();

} // namespace
