// The checks of matrix kinds, complex data and unknown-type locals, on statements that they
// instrument or report:
//
//     InsertVariableSizeMatrixAssertions   r = p + q;  m = n + p;  x = takesStatic(x, p);
//                                          r = p + q + s;   (p, q, r, s variable-size)
//     CheckRealOnly                        z = z * w;  x = x + 1.0;   (z, w complex)
//     CheckUnknownTypeLocalVars            u = a;  w = b;  then a = a + b;  b = a;   (u, w unknown)
//
// The unknown-type locals are written once per function: the chains cost, per statement, a bit for
// every write of such a local, so a function that writes them at every step costs more per node
// the longer it is.
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// Every iteration runs on fresh IR, made outside the timing; the nodes of the statements before
// the run are the items. A run whose reports or insertions are not those of its statements ends
// the benchmark in error.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "type/CheckRealOnly.hpp"
#include "type/CheckUnknownTypeLocalVars.hpp"
#include "type/InsertVariableSizeMatrixAssertions.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
/// Function kind of a chart action.
constexpr QV::CdrFcnTypeEnum kActionFcn = 2;

using Facade = CG::CoreConstructionFacade;
/// Declares a function's locals and answers the maker of its statement s.
using Statements = std::function<std::function<CG::Expr*(int)>(Facade&)>;

/// The functions of one case in the chart's scope, with the chart's run-time structure.
struct Program {
    std::unique_ptr<host::ChartBuilder> fChart;
    host::HostServices fServices;
    std::vector<CG::Fcn*> fFcns;
    /// How many statements each function was given, in the order of fFcns.
    std::vector<int> fStatements;
    std::int64_t fNodes = 0;
    std::int64_t fStatementsBefore = 0;

    Program(std::int64_t aMinNodes, bool aWide, Statements const& aStatements)
        : fChart(std::make_unique<host::ChartBuilder>(
              "chart",
              QV::cdr::CodingSettings{
                  .fSimulation = true, .fJit = true, .fJitRuntimeError = true, .fKTQ = true})) {
        CG::VarFactory vars(&fChart->ctx(), fChart->scope());
        fChart->chartCoder().vars().fDkStruct =
            vars.createVar("dk", fChart->types().opaquePointerType("DkStruct"));
        std::int64_t nodes = 0;
        int count = 0;
        while (nodes < aMinNodes) {
            int made = 0;
            fFcns.push_back(
                fChart->function("f" + std::to_string(++count), kActionFcn, [&](Facade& f) {
                    auto statement = aStatements(f);
                    for (; nodes < aMinNodes && (!aWide || made < kWideStatements); ++made) {
                        CG::Expr* expr = statement(made);
                        ++nodes;
                        for ([[maybe_unused]] CG::Expr* each : CG::postOrder<CG::Expr>(expr))
                            ++nodes;
                        f.appendExprS(expr);
                    }
                }));
            fStatements.push_back(made);
        }
    }
    CG::Scope* scope() const { return fChart->scope(); }
    QV::cdr::CtxCoder const* coder() const { return &fChart->coder(); }
};

/// The statements of the functions' graphs.
std::int64_t countStatements(std::vector<CG::Fcn*> const& aFcns) {
    std::int64_t count = 0;
    for (CG::Fcn* fcn : aFcns)
        for ([[maybe_unused]] CG::Stmt* stmt : CG::statements(fcn->cfg())) ++count;
    return count;
}

/// How many of the statements, numbered from 0 in each function, have an index of aRemainder
/// modulo aModulus.
std::int64_t countOf(Program const& aProgram, int aModulus, int aRemainder) {
    std::int64_t count = 0;
    for (int made : aProgram.fStatements)
        count += made / aModulus + (made % aModulus > aRemainder ? 1 : 0);
    return count;
}

using Reports = std::map<std::string, std::int64_t>;

/// What went wrong if the run's reports, by identifier, or the statements it inserted are not the
/// expected ones; empty otherwise.
std::string verdict(Program const& aProgram, Reports const& aExpected, std::int64_t aInserted) {
    Reports reported;
    for (host::Diagnostic const& diagnostic : aProgram.fServices.errors().diagnostics())
        ++reported[diagnostic.fMessage.identifier()];
    if (reported != aExpected) return "the run did not report what its statements hold";
    if (countStatements(aProgram.fFcns) - aProgram.fStatementsBefore != aInserted)
        return "the run did not insert the expected statements";
    return {};
}

/// Times aRun on fresh programs of the case whose statements aStatements makes; aCheck judges
/// the first run.
template <class Run, class Check>
void timeCase(benchmark::State& aState, bool aWide, Statements const& aStatements, Run aRun,
              Check aCheck) {
    bench::timeOnFreshPrograms(
        aState,
        [&] {
            auto program = std::make_unique<Program>(aState.range(0), aWide, aStatements);
            program->fNodes = bench::countStatementNodes(program->fFcns);
            program->fStatementsBefore = countStatements(program->fFcns);
            return program;
        },
        aRun, aCheck);
}

template <class Transform>
void runOnFcns(Program const& aProgram) {
    Transform transform(&aProgram.fServices, aProgram.coder());
    for (CG::Fcn* fcn : aProgram.fFcns) transform.processFcn(fcn);
}

