#pragma once
// Makes room in the simulation state for the results of the chart's tests. Every call of a test
// function (kind 175) in a function that is instrumented gets one entry of two static vectors of
// the chart's scope: "dkTestFinalResult", of the chart coder's result enumeration, and
// "dkTestLastResultTime", of doubles. Both are registered (roles 81 and 82) and handed to the
// chart coder; the function bodies stay as they are.
//
//     f() { check(a); check(b); }          f() { check(a); check(b); }
//     g() { check(c); }               =>   g() { check(c); }
//                                          static Result dkTestFinalResult[3];
//                                          static double dkTestLastResultTime[3];
//
// Outside simulation the variables live in the chart's scope while the result enumeration must
// be declared in the global scope: one declared elsewhere is copied there, keeps its imported
// mark and becomes the chart coder's result type; the caller's lowering service makes the copy,
// and without that service (or without a copy from it) the type stays where it is. A result type
// that is no enumeration fails the IR's type cast. The skip rule runs it only for a chart that
// keeps simulation-state variables, on a target that supports them. Without a chart coder, or
// without a result type, nothing is made; a function or callee without information is not
// counted. Expects nothing to have run before it.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::cdr {
class FcnInfo;
} // namespace QV::cdr

namespace QV::xform {

class QV_XFORM_EXPORT CreateSimStateVariables : public ScopeTransform<CreateSimStateVariables> {
public:
    CreateSimStateVariables(Services const* aServices, cdr::CtxCoder const* aCoder)
        : ScopeTransform(aServices, aCoder) {}

    /// Ext mode on a target that keeps no simulation state of its own.
    static bool codingForUnsupportedExtMode(cdr::CtxCoder const* aCoder);
    /// Generated code for a target other than those that keep simulation state.
    static bool codingForOtherUnsupportedTargets(cdr::CtxCoder const* aCoder);
    /// Whether the target can keep the test results: always in simulation, and otherwise unless
    /// the chart is continuous-time or one of the target tests rules it out.
    static bool isTargetSupported(Services const* aServices, cdr::CtxCoder const* aCoder);
    /// Skipped for a chart that keeps no simulation-state variables, or an unsupported target.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    /// Whether the tests called in functions of that kind are counted; false without information.
    static bool doesFunctionNeedInstrumenting(cdr::FcnInfo const* aInfo);

    void processScope(CG::Scope* aScope) const override;
};

} // namespace QV::xform
