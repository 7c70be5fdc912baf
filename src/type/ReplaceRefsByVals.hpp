#pragma once
// Reads through references become reads of values, in every function with a body: a member, an
// element or the dimensions of something reached through an address are taken from the value
// read there (cg_classic2core_replaceRefWithVal). Writes and addresses taken keep their
// references. The graph is compacted afterwards.
//
//     a = s.x + m[i];   =>   a = (s).x + (m)[i];
//     s.x = m[i];       =>   s.x = (m)[i];
//
// Its place in the schedule decides which transforms after it see value forms; it expects
// nothing to have run before it.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT ReplaceRefsByVals : public FcnTransform<ReplaceRefsByVals> {
public:
    ReplaceRefsByVals(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

} // namespace QV::xform
