#pragma once
// The framework's own two transforms.
//
// FixCustomCodeCevalScope binds the calls of custom code for simulation, through the coder
// context's external functions, and hands what it cannot bind to the error manager:
//
//     y = cc_filter(x);   =>   y = cc_filter(x);   (now calling the real cc_filter)
//
// Fallback ends the run with FallbackException when the lowering service asks for the fallback
// path; otherwise it changes nothing.

#include "framework/AbstractTransform.hpp"

namespace Torvik {
class DKCCUtilsInterface;
}

namespace QV::xform {

class FixCustomCodeCevalScope : public ScopeTransform<FixCustomCodeCevalScope> {
public:
    FixCustomCodeCevalScope(Services const* aServices, cdr::CtxCoder const* aCoder,
                            Torvik::DKCCUtilsInterface* aUtils = nullptr)
        : ScopeTransform(aServices, aCoder), fUtils(aUtils) {}

    /// Runs only with option 3 and custom code, and then for simulation or when coding flag 28
    /// or 33 asks for it.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processScope(CG::Scope* aScope) const override;

private:
    Torvik::DKCCUtilsInterface* fUtils;
};

class Fallback : public ScopeTransform<Fallback> {
public:
    using ScopeTransform::ScopeTransform;

    /// Runs only for a chart compiled for simulation.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processScope(CG::Scope* aScope) const override;
};

} // namespace QV::xform
