// The reference rewrites on a chart whose functions read and write a structure and a matrix
// through references. Every statement reads a field and an element; every fourth also writes a
// read-only field:
//
//     n = s.x + s.v[i];  ...  s.k = n;  ...
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// Every iteration runs on fresh IR, made outside the timing; the nodes of the functions before the
// run are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "type/CheckWriteToReadOnlyLocation.hpp"
#include "type/ReplaceRefsByVals.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
/// The nodes of a statement, on average over three reads and a write.
constexpr std::int64_t kStatementNodes = 11;
constexpr int kWriteEvery = 4;

/// A chart with custom code and the user-code functions of one case.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder = std::make_unique<QV::cdr::CtxCoder>(
        fCtx.get(), QV::cdr::CodingSettings{.fSimulation = true, .fHasCustomCode = true});
    std::unique_ptr<host::HostServices> fServices = std::make_unique<host::HostServices>();
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fScope);
        CG::StructType* structure = types.structType("S", fScope);
        structure->addField("x", types.sint32Type());
        structure->addField("v", types.vectorType(types.sint32Type(), 4));
        structure->addField("k", types.makeReadOnly(types.sint32Type()));
        CG::Var* s = vars.createVar("s", structure);
        CG::Var* i = vars.createVar("i", types.sint32Type());
        CG::Var* n = vars.createVar("n", types.sint32Type());
        std::int64_t const perFcn =
            aWide ? kWideStatements : (aMinNodes + kStatementNodes - 1) / kStatementNodes;
        std::int64_t const numFcns = aWide ? (aMinNodes + kWideStatements * kStatementNodes - 1) /
                                                 (kWideStatements * kStatementNodes)
                                           : 1;
        QV::cdr::FcnInfoSettings userCode;
        userCode.fSource = 1;
        for (std::int64_t f = 0; f < numFcns; ++f) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(f)).create();
            fCoder->setFcnInfo(fcn, userCode);
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade b(fcn, nullptr);
            for (std::int64_t k = 0; k < perFcn; ++k) {
                if (k % kWriteEvery == kWriteEvery - 1) {
                    b.appendExprS(b.assignE(b.structMemberRefE(b.varE(s), 2), b.derefE(n)));
                    continue;
                }
                CG::Expr* field = b.derefE(b.structMemberRefE(b.varE(s), 0));
                std::array<CG::Expr*, 1> subscript{b.derefE(i)};
                CG::Expr* element =
                    b.derefE(b.matrixElementRefE(b.structMemberRefE(b.varE(s), 1), subscript));
                b.appendExprS(b.assignE(b.varE(n), b.addE(field, element)));
            }
        }
    }
};

template <class T>
void runOnFreshCases(benchmark::State& aState, bool aWide) {
    bench::timeOnFreshCases<Program>(aState, aWide, [](Program const& aProgram) {
        T(aProgram.fServices.get(), aProgram.fCoder.get()).apply(aProgram.fScope);
    });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("CheckWriteToReadOnlyLocation",
                         runOnFreshCases<QV::xform::CheckWriteToReadOnlyLocation>);
    bench::registerCases("ReplaceRefsByVals", runOnFreshCases<QV::xform::ReplaceRefsByVals>);
    return true;
}();

} // namespace
