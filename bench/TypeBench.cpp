// The type transforms on mixed integer and floating arithmetic, built untyped as a chart's
// actions arrive:
//
//     d = (a + b) * x + (c - a) / y;      int32 a, b, c, i; double x, y, d
//     i = (a + b) - c * a;
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// The typing transforms run on the same IR in every iteration; the rewrites get fresh typed IR,
// made outside the timing. Every case counts the nodes of the statements as its items.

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

constexpr int kWideStatements = 32;

/// A context with the functions of one case, untyped, and a coder that knows them.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    std::unique_ptr<CG::NoTypeChecker> fUntyped = CG::NoTypeChecker::create(fCtx.get());
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fCtx->globalScope());
        CG::Var* a = vars.createVar("a", types.sint32Type());
        CG::Var* b = vars.createVar("b", types.sint32Type());
        CG::Var* c = vars.createVar("c", types.sint32Type());
        CG::Var* i = vars.createVar("i", types.sint32Type());
        CG::Var* x = vars.createVar("x", types.doubleType());
        CG::Var* y = vars.createVar("y", types.doubleType());
        CG::Var* d = vars.createVar("d", types.doubleType());
        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn =
                CG::FcnBuilder(fCtx->globalScope(), "f" + std::to_string(++count)).create();
            QV::cdr::FcnInfoSettings info;
            info.fType = 2;
            fCoder->setFcnInfo(fcn, info);
            CG::CoreConstructionFacade f(fcn, fUntyped.get());
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                // Leaf by leaf from left to right, as a reader of the text makes them.
                if (s % 2 == 0) {
                    CG::Expr* target = f.varE(d);
                    CG::Expr* sum = f.addE(f.derefE(a), f.derefE(b));
                    CG::Expr* product = f.multiplyE(sum, f.derefE(x));
                    CG::Expr* difference = f.minusE(f.derefE(c), f.derefE(a));
                    CG::Expr* quotient = f.divisionE(difference, f.derefE(y));
                    f.appendExprS(f.assignE(target, f.addE(product, quotient)));
                } else {
                    CG::Expr* target = f.varE(i);
                    CG::Expr* sum = f.addE(f.derefE(a), f.derefE(b));
                    CG::Expr* product = f.multiplyE(f.derefE(c), f.derefE(a));
                    f.appendExprS(f.assignE(target, f.minusE(sum, product)));
                }
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }
};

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
