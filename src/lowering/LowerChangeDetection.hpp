#pragma once
// Replaces the chart coder's change-detection statements by the assignments that keep the two
// copies of every observed datum: its value at the start of the current step (start) and at the
// start of the step before (previous). The data come from the chart coder's records; the
// statements' operands are not read.
//
//     @ChangeDetectionUpdate();       =>   px = sx; sx = x;
//     @ChangeDetectionChartInit();    =>   px = x; sx = x;
//                                          if (!qv_get_output_port_reusable(dk, 2u)) {
//                                              py = y; sy = y;
//                                          }
//     @ChangeDetectionGuardedInit();  =>   if (!flag) { flag = 1u; pz = z; sz = z; ... }
//
// Chart initialisation copies only the data that it can read; a deferred (or, once, a guarded)
// initialisation copies the others and hands the rest (the ... above) to the lowering service. The
// output is the same for every target. Expects nothing of earlier transforms; must run before
// QuorvelTypeChecking, which types and casts the assignments.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT LowerChangeDetection : public FcnTransform<LowerChangeDetection> {
public:
    /// Makes the string tag known to the coder context's IR context.
    LowerChangeDetection(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

private:
    // The base's coder field stays empty; this transform keeps the coder context here.
    cdr::CtxCoder const* fCtxCoder;
    LoweringService* fLoweringService;
};

} // namespace QV::xform
