// The framework's two transforms, made through the registry as the driver makes them, each on
// input that it works on:
//
//     FixCustomCodeCevalScope   y = cc_filter(y), a custom-code wrapper bound to the real
//                               function of the external prototypes
//     Fallback                  any chart, for a lowering service that asks for the fallback:
//                               the run ends with FallbackException
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// Every iteration runs on fresh IR, made outside the timing; the nodes of the statements before
// the run are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/AbstractTransform.hpp"
#include "framework/Dictionary.hpp"
#include "framework/Exceptions.hpp"
#include "host/HostServices.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;

/// Functions of `y = cc_filter(y)` in a scope of their own, for simulation with custom code.
struct CustomCodeCalls {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder = std::make_unique<QV::cdr::CtxCoder>(
        fCtx.get(), QV::cdr::CodingSettings{.fSimulation = true, .fHasCustomCode = true});
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    CG::TypeFactory fTypes{fCtx.get()};
    CG::Fcn* fReal = nullptr;
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;

    CustomCodeCalls(std::int64_t aMinNodes, bool aWide) {
        CG::Type* real = fTypes.doubleType();
        CG::Fcn* wrapper = CG::FcnBuilderEz(fCtx->globalScope(), "cc_filter")
                               .kind(2)
                               .input("u", real)
                               .output("y", real)
                               .create();
        wrapper->setIsCevalCall(true);
        fReal = CG::FcnBuilderEz(fCoder->getScopeForExternalPrototypes(), "cc_filter")
                    .kind(2)
                    .input("u", real)
                    .output("y", real)
                    .create();
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(fFcns.size() + 1)).create();
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade f(fcn, nullptr);
            CG::Var* y = f.localV("y", real);
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                f.appendExprS(f.assignE(y, f.callE(wrapper, {f.derefE(y)})));
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }

    std::string check() const {
        for (CG::Fcn* fcn : fFcns)
            for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
                for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                    if (call->calleeFcnOrNull() != fReal) return "a call was left unbound";
        return "";
    }
};

void fixCustomCodeCevalScope(benchmark::State& aState, bool aWide) {
    host::HostServices services({.fOption3 = true});
    auto* factory = QV::xform::Dictionary::get().get("FixCustomCodeCevalScope");
    bench::timeOnFreshCases<CustomCodeCalls>(
        aState, aWide,
        [&](CustomCodeCalls& aProgram) {
            factory->create(&services, aProgram.fCoder.get())->apply(aProgram.fScope);
        },
        [&](CustomCodeCalls const& aProgram) {
            if (!services.errors().diagnostics().empty()) return std::string("it reported");
            return aProgram.check();
        });
}

/// The same calls; the fallback ends the run wherever the chart stands.
struct FallbackProgram : CustomCodeCalls {
    bool fEnded = false;

    FallbackProgram(std::int64_t aMinNodes, bool aWide) : CustomCodeCalls(aMinNodes, aWide) {}

    std::string check() const { return fEnded ? "" : "the run did not end"; }
};

void fallback(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    services.lowering().setNeedsFallback(true);
    auto* factory = QV::xform::Dictionary::get().get("Fallback");
    bench::timeOnFreshCases<FallbackProgram>(
        aState, aWide,
        [&](FallbackProgram& aProgram) {
            try {
                factory->create(&services, aProgram.fCoder.get())->apply(aProgram.fScope);
            } catch (FallbackException const&) {
                aProgram.fEnded = true;
            }
        },
        [](FallbackProgram const& aProgram) { return aProgram.check(); });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("FixCustomCodeCevalScope", fixCustomCodeCevalScope);
    bench::registerCases("Fallback", fallback);
    return true;
}();

} // namespace
