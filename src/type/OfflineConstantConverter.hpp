#pragma once
// Gives a context-sensitive constant its real type offline. The constant expression is a constant,
// or a chain of unary minuses that ends in one; the minus signs are folded into the value, the
// value becomes a new IR constant of the target type, and the constant expression holding it
// takes the place of the whole chain:
//
//     a = - - 3;    with int16 a    =>   a = fixpt<sfix16>(3)    (both minuses leave the tree)
//     x = - 2.5;    with single x   =>   x = -2.5f
//
// A value outside the target type's range is converted all the same, after a warning. The
// converter belongs to the context-sensitive constants transform, which converts its constants
// through it.

#include "qv_xform_export.hpp"
#include "type/QuorvelContextSensitiveTypeChecking.hpp"

#include <string>

namespace CG {
class Const;
class Expr;
class Type;
} // namespace CG

namespace QV {
class ErrorManager;
}

namespace QV::xform {

class QV_XFORM_EXPORT QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter {
public:
    /// Reads the value of aExpr with its minus signs folded in; a constant that is not numeric, or
    /// cannot be a double, throws the type tools' exception.
    ConstantOfflineConverter(CG::Expr* aExpr, ErrorManager* aErrorManager);

    /// Converts aExpr to aType; of an assignment-coverage definition, its covered operand.
    static void convertConstantExpressionTo(CG::Expr* aExpr, CG::Type* aType,
                                            ErrorManager* aErrorManager);
    /// A constant expression, or a chain of unary minuses that ends in one.
    static bool isAConstantOrASequenceOfUnaryMinusesEndingWithAConstant(CG::Expr* aExpr);

    /// The value with the minus signs folded in.
    double getNewValue() const { return fNewValue; }
    /// Does the value lie outside the range of a quasi-numeric type; never for NaN.
    bool isNewValueOutOfBoundFor(CG::Type* aType);
    /// The literal text of the new constant: the old text, signed and suffixed for floating types,
    /// so that it reads back as the value: a trailing c is dropped, a minus before a text of its
    /// own sign takes a blank, and a single gets no text for a hexadecimal literal or a value that
    /// it cannot hold.
    std::string findNameForNewConst(CG::Const* aConst, bool aNegate, CG::Type* aType);
    /// A constant of aType holding the value, in the scope of aConst.
    CG::Const* createConstToReplace(CG::Const* aConst, bool aNegate, CG::Type* aType);
    /// Replaces the chain by its constant expression, which then holds a constant of aType.
    void convertConstantExpressionTo(CG::Type* aType);

private:
    CG::Expr* fExpr;
    double fNewValue;
    ErrorManager* fErrorManager;
};

} // namespace QV::xform
