// The math-call binding, the indexing of pointer arithmetic on matrices and the rewriting of
// sizeof, each on statements of which most are rewritten:
//
//     IdentifyVanillaCalls, ReplaceVanillaCalls:   y = sqrt(x);  y = fabs(sin(x));  y = x + z;
//     ReplaceMatrixPointerArithmeticExpr:          q = p + k;  q = k + p;  r = &mm[i] + k;
//                                                  q = p - k;  y = x + z;
//     TransformSizeof:                             n = sizeof(m);  n = sizeof(x) + 1u;  y = x + z;
//
// The math calls are of unknown type, as the chart coder leaves them; ReplaceVanillaCalls binds
// what IdentifyVanillaCalls recorded outside the timing. sizeof is a custom-code function.
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// Every iteration rewrites fresh IR, made outside the timing; the nodes of the statements before
// the rewrite are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "type/IdentifyVanillaCalls.hpp"
#include "type/ReplaceMatrixPointerArithmeticExpr.hpp"
#include "type/ReplaceVanillaCalls.hpp"
#include "type/TransformSizeof.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;

enum class Mix : std::uint8_t { MathCalls, PointerArithmetic, Sizeof };

/// The functions of one case in a scope of their own, beside the callees in the global scope.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    host::HostServices fServices;
    CG::TypeFactory fTypes{fCtx.get()};
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide, Mix aMix) {
        CG::Type* real = fTypes.doubleType();
        CG::Type* unknown = fTypes.unknownType();
        CG::Fcn* sqrt = prototype("sqrt", real, unknown);
        CG::Fcn* fabs = prototype("fabs", real, unknown);
        CG::Fcn* sin = prototype("sin", real, unknown);
        CG::Fcn* sizeOf = prototype("sizeof", real, fTypes.targetUintType());
        fCoder->setFcnInfo(sizeOf, {.fIsCustomCodeFcn = true});
        CG::Type* row = fTypes.matrixType(real, {3});
        CG::Type* rowPointer = fTypes.pointerType(row);
        int count = 0;
        while (countStatements() < aMinNodes) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(++count)).create();
            fCoder->setFcnInfo(fcn, {});
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade f(fcn, nullptr);
            CG::Var* x = f.localV("x", real);
            CG::Var* z = f.localV("z", real);
            CG::Var* y = f.localV("y", real);
            CG::Var* p = f.localV("p", rowPointer);
            CG::Var* q = f.localV("q", rowPointer);
            CG::Var* k = f.localV("k", fTypes.sint32Type());
            CG::Var* i = f.localV("i", fTypes.uint8Type());
            CG::Var* mm = f.localV("mm", fTypes.matrixType(row, {400}));
            CG::Var* m = f.localV("m", row);
            CG::Var* n = f.localV("n", fTypes.targetUintType());
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                CG::Expr* statement = nullptr;
                switch (aMix) {
                case Mix::MathCalls:
                    switch (s % 3) {
                    case 0:
                        statement = f.assignE(y, f.callE(sqrt, {f.derefE(x)}));
                        break;
                    case 1:
                        statement = f.assignE(y, f.callE(fabs, {f.callE(sin, {f.derefE(x)})}));
                        break;
                    default:
                        statement = f.assignE(y, f.addE(f.derefE(x), f.derefE(z)));
                        break;
                    }
                    break;
                case Mix::PointerArithmetic:
                    switch (s % 5) {
                    case 0:
                        statement = f.assignE(q, f.addE(f.derefE(p), f.derefE(k)));
                        break;
                    case 1:
                        statement = f.assignE(q, f.addE(f.derefE(k), f.derefE(p), rowPointer));
                        break;
                    case 2: {
                        CG::Expr* subscript = f.derefE(i);
                        CG::Expr* element = f.matrixElementRefE(
                            f.varE(mm), std::span<CG::Expr* const>(&subscript, 1));
                        statement = f.assignE(q, f.addE(element, f.derefE(k)));
                        break;
                    }
                    case 3:
                        statement = f.assignE(q, f.minusE(f.derefE(p), f.derefE(k)));
                        break;
                    default:
                        statement = f.assignE(y, f.addE(f.derefE(x), f.derefE(z)));
                        break;
                    }
                    break;
                case Mix::Sizeof:
                    switch (s % 3) {
                    case 0:
                        statement = f.assignE(n, f.callE(sizeOf, {f.derefE(m)}));
                        break;
                    case 1:
                        statement =
                            f.assignE(n, f.addE(f.callE(sizeOf, {f.derefE(x)}), f.targetUintE(1)));
                        break;
                    default:
                        statement = f.assignE(y, f.addE(f.derefE(x), f.derefE(z)));
                        break;
                    }
                    break;
                }
                f.appendExprS(statement);
                fNodes += countLast(fcn);
            }
        }
    }

    std::int64_t countStatements() const { return fNodes; }

    CG::Fcn* prototype(char const* aName, CG::Type* aInput, CG::Type* aOutput) {
        CG::FcnBuilderEz builder(fCtx->globalScope(), aName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        return builder.input("u", aInput).output("y", aOutput).create();
    }

    /// The nodes of the statement appended last.
    static std::int64_t countLast(CG::Fcn* aFcn) {
        CG::Stmt* last = aFcn->cfg()->end()->inPort(0)->firstEdge()->srcStmt();
        std::int64_t nodes = 1;
        for ([[maybe_unused]] CG::Expr* expr : CG::postOrder<CG::Expr>(last)) ++nodes;
        return nodes;
    }
};

template <class Transform>
void rewriting(benchmark::State& aState, bool aWide, Mix aMix) {
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide, aMix); },
        [](Program& aProgram) {
            Transform(&aProgram.fServices, aProgram.fCoder.get()).apply(aProgram.fScope);
        });
}

/// Binds what a recording made outside the timing left in the coder context.
void binding(benchmark::State& aState, bool aWide) {
    bench::timeOnFreshPrograms(
        aState,
        [&] {
            auto program = std::make_unique<Program>(aState.range(0), aWide, Mix::MathCalls);
            QV::xform::IdentifyVanillaCalls(&program->fServices, program->fCoder.get())
                .apply(program->fScope);
            return program;
        },
        [](Program& aProgram) {
            QV::xform::ReplaceVanillaCalls(&aProgram.fServices, aProgram.fCoder.get())
                .apply(aProgram.fScope);
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("IdentifyVanillaCalls", [](benchmark::State& aState, bool aWide) {
        rewriting<QV::xform::IdentifyVanillaCalls>(aState, aWide, Mix::MathCalls);
    });
    bench::registerCases("ReplaceVanillaCalls", binding);
    bench::registerCases("ReplaceMatrixPointerArithmeticExpr",
                         [](benchmark::State& aState, bool aWide) {
                             rewriting<QV::xform::ReplaceMatrixPointerArithmeticExpr>(
                                 aState, aWide, Mix::PointerArithmetic);
                         });
    bench::registerCases("TransformSizeof", [](benchmark::State& aState, bool aWide) {
        rewriting<QV::xform::TransformSizeof>(aState, aWide, Mix::Sizeof);
    });
    return true;
}();

} // namespace
