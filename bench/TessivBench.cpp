// The math function checks, with all three guideline checks enabled and utilities that accept every
// call, on statements of which most get a check:
//
//     y = sqrt(x);  y = log(x);  y = fmod(x, z);  y = rem(x);  y = x + z;
//
// rem is a wrapper that assigns a constant to the denominator of the remainder intrinsic, so that
// its check looks the denominator up through the wrapper's use-def chains.
//
// InstrumentMathFcns/wide  many functions of 32 statements
// InstrumentMathFcns/long  one function
//
// Every iteration checks fresh IR, made outside the timing; the nodes of the statements before
// the checks are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "host/HostUtilities.hpp"
#include "tessiv/InstrumentMathFcns.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kWideStatements = 32;
constexpr int kStatementKinds = 5;

/// The functions of one case in a scope of their own, beside the callees in the global scope.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    std::shared_ptr<host::HostUtilities> fUtilities =
        std::make_shared<host::HostUtilities>(fCoder.get());
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TessivAnalysisOptions& options = fCtx->tessivAnalysisOptions();
        options.setHidk_0002Check(true);
        options.setHidk_0003Check(true);
        options.setHidk_0004Check(true);
        CG::Type* real = CG::TypeFactory(fCtx.get()).doubleType();
        CG::Fcn* sqrt = prototype("sqrt", 1);
        CG::Fcn* log = prototype("log", 1);
        CG::Fcn* fmod = prototype("fmod", 2);
        CG::Fcn* rem = remWrapper(real);
        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(++count)).create();
            CG::CoreConstructionFacade f(fcn, nullptr);
            CG::Var* x = f.localV("x", real);
            CG::Var* z = f.localV("z", real);
            CG::Var* y = f.localV("y", real);
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                CG::Expr* value = nullptr;
                switch (s % kStatementKinds) {
                case 0:
                    value = f.callE(sqrt, {f.derefE(x)});
                    break;
                case 1:
                    value = f.callE(log, {f.derefE(x)});
                    break;
                case 2:
                    value = f.callE(fmod, {f.derefE(x), f.derefE(z)});
                    break;
                case 3:
                    value = f.callE(rem, {f.derefE(x)});
                    break;
                default:
                    value = f.addE(f.derefE(x), f.derefE(z));
                    break;
                }
                f.appendExprS(f.assignE(y, value));
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }

    CG::Fcn* prototype(char const* aName, int aInputs) {
        CG::Type* real = CG::TypeFactory(fCtx.get()).doubleType();
        CG::FcnBuilderEz builder(fCtx->globalScope(), aName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        for (int i = 0; i < aInputs; ++i) builder.input("u" + std::to_string(i), real);
        return builder.output("y", real).create();
    }

    /// rem(u): d = 2.0; y = rem(u, d) with the remainder intrinsic.
    CG::Fcn* remWrapper(CG::Type* aReal) {
        CG::Fcn* wrapper = CG::FcnBuilderEz(fCtx->globalScope(), "rem")
                               .input("u", aReal)
                               .output("y", aReal)
                               .create();
        CG::IntrinsicFcn* remainder =
            CG::IntrinsicFcn::lookup(fCtx.get(), CG::Intrinsic::REM, {aReal, aReal}, {aReal}, {});
        CG::CoreConstructionFacade f(wrapper, nullptr);
        CG::Var* d = f.localV("d", aReal);
        f.appendExprS(f.assignE(d, f.numericConstE(aReal, 2.0)));
        f.appendExprS(f.assignE(wrapper->outputs()[0],
                                f.callE(remainder, {f.derefE(wrapper->inputs()[0]), f.derefE(d)})));
        return wrapper;
    }
};

void instrumenting(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide); },
        [&](Program const& aProgram) {
            QV::xform::InstrumentMathFcns(&services, aProgram.fCoder.get(), aProgram.fUtilities)
                .apply(aProgram.fScope);
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("InstrumentMathFcns", instrumenting);
    return true;
}();

} // namespace
