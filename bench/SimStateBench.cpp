// The construction passes that declare the simulation state of tests and the tunable parameters.
//
// CreateSimStateVariables/wide  many functions of 32 statements, each a call of a test
// CreateSimStateVariables/long  one function of calls of a test
// PopulateParameterScope/wide   one state that holds every parameter datum
// PopulateParameterScope/long   a chain of states, each nested in the one before and holding one
//                               parameter datum
//
// Half the parameter data are 3-by-4 matrices, which are flattened as well. Every iteration
// works on a fresh chart, made outside the timing. The items of CreateSimStateVariables are the
// nodes of the chart's functions, those of PopulateParameterScope the chart-model elements that
// it walks: states, data and their variables.

#include "BenchCases.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "construct/CreateSimStateVariables.hpp"
#include "construct/PopulateParameterScope.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
constexpr std::int64_t kCallNodes = 3;
constexpr QV::CdrFcnTypeEnum kActionFcn = 2;
constexpr QV::CdrFcnTypeEnum kTestFcn = 175;

/// A simulated chart that keeps the results of its tests, with functions that call a test.
struct TestCalls {
    std::unique_ptr<host::ChartBuilder> fChart;
    std::int64_t fNodes = 0;
    std::int64_t fCalls = 0;
    std::vector<CG::Fcn*> fFcns;

    TestCalls(std::int64_t aMinNodes, bool aWide)
        : fChart(std::make_unique<host::ChartBuilder>(
              "chart", QV::cdr::CodingSettings{.fSimulation = true})) {
        CG::TypeFactory const& types = fChart->types();
        CG::EnumType* result = types.enumType("Result", fChart->scope(), types.sint32Type());
        result->addEnumerator("Pass", 1);
        fChart->chartCoder().setSimStateEnumType(result);
        fChart->chartCoder().setNeedsSimStateVariables(true);
        CG::Fcn* check = CG::FcnBuilderEz(fChart->coder().getScopeForExternalPrototypes(), "check")
                             .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                             .input("value", types.sint32Type())
                             .create();
        fChart->coder().setFcnInfo(check, {.fType = kTestFcn});
        std::int64_t const perFcn = aWide ? kWideStatements : aMinNodes / kCallNodes + 1;
        for (std::int64_t built = 0; built < aMinNodes;)
            fFcns.push_back(fChart->function("f" + std::to_string(fFcns.size() + 1), kActionFcn,
                                             [&](CG::CoreConstructionFacade& f) {
                                                 for (std::int64_t s = 0; s < perFcn; ++s) {
                                                     f.appendExprS(f.callE(check, {f.sint32E(s)}));
                                                     built += kCallNodes;
                                                     ++fCalls;
                                                 }
                                             }));
    }

    std::string check() const {
        for (CG::Var* vector :
             {fChart->chartCoder().getSimStateVar1(), fChart->chartCoder().getSimStateVar2()}) {
            if (vector == nullptr) return "a result vector is missing";
            if (!CG::MatrixType::isa(vector->type()) ||
                static_cast<CG::MatrixType*>(vector->type())->dimensionSize(0) !=
                    CG::Size64(fCalls))
                return "a result vector does not have one entry per call";
        }
        return "";
    }
};

void createSimStateVariables(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<TestCalls>(
        aState, aWide,
        [&](TestCalls& aProgram) {
            QV::xform::CreateSimStateVariables(&services, &aProgram.fChart->coder())
                .apply(aProgram.fChart->scope());
        },
        [](TestCalls const& aProgram) { return aProgram.check(); });
}

/// A chart for generated code whose parameter data sit in one state or in a chain of states.
struct Parameters {
    std::unique_ptr<host::ChartBuilder> fChart;
    std::int64_t fNodes = 0;
    std::int64_t fData = 0;
    std::vector<QV::ir::State> fChain;

    Parameters(std::int64_t aMinNodes, bool aWide)
        : fChart(std::make_unique<host::ChartBuilder>(
              "chart", QV::cdr::CodingSettings{.fKTQ = true, .fVoxTarget = true})) {
        CG::TypeFactory const& types = fChart->types();
        CG::Type* matrix = types.matrixType(types.sint32Type(), {3, 4});
        QV::ir::Container in = fChart->topVirtualState();
        fNodes = 1;
        while (fNodes < aMinNodes) {
            if (!aWide) {
                QV::ir::State state = fChart->state("s" + std::to_string(fData), in);
                fChain.push_back(state);
                in = state;
                ++fNodes;
            }
            CG::Var* datum = fChart->data("p" + std::to_string(fData),
                                          fData % 2 == 0 ? types.doubleType() : matrix,
                                          host::kParameterData, in);
            fChart->makeVariableParameter(datum);
            ++fData;
            fNodes += 2;
        }
    }

    // Innermost first, so that no state is released while it still holds a nested one: a chain
    // released from the top would free its states recursively.
    ~Parameters() {
        for (auto state = fChain.rbegin(); state != fChain.rend(); ++state)
            (*state)->getContainers() = rq::zero::ReferenceCollection();
    }
    Parameters(Parameters const&) = delete;
    Parameters& operator=(Parameters const&) = delete;

    std::string check() const {
        auto sizeOf = [](CG::Scope const* aScope) {
            std::int64_t size = 0;
            for ([[maybe_unused]] CG::Symbol* symbol : *aScope) ++size;
            return size;
        };
        // The odd-numbered data are the matrices.
        if (sizeOf(fChart->chartCoder().getParameterScope()) != fData)
            return "not every parameter was declared";
        if (sizeOf(fChart->chartCoder().getMatrixParameterScope()) != fData / 2)
            return "not every matrix parameter was flattened";
        return "";
    }
};

void populateParameterScope(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Parameters>(aState.range(0), aWide); },
        [&](Parameters& aProgram) {
            QV::xform::PopulateParameterScope(&services, &aProgram.fChart->coder())
                .apply(aProgram.fChart->scope());
        },
        [](Parameters const& aProgram) { return aProgram.check(); });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("CreateSimStateVariables", createSimStateVariables);
    bench::registerCases("PopulateParameterScope", populateParameterScope);
    return true;
}();

} // namespace
