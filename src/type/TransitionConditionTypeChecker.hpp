#pragma once
// Rejects matrix conditions of chart transitions. The code of a transition guards its action with
// an if statement whose condition wraps a call of ifWhileCond; such a condition is one the
// action language cannot branch on, and each of them is reported at its if statement.

#include "qv_xform_export.hpp"

namespace CG {
class Fcn;
}

namespace QV {
class Services;
namespace cdr {
class CtxCoder;
}
} // namespace QV

namespace QV::xform {

class QV_XFORM_EXPORT TransitionConditionTypeChecker {
public:
    TransitionConditionTypeChecker(Services const* aServices, cdr::CtxCoder const* aCoder)
        : fServices(aServices), fCtxCoder(aCoder) {}
    TransitionConditionTypeChecker(TransitionConditionTypeChecker const&) = delete;
    TransitionConditionTypeChecker& operator=(TransitionConditionTypeChecker const&) = delete;
    virtual ~TransitionConditionTypeChecker() = default;

    /// Reports every offending condition of the function, when it is the code of a transition.
    virtual void check(CG::Fcn* aFcn);
    /// The function is the code of a chart transition.
    bool isTransitionFunction(CG::Fcn* aFcn);

private:
    Services const* fServices;
    cdr::CtxCoder const* fCtxCoder;
};

} // namespace QV::xform
