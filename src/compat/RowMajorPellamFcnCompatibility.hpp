#pragma once
// Rejects a row-major array layout where a chart that implements a numeric-language function
// block cannot take it: when the scope has row-major types, or an external function that takes
// its matrices row-major, it reports "RowMajorIncompatibleInPFB" on the chart, when there is one,
// and then on the context. The IR is not changed.
//
//     double[2][3] rowmajor m;   =>   error RowMajorIncompatibleInPFB on the chart and the context
//     double[2][3] m;            =>   nothing
//
// Runs only on request, for a function-block chart, and then by target: with the KTQ target
// unless the option for it disables it, with the structured run-time target likewise, otherwise
// only for the vox target. Expects nothing before it.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT RowMajorPellamFcnCompatibility
    : public ScopeTransform<RowMajorPellamFcnCompatibility> {
public:
    RowMajorPellamFcnCompatibility(Services const* aServices, cdr::CtxCoder const* aCoder)
        : ScopeTransform(aServices, aCoder) {}

    /// True unless the check is enabled and not disabled, the chart is a function block, and the
    /// target is one whose option keeps the check (see above).
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processScope(CG::Scope* aScope) const override;
};

} // namespace QV::xform
