#pragma once
// Removes the chart coder's high-level statements (kinds 4005 to 4130) from every function: each
// becomes plain IR (assignments, calls, conditions, a series of assignments over the variables of
// the function's scope), the caller's replacement, or nothing; the kinds that other transforms
// lower stay. Display statements stay only in a simulation that keeps them.
//
//     @SetFlag(active);  @FcnCall(entry_A);   =>   active = 1;  entry_A();

#include "framework/AbstractTransform.hpp"
#include "lowering/HighLevelNodeLowerer.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace QV::xform {

class QV_XFORM_EXPORT LowerHighLevelNodes : public FcnTransform<LowerHighLevelNodes> {
public:
    LowerHighLevelNodes(Services const* aServices, cdr::CtxCoder const* aCoder);
    ~LowerHighLevelNodes() override;

    void processFcn(CG::Fcn* aFcn) const override;

private:
    std::unique_ptr<HighLevelNodeLowerer> fLowerer;
};

} // namespace QV::xform
