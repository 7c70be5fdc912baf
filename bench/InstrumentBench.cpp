// The instrumentation on a chart in simulation whose functions call one another in cycles. Each
// function holds plain statements and one call:
//
//     n = (a + b) * c;  ...  g();  ...  n = (a + b) * c;
//
// DetectCycles/wide  many functions of 32 statements, each pair calling each other
// DetectCycles/long  one function that calls itself
//
// Every iteration instruments fresh IR, made outside the timing; the nodes of the functions before
// the rewrite are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "instrument/DetectCycles.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
constexpr std::int64_t kPlainStatementNodes = 11;

/// A chart with its init function and the functions of one case.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder = std::make_unique<QV::cdr::CtxCoder>(
        fCtx.get(), QV::cdr::CodingSettings{.fSimulation = true});
    std::unique_ptr<QV::cdr::ChartCoder> fChartCoder =
        std::make_unique<QV::cdr::ChartCoder>(QV::ir::Chart(new QV::ir::Chart::Impl()));
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    /// The nodes of the functions before they are instrumented.
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fScope);
        fCoder->setChartCoder(fChartCoder.get());
        fChartCoder->setDkStructVar(vars.createVar("dk", types.opaquePointerType("DkStruct")));
        fChartCoder->fcns().fInit = CG::FcnBuilder(fScope, "init").create();

        CG::Var* a = vars.createVar("a", types.sint32Type());
        CG::Var* b = vars.createVar("b", types.sint32Type());
        CG::Var* c = vars.createVar("c", types.sint32Type());
        CG::Var* n = vars.createVar("n", types.sint32Type());
        std::int64_t const perFcn =
            aWide ? kWideStatements : (aMinNodes + kPlainStatementNodes - 1) / kPlainStatementNodes;
        std::int64_t const numFcns =
            aWide ? 2 * ((aMinNodes + 2 * kWideStatements * kPlainStatementNodes - 1) /
                         (2 * kWideStatements * kPlainStatementNodes))
                  : 1;
        for (std::int64_t i = 0; i < numFcns; ++i) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(i)).create();
            fCoder->setFcnInfo(fcn, {.fObjectId = static_cast<std::uint32_t>(i + 1)});
            fFcns.push_back(fcn);
        }
        for (std::int64_t i = 0; i < numFcns; ++i) {
            // Each function of a pair calls the other; the only one of the long case itself.
            CG::Fcn* callee = fFcns[static_cast<std::size_t>(aWide ? i ^ 1 : i)];
            CG::CoreConstructionFacade f(fFcns[static_cast<std::size_t>(i)], nullptr);
            for (std::int64_t s = 0; s < perFcn; ++s) {
                if (s == perFcn / 2) f.appendExprS(f.callE(callee));
                // Leaf by leaf from left to right, as a reader of the text makes them.
                CG::Expr* target = f.varE(n);
                CG::Expr* sum = f.derefE(a);
                sum = f.addE(sum, f.derefE(b));
                f.appendExprS(f.assignE(target, f.multiplyE(sum, f.derefE(c))));
            }
        }
    }
};

void detectCycles(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<Program>(aState, aWide, [&](Program const& aProgram) {
        QV::xform::DetectCycles(&services, aProgram.fCoder.get()).apply(aProgram.fScope);
    });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("DetectCycles", detectCycles);
    return true;
}();

} // namespace
