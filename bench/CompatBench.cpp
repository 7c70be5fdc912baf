// The row-major checks and the minimum and maximum recognition, each on input that it reports or
// rewrites:
//
//     RowMajorPellamFcnCompatibility   y_k = x_k + x_k, every statement with locals of its own,
//                                      declared before the statements; the last function holds
//                                      a row-major matrix
//     RowMajorQuorvelCompatibility     y = cc(m, v) + cc(m, v), m double[2][3], cc custom code
//     MinMax                           y = a < b ? a : b;  y = a > b ? a : b;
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
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "compat/RowMajorPellamFcnCompatibility.hpp"
#include "compat/RowMajorQuorvelCompatibility.hpp"
#include "host/HostServices.hpp"
#include "sanitize/MinMax.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;

/// The functions of one case in a scope of their own, beside the callees in the global scope.
struct Program {
    using Statement = std::function<CG::Expr*(CG::CoreConstructionFacade&, int)>;

    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    CG::TypeFactory fTypes{fCtx.get()};
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;

    /// Functions of statements made by aStatement until the case has aMinNodes nodes.
    void build(std::int64_t aMinNodes, bool aWide, Statement const& aStatement) {
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(fFcns.size() + 1)).create();
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade f(fcn, nullptr);
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                f.appendExprS(aStatement(f, s));
                fNodes += bench::countLastStatementNodes(fcn);
            }
        }
    }
};

struct PellamProgram : Program {
    PellamProgram(std::int64_t aMinNodes, bool aWide) {
        CG::Type* real = fTypes.doubleType();
        CG::Type* matrix = fTypes.matrixType(real, {2, 3});
        // The locals of every 32 statements are declared before them, as a function's locals
        // are declared before its body is made.
        std::vector<CG::Var*> locals;
        build(aMinNodes, aWide, [&](CG::CoreConstructionFacade& f, int aIndex) {
            if (aIndex % kWideStatements == 0) {
                locals.clear();
                for (int i = 0; i < kWideStatements; ++i) {
                    locals.push_back(f.localV("x", matrix));
                    locals.push_back(f.localV("y", matrix));
                }
            }
            auto slot = static_cast<std::size_t>(aIndex % kWideStatements) * 2;
            return f.assignE(locals[slot + 1],
                             f.addE(f.derefE(locals[slot]), f.derefE(locals[slot])));
        });
        // Found only at the end of the scan.
        CG::CoreConstructionFacade(fFcns.back(), nullptr)
            .localV("r", fTypes.matrixType(real, {2, 3}, false));
    }
};

struct QuorvelProgram : Program {
    QuorvelProgram(std::int64_t aMinNodes, bool aWide) {
        CG::Type* real = fTypes.doubleType();
        CG::Type* matrix = fTypes.matrixType(real, {2, 3});
        CG::Type* vector = fTypes.matrixType(real, {3});
        CG::Fcn* cc = CG::FcnBuilderEz(fCtx->globalScope(), "cc")
                          .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                          .input("u", matrix)
                          .input("v", vector)
                          .output("y", real)
                          .create();
        fCoder->setFcnInfo(cc, {.fIsCustomCodeFcn = true});
        build(aMinNodes, aWide, [&](CG::CoreConstructionFacade& f, int aIndex) {
            CG::Var* m = aIndex == 0 ? f.localV("m", matrix) : f.fcn()->localScope()->findVar("m");
            CG::Var* v = aIndex == 0 ? f.localV("v", vector) : f.fcn()->localScope()->findVar("v");
            CG::Var* y = aIndex == 0 ? f.localV("y", real) : f.fcn()->localScope()->findVar("y");
            return f.assignE(y, f.addE(f.callE(cc, {f.derefE(m), f.derefE(v)}),
                                       f.callE(cc, {f.derefE(m), f.derefE(v)})));
        });
    }
};

struct MinMaxProgram : Program {
    MinMaxProgram(std::int64_t aMinNodes, bool aWide) {
        CG::Type* integer = fTypes.sint32Type();
        build(aMinNodes, aWide, [&](CG::CoreConstructionFacade& f, int aIndex) {
            CG::Scope* locals = f.fcn()->localScope();
            CG::Var* a = aIndex == 0 ? f.localV("a", integer) : locals->findVar("a");
            CG::Var* b = aIndex == 0 ? f.localV("b", integer) : locals->findVar("b");
            CG::Var* y = aIndex == 0 ? f.localV("y", integer) : locals->findVar("y");
            CG::Expr* condition = aIndex % 2 == 0 ? f.lessThanE(f.derefE(a), f.derefE(b))
                                                  : f.greaterThanE(f.derefE(a), f.derefE(b));
            return f.assignE(y, f.conditionalE(condition, f.derefE(a), f.derefE(b)));
        });
    }
};

/// The run's diagnostics, or what is missing.
std::string reported(host::HostServices const& aServices) {
    return aServices.errors().diagnostics().empty() ? "nothing was reported" : "";
}

void pellam(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<PellamProgram>(
        aState, aWide,
        [&](PellamProgram const& aProgram) {
            services.errors().clear();
            QV::xform::RowMajorPellamFcnCompatibility(&services, aProgram.fCoder.get())
                .apply(aProgram.fScope);
        },
        [&](PellamProgram const&) {
            // The program has no chart: once, on the context.
            return services.errors().diagnostics().size() == 1 ? std::string()
                                                               : "not reported once";
        });
}

void quorvel(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<QuorvelProgram>(
        aState, aWide,
        [&](QuorvelProgram const& aProgram) {
            services.errors().clear();
            QV::xform::RowMajorQuorvelCompatibility(&services, aProgram.fCoder.get())
                .apply(aProgram.fScope);
        },
        [&](QuorvelProgram const&) { return reported(services); });
}

void minMax(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<MinMaxProgram>(
        aState, aWide,
        [&](MinMaxProgram const& aProgram) {
            QV::xform::MinMax(&services, aProgram.fCoder.get()).apply(aProgram.fScope);
        },
        [&](MinMaxProgram const& aProgram) -> std::string {
            for (CG::Fcn* fcn : aProgram.fFcns)
                for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
                    for ([[maybe_unused]] CG::Expr* left : CG::postOrder<CG::ConditionalExpr>(stmt))
                        return "a conditional was left";
            return "";
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("RowMajorPellamFcnCompatibility", pellam);
    bench::registerCases("RowMajorQuorvelCompatibility", quorvel);
    bench::registerCases("MinMax", minMax);
    return true;
}();

} // namespace
