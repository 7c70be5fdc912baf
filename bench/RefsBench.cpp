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
#include "cg_ir/expr/Expr.hpp"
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
    /// The statements that write the read-only field.
    std::int64_t fWrites = 0;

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
                    ++fWrites;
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

/// Each write blamed once, and one summary on the context: the run has no chart.
std::string checkFindings(Program const& aProgram) {
    std::int64_t blamed = 0;
    std::int64_t summaries = 0;
    for (host::Diagnostic const& diagnostic : aProgram.fServices->errors().diagnostics()) {
        std::string const& identifier = diagnostic.fMessage.identifier();
        if (identifier == "WriteToReadOnlyLocation")
            ++blamed;
        else if (identifier == "WriteToReadOnlyFound")
            ++summaries;
        else
            return "the check reported something else";
    }
    if (blamed != aProgram.fWrites) return "the check did not blame each write once";
    if (summaries != 1) return "the check did not summarise its findings once";
    return {};
}

/// No read through a reference is left, and nothing is reported.
std::string checkRewrites(Program const& aProgram) {
    if (!aProgram.fServices->errors().diagnostics().empty()) return "the rewrite reported errors";
    for (CG::Fcn* fcn : aProgram.fFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::DerefExpr* read : CG::postOrder<CG::DerefExpr>(stmt))
                if (CG::MemberRefExpr::isa(read->expr()) || CG::MatrixRefExpr::isa(read->expr()))
                    return "a read through a reference was not rewritten";
    return {};
}

template <class T>
void runOnFreshCases(benchmark::State& aState, bool aWide, std::string (*aCheck)(Program const&)) {
    bench::timeOnFreshCases<Program>(
        aState, aWide,
        [](Program const& aProgram) {
            T(aProgram.fServices.get(), aProgram.fCoder.get()).apply(aProgram.fScope);
        },
        aCheck);
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("CheckWriteToReadOnlyLocation", [](benchmark::State& aState, bool aWide) {
        runOnFreshCases<QV::xform::CheckWriteToReadOnlyLocation>(aState, aWide, checkFindings);
    });
    bench::registerCases("ReplaceRefsByVals", [](benchmark::State& aState, bool aWide) {
        runOnFreshCases<QV::xform::ReplaceRefsByVals>(aState, aWide, checkRewrites);
    });
    return true;
}();

} // namespace
