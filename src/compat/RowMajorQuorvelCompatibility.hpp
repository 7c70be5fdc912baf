#pragma once
// Rejects N-dimensional data passed to custom code under a row-major array layout, which custom
// code cannot take: in a call of a custom-code function (not one reached through its evaluation
// wrapper), every reference to a variable whose type, pointers stripped, is a matrix of two or
// more dimensions, or a structure that holds one, gets
// "RowMajorNotSupportedForCustomCodeFcnWithND". Each reference is reported by itself. The IR is not
// changed.
//
//     double[2][3] m; double[3] v;
//     cc(m, m);   =>   error RowMajorNotSupportedForCustomCodeFcnWithND on each m
//     cc(v);      =>   nothing
//
// Runs only under a row-major array layout, for a chart whose extra checks are on, whose action
// language is not the numeric language's and whose coder asks for the check. Expects nothing
// before it.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Type;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT RowMajorQuorvelCompatibility
    : public FcnTransform<RowMajorQuorvelCompatibility> {
public:
    RowMajorQuorvelCompatibility(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    /// True unless the layout is row-major and the chart asks for the check (see above).
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processFcn(CG::Fcn* aFcn) const override;

    /// Whether aType, through pointers, is a matrix of more than one dimension, or a structure
    /// with a field that is one by this same rule. A matrix of at most one dimension answers
    /// false whatever its elements; a structure that points to itself is examined once.
    static bool typeContainsNd(CG::Type* aType);
};

} // namespace QV::xform
