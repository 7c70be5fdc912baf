// The IR's own costs on one long function of statements v = (a + b) + (c + d), fourteen nodes
// each, as the facade builds them from left to right:
//
//     ExprStmt(Assign(VarExpr v, Add(Add(Deref(VarExpr a), Deref(VarExpr b)),
//                                    Add(Deref(VarExpr c), Deref(VarExpr d)))))
//
// Ir/walk     the ordered statement walk with each statement's expressions in post order
// Ir/build    making the function; bytes_per_node is all the heap memory the context then holds
// Ir/rewrite  a cast above the left operand of every addition, compacting after each statement
//
// Every case counts the function's nodes as its items, so that its time per node compares with
// BareTree/walk's; RatioReport prints the ratios after the run.

#include "BenchCases.hpp"
#include "HeapBytes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr std::int64_t kNodesPerStatement = 14;

/// A context that holds one function of at least the given number of nodes in its statements.
struct LongFunction {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    CG::Fcn* fFcn = nullptr;
    std::int64_t fNodes = 0;

    explicit LongFunction(std::int64_t aMinNodes) {
        CG::TypeFactory types(fCtx.get());
        CG::FcnBuilder builder(fCtx->globalScope(), "step");
        CG::Var* a = builder.createInput("a", types.sint32Type());
        CG::Var* b = builder.createInput("b", types.sint32Type());
        CG::Var* c = builder.createInput("c", types.sint32Type());
        CG::Var* d = builder.createInput("d", types.sint32Type());
        CG::Var* v = builder.createOutput("v", types.sint32Type());
        fFcn = builder.create();
        CG::CoreConstructionFacade f(fFcn, nullptr);
        while (fNodes < aMinNodes) {
            // Leaf by leaf from left to right, as a reader of the statement's text makes them;
            // nested calls would leave the order, and so the layout, to the compiler.
            CG::Expr* target = f.varE(v);
            CG::Expr* left = f.derefE(a);
            left = f.addE(left, f.derefE(b));
            CG::Expr* right = f.derefE(c);
            right = f.addE(right, f.derefE(d));
            f.appendExprS(f.assignE(target, f.addE(left, right)));
            fNodes += kNodesPerStatement;
        }
    }
    CG::Cfg* cfg() const { return fFcn->cfg(); }
};

void setNodes(benchmark::State& aState, std::int64_t aNodes) {
    aState.SetItemsProcessed(static_cast<std::int64_t>(aState.iterations()) * aNodes);
    aState.counters["nodes"] = static_cast<double>(aNodes);
}

void walk(benchmark::State& aState) {
    LongFunction function(aState.range(0));
    std::int64_t nodes = 0;
    for (auto _ : aState) {
        std::uint64_t sum = 0;
        nodes = 0;
        for (CG::Stmt* stmt : CG::statements(function.cfg())) {
            if (stmt->numSlots() != 0) ++nodes;
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) {
                sum += expr->kind();
                ++nodes;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    if (nodes != function.fNodes) aState.SkipWithError("the walk missed nodes");
    setNodes(aState, function.fNodes);
}

void build(benchmark::State& aState) {
    std::int64_t nodes = 0;
    double bytes = 0;
    double poolBytes = 0;
    for (auto _ : aState) {
        std::size_t before = QvBench::heapBytesInUse();
        auto function = std::make_unique<LongFunction>(aState.range(0));
        benchmark::DoNotOptimize(function->fFcn);
        aState.PauseTiming();
        nodes = function->fNodes;
        bytes = static_cast<double>(QvBench::heapBytesInUse() - before);
        poolBytes = static_cast<double>(function->fCtx->pool()->bytesReserved());
        function.reset();
        aState.ResumeTiming();
    }
    setNodes(aState, nodes);
    aState.counters["bytes_per_node"] = bytes / static_cast<double>(nodes);
    aState.counters["pool_bytes_per_node"] = poolBytes / static_cast<double>(nodes);
}

void rewrite(benchmark::State& aState) {
    std::int64_t nodes = 0;
    std::int64_t casts = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        auto function = std::make_unique<LongFunction>(aState.range(0));
        CG::Cfg* cfg = function->cfg();
        CG::TypeFactory types(function->fCtx.get());
        CG::Type* wide = types.intType(64, true);
        CG::NodeFactory factory(cfg, nullptr);
        nodes = function->fNodes;
        casts = 0;
        aState.ResumeTiming();

        for (CG::Stmt* stmt : CG::statements(cfg)) {
            for (CG::AddExpr* add : CG::postOrder<CG::AddExpr>(stmt)) {
                // Making the cast of the operand moves the operand out of its slot.
                add->setLhs(factory.castExpr(wide, add->lhs()));
                ++casts;
            }
            cfg->makeCompact();
        }

        aState.PauseTiming();
        function.reset();
        aState.ResumeTiming();
    }
    if (casts != nodes / kNodesPerStatement * 3) aState.SkipWithError("the rewrite missed sums");
    setNodes(aState, nodes);
}

} // namespace

BENCHMARK(walk)->Name("Ir/walk")->Arg(16384)->Arg(1048576);
BENCHMARK(build)->Name("Ir/build")->Arg(16384)->Arg(1048576);
// Fresh IR for every iteration, as the transforms' cases have it.
[[maybe_unused]] bool const sRewriteRegistered = [] {
    bench::registerSizes("Ir/rewrite", rewrite);
    return true;
}();
