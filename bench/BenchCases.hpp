#pragma once
// What the benchmarks of the transforms share: the nodes of a case as its items, a wide and a
// long case registered under one name, and the timing of a transform on fresh IR.

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

/// Counts the case's nodes as its items, and shows them.
inline void setNodes(benchmark::State& aState, std::int64_t aNodes) {
    aState.SetItemsProcessed(static_cast<std::int64_t>(aState.iterations()) * aNodes);
    aState.counters["nodes"] = static_cast<double>(aNodes);
}

/// The two sizes of the ratio report, in nodes.
constexpr std::int64_t kSmallNodes = 16384;
constexpr std::int64_t kLargeNodes = 1048576;

/// Iterations of a case at a size: about two million timed nodes at the small size and four
/// million at the large one. Most cases make fresh IR for every iteration outside the timing, at
/// many times the cost of the run; left to the library, the count would follow the timed part
/// alone, and making the IR would take most of the whole run.
constexpr benchmark::IterationCount iterationsAt(std::int64_t aNodes) {
    return aNodes >= kLargeNodes ? 4 : 128;
}

/// Registers aName at the two sizes, each with its iterations.
template <class Function>
void registerSizes(std::string const& aName, Function aFunction) {
    for (std::int64_t nodes : {kSmallNodes, kLargeNodes})
        benchmark::RegisterBenchmark(aName.c_str(), aFunction)
            ->Arg(nodes)
            ->Iterations(iterationsAt(nodes));
}

/// Registers "<name>/wide" and "<name>/long" at the two sizes of the ratio report; aBody takes
/// the state and whether the case is wide.
template <class Body>
void registerCases(std::string const& aName, Body aBody) {
    for (bool wide : {true, false})
        registerSizes(aName + (wide ? "/wide" : "/long"),
                      [aBody, wide](benchmark::State& aState) { aBody(aState, wide); });
}

/// Times aRun on a fresh program from aMake in every iteration; making and destroying it stay
/// outside the timing. The program counts its nodes in fNodes. aCheck judges the program after
/// the first run, also outside the timing: an empty text if the run did its work, else what went
/// wrong, with which the benchmark ends in error.
template <class Make, class Run, class Check>
void timeOnFreshPrograms(benchmark::State& aState, Make aMake, Run aRun, Check aCheck) {
    std::int64_t nodes = 0;
    bool checked = false;
    std::string failure;
    for (auto _ : aState) {
        aState.PauseTiming();
        auto program = aMake();
        nodes = program->fNodes;
        aState.ResumeTiming();
        aRun(*program);
        aState.PauseTiming();
        if (!checked) failure = aCheck(*program);
        checked = true;
        program.reset();
        aState.ResumeTiming();
    }
    setNodes(aState, nodes);
    if (!failure.empty()) aState.SkipWithError(failure.c_str());
}

template <class Make, class Run>
void timeOnFreshPrograms(benchmark::State& aState, Make aMake, Run aRun) {
    timeOnFreshPrograms(aState, aMake, aRun, [](auto const&) { return std::string(); });
}

/// The nodes of the functions' statements: every statement and every expression in it.
inline std::int64_t countStatementNodes(std::vector<CG::Fcn*> const& aFcns) {
    std::int64_t nodes = 0;
    for (CG::Fcn* fcn : aFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg())) {
            ++nodes;
            for ([[maybe_unused]] CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) ++nodes;
        }
    return nodes;
}

/// The nodes of the statement appended last to the function: the statement and its expressions.
inline std::int64_t countLastStatementNodes(CG::Fcn* aFcn) {
    CG::Stmt* last = aFcn->cfg()->end()->inPort(0)->firstEdge()->srcStmt();
    std::int64_t nodes = 1;
    for ([[maybe_unused]] CG::Expr* expr : CG::postOrder<CG::Expr>(last)) ++nodes;
    return nodes;
}

/// timeOnFreshPrograms on a Program(size, wide) of the case, whose items are the nodes of the
/// statements of its functions (fFcns) before aRun; aCheck as there.
template <class Program, class Run, class Check>
void timeOnFreshCases(benchmark::State& aState, bool aWide, Run aRun, Check aCheck) {
    timeOnFreshPrograms(
        aState,
        [&] {
            auto program = std::make_unique<Program>(aState.range(0), aWide);
            program->fNodes = countStatementNodes(program->fFcns);
            return program;
        },
        aRun, aCheck);
}

template <class Program, class Run>
void timeOnFreshCases(benchmark::State& aState, bool aWide, Run aRun) {
    timeOnFreshCases<Program>(aState, aWide, aRun, [](auto const&) { return std::string(); });
}

} // namespace bench
