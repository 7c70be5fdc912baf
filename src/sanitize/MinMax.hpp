#pragma once
// Recognises minimum and maximum computations written as conditionals over the whole scope and
// makes them calls (the IR's recognition, cg_ir/transform/RecognizeMinMax.hpp). Outside
// simulation every recognised one calls the IR's own intrinsic. In simulation that holds for
// floating values; the others call the run-time functions "qv_MIN" and "qv_MAX", declared once in
// the helper-function scope with unknown input and result types:
//
//     double x, y; int32 i, j;
//     x = x < y ? x : y;   =>   x = min(x, y);
//     i = i > j ? i : j;   =>   i = max(j, i);        outside simulation
//     i = i > j ? i : j;   =>   i = qv_MAX(j, i);     in simulation
//
// Expects ReplaceVanillaCalls to have run, since a recognised conditional drops the operands of
// its comparison, and typed IR (QuorvelTypeChecking): operands must have one type.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <string_view>

namespace QV::xform {

class QV_XFORM_EXPORT MinMax : public ScopeTransform<MinMax> {
public:
    MinMax(Services const* aServices, cdr::CtxCoder const* aCoder)
        : ScopeTransform(aServices, aCoder) {}

    /// Skipped under either of the coder's flags 10 and 11.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processScope(CG::Scope* aScope) const override;
};

/// The pure external function aName of aScope, with inputs "x" and "y" and the result
/// aResultName, all of unknown type; declared at the end of aScope when the scope has no constant
/// of that name. A constant of that name must be a function.
QV_XFORM_EXPORT CG::Fcn* getOrCreateMinMaxExternFcn(CG::Scope* aScope, std::string_view aName,
                                                    std::string_view aResultName);

} // namespace QV::xform
