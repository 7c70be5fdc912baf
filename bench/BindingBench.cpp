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
// the rewrite are the items. A run that leaves what it should rewrite, or whose reports are not
// those of its statements, ends the benchmark in error.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "type/IdentifyVanillaCalls.hpp"
#include "type/ReplaceMatrixPointerArithmeticExpr.hpp"
#include "type/ReplaceVanillaCalls.hpp"
#include "type/TransformSizeof.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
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
    /// How many statements each function was given, in the order of fFcns.
    std::vector<int> fStatements;
    /// The callees that the math calls and the sizeof calls are written with.
    std::vector<CG::Fcn*> fMathFcns;
    CG::Fcn* fSizeOf = nullptr;
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide, Mix aMix) {
        CG::Type* real = fTypes.doubleType();
        CG::Type* unknown = fTypes.unknownType();
        CG::Fcn* sqrt = prototype("sqrt", real, unknown);
        CG::Fcn* fabs = prototype("fabs", real, unknown);
        CG::Fcn* sin = prototype("sin", real, unknown);
        CG::Fcn* sizeOf = prototype("sizeof", real, fTypes.targetUintType());
        fMathFcns = {sqrt, fabs, sin};
        fSizeOf = sizeOf;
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
            int s = 0;
            for (; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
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
                fNodes += bench::countLastStatementNodes(fcn);
            }
            fStatements.push_back(s);
        }
    }

    std::int64_t countStatements() const { return fNodes; }

    CG::Fcn* prototype(char const* aName, CG::Type* aInput, CG::Type* aOutput) {
        CG::FcnBuilderEz builder(fCtx->globalScope(), aName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        return builder.input("u", aInput).output("y", aOutput).create();
    }
};

/// How many of the statements, numbered from 0 in each function, have an index of aRemainder
/// modulo aModulus.
std::int64_t countOf(Program const& aProgram, int aModulus, int aRemainder) {
    std::int64_t count = 0;
    for (int made : aProgram.fStatements)
        count += made / aModulus + (made % aModulus > aRemainder ? 1 : 0);
    return count;
}

/// The calls of the functions, those of callees in aCallees and all of them.
struct Calls {
    std::int64_t fOf = 0;
    std::int64_t fAll = 0;
};

Calls countCalls(Program const& aProgram, std::vector<CG::Fcn*> const& aCallees) {
    Calls calls;
    for (CG::Fcn* fcn : aProgram.fFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt)) {
                ++calls.fAll;
                if (std::find(aCallees.begin(), aCallees.end(), call->calleeFcnOrNull()) !=
                    aCallees.end())
                    ++calls.fOf;
            }
    return calls;
}

using Reports = std::map<std::string, std::int64_t>;

bool reportsAre(Program const& aProgram, Reports const& aExpected) {
    Reports reported;
    for (host::Diagnostic const& diagnostic : aProgram.fServices.errors().diagnostics())
        ++reported[diagnostic.fMessage.identifier()];
    return reported == aExpected;
}

/// The math calls of the case: sqrt(x), and fabs(sin(x)).
std::int64_t mathCalls(Program const& aProgram) {
    return countOf(aProgram, 3, 0) + 2 * countOf(aProgram, 3, 1);
}

template <class Transform, class Check>
void rewriting(benchmark::State& aState, bool aWide, Mix aMix, Check aCheck) {
    bench::timeOnFreshPrograms(
        aState, [&] { return std::make_unique<Program>(aState.range(0), aWide, aMix); },
        [](Program& aProgram) {
            Transform(&aProgram.fServices, aProgram.fCoder.get()).apply(aProgram.fScope);
        },
        aCheck);
}

std::string recorded(Program const& aProgram) {
    auto memento = aProgram.fCoder->fetchMemento<QV::xform::VanillaCallsMemento>();
    if (!memento || static_cast<std::int64_t>(memento->fCalls.size()) != mathCalls(aProgram))
        return "the math calls were not recorded";
    return reportsAre(aProgram, {}) ? "" : "the recording reported errors";
}

std::string bound(Program const& aProgram) {
    Calls const calls = countCalls(aProgram, aProgram.fMathFcns);
    if (calls.fOf != 0 || calls.fAll != mathCalls(aProgram)) return "the math calls were not bound";
    return reportsAre(aProgram, {}) ? "" : "the binding reported errors";
}

std::string indexed(Program const& aProgram) {
    for (CG::Fcn* fcn : aProgram.fFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
                if (expr->op() == CG::Op::ADD_EXPR && expr->type() != nullptr &&
                    CG::PointerType::isa(expr->type()->unqualified()))
                    return "an addition to a pointer was left";
    // Only the subtractions are reported.
    bool const reported = reportsAre(
        aProgram, {{"PointerArithmeticWithThisOperationIsNotSupported", countOf(aProgram, 5, 3)}});
    return reported ? "" : "the reports are not those of the subtractions";
}

std::string measured(Program const& aProgram) {
    if (countCalls(aProgram, {aProgram.fSizeOf}).fOf != 0) return "a sizeof call was left";
    return reportsAre(aProgram, {}) ? "" : "the rewriting of sizeof reported errors";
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
        },
        bound);
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("IdentifyVanillaCalls", [](benchmark::State& aState, bool aWide) {
        rewriting<QV::xform::IdentifyVanillaCalls>(aState, aWide, Mix::MathCalls, recorded);
    });
    bench::registerCases("ReplaceVanillaCalls", binding);
    bench::registerCases("ReplaceMatrixPointerArithmeticExpr",
                         [](benchmark::State& aState, bool aWide) {
                             rewriting<QV::xform::ReplaceMatrixPointerArithmeticExpr>(
                                 aState, aWide, Mix::PointerArithmetic, indexed);
                         });
    bench::registerCases("TransformSizeof", [](benchmark::State& aState, bool aWide) {
        rewriting<QV::xform::TransformSizeof>(aState, aWide, Mix::Sizeof, measured);
    });
    return true;
}();

} // namespace
