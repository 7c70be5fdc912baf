#pragma once
// Settles the types of the chart's context-sensitive constants. Type checking gives a literal the
// inferred type; its real type comes from where it stands. First every colon-equal assignment
// becomes a plain assignment whose right side takes the element type of the left side, with the
// constants in it converted; then every remaining constant takes the type that its operator calls
// for. A constant is converted offline: its value, with the unary minuses above it folded in,
// becomes a new constant of the target type that takes the place of the whole chain.
//
//     a := - 3;        (int16 a)    =>   a = fixpt<sfix16>(-3);
//     s := 2.5;        (single s)   =>   s = 2.5f;
//     if (k < 4) {}    (int8 k)     =>   if (k < fixpt<sfix8>(4)) {}
//
// A constant that no operator settles (the condition of an if or of a conditional, the operand of
// a bitwise not, a sum with an operand of unknown type, an argument for a numeric array) is
// reported and stays as it is.
//
// Expects typed IR (QuorvelTypeChecking); cast insertion (InsertCastAfterTypeChecking) relies on
// the settled constants.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class AbstractCallExpr;
class AssignExpr;
class BinaryExpr;
class Cfg;
class ConditionalExpr;
class Ctx;
class DivideExpr;
class Expr;
class FixptType;
class MultiplyExpr;
class Node;
class RelationalExpr;
class Type;
} // namespace CG

namespace resource_core {
class BaseMsgID;
}

namespace QV::xform {

class QV_XFORM_EXPORT QuorvelContextSensitiveTypeChecking
    : public FcnTransform<QuorvelContextSensitiveTypeChecking> {
public:
    /// Converts one constant expression offline.
    class ConstantOfflineConverter;

    QuorvelContextSensitiveTypeChecking(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;

    // Colon-equal assignments.

    /// Node kind 1150.
    static bool isAColonEqualExpr(CG::Node* aNode);
    void lowerColonEqualOperatorsIn(CG::Cfg* aCfg) const;
    void lowerColonEqualExpr(CG::Node* aColonEqual) const;
    void replaceTheColonEqualExprByAnAssignExpr(CG::Node* aColonEqual) const;
    /// Gives the expression aType with its own shape and complexity, unless its type is unknown.
    static void forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValid(CG::Expr* aExpr,
                                                                              CG::Type* aType);
    /// As above, after reporting a fixed-point target with a bias.
    void forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValidForMultiplication(
        CG::Expr* aExpr, CG::Type* aType) const;
    void
    forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValidForDivision(CG::Expr* aExpr,
                                                                             CG::Type* aType) const;

    // The remaining constants.

    void lowerRemainingContextSensitiveConstantsIn(CG::Cfg* aCfg) const;
    /// Converts the inferred expression by the rule of its parent's kind.
    void inferContextSensitiveConstantIn(CG::Expr* aExpr) const;
    /// Double or single when the wanted type or the other operand is floating; else null.
    static CG::Type* inferTheTypeForTheConstantIfItShouldBeADoubleOrASingleType(
        CG::BinaryExpr* aExpr, CG::Expr* aConstant, CG::Type* aType);
    /// The input position of the expression in the call; -1 when it is none of its inputs.
    static int findInputIndexOfIn(CG::Expr* aExpr, CG::AbstractCallExpr* aCall);
    /// The embedded integer type of the context.
    static CG::Type* intType(CG::Ctx* aCtx);

    // Conversions by operator. A wanted type of null lets the other operand decide.

    void
    convertAnyContextSensitiveConstantInAddSubExprUsingOfflineConversion(CG::BinaryExpr* aExpr,
                                                                         CG::Type* aType) const;
    void convertAnyContextSensitiveConstantInMultExprUsingOfflineConversion(CG::MultiplyExpr* aExpr,
                                                                            CG::Type* aType) const;
    void
    convertAnyContextSensitiveConstantInDivideExprUsingOfflineConversion(CG::DivideExpr* aExpr,
                                                                         CG::Type* aType) const;
    void convertTheContextSensitiveConstantInMultExprAsAFixpointUsingOfflineConversion(
        CG::Expr* aConstant, CG::MultiplyExpr* aExpr, CG::Type* aType) const;
    void convertTheContextSensitiveConstantInDivideExprAsAFixpointUsingOfflineConversion(
        CG::Expr* aConstant, CG::DivideExpr* aExpr, CG::Type* aType) const;
    void convertTheContextSensitiveConstantInAssignExprUsingOfflineConversion(
        CG::AssignExpr* aAssignExpr) const;
    void convertTheContextSensitiveConstantInAbstractCallExprUsingOfflineConversion(
        CG::AbstractCallExpr* aCall, CG::Expr* aExpr) const;
    void convertTheContextSensitiveConstantInRelationalExprUsingOfflineConversion(
        CG::RelationalExpr* aExpr, CG::Expr* aConstant) const;
    void convertTheContextSensitiveConstantInBinaryIntegerExprUsingOfflineConversion(
        CG::BinaryExpr* aExpr, CG::Expr* aConstant) const;
    void convertTheContextSensitiveConstantInTernaryLogicalConditionUsingOfflineConversion(
        CG::ConditionalExpr* aConditionalExpr, CG::Expr* aExpr) const;

private:
    /// Converts the constant expression to aType, or reports it where aType holds no number.
    void convertOffline(CG::Expr* aConstant, CG::Type* aType) const;
    /// A constant that no operator settles; it stays as it is.
    void reportUnsettled(CG::Expr* aConstant) const;
    /// The fixed-point type of the operand beside a constant factor or divisor, after a biased
    /// target has been reported; null, with the constant reported as unsettled, where that
    /// operand has no scaling to give the constant.
    CG::FixptType* fixptOperandBesideConstant(CG::Expr* aConstant, CG::BinaryExpr* aExpr,
                                              CG::Type* aType,
                                              resource_core::BaseMsgID const& aBiasMessage) const;
};

} // namespace QV::xform
