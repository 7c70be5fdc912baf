#pragma once
// Replaces each call of the custom-code function "sizeof" on one operand of a known type by the
// IR's own size of that operand's type, so that the size is that of the chart's data rather than
// of what the custom code would be handed.
//
//     n = sizeof(m);   (m double[3], sizeof custom code)   =>   n = sizeof(double[3]);
//
// A call of another function named "sizeof", one with several operands and one whose operand is
// of unknown or untyped type stay. Runs only when a chart is compiled. Expects ReplaceVanillaCalls
// to have run, since a recorded call inside the operand would be dropped, and must run before
// LowerCustomCodeFunctionCalls, after which a matrix operand would be passed, and measured, as a
// pointer.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT TransformSizeof : public FcnTransform<TransformSizeof> {
public:
    TransformSizeof(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    /// Skipped when no chart is being compiled.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processFcn(CG::Fcn* aFcn) const override;
};

} // namespace QV::xform
