// The lowering of event and partition calls, in simulation, on statements that it all rewrites:
//
//     disable("P3");      a partition of eight names
//     raise(ev());        an imported event
//
// LowerPartitioningFcns/wide  many functions of 32 statements
// LowerPartitioningFcns/long  one function
//
// Every iteration gets fresh IR and a fresh chart, made outside the timing. Every case counts the
// nodes of the statements as its items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "lowering/LowerPartitioningFcns.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kWideStatements = 32;
constexpr int kPartitionNames = 8;

/// A chart in simulation with the functions of one case, and a coder that knows the callees.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder = std::make_unique<QV::cdr::CtxCoder>(
        fCtx.get(), QV::cdr::CodingSettings{.fSimulation = true});
    std::unique_ptr<QV::cdr::ChartCoder> fChart =
        std::make_unique<QV::cdr::ChartCoder>(QV::ir::Chart(new QV::ir::Chart::Impl()));
    std::unique_ptr<CG::NoTypeChecker> fUntyped = CG::NoTypeChecker::create(fCtx.get());
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        fCoder->setChartCoder(fChart.get());
        fChart->setDkStructVar(CG::VarFactory(fCtx.get(), fCtx->globalScope())
                                   .createVar("dkS", types.opaquePointerType("DkStruct")));
        CG::Fcn* raise = prototype("raise", QV::xform::CDR_RAISE_EVENT_FCN);
        CG::Fcn* disable = prototype("disable", QV::xform::CDR_DISABLE_PARTITION_FCN);
        CG::Fcn* event = prototype("ev", QV::xform::CDR_DASKERN_EVENT_FCN);
        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn =
                CG::FcnBuilder(fCtx->globalScope(), "f" + std::to_string(++count)).create();
            CG::CoreConstructionFacade f(fcn, fUntyped.get());
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                if (s % 2 == 0) {
                    std::string name = "P" + std::to_string(s / 2 % kPartitionNames);
                    f.appendExprS(f.callE(disable, {f.constE(f.stringC(name))}));
                } else {
                    f.appendExprS(f.callE(raise, {f.callE(event)}));
                }
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }

    CG::Fcn* prototype(char const* aName, QV::CdrFcnTypeEnum aKind) {
        CG::Fcn* fcn = CG::FcnBuilderEz(fCtx->globalScope(), aName)
                           .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                           .input("u", CG::TypeFactory(fCtx.get()).unknownType())
                           .create();
        fCoder->setFcnInfo(fcn, {.fType = aKind});
        return fcn;
    }
};

void lowering(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide); },
        [&](Program const& aProgram) {
            QV::xform::LowerPartitioningFcns(&services, aProgram.fCoder.get())
                .apply(aProgram.fCtx->globalScope());
        });
    if (!services.errors().diagnostics().empty()) aState.SkipWithError("the run reported errors");
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("LowerPartitioningFcns", lowering);
    return true;
}();

} // namespace
