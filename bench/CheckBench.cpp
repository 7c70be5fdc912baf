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
// the run are the items.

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

#include <cstdint>
#include <functional>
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
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;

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
            fFcns.push_back(
                fChart->function("f" + std::to_string(++count), kActionFcn, [&](Facade& f) {
                    auto statement = aStatements(f);
                    for (int s = 0; nodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                        CG::Expr* expr = statement(s);
                        ++nodes;
                        for ([[maybe_unused]] CG::Expr* each : CG::postOrder<CG::Expr>(expr))
                            ++nodes;
                        f.appendExprS(expr);
                    }
                }));
        }
    }
    CG::Scope* scope() const { return fChart->scope(); }
    QV::cdr::CtxCoder const* coder() const { return &fChart->coder(); }
};

/// Times aRun on fresh programs of the case whose statements aStatements makes.
template <class Run>
void timeCase(benchmark::State& aState, bool aWide, Statements const& aStatements, Run aRun) {
    bench::timeOnFreshPrograms(
        aState,
        [&] {
            auto program = std::make_unique<Program>(aState.range(0), aWide, aStatements);
            program->fNodes = bench::countStatementNodes(program->fFcns);
            return program;
        },
        aRun);
}

template <class Transform>
void runOnFcns(Program const& aProgram) {
    host::HostServices services;
    Transform transform(&services, aProgram.coder());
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
    timeCase(aState, aWide, statements, runOnFcns<QV::xform::InsertVariableSizeMatrixAssertions>);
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
    timeCase(aState, aWide, statements, [](Program const& aProgram) {
        host::HostServices services;
        QV::xform::CheckRealOnly(&services, aProgram.coder()).processScope(aProgram.scope());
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
    timeCase(aState, aWide, statements, runOnFcns<QV::xform::CheckUnknownTypeLocalVars>);
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("InsertVariableSizeMatrixAssertions", sizeAssertions);
    bench::registerCases("CheckRealOnly", realOnly);
    bench::registerCases("CheckUnknownTypeLocalVars", unknownLocals);
    return true;
}();

} // namespace
