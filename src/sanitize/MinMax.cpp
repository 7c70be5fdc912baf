/*
 * Runs the IR's recognition of minimum and maximum over a scope and decides what the recognised
 * conditionals call. Outside simulation the recognition's default choice stands. In simulation a
 * predicate chooses by operand type between that default and two external functions, which are
 * looked up or declared in the helper scope before the recognition starts.
 */
#include "sanitize/MinMax.hpp"

#include "cg_ir/build/EffectTools.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/transform/RecognizeMinMax.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"

QV_XFORM_REGISTER(MinMax)

namespace QV::xform {

namespace {

/// Simulation computes the minimum and maximum of floating values with the IR's intrinsics and
/// those of every other type with the run time's functions.
class SimRecognizeMinMaxPredicate : public CG::transform::RecognizeMinMax::Predicate {
public:
    SimRecognizeMinMaxPredicate(CG::Fcn* aMin, CG::Fcn* aMax) : min(aMin), max(aMax) {}

    // With int32 operands a maximum yields qv_MAX; with double operands the base class answers and
    // both stored functions go unused.
    CG::Fcn* getMinMaxFcn(CG::Intrinsic::Id aFcnType, CG::Type* aType) override {
        if (CG::cg_type_is_real(aType)) return Predicate::getMinMaxFcn(aFcnType, aType);
        if (aFcnType == CG::Intrinsic::MAX) return max;
        CG_ASSERT(aFcnType == CG::Intrinsic::MIN);
        return min;
    }

private:
    CG::Fcn* min;
    CG::Fcn* max;
};

} // namespace

// A second scope processed with the same helper scope finds the first one's declaration and gets
// it back as it stands; aResultName then has no effect. The unknown types let one declaration
// serve operands of different types.
CG::Fcn* getOrCreateMinMaxExternFcn(CG::Scope* aScope, std::string_view aName,
                                    std::string_view aResultName) {
    if (CG::Symbol* found = aScope->findByName(aName, CG::SymbolKind::Const)) {
        auto* aConst = static_cast<CG::Const*>(found);
        return CG::Fcn::cast(aConst);
    }
    CG::Ctx* ctx = aScope->ctx();
    CG::TypeFactory types(ctx);
    CG::ConstFactory consts(ctx, aScope);
    CG::Fcn* fcn = consts.externFcn_1_2(aName, types.unknownType(), aResultName,
                                        types.unknownType(), "x", types.unknownType(), "y");
    CG::EffectTools::markPure(fcn);
    return fcn;
}

bool MinMax::skip(Services const* /*aServices*/, cdr::CtxCoder const* aCoder) {
    return aCoder->codingFlag11() || aCoder->codingFlag10();
}

void MinMax::processScope(CG::Scope* aScope) const {
    // Returns before the helper scope is touched, so the two functions are declared only for
    // simulation.
    if (!fCtxCoder->isCodingSimulation()) {
        CG::transform::RecognizeMinMax().apply(aScope, fServices->getCGService());
        return;
    }
    CG::Scope* helpers = fCtxCoder->getScopeForHelperFcns();
    CG::Fcn* min = getOrCreateMinMaxExternFcn(helpers, "qv_MIN", "min");
    CG::Fcn* max = getOrCreateMinMaxExternFcn(helpers, "qv_MAX", "max");
    // Passed by address below, so it has to live until apply returns.
    SimRecognizeMinMaxPredicate predicate(min, max);
    CG::transform::RecognizeMinMax(&predicate).apply(aScope, fServices->getCGService());
}

} // namespace QV::xform