void sizeAssertions(benchmark::State& aState, bool aWide) {
    Statements const statements = [](Facade& f) {
        CG::TypeFactory types(f.cfg()->ctx());
        CG::Type* real = types.doubleType();
        CG::Type* dyn = types.dynamicMatrixType(real, {4, 5}, {false, false}, true);
        CG::Type* fixed = types.matrixType(real, {4, 5}, true);
        CG::Fcn* takesStatic = CG::FcnBuilderEz(f.cfg()->ctx()->globalScope(), "takesStatic")
                                   .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                                   .input("u", real)
                                   .input("v", fixed)
                                   .output("y", real)
                                   .create();
        CG::Var* p = f.localV("p", dyn);
        CG::Var* q = f.localV("q", dyn);
        CG::Var* s = f.localV("s", dyn);
        CG::Var* r = f.localV("r", dyn);
        CG::Var* m = f.localV("m", fixed);
        CG::Var* n = f.localV("n", fixed);
        CG::Var* x = f.localV("x", real);
        return std::function<CG::Expr*(int)>([=, &f](int aIndex) -> CG::Expr* {
            switch (aIndex % 4) {
            case 0:
                return f.assignE(r, f.addE(f.derefE(p), f.derefE(q)));
            case 1:
                return f.assignE(m, f.addE(f.derefE(n), f.derefE(p)));
            case 2:
                return f.assignE(x, f.callE(takesStatic, {f.derefE(x), f.derefE(p)}));
            default:
                return f.assignE(r, f.addE(f.addE(f.derefE(p), f.derefE(q)), f.derefE(s)));
            }
        });
    };
    timeCase(aState, aWide, statements, runOnFcns<QV::xform::InsertVariableSizeMatrixAssertions>,
             [](Program const& aProgram) {
                 // Two comparisons per pair of consecutive variables, of two dimensions each.
                 return verdict(aProgram,
                                {{"MixingDynMatAndNonDynMat", countOf(aProgram, 4, 1)},
                                 {"FcnExpectsNonDynMatInputData", countOf(aProgram, 4, 2)}},
                                2 * countOf(aProgram, 4, 0) + 4 * countOf(aProgram, 4, 3));
             });
}

void realOnly(benchmark::State& aState, bool aWide) {
    Statements const statements = [](Facade& f) {
        CG::TypeFactory types(f.cfg()->ctx());
        CG::Type* complex = types.complexType(types.doubleType());
        CG::Var* z = f.localV("z", complex);
        CG::Var* w = f.localV("w", complex);
        CG::Var* x = f.localV("x", types.doubleType());
        return std::function<CG::Expr*(int)>([=, &f](int aIndex) -> CG::Expr* {
            if (aIndex % 2 == 0) return f.assignE(z, f.multiplyE(f.derefE(z), f.derefE(w)));
            return f.assignE(x, f.addE(f.derefE(x), f.constE(f.doubleC(1.0))));
        });
    };
    timeCase(
        aState, aWide, statements,
        [](Program const& aProgram) {
            QV::xform::CheckRealOnly(&aProgram.fServices, aProgram.coder())
                .processScope(aProgram.scope());
        },
        [](Program const& aProgram) {
            // z and w of every function; in z = z * w, the two reads, the product and the
            // assignment's value.
            auto const fcns = static_cast<std::int64_t>(aProgram.fFcns.size());
            return verdict(aProgram,
                           {{"SymbolIsOfAComplexType", 2 * fcns},
                            {"RealOnlyComplexErrInExpression", 4 * countOf(aProgram, 2, 0)},
                            {"NonRealCodeVariables", 1}},
                           0);
        });
}

void unknownLocals(benchmark::State& aState, bool aWide) {
    Statements const statements = [](Facade& f) {
        CG::TypeFactory types(f.cfg()->ctx());
        CG::Var* u = f.localV("u", types.unknownType());
        CG::Var* w = f.localV("w", types.unknownType());
        CG::Var* a = f.localV("a", types.sint32Type());
        CG::Var* b = f.localV("b", types.sint32Type());
        return std::function<CG::Expr*(int)>([=, &f](int aIndex) -> CG::Expr* {
            if (aIndex == 0) return f.assignE(u, f.derefE(a));
            if (aIndex == 1) return f.assignE(w, f.derefE(b));
            if (aIndex % 2 == 0) return f.assignE(a, f.addE(f.derefE(a), f.derefE(b)));
            return f.assignE(b, f.derefE(a));
        });
    };
    timeCase(aState, aWide, statements, runOnFcns<QV::xform::CheckUnknownTypeLocalVars>,
             [](Program const& aProgram) {
                 // u's and w's first writes; one artificial definition of each per function.
                 std::int64_t firstWrites = 0;
                 for (int made : aProgram.fStatements) firstWrites += std::min(made, 2);
                 auto const fcns = static_cast<std::int64_t>(aProgram.fFcns.size());
                 return verdict(aProgram, {{"UnknownTypeCustomCodeVarUsed", firstWrites}},
                                2 * fcns);
             });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("InsertVariableSizeMatrixAssertions", sizeAssertions);
    bench::registerCases("CheckRealOnly", realOnly);
    bench::registerCases("CheckUnknownTypeLocalVars", unknownLocals);
    return true;
}();

} // namespace
