#pragma once
// Prepares generated functions for formal verification: in every function that cannot hold code
// written by the user, the integer arithmetic and the integer conversions that may overflow carry
// the verifier annotation that takes them out of its integer-overflow analysis. Functions that can
// hold user-written code, and those the coder context knows nothing of, are left as they are.
//
//     int16 s; int32 a, b; uint32 u;
//     a = a + b;      =>   a = [a + b];
//     s = (int16)a;   =>   s = [(int16)a];      a cast that narrows
//     u = (uint32)s;  =>   u = [(uint32)s];     signed to unsigned
//     a = (int32)s;   =>   a = (int32)s;        a widening cast cannot overflow
//     a = a >> 1;     =>   a = a >> 1;          not an expression kind examined
//
// ([e] marks an annotated expression.) Sums, differences, products, quotients, left shifts,
// negations and casts are examined, by the element type of their matrices and complex values; a
// cast from a floating type to an integer is annotated, one from any other non-integer type is
// not. Nothing is replaced or moved. Expects InsertCastAfterTypeChecking to have run, so that
// every conversion is a cast and every expression has its type.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Expr;
class FixptConstructionFacade;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT AnnotateIntExprs : public FcnTransform<AnnotateIntExprs> {
public:
    using FcnTransform::FcnTransform;

    void processFcn(CG::Fcn* aFcn) const override;

    /// Whether the function may hold code that the user wrote, by its kind; a function without
    /// information, or without a coder context to ask, counts as one that may.
    bool canContainUserWrittenCode(CG::Fcn* aFcn) const;
    /// Annotates the examined expressions of the function, statement by statement, each
    /// statement's expressions operands first.
    void annotateExprsToOptOutOfTessivIntOvfAnalysis(CG::Fcn* aFcn) const;
    /// Annotates the expression itself when its integer result may overflow: any examined
    /// arithmetic of integer type, or a cast to an integer type that narrows, turns a signed value
    /// unsigned, turns an unsigned value signed of the same width, or converts a floating value.
    static void checkAndAnnotateExpr(CG::Expr* aExpr, CG::FixptConstructionFacade const& aFacade);
};

} // namespace QV::xform
