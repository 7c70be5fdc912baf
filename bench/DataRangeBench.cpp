// Data-range checks in just-in-time simulation, with run-time error checking and coverage. Each
// function writes the chart's data, which have bounds, in plain arithmetic statements:
//
//     d3 = (a + b) * c;  ...  d4 = (a + b) * c;  ...
//
// DataRange/wide  many functions of 32 statements, on a chart of 8 data
// DataRange/long  one function, on a chart of one datum per 128 nodes
//
// Every iteration instruments fresh IR, made outside the timing; the nodes of the chart's
// functions before the transform are the items.

#include "BenchCases.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "instrument/DataRange.hpp"
#include "px/PxArray.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
constexpr std::int64_t kWideData = 8;
constexpr std::int64_t kLongNodesPerDatum = 128;
constexpr std::int64_t kStatementNodes = 11;
constexpr QV::CdrFcnTypeEnum kActionFcn = 2;

/// A chart with bounded data and the functions of one case.
struct Program {
    std::unique_ptr<host::ChartBuilder> fChart;
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;

    Program(std::int64_t aMinNodes, bool aWide)
        : fChart(std::make_unique<host::ChartBuilder>(
              "chart", QV::cdr::CodingSettings{
                           .fSimulation = true, .fJit = true, .fJitRuntimeError = true})) {
        CG::TypeFactory const& types = fChart->types();
        CG::VarFactory vars(&fChart->ctx(), fChart->scope());
        fChart->chartCoder().vars().fDkStruct =
            vars.createVar("dk", types.opaquePointerType("DkStruct"));
        fChart->chartCoder().vars().fCoverageInstance =
            vars.createVar("cov", types.opaquePointerType("TanduQuorvelInstance"));
        CG::Type* int32 = types.sint32Type();
        CG::Var* a = vars.createVar("a", int32);
        CG::Var* b = vars.createVar("b", int32);
        CG::Var* c = vars.createVar("c", int32);
        std::vector<CG::Var*> data;
        std::int64_t const numData = aWide ? kWideData : aMinNodes / kLongNodesPerDatum;
        for (std::int64_t i = 0; i < numData; ++i) {
            CG::Var* var = fChart->data("d" + std::to_string(i), int32);
            QV::ir::Variable variable = fChart->coder().getVarInfo(var)->getData()->getVariable();
            variable->fMinimum = pxCreateDoubleScalar(-100.0);
            variable->fMaximum = pxCreateDoubleScalar(100.0);
            data.push_back(var);
        }

        std::int64_t const perFcn = aWide ? kWideStatements : aMinNodes / kStatementNodes;
        std::int64_t writes = 0;
        for (std::int64_t built = 0; built < aMinNodes;) {
            fFcns.push_back(fChart->function(
                "f" + std::to_string(fFcns.size() + 1), kActionFcn,
                [&](CG::CoreConstructionFacade& f) {
                    for (std::int64_t s = 0; s < perFcn && built < aMinNodes; ++s) {
                        CG::Var* target = data[static_cast<std::size_t>(writes++ % numData)];
                        f.appendExprS(f.assignE(
                            target, f.multiplyE(f.addE(f.derefE(a), f.derefE(b)), f.derefE(c))));
                        built += kStatementNodes;
                    }
                }));
        }
    }
};

void dataRange(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<Program>(aState, aWide, [&](Program& aProgram) {
        QV::xform::DataRange(&services, &aProgram.fChart->coder()).apply(aProgram.fChart->scope());
    });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("DataRange", dataRange);
    return true;
}();

} // namespace
