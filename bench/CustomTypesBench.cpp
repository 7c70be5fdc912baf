// The custom-code type lowering on functions whose data are of a tagged type, int16, replaced by
// int32, beside a tagged structure field and a structure that points to itself:
//
//     in int16 u; int16 a; int16* p; struct S { int16 x; struct S* next; } s;
//     a = (u + a) * a; p = &a;
//
// LowerCustomCodeTypes/wide  many functions of 32 statements
// LowerCustomCodeTypes/long  one function
//
// Fresh typed IR in every iteration, made outside the timing. Every case counts the nodes of the
// statements as its items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Symbol.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "host/HostServices.hpp"
#include "tag/CustomTypeTag.hpp"
#include "type/LowerCustomCodeTypes.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;

struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::Type* int16 = types.sint16Type();
        CG::StructType* s = types.structType("S", fCtx->globalScope());
        s->addField("x", int16);
        s->addField("next", types.pointerType(s));
        // The two statements make 11 and 4 nodes: about 7 each.
        std::int64_t statements = aMinNodes / 7;
        int count = 0;
        while (statements > 0) {
            CG::FcnBuilder builder(fCtx->globalScope(), "f" + std::to_string(++count));
            CG::Var* u = builder.createInput("u", int16);
            CG::Fcn* fcn = builder.create();
            CG::VarFactory locals(fCtx.get(), fcn->localScope());
            CG::Var* a = locals.createVar("a", int16);
            CG::Var* p = locals.createVar("p", types.pointerType(int16));
            locals.createVar("s", s);
            CG::CoreConstructionFacade f(fcn, nullptr);
            for (int k = 0; statements > 0 && (!aWide || k < kWideStatements); ++k, --statements) {
                if (k % 2 == 0)
                    f.appendExprS(f.assignE(
                        f.varE(a), f.multiplyE(f.addE(f.derefE(u), f.derefE(a)), f.derefE(a))));
                else
                    f.appendExprS(f.assignE(f.varE(p), f.varE(a)));
            }
            fFcns.push_back(fcn);
        }
        QV::xform::tag::CustomTypeTag::tag(int16, types.sint32Type());
    }
};

/// Every function's data and the scope's structure hold the replacement, and nothing is reported.
std::string checkLowered(host::HostServices const& aServices, Program const& aProgram) {
    if (!aServices.errors().diagnostics().empty()) return "the lowering reported errors";
    CG::Type* int32 = CG::TypeFactory(aProgram.fCtx.get()).sint32Type();
    for (CG::Fcn* fcn : aProgram.fFcns) {
        CG::Var const* a = fcn->localScope()->findVar("a");
        if (a == nullptr || a->type() != int32) return "a variable kept its tagged type";
    }
    auto const* declaration = static_cast<CG::TypeDecl const*>(
        aProgram.fCtx->globalScope()->findByName("S", CG::SymbolKind::TypeDecl));
    auto const* s = declaration != nullptr && CG::StructType::isa(declaration->type())
                        ? static_cast<CG::StructType const*>(declaration->type())
                        : nullptr;
    if (s == nullptr || s->fieldType(0) != int32) return "the structure was not declared anew";
    return {};
}

void lowerCustomCodeTypes(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<Program>(
        aState, aWide,
        [&](Program const& aProgram) {
            QV::xform::LowerCustomCodeTypes(&services, nullptr).apply(aProgram.fCtx->globalScope());
        },
        [&](Program const& aProgram) { return checkLowered(services, aProgram); });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("LowerCustomCodeTypes", lowerCustomCodeTypes);
    return true;
}();

} // namespace
