// The rewrites of matrix arguments for functions outside the chart's code, on statements that
// all call such functions:
//
//     g(m);  x = h(m + m);  r(a);  (g, h custom code taking double*, r a row-major matrix)
//     f(m, s.v, x);  x = f(m + m, m, x);     (f a target taking double[3] and double)
//
// LowerCustomCodeFunctionCalls/wide                  many functions of 32 statements
// LowerCustomCodeFunctionCalls/long                  one function
// TransformMatrixArgsForCustomCodeFcns/wide, /long   f custom code
// TransformMatrixArgsForPxArrayFcns/wide, /long      f in the array run time's scope
// TransformMatrixArgsForSpecialScopeFcns/wide, /long f among the external prototypes
//
// The column-major matrix a passed to r comes flipped, as the chart's IR gives it, so that the
// rewrites also make the layouts agree. Every iteration rewrites fresh IR, made outside the
// timing; the nodes of the statements before the rewrite are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "type/LowerCustomCodeFunctionCalls.hpp"
#include "type/TransformMatrixArgs.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;

/// Which functions the calls go to.
enum class Callees { CustomCode, PxArray, External };

/// The functions of one case in a scope of their own.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;

    /// aLowering: the custom-code call statements; otherwise the calls of f in aCallees.
    Program(std::int64_t aMinNodes, bool aWide, bool aLowering, Callees aCallees) {
        CG::TypeFactory types(fCtx.get());
        CG::Type* real = types.doubleType();
        CG::Type* vector = types.matrixType(real, {3});
        CG::Type* square = types.matrixType(real, {2, 2});
        CG::StructType* record = types.structType("S", nullptr);
        record->addField("v", vector);
        CG::Type* rowMajor = types.matrixType(real, {2, 2}, false);
        CG::Scope* calleeScope = aCallees == Callees::PxArray ? fCoder->getScopeForPxArrayFcns()
                                 : aCallees == Callees::External
                                     ? fCoder->getScopeForExternalPrototypes()
                                     : fCtx->globalScope();
        CG::Fcn* g = prototype(fCtx->globalScope(), "g", {types.pointerType(real)}, nullptr);
        CG::Fcn* h = prototype(fCtx->globalScope(), "h", {types.pointerType(real)}, real);
        CG::Fcn* r = prototype(fCtx->globalScope(), "r", {rowMajor}, nullptr);
        CG::Fcn* f = prototype(calleeScope, "f", {vector, vector, real}, real);
        for (CG::Fcn* callee : {g, h, r, f}) {
            QV::cdr::FcnInfoSettings custom;
            custom.fIsCustomCodeFcn = true;
            fCoder->setFcnInfo(callee, custom);
        }
        int count = 0;
        // The counts per statement only bound the size; the items are counted when it is made.
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(++count)).create();
            fFcns.push_back(fcn);
            fCoder->setFcnInfo(fcn, {});
            CG::CoreConstructionFacade b(fcn, nullptr);
            CG::Var* m = b.localV("m", vector);
            CG::Var* a = b.localV("a", square);
            CG::Var* s = b.localV("s", record);
            CG::Var* x = b.localV("x", real);
            for (int stmt = 0; fNodes < aMinNodes && (!aWide || stmt < kWideStatements); ++stmt) {
                if (aLowering) {
                    switch (stmt % 3) {
                    case 0:
                        b.appendExprS(b.callE(g, {b.derefE(m)}));
                        fNodes += 4;
                        break;
                    case 1:
                        b.appendExprS(
                            b.assignE(x, b.callE(h, {b.addE(b.derefE(m), b.derefE(m), vector)})));
                        fNodes += 10;
                        break;
                    default:
                        b.appendExprS(b.callE(r, {b.derefE(a)}));
                        fNodes += 4;
                        break;
                    }
                } else if (stmt % 2 == 0) {
                    b.appendExprS(
                        b.callE(f, {b.derefE(m), b.structMemberE(b.derefE(s), 0), b.derefE(x)}));
                    fNodes += 9;
                } else {
                    b.appendExprS(b.assignE(x, b.callE(f, {b.addE(b.derefE(m), b.derefE(m), vector),
                                                           b.derefE(m), b.derefE(x)})));
                    fNodes += 13;
                }
            }
            if (aLowering)
                CG::transform::MajorityLoweringTools::makeMajorityTypeCorrect(
                    fcn, CG::transform::RemoveExistingFlipMajority::Keep, nullptr);
        }
        fNodes = bench::countStatementNodes(fFcns);
    }

    static CG::Fcn* prototype(CG::Scope* aScope, char const* aName, std::vector<CG::Type*> aInputs,
                              CG::Type* aOutput) {
        CG::FcnBuilderEz builder(aScope, aName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        for (std::size_t i = 0; i < aInputs.size(); ++i)
            builder.input("u" + std::to_string(i), aInputs[i]);
        if (aOutput != nullptr) builder.output("y", aOutput);
        return builder.create();
    }
};

template <class Transform>
void rewriting(benchmark::State& aState, bool aWide, bool aLowering, Callees aCallees) {
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState,
        [&] { return std::make_unique<Program>(aState.range(0), aWide, aLowering, aCallees); },
        [&](Program const& aProgram) {
            Transform(&services, aProgram.fCoder.get()).apply(aProgram.fScope);
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("LowerCustomCodeFunctionCalls", [](benchmark::State& aState, bool aWide) {
        rewriting<QV::xform::LowerCustomCodeFunctionCalls>(aState, aWide, true,
                                                           Callees::CustomCode);
    });
    bench::registerCases("TransformMatrixArgsForCustomCodeFcns",
                         [](benchmark::State& aState, bool aWide) {
                             rewriting<QV::xform::TransformMatrixArgsForCustomCodeFcns>(
                                 aState, aWide, false, Callees::CustomCode);
                         });
    bench::registerCases("TransformMatrixArgsForPxArrayFcns",
                         [](benchmark::State& aState, bool aWide) {
                             rewriting<QV::xform::TransformMatrixArgsForPxArrayFcns>(
                                 aState, aWide, false, Callees::PxArray);
                         });
    bench::registerCases("TransformMatrixArgsForSpecialScopeFcns",
                         [](benchmark::State& aState, bool aWide) {
                             rewriting<QV::xform::TransformMatrixArgsForSpecialScopeFcns>(
                                 aState, aWide, false, Callees::External);
                         });
    return true;
}();

} // namespace
