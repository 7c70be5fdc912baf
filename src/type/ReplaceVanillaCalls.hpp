#pragma once
// Binds the math calls that IdentifyVanillaCalls recorded: each call's callee becomes the
// math-library function or intrinsic of its name for the call's operand types, typed as the
// domain type checker expects, and the call takes the chart's overflow settings (saturation when
// the chart saturates on integer overflow, the breakpoint flag when the coder context asks).
//
//     y = sqrt(x);   (sqrt: an unknown function)   =>   y = sqrt(x);   (the intrinsic sqrt)
//     n = abs(i);    (i int16, chart saturates)    =>   n = abs(i);    (abs on int16, saturating)
//
// The work list is the memento in the coder context, not the scope: without one, or with an
// empty one, nothing happens. Every graph that holds a recorded call is compacted once. Expects
// IdentifyVanillaCalls and then QuorvelTypeChecking to have run, with no step between them that
// removes a recorded call from the IR; must run before the transforms that copy or drop
// expressions (TransformSizeof, InstrumentMathFcns, MinMax, LowerConditionCoverage).

#include "coder/Memento.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace QV::xform {

class QV_XFORM_EXPORT ReplaceVanillaCalls : public ScopeTransform<ReplaceVanillaCalls> {
public:
    /// Takes the recorded calls out of the coder context.
    ReplaceVanillaCalls(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Binds the recorded calls; the scope is not read.
    void processScope(CG::Scope* aScope) const override;

private:
    // A VanillaCallsMemento, or null when none was stored.
    std::unique_ptr<Memento> fMemento;
};

} // namespace QV::xform
