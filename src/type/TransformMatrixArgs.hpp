#pragma once
// Passes matrix arguments by address to functions outside the chart's own code. Every call of a
// target function gets, for each matrix argument that is a read of a variable or of a part of
// one, the address of what it reads; a matrix wrapped in a layout flip is passed by address
// inside the flip, and the function's layouts are made to agree again afterwards.
//
//     f(m, s.v, m + 1, x);   =>   f(&m, &s.v, m + 1, x);   (m, s.v double[3]; x double)
//     r(flip_majority(a));   =>   temp = flip_majority(a); r(&temp); a = flip_majority(temp);
//                                 (a double[2][2]; r takes double[2][2] rowmajor)
//
// A target call whose result is expanded into a matrix is reported, and rewritten all the same.
// The three transforms differ only in which callees are targets: custom-code functions, the
// functions of the array run time's scope, and the run-time prototypes of the external scope.
// Expects cast insertion to have run (InsertCastAfterTypeChecking), whose expansions it reports,
// and the variable-size matrix assertions (InsertVariableSizeMatrixAssertions), which would
// report an address passed for a dynamic matrix.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <functional>

namespace QV {
class ErrorManager;
}

namespace QV::xform {

/// Rewrites the matrix arguments of the calls in aFcn whose callee passes aIsTarget, and reports
/// those used as the operand of a matrix expansion to aErrors; compacts the graph in any case.
QV_XFORM_EXPORT void transformMatrixArgs(CG::Fcn* aFcn, std::function<bool(CG::Fcn*)> aIsTarget,
                                         ErrorManager* aErrors);

class QV_XFORM_EXPORT TransformMatrixArgsForCustomCodeFcns
    : public FcnTransform<TransformMatrixArgsForCustomCodeFcns> {
public:
    TransformMatrixArgsForCustomCodeFcns(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

class QV_XFORM_EXPORT TransformMatrixArgsForPxArrayFcns
    : public FcnTransform<TransformMatrixArgsForPxArrayFcns> {
public:
    TransformMatrixArgsForPxArrayFcns(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

class QV_XFORM_EXPORT TransformMatrixArgsForSpecialScopeFcns
    : public FcnTransform<TransformMatrixArgsForSpecialScopeFcns> {
public:
    TransformMatrixArgsForSpecialScopeFcns(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

} // namespace QV::xform
