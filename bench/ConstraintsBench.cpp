// The symbolic dimension constraints, on a chart with symbolic dimensions in generated code whose
// statements combine matrices of symbolic rows, pass them to a function and read a constant
// element, a row further down each time:
//
//     y = (a + b) * a;  r = g(b);  x = a[0, 1];  ...  x = a[1, 1];  ...
//
// SymbolicDimensionsConstraintsRegistrator/wide  many functions of 32 statements
// SymbolicDimensionsConstraintsRegistrator/long  one function
//
// The rows of a, b, y and g's parameter are named apart, so every function gives equal and
// greater-than relations; a run that hands the chart coder none ends with an error. The rows read
// give a's rows one greater-than set that grows with the case, N -> {0, 1, 2, ...}; a run that
// leaves it with another number of members ends with an error too. Every iteration walks fresh
// IR, made outside the timing; the nodes of the functions are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "coder/ChartCoder.hpp"
#include "construct/SymbolicDimensionsConstraintsRegistrator.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kWideStatements = 32;
constexpr std::int64_t kStatementNodes = 8;
constexpr QV::CdrFcnTypeEnum kActionFcn = 2;

/// A matrix of aRows rows, symbolic, by 3.
CG::Type* rowsBy3(host::ChartBuilder& aChart, char const* aRows) {
    CG::MatrixTypeCreation creation =
        CG::cg_type_matrix_create_start(aChart.types().doubleType(), false);
    CG::cg_type_matrix_create_add_symbolic_dimension(creation, false,
                                                     aChart.ctx().symbolicSize(aRows));
    CG::cg_type_matrix_create_add_dimension(creation, false, 3);
    return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
}

/// A chart with symbolic dimensions and the functions of one case.
struct Program {
    std::unique_ptr<host::ChartBuilder> fChart;
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;
    /// The rows read, each once: the members that N's greater-than set is to have.
    std::int64_t fRowsRead = 0;

    Program(std::int64_t aMinNodes, bool aWide)
        : fChart(std::make_unique<host::ChartBuilder>("chart",
                                                      QV::cdr::CodingSettings{.fKTQ = true})) {
        QV::ir::Chart chart = fChart->chart();
        chart->chartSymbolicDimsFlag = true;
        CG::VarFactory vars(&fChart->ctx(), fChart->scope());
        CG::Var* a = vars.createVar("a", rowsBy3(*fChart, "N"));
        CG::Var* b = vars.createVar("b", rowsBy3(*fChart, "M"));
        CG::Var* y = vars.createVar("y", rowsBy3(*fChart, "N"));
        CG::Var* r = vars.createVar("r", fChart->types().doubleType());
        CG::Var* x = vars.createVar("x", fChart->types().doubleType());
        CG::Fcn* g = CG::FcnBuilderEz(fChart->scope(), "g")
                         .kind(2)
                         .input("u", rowsBy3(*fChart, "K"))
                         .output("s", fChart->types().doubleType())
                         .create();

        std::int64_t const perFcn = aWide ? kWideStatements : aMinNodes / kStatementNodes;
        for (std::int64_t built = 0; built < aMinNodes;) {
            fFcns.push_back(fChart->function(
                "f" + std::to_string(fFcns.size() + 1), kActionFcn,
                [&](CG::CoreConstructionFacade& f) {
                    for (std::int64_t s = 0; s < perFcn && built < aMinNodes; ++s) {
                        switch (s % 3) {
                        case 0:
                            f.appendExprS(f.assignE(
                                y, f.multiplyE(f.addE(f.derefE(a), f.derefE(b)), f.derefE(a))));
                            break;
                        case 1: {
                            f.appendExprS(f.assignE(r, f.callE(g, {f.derefE(b)})));
                            break;
                        }
                        default: {
                            CG::Expr* subscripts[] = {
                                f.sint32E(static_cast<std::int32_t>(fRowsRead++)), f.sint32E(1)};
                            f.appendExprS(f.assignE(x, f.matrixElementE(f.derefE(a), subscripts)));
                            break;
                        }
                        }
                        built += kStatementNodes;
                    }
                }));
        }
    }
};

/// Whether the map holds an entry.
bool holdsAny(QV::cdr::SymbolicSizeRelationMap const* aMap) {
    if (aMap == nullptr) return false;
    for ([[maybe_unused]] auto const& entry : CG::ConstMapIterator(aMap)) return true;
    return false;
}

/// The number of members of the set under the key of that name; -1 without one.
std::int64_t membersOf(QV::cdr::SymbolicSizeRelationMap const* aMap, std::string const& aKey) {
    if (aMap == nullptr) return -1;
    for (auto const& entry : CG::ConstMapIterator(aMap)) {
        if (aKey != entry.key->getName()) continue;
        std::int64_t members = 0;
        for ([[maybe_unused]] auto const& member : CG::ConstMapIterator(&entry.value)) ++members;
        return members;
    }
    return -1;
}

void symbolicDimensionsConstraintsRegistrator(benchmark::State& aState, bool aWide) {
    bench::timeOnFreshCases<Program>(
        aState, aWide,
        [](Program& aProgram) {
            host::HostServices services;
            QV::xform::SymbolicDimensionsConstraintsRegistrator(&services,
                                                                &aProgram.fChart->coder())
                .apply(aProgram.fChart->scope());
        },
        [](Program const& aProgram) {
            QV::cdr::ChartCoder& chartCoder = aProgram.fChart->chartCoder();
            if (!holdsAny(chartCoder.getEqualRelationMap()))
                return std::string("no equal relation");
            std::int64_t const members = membersOf(chartCoder.getGreaterThanRelationMap(), "N");
            if (members != aProgram.fRowsRead)
                return "N is greater than " + std::to_string(members) + " sizes, not " +
                       std::to_string(aProgram.fRowsRead);
            return std::string();
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("SymbolicDimensionsConstraintsRegistrator",
                         symbolicDimensionsConstraintsRegistrator);
    return true;
}();

} // namespace
