// LowerHighLevelNodes on a chart's step functions that hold its high-level statements, a mix of
// temporal counters (reset, saturating, threshold and elapsed-time advance, wrap), flags and
// high-level assignments:
//
//     @ChartStmt4110(1u, 2u); @ChartStmt4111(0u, 1u, 2u, 0); @ChartStmt4017(&f);
//     @ChartStmt4111(1u, 1u, 2u, 0); @ChartStmt4112(1u, 1u, 2u); @ChartStmt4012(&a, &b); ...
//
// LowerHighLevelNodes/wide  many functions of 32 statements
// LowerHighLevelNodes/long  one function
//
// Every iteration lowers fresh IR, made outside the timing; the nodes of the statements are the
// items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "lowering/LowerHighLevelNodes.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;

/// The chart, its counters under the keys 1 and 2 (saturating, threshold, elapsed time), and
/// step functions full of high-level statements.
struct Program {
    std::unique_ptr<host::HostServices> fServices = std::make_unique<host::HostServices>();
    std::unique_ptr<host::ChartBuilder> fChart =
        std::make_unique<host::ChartBuilder>("chart", QV::cdr::CodingSettings{});
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory const& types = fChart->types();
        CG::VarFactory vars(&fChart->ctx(), fChart->scope());
        CG::Var* a = vars.createVar("a", types.sint32Type());
        CG::Var* b = vars.createVar("b", types.sint32Type());
        CG::Var* flag = vars.createVar("f", types.uint8Type());
        fChart->chart()->timeStep = 0.01;
        fChart->chartCoder().vars().fDeltaTime = vars.createVar("delta", types.uint32Type());
        addCounter(1, 1, 8, 0.0, vars.createVar("c0", types.uint8Type()));
        addCounter(1, 0, 32, 10.0, vars.createVar("c1", types.uint8Type()));
        addCounter(QV::TemporalCounterRecord::ABSOLUTE_TIME_COUNTER, 0, 16, 0.0,
                   vars.createVar("c2", types.uint16Type()));

        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn =
                CG::FcnBuilder(fChart->scope(), "step" + std::to_string(++count)).create();
            CG::CoreConstructionFacade f(fcn, nullptr);
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                switch (s % 6) {
                case 0:
                    chartStmt(f, 4110, {f.uint32E(1), f.uint32E(2)});
                    break;
                case 1:
                    chartStmt(f, 4111, {f.uint32E(0), f.uint32E(1), f.uint32E(2), f.sint32E(0)});
                    break;
                case 2:
                    chartStmt(f, 4017, {f.varE(flag)});
                    break;
                case 3:
                    chartStmt(f, 4111, {f.uint32E(1), f.uint32E(1), f.uint32E(2), f.sint32E(0)});
                    break;
                case 4:
                    chartStmt(f, 4112, {f.uint32E(1), f.uint32E(1), f.uint32E(2)});
                    break;
                default:
                    chartStmt(f, 4012, {f.varE(a), f.varE(b)});
                    break;
                }
                if (s % 6 == 5)
                    chartStmt(f, 4111, {f.uint32E(2), f.uint32E(1), f.uint32E(2), f.sint32E(0)});
            }
        }
    }

    void addCounter(std::int32_t aKind, std::int32_t aSaturate, std::uint32_t aWidth,
                    double aThreshold, CG::Var* aCounter) {
        QV::TemporalCounterRecord record;
        record.kind = aKind;
        record.saturate = aSaturate;
        record.bitWidth = aWidth;
        record.thresholdValue = aThreshold;
        record.counterVar = aCounter;
        fServices->lowering().addTemporalCounter(1, 2, record);
    }

    /// Appends a high-level statement and counts its nodes.
    void chartStmt(CG::CoreConstructionFacade& aFacade, std::uint32_t aKind,
                   std::vector<CG::Expr*> const& aOperands) {
        CG::SeseStmt* stmt = aFacade.nodeFactory().chartStmt(aKind, aOperands);
        aFacade.append(stmt);
        fNodes += 1;
        for ([[maybe_unused]] CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) ++fNodes;
    }
};

void lowering(benchmark::State& aState, bool aWide) {
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide); },
        [](Program& aProgram) {
            QV::xform::LowerHighLevelNodes(aProgram.fServices.get(), &aProgram.fChart->coder())
                .apply(aProgram.fChart->scope());
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("LowerHighLevelNodes", lowering);
    return true;
}();

} // namespace
