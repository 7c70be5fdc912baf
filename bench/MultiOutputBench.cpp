// The multi-output passes on calls of a function of three outputs, all of which they rewrite:
//
//     a = f(x);              MultiOutputFcnSpecializer: a call of the specialisation of one
//     f(x);                  output, of none, of two
//     [a, b] = f(x);
//
//     [a, b, c] = f(x);      MultiOutputHomogenizer: each output through a fresh local, then
//     [m[1], s.y, c] = f(x); copied into its destination
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// Every iteration gets fresh IR, made outside the timing. Every case counts the nodes of the
// statements as its items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "sanitize/MultiOutputFcnSpecializer.hpp"
#include "sanitize/MultiOutputHomogenizer.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
/// A kind of functions that hold the user's actions.
constexpr QV::CdrFcnTypeEnum kActionKind = 2;

/// A chart's functions that call f, a prototype of three outputs, in the statements of one pass.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    std::unique_ptr<QV::cdr::ChartCoder> fChart =
        std::make_unique<QV::cdr::ChartCoder>(QV::ir::Chart(new QV::ir::Chart::Impl()));
    std::vector<CG::Fcn*> fFcns;
    CG::Fcn* fCallee = nullptr;
    std::int64_t fNodes = 0;
    std::int64_t fCalls = 0;

    Program(std::int64_t aMinNodes, bool aWide, bool aHomogenizer) {
        fCoder->setChartCoder(fChart.get());
        CG::TypeFactory types(fCtx.get());
        CG::Type* int32 = types.sint32Type();
        CG::Type* real = types.doubleType();
        fCallee = CG::FcnBuilderEz(fCtx->globalScope(), "f")
                      .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                      .input("x", int32)
                      .output("y1", int32)
                      .output("y2", real)
                      .output("y3", int32)
                      .create();
        fCoder->setFcnInfo(fCallee, {.fType = kActionKind});
        CG::StructType* pair = types.structType("Pair", fCtx->globalScope());
        pair->addField("x", int32);
        pair->addField("y", real);
        CG::CoreDomainTypeChecker checker(fCtx.get());
        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn =
                CG::FcnBuilder(fCtx->globalScope(), "step" + std::to_string(++count)).create();
            fCoder->setFcnInfo(fcn, {.fType = kActionKind});
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade f(fcn, &checker);
            CG::Var* x = f.localV("x", int32);
            CG::Var* a = f.localV("a", int32);
            CG::Var* b = f.localV("b", real);
            CG::Var* c = f.localV("c", int32);
            CG::Var* m = f.localV("m", types.vectorType(int32, 3));
            CG::Var* s = f.localV("s", pair);
            for (int i = 0; fNodes < aMinNodes && (!aWide || i < kWideStatements); ++i) {
                CG::Expr* inputs[] = {f.derefE(x)};
                if (aHomogenizer) {
                    CG::Expr* first = f.varE(a);
                    CG::Expr* second = f.varE(b);
                    if (i % 2 == 1) {
                        CG::Expr* index[] = {f.constE(f.indexC(1))};
                        first = f.matrixElementRefE(f.varE(m), index);
                        second = f.structMemberRefE(f.varE(s), "y");
                    }
                    CG::Expr* outputs[] = {first, second, f.varE(c)};
                    f.appendExprS(f.multiOutputCallE(fCallee, inputs, outputs));
                } else if (i % 3 == 0) {
                    f.appendExprS(f.assignE(a, f.callE(fCallee, inputs)));
                } else if (i % 3 == 1) {
                    f.appendExprS(f.callE(fCallee, inputs));
                } else {
                    CG::Expr* outputs[] = {f.varE(a), f.varE(b)};
                    f.appendExprS(f.multiOutputCallE(fCallee, inputs, outputs));
                }
                ++fCalls;
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }
};

/// Whether every call of the case's functions has left f for a specialisation.
std::string checkSpecialized(Program const& aProgram) {
    for (CG::Fcn* fcn : aProgram.fFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::AbstractCallExpr* call : CG::postOrder<CG::AbstractCallExpr>(stmt))
                if (call->calleeFcn() == aProgram.fCallee) return "a call still calls f";
    return {};
}

/// Whether every call got its three copies.
std::string checkHomogenized(Program const& aProgram) {
    std::int64_t stmts = 0;
    for (CG::Fcn* fcn : aProgram.fFcns)
        for ([[maybe_unused]] CG::Stmt* stmt : CG::statements(fcn->cfg())) ++stmts;
    // Each function's start and end, each call and its three copies.
    auto const expected =
        static_cast<std::int64_t>(2 * aProgram.fFcns.size()) + 4 * aProgram.fCalls;
    return stmts == expected ? std::string() : "the copies are missing";
}

void specializer(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide, false); },
        [&](Program const& aProgram) {
            QV::xform::MultiOutputFcnSpecializer(&services, aProgram.fCoder.get())
                .apply(aProgram.fCtx->globalScope());
        },
        checkSpecialized);
    if (!services.errors().diagnostics().empty()) aState.SkipWithError("the run reported errors");
}

void homogenizer(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide, true); },
        [&](Program const& aProgram) {
            QV::xform::MultiOutputHomogenizer(&services, aProgram.fCoder.get())
                .apply(aProgram.fCtx->globalScope());
        },
        checkHomogenized);
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("MultiOutputFcnSpecializer", specializer);
    bench::registerCases("MultiOutputHomogenizer", homogenizer);
    return true;
}();

} // namespace
