// The type transforms on the untyped arithmetic of ArithmeticProgram.hpp, wide and long.
//
// The typing transforms run on the same IR in every iteration; the rewrites get fresh typed IR,
// made outside the timing. Every case counts the nodes of the statements as its items.

#include "ArithmeticProgram.hpp"
#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "type/InsertCastAfterTypeChecking.hpp"
#include "type/InsertCastsForWeaklyTypedVars.hpp"
#include "type/QuorvelContextSensitiveTypeChecking.hpp"
#include "type/QuorvelTypeChecking.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Program = bench::ArithmeticProgram;

template <class T>
void run(host::HostServices const& aServices, Program const& aProgram) {
    T(&aServices, aProgram.fCoder.get()).apply(aProgram.fCtx->globalScope());
}

/// Typing: the same IR in every iteration.
void typing(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    Program program(aState.range(0), aWide);
    for (auto _ : aState) run<QV::xform::QuorvelTypeChecking>(services, program);
    if (!services.errors().diagnostics().empty()) aState.SkipWithError("typing reported errors");
    bench::setNodes(aState, program.fNodes);
}

/// A transform that reads typed IR and may rewrite it: fresh IR in every iteration.
template <class T>
void rewrite(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState,
        [&] {
            auto program = std::make_unique<Program>(aState.range(0), aWide);
            run<QV::xform::QuorvelTypeChecking>(services, *program);
            return program;
        },
        [&](Program const& aProgram) { run<T>(services, aProgram); });
    if (!services.errors().diagnostics().empty()) aState.SkipWithError("the run reported errors");
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("QuorvelTypeChecking", typing);
    bench::registerCases("QuorvelContextSensitiveTypeChecking",
                         rewrite<QV::xform::QuorvelContextSensitiveTypeChecking>);
    bench::registerCases("InsertCastAfterTypeChecking",
                         rewrite<QV::xform::InsertCastAfterTypeChecking>);
    bench::registerCases("InsertCastsForWeaklyTypedVars",
                         rewrite<QV::xform::InsertCastsForWeaklyTypedVars>);
    return true;
}();

} // namespace
