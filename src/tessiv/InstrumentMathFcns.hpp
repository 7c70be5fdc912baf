#pragma once
// Prepares generated code for the formal verification of three modelling-guideline checks: before
// every statement that calls a remainder, a square root or a logarithm, it states what the call's
// argument must satisfy, as a guideline check (check kind 6).
//
//     y = fmod(a, b);    =>   check<6, "Hidk_0002">(b != 0.0); y = fmod(a, b);
//     y = fmod(a, f);    =>   check<6, "Hidk_0002">(f == true); y = fmod(a, f);   (f boolean)
//     y = sqrt(x);       =>   check<6, "Hidk_0003">(x >= 0.0); y = sqrt(x);
//     y = log(x);        =>   check<6, "Hidk_0004">(x > 0.0); y = log(x);
//
// A call is checked only when its guideline check is enabled in the IR context's analysis options
// and the caller's utilities object accepts it; the object is told of every check made. Without a
// utilities object, as the schedule creates the transform, nothing is checked. A one-input call of
// rem reaches the remainder through wrapper functions, and its denominator is the wrapper's input
// or the constant that the wrapper assigns to it. Calls with a complex result get no square-root or
// logarithm check.
//
// Expects ReplaceVanillaCalls to have run: a check copies its argument, and the copy of a call that
// is still to be replaced would escape the replacement. LowerCoverageNodes removes the checks
// again.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace CG {
class Expr;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT InstrumentMathFcns : public FcnTransform<InstrumentMathFcns> {
public:
    /// aUtilities decides which calls are checked and is told of every check; may be empty.
    InstrumentMathFcns(Services const* aServices, cdr::CtxCoder const* aCoder,
                       std::shared_ptr<AbstractUtilities> aUtilities);

    /// Checks the math calls of aFcn (checkAndInstrumentMathFcns).
    void processFcn(CG::Fcn* aFcn) const override;
    /// Inserts the checks before the statements of aFcn that call the math functions.
    void checkAndInstrumentMathFcns(CG::Fcn* aFcn) const;
    /// The denominator of a one-input call of rem: aInput, when the wrapper aCallee passes its
    /// own input on as the denominator, or the constant that it assigns to the denominator.
    CG::Expr* findDenominatorInputOfRemFcn(CG::Fcn* aCallee, CG::Expr* aInput) const;

private:
    std::shared_ptr<AbstractUtilities> fUtilities;
};

} // namespace QV::xform
