#pragma once
// Makes every call whose result goes to a legacy variable of the chart that holds a variable-size
// matrix without an upper bound write a fresh local instead, and then copies the local into the
// variable. A multi-output call gets one local for each such output.
//
//     x = f(a);          =>   temp = f(a); x = temp;
//     x[i] = f(a);       =>   temp = f(a); x[i] = temp;
//     [x, y] = h(a);     =>   [temp, temp] = h(a); y = temp; x = temp;
//     if (n(x = f(a)) > 0) {} else {}
//                        =>   if (n(temp = f(a)) > 0) { x = temp; } else { x = temp; }
//
// Only calls of functions of the chart's own scope, whose result an assignment stores directly,
// into a variable of that scope that the lowering service calls legacy for this target. The copy
// follows every way out of the statement that makes the call; the copies of several outputs come
// last first. A call that may not be evaluated, below the right operand of && or || or in a branch
// of ?:, is left alone, since its copy would store a local that was never written. So is a call in
// a loop head's start or step: the head computes the one on entry only and the other on the way
// back only, while whatever follows the head runs after both ways in. And so is a write whose
// statement refers to the variable elsewhere, outside the assignment or the call, as in
// if (n(x = f(a)) < n(x)) {}: that read may come after the write and would see the old value,
// since the copy follows the whole statement. Expects
// QuorvelTypeChecking to have typed the calls; must run before InsertCastAfterTypeChecking, which
// would hide a call below a cast.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Expr;
class NodeFactory;
class VarFactory;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT HoistUnboundedLegacyVarExprs
    : public FcnTransform<HoistUnboundedLegacyVarExprs> {
public:
    HoistUnboundedLegacyVarExprs(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;

    /// What one function's two walks share.
    struct HoistState {
        CG::Fcn* fFcn;
        cdr::CtxCoder const* fCoder;
        LoweringService* fLoweringService;
    };

private:
    void hoistCallExprs(HoistState const& aState, CG::VarFactory const& aVars,
                        CG::NodeFactory& aNodes) const;
    void hoistMultiOutputCallExprs(HoistState const& aState, CG::VarFactory const& aVars,
                                   CG::NodeFactory& aNodes) const;
    /// Whether the destination aDest lies in a legacy variable of the function's scope whose type
    /// holds a variable-size matrix without an upper bound.
    static bool hasUnboundedLegacyVars(HoistState const& aState, CG::Expr* aDest);
};

} // namespace QV::xform
