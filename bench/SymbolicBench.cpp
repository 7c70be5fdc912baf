// Symbolic-size restoration, on matrices of a symbolic number of rows that were made variable-size
// and typed so, in statements of which every function has one on a variable without bounds:
//
//     y = (a + b) * 2.0;  ...  w = w;
//
// RestoreSymbolicVars/wide  many functions of 32 statements; the first is the chart's
// RestoreSymbolicVars/long  one function, the chart's
//
// The chart's function gets its types back and its sizes propagated again; every function's use
// of w is reported; a run that restores nothing or reports otherwise ends with an error. Every
// iteration restores fresh IR, made outside the timing; the nodes of the functions before the
// transform are the items.

#include "BenchCases.hpp"
#include "cg_ir/analysis/PropagateSizes.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "type/RestoreSymbolicVars.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kWideStatements = 32;
constexpr std::int64_t kStatementNodes = 10;
constexpr QV::CdrFcnTypeEnum kActionFcn = 2;

/// A chart whose data were made variable-size and the functions of one case.
struct Program {
    std::unique_ptr<host::ChartBuilder> fChart;
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;
    std::vector<CG::Var*> fTracked;

    Program(std::int64_t aMinNodes, bool aWide)
        : fChart(std::make_unique<host::ChartBuilder>(
              "chart", QV::cdr::CodingSettings{.fSimulation = true})) {
        CG::Ctx& ctx = fChart->ctx();
        CG::VarFactory vars(&ctx, fChart->scope());
        CG::MatrixTypeCreation rows =
            CG::cg_type_matrix_create_start(fChart->types().doubleType(), false);
        CG::cg_type_matrix_create_add_symbolic_dimension(rows, false, ctx.symbolicSize("N"));
        CG::cg_type_matrix_create_add_dimension(rows, false, 3);
        CG::Type* matrix = CG::cg_type_matrix_create_end(rows, nullptr, nullptr);
        CG::Var* a = vars.createVar("a", matrix);
        CG::Var* b = vars.createVar("b", matrix);
        CG::Var* y = vars.createVar("y", matrix);
        CG::Var* w = vars.createVar(
            "w", fChart->types().dynamicMatrixType(fChart->types().doubleType(),
                                                   {CG::MatrixType::kUnknownSize}, {true}));
        fTracked = {a, b, y};
        for (CG::Var* var : fTracked)
            QV::xform::RestoreSymbolicVars::modifySymbolicVarsAndTrackThem(var, &fChart->coder());

        std::int64_t const perFcn = aWide ? kWideStatements : aMinNodes / kStatementNodes;
        for (std::int64_t built = 0; built < aMinNodes;) {
            fFcns.push_back(fChart->function(
                "f" + std::to_string(fFcns.size() + 1), kActionFcn,
                [&](CG::CoreConstructionFacade& f) {
                    for (std::int64_t s = 1; s < perFcn && built < aMinNodes; ++s) {
                        f.appendExprS(f.assignE(y, f.multiplyE(f.addE(f.derefE(a), f.derefE(b)),
                                                               f.constE(f.doubleC(2.0)))));
                        built += kStatementNodes;
                    }
                    f.appendExprS(f.assignE(w, f.derefE(w)));
                    built += kStatementNodes / 2;
                }));
        }
        fChart->chartFunction(fFcns.front());
        // The caller typed the functions with the variables variable-size.
        for (CG::Fcn* fcn : fFcns) KTQCG::KTQPropagateSizes(fcn, {});
    }
};

/// What is wrong with a run on aProgram, or null: the tracked variables must be static again, and
/// the two uses of w in each function reported, and nothing else.
char const* failureOf(Program const& aProgram, host::HostServices const& aServices) {
    for (CG::Var* var : aProgram.fTracked)
        if (CG::DynamicMatrixType::isa(var->type())) return "nothing was restored";
    std::vector<host::Diagnostic> const& reports = aServices.errors().diagnostics();
    if (reports.size() != 2 * aProgram.fFcns.size()) return "unexpected number of reports";
    for (host::Diagnostic const& report : reports)
        if (report.fMessage.identifier() != "ErrorsDuringTypeProp") return "unexpected report";
    return nullptr;
}

void restoreSymbolicVars(benchmark::State& aState, bool aWide) {
    char const* failure = nullptr;
    bench::timeOnFreshCases<Program>(aState, aWide, [&](Program& aProgram) {
        host::HostServices services;
        QV::xform::RestoreSymbolicVars(&services, &aProgram.fChart->coder())
            .apply(aProgram.fChart->scope());
        aState.PauseTiming();
        if (failure == nullptr) failure = failureOf(aProgram, services);
        aState.ResumeTiming();
    });
    if (failure != nullptr) aState.SkipWithError(failure);
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("RestoreSymbolicVars", restoreSymbolicVars);
    return true;
}();

} // namespace
