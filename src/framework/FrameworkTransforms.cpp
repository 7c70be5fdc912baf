/*
 * Registers two scope transforms and decides when each stays in a schedule. The skip tests are
 * asked when the driver prunes, and processScope does not repeat them. One transform passes the
 * scope to a Torvik fixer with two callbacks; the other may end the run by throwing.
 */
#include "framework/FrameworkTransforms.hpp"

#include "coder/CtxCoder.hpp"
#include "custom_code/FixCustomCodeCevalScope.hpp"
#include "framework/Dictionary.hpp"

QV_XFORM_REGISTER(FixCustomCodeCevalScope)
QV_XFORM_REGISTER(Fallback)

namespace QV::xform {

bool FixCustomCodeCevalScope::skip(Services const* aServices, cdr::CtxCoder const* aCoder) {
    if (!aServices->getOptions()->option3()) return true;
    if (!aCoder->hasCustomCode()) return true;
    if (aCoder->isCodingSimulation()) return false;
    if (aCoder->codingFlag28()) return false;
    // Reached only outside simulation with flag 28 off, so flag 33 decides alone: when it is set,
    // the result is false and the transform stays.
    return !aCoder->codingFlag33();
}

void FixCustomCodeCevalScope::processScope(CG::Scope* aScope) const {
    cdr::CtxCoder const* coder = fCtxCoder;
    Services const* services = fServices;
    bool changed = false;
    // The callbacks capture local copies of the pointers, since a lambda cannot capture a member
    // by its name.
    Torvik::FixCustomCodeCevalScope fixer(
        [coder](char const* aName, CG::FcnFlags::ExternalFcnMajorityModes aMode) {
            return coder->lookupExternalFcn(aName, aMode);
        },
        [services](CG::Node* aNode, Torvik::FixCustomCodeCevalScope::Diag aSeverity,
                   resource_core::BaseMsgID const& aMessage) {
            ErrorManager* errors = services->getErrorManager();
            // Only the Error severity is reported as an error; any other becomes a warning.
            if (aSeverity == Torvik::FixCustomCodeCevalScope::Diag::Error)
                errors->reportError(aNode, aMessage);
            else
                errors->reportWarning(aNode, aMessage);
        },
        changed, fUtils);
    fixer.apply(aScope, fServices->getCGService());
}

bool Fallback::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder->getChartCoder() == nullptr || !aCoder->isCodingSimulation();
}

void Fallback::processScope(CG::Scope*) const {
    // The exception passes through the announcing wrapper, which reports the end of this step and
    // rethrows, so no later transform runs.
    if (fServices->getLoweringService()->needsFallback(fCtxCoder)) throw FallbackException();
}

} // namespace QV::xform
