// Annotation for formal verification on typed integer arithmetic and casts of generated code; the
// arithmetic and the narrowing, sign-changing and floating casts are marked, the others not:
//
//     i = (int32)(s + t) * -a;            int16 s, t; int32 a, b, i; uint32 u; double x
//     u = (uint32)(a << 2) - (uint32)(i / b);
//     s = (int16)x + (int16)u;
//
// AnnotateIntExprs/wide  many functions of 32 statements
// AnnotateIntExprs/long  one function
//
// Every iteration annotates fresh IR, made outside the timing; the nodes of the statements are the
// items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "tessiv/AnnotateIntExprs.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kWideStatements = 32;

/// A context with the typed functions of one case, all of a generated kind.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fCtx->globalScope());
        CG::Type* int16 = types.sint16Type();
        CG::Type* int32 = types.sint32Type();
        CG::Type* uint32 = types.uint32Type();
        CG::Var* s = vars.createVar("s", int16);
        CG::Var* t = vars.createVar("t", int16);
        CG::Var* a = vars.createVar("a", int32);
        CG::Var* b = vars.createVar("b", int32);
        CG::Var* i = vars.createVar("i", int32);
        CG::Var* u = vars.createVar("u", uint32);
        CG::Var* x = vars.createVar("x", types.doubleType());
        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn =
                CG::FcnBuilder(fCtx->globalScope(), "f" + std::to_string(++count)).create();
            fCoder->setFcnInfo(fcn, {});
            CG::CoreConstructionFacade f(fcn, nullptr);
            for (int k = 0; fNodes < aMinNodes && (!aWide || k < kWideStatements); ++k) {
                switch (k % 3) {
                case 0:
                    f.appendExprS(
                        f.assignE(i, f.multiplyE(f.castE(int32, f.addE(f.derefE(s), f.derefE(t))),
                                                 f.unaryMinusE(f.derefE(a)))));
                    break;
                case 1:
                    f.appendExprS(f.assignE(
                        u, f.minusE(f.castE(uint32, f.shiftLeftE(f.derefE(a), f.sint32E(2))),
                                    f.castE(uint32, f.divisionE(f.derefE(i), f.derefE(b))))));
                    break;
                default:
                    f.appendExprS(
                        f.assignE(s, f.castE(int16, f.addE(f.castE(int16, f.derefE(x)),
                                                           f.castE(int16, f.derefE(u))))));
                    break;
                }
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }
};

void annotate(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide); },
        [&](Program const& aProgram) {
            QV::xform::AnnotateIntExprs(&services, aProgram.fCoder.get())
                .apply(aProgram.fCtx->globalScope());
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("AnnotateIntExprs", annotate);
    return true;
}();

} // namespace
