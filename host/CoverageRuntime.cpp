/*
 * Declares the external prototypes of coverage functions from a constant table. Both public
 * getters go through declare, which looks first in the map of earlier answers and then in the
 * table, where a row is chosen by function number and by whether the target is just-in-time. A
 * prototype is built from its row's parameter kinds and kept, so that a repeated request answers
 * the same function.
 */
#include "host/CoverageRuntime.hpp"

#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace host {
namespace {

// The kinds of parameter a prototype can have; declare turns them into an opaque pointer, an
// unsigned 32-bit number and a bool.
enum class Param : std::uint8_t { Instance, Number, Truth };

// fNumParams tells how much of fParams is in use. The entries after it are zero, which reads as
// Instance, so code must stop at the count.
struct CoverageFcn {
    int fNumber;
    bool fJit;
    std::string_view fName;
    std::array<Param, 6> fParams;
    int fNumParams;
};

using enum Param;
using enum QV::cdr::CoverageFcnNumber;
// Number and fJit together are the key, and the first matching row wins. A number may have a row
// for one kind of target alone: COV_TRANSITION has a just-in-time row, so getCoverageFcn answers
// null for it.
constexpr std::array kCoverageFcns{
    CoverageFcn{COV_CHART_EVAL,
                true,
                "qv_jit_cov_chart_eval",
                {Instance, Number, Number, Number, Number},
                5},
    CoverageFcn{COV_STATE_EVAL,
                true,
                "qv_jit_cov_state_eval",
                {Instance, Number, Number, Number, Number},
                5},
    CoverageFcn{COV_TRANSITION,
                true,
                "qv_jit_cov_transition",
                {Instance, Number, Number, Number, Truth},
                5},
    CoverageFcn{COV_TESTOBJECTIVE,
                true,
                "qv_jit_cov_testobjective",
                {Instance, Number, Number, Number, Truth},
                5},
    CoverageFcn{COV_ASSIGNMENT_EVAL,
                true,
                "qv_jit_cov_assignment",
                {Instance, Number, Number, Number, Truth},
                5},
    CoverageFcn{
        COV_CONDITION, true, "qv_jit_cov_condition", {Instance, Number, Number, Number, Truth}, 5},
    CoverageFcn{COV_CHART_EVAL, false, "qv_cov_chart_eval", {Number, Number, Number}, 3},
    CoverageFcn{COV_STATE_EVAL, false, "qv_cov_state_eval", {Number, Number, Number}, 3},
    CoverageFcn{
        COV_ASSIGNMENT_EVAL, false, "qv_cov_assignment", {Number, Number, Number, Truth}, 4},
    CoverageFcn{
        COV_CONDITION, false, "qv_cov_condition", {Number, Number, Number, Truth, Number}, 5},
};

} // namespace

CG::Fcn* HostCoverageRuntime::getJitCoverageFcn(int aNumber) const {
    return declare(aNumber, true);
}

CG::Fcn* HostCoverageRuntime::getCoverageFcn(int aNumber) const { return declare(aNumber, false); }

CG::Fcn* HostCoverageRuntime::declare(int aNumber, bool aJit) const {
    if (auto it = fDeclared.find({aNumber, aJit}); it != fDeclared.end()) return it->second;
    for (CoverageFcn const& entry : kCoverageFcns) {
        if (entry.fNumber != aNumber || entry.fJit != aJit) continue;
        // The coder is asked for the scope on a first request; later ones get the prototype from
        // the map, wherever it was declared.
        CG::Scope* scope = fCoder->getScopeForExternalPrototypes();
        CG::TypeFactory types(fCoder->getCtx());
        CG::FcnBuilderEz builder(scope, entry.fName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        for (int i = 0; i < entry.fNumParams; ++i) {
            std::string name = "arg" + std::to_string(i);
            switch (entry.fParams[static_cast<std::size_t>(i)]) {
            case Instance:
                builder.input(name, CG::cg_type_opaque_ptr_create(fCoder->getCtx(), scope,
                                                                  kInstanceTypeName));
                break;
            case Number:
                builder.input(name, types.uint32Type());
                break;
            case Truth:
                builder.input(name, types.boolType());
                break;
            }
        }
        // A call that covers a value stands where the value stood, and answers it.
        auto const params =
            std::span(entry.fParams).first(static_cast<std::size_t>(entry.fNumParams));
        // The non-JIT COV_ASSIGNMENT_EVAL row has three numbers and a truth: inputs arg0 to arg3,
        // the last a bool, and a bool result. The non-JIT COV_CHART_EVAL row has three numbers and
        // so gets no result.
        if (std::ranges::find(params, Truth) != params.end())
            builder.output("result", types.boolType());
        CG::Fcn* fcn = builder.create();
        fDeclared.emplace(std::pair{aNumber, aJit}, fcn);
        return fcn;
    }
    // A miss is not kept in the map, so asking again walks the table again.
    return nullptr;
}

} // namespace host
