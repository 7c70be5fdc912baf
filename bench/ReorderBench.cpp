// The reordering of converted functions' inputs, on calls that it all rewrites:
//
//     g(p, q, r);   (g's old function takes a, b and returns y; g takes y, a, b)   =>   g(q, r, p);
//
// ReorderDaskernFunctionIO/wide  many functions of 32 calls, each of a new function of its own
// ReorderDaskernFunctionIO/long  one function of calls of one new function
//
// Every iteration rewrites fresh IR, made outside the timing, with the caller's memento of the
// pairs; the nodes of the statements before the rewrite are the items. A run that leaves a new
// function or a call in its old order ends the benchmark in error.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "construct/ReorderDaskernFunctionIO.hpp"
#include "host/HostServices.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideCalls = 32;

/// The callers in a scope of their own; the old and new functions in the global scope.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{.fKTQ = true});
    host::HostServices fServices;
    CG::TypeFactory fTypes{fCtx.get()};
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    std::vector<CG::Fcn*> fFcns;
    std::vector<CG::Fcn*> fNewFcns;
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        auto memento = std::make_unique<QV::xform::ReferenceParamsMemento>();
        CG::Fcn* newFcn = nullptr;
        int count = 0;
        while (fNodes < aMinNodes) {
            std::string const suffix = std::to_string(++count);
            if (aWide || newFcn == nullptr) {
                memento->fFcnPairs.emplace_back(fcn("f" + suffix, {"a", "b"}, {"y"}),
                                                fcn("g" + suffix, {"y", "a", "b"}, {}));
                newFcn = memento->fFcnPairs.back().second;
                fNewFcns.push_back(newFcn);
            }
            CG::Fcn* caller = CG::FcnBuilder(fScope, "step" + suffix).create();
            fFcns.push_back(caller);
            CG::CoreConstructionFacade f(caller, nullptr);
            CG::Var* p = f.localV("p", fTypes.sint32Type());
            CG::Var* q = f.localV("q", fTypes.sint32Type());
            CG::Var* r = f.localV("r", fTypes.sint32Type());
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideCalls); ++s) {
                CG::Stmt* stmt =
                    f.appendExprS(f.callE(newFcn, {f.derefE(p), f.derefE(q), f.derefE(r)}));
                fNodes += 1;
                for ([[maybe_unused]] CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) ++fNodes;
            }
        }
        fCoder->storeMemento(std::move(memento));
    }

    CG::Fcn* fcn(std::string const& aName, std::vector<char const*> const& aInputs,
                 std::vector<char const*> const& aOutputs) {
        CG::FcnBuilderEz builder(fCtx->globalScope(), aName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        for (char const* input : aInputs) builder.input(input, fTypes.sint32Type());
        for (char const* output : aOutputs) builder.output(output, fTypes.sint32Type());
        return builder.create();
    }
};

/// The name of the variable that an argument reads.
std::string readVar(CG::Expr* aArgument) {
    auto* deref = static_cast<CG::DerefExpr*>(aArgument);
    return static_cast<CG::VarExpr*>(deref->expr())->var()->name();
}

std::string reordered(Program const& aProgram) {
    for (CG::Fcn* fcn : aProgram.fNewFcns)
        if (std::string(fcn->inputs()[0]->name()) != "a" ||
            std::string(fcn->inputs()[2]->name()) != "y")
            return "a new function kept its order";
    for (CG::Fcn* fcn : aProgram.fFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                if (readVar(call->input(0)) != "q" || readVar(call->input(2)) != "p")
                    return "a call kept its order";
    return "";
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("ReorderDaskernFunctionIO", [](benchmark::State& aState, bool aWide) {
        bench::timeOnFreshCases<Program>(
            aState, aWide,
            [](Program& aProgram) {
                QV::xform::ReorderDaskernFunctionIO(&aProgram.fServices, aProgram.fCoder.get())
                    .apply(aProgram.fScope);
            },
            reordered);
    });
    return true;
}();

} // namespace
