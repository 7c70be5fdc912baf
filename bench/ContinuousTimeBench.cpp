// The shadow state of a continuous-time chart. Each function holds plain statements and, every
// eighth statement, a call that sets up or releases a state variable, one in four of them in the
// condition of an if:
//
//     n = (a + b) * c;  ...  @init(&s3);  ...  if (@free(&s4) > 0) { n = 0; }  ...
//
// ContinuousTime/wide  many functions of 32 statements, on a chart of 8 state variables
// ContinuousTime/long  one function, on a chart of one state variable per 128 nodes
//
// Every iteration instruments fresh IR, made outside the timing; the nodes of the chart's
// functions before the transform are the items.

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
#include "instrument/ContinuousTime.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
constexpr std::int64_t kWideStateVars = 8;
constexpr std::int64_t kLongNodesPerStateVar = 128;
constexpr std::int64_t kPlainStatementNodes = 11;

/// A continuous-time chart with its state variables and the functions of one case.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    QV::ir::Chart fChart{new QV::ir::Chart::Impl()};
    std::unique_ptr<QV::cdr::ChartCoder> fChartCoder =
        std::make_unique<QV::cdr::ChartCoder>(fChart);
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    /// The nodes of the functions before they are instrumented.
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fScope);
        fChart->isContinuousTime = true;
        fCoder->setChartCoder(fChartCoder.get());
        CG::Type* int32 = types.sint32Type();

        CG::Var* a = vars.createVar("a", int32);
        CG::Var* b = vars.createVar("b", int32);
        CG::Var* c = vars.createVar("c", int32);
        CG::Var* n = vars.createVar("n", int32);
        std::vector<CG::Var*> state;
        std::int64_t const stateVars = aWide ? kWideStateVars : aMinNodes / kLongNodesPerStateVar;
        for (std::int64_t i = 0; i < stateVars; ++i) {
            CG::Var* var = vars.createVar("s" + std::to_string(i), int32);
            fCoder->setVarInfo(var, {i % 4 == 0 ? 31 : QV::cdr::CDR_VAR_CHART_LOCAL});
            state.push_back(var);
        }
        auto storage = [&](char const* aName) {
            return CG::FcnBuilderEz(fCtx->globalScope(), aName)
                .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                .input("v", types.pointerType(int32))
                .output("y", int32)
                .create();
        };
        CG::Fcn* initFcn = storage("@init");
        CG::Fcn* freeFcn = storage("@free");

        CG::Fcn* initializer = CG::FcnBuilder(fScope, "initializer").create();
        fChartCoder->fcns().fInitializer = initializer;
        CG::CoreConstructionFacade initial(initializer, nullptr);
        initial.appendExprS(initial.assignE(n, initial.sint32E(0)));

        std::int64_t const perFcn = aWide ? kWideStatements : aMinNodes / kPlainStatementNodes;
        std::int64_t calls = 0;
        for (std::int64_t built = 0; built < aMinNodes;) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(fFcns.size() + 1)).create();
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade f(fcn, nullptr);
            for (std::int64_t s = 0; s < perFcn && built < aMinNodes; ++s) {
                if (s % 8 == 7) {
                    CG::Var* var = state[static_cast<std::size_t>(calls % stateVars)];
                    CG::Expr* call = f.callE(calls % 2 == 0 ? initFcn : freeFcn, {f.varE(var)});
                    if (calls % 4 == 3) {
                        f.beginIf(f.greaterThanE(call, f.sint32E(0)));
                        f.appendExprS(f.assignE(n, f.sint32E(0)));
                        f.endIf();
                    } else {
                        f.appendExprS(call);
                    }
                    ++calls;
                } else {
                    f.appendExprS(
                        f.assignE(n, f.multiplyE(f.addE(f.derefE(a), f.derefE(b)), f.derefE(c))));
                }
                built += kPlainStatementNodes;
            }
        }
    }
};

void continuousTime(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<Program>(aState, aWide, [&](Program const& aProgram) {
        QV::xform::ContinuousTime(&services, aProgram.fCoder.get()).apply(aProgram.fScope);
    });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("ContinuousTime", continuousTime);
    return true;
}();

} // namespace
