// The domain type checker's rules for the logical, conditional, arithmetic, integer-only and
// relational operators. Integer-like operands are normalised to fixed point, typed by a promotion
// rule and simplified back; shape and complexity come from the operands afterwards.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/Services.hpp"
#include "foundation/Assert.hpp"
#include "foundation/BaseMsgID.hpp"
#include "helper/Utils.hpp"
#include "type/FixptPromotionRules.hpp"
#include "type/TypeException.hpp"
#include "type/TypeMessages.hpp"
#include "type/TypeTools.hpp"

#include <exception>
#include <string>

namespace QV::xform {

namespace {

/// A diagnostic of type checking without arguments.
resource_core::BaseMsgID typeCheckingMessage(char const* aIdentifier) {
    return {"Quorvel:TypeChecking", aIdentifier, 0};
}

CG::Type* typeOf(CG::Expr* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

bool isUnknown(CG::Type* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}

// The unsigned subtraction folds a range test into one comparison: kinds 26 to 29 give 0 to 3 and
// pass, 30 gives 4, and 25 wraps round to a huge number and fails.
bool isAggregate(CG::Type* aType) { return aType != nullptr && aType->kind() - 26U <= 3U; }

/// Normalises a type that may be null; answers whether an integer-like type became fixed point.
bool normalized(CG::Type*& aType) { return aType != nullptr && type::normalizeType(&aType); }

/// The shape and complexity of one operand, as the binary rules combine them.
type::ShapeAndComplexityInfo shapeAndComplexityOf(CG::Type* aType) {
    // The shape is the whole matrix type, or null for a scalar. Complexity is read from the
    // element, so a matrix of complex values counts as complex.
    return {CG::MatrixType::isa(aType) ? aType : nullptr,
            aType != nullptr && CG::cg_type_is_complex_any(CG::TypeTools::stripMatrix(aType))};
}

} // namespace

// Operand checks that report and go on.

void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsComplex(CG::Expr* aExpr) const {
    // Reports every complex operand instead of stopping at the first, and returns nothing, so the
    // calling rule still goes on to compute a type. Empty slots are skipped.
    for (std::uint32_t i = 0; i < aExpr->numSlots(); ++i)
        if (CG::Expr* operand = aExpr->slot(i);
            operand != nullptr && type::isTypeComplexScalarOrMatrix(operand->type()))
            fServices->getErrorManager()->reportError(
                operand, typeCheckingMessage("InvalidComplexArgument"));
}

void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsDKString(CG::Expr* aExpr) const {
    for (std::uint32_t i = 0; i < aExpr->numSlots(); ++i)
        if (CG::Expr* operand = aExpr->slot(i);
            operand != nullptr && type::isStringTypeOrMatrixOfStrings(operand->type()))
            fServices->getErrorManager()->reportError(
                operand, typeCheckingMessage("InvalidDKStringArgument"));
}

// Matrix and complex wrappers are removed before the test, so a matrix of structures is judged by
// its element type.
void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsAggregate(CG::Expr* aExpr) const {
    for (std::uint32_t i = 0; i < aExpr->numSlots(); ++i)
        if (CG::Expr* operand = aExpr->slot(i);
            operand != nullptr &&
            isAggregate(type::cdr_type_strip_off_complex_and_matrix(operand->type())))
            fServices->getErrorManager()->reportError(
                operand, typeCheckingMessage("InvalidNonArithmeticArgument"));
}

void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsPointerType(CG::BinaryExpr* aExpr) const {
    // Two pointer operands still give one report, because the message is about the operator and
    // carries the class name of the expression.
    if (!type::isaNonPxArrayPointerType(typeOf(aExpr->lhs())) &&
        !type::isaNonPxArrayPointerType(typeOf(aExpr->rhs())))
        return;
    resource_core::BaseMsgID message("Quorvel:TypeChecking",
                                     "PointerArithmeticWithThisOperationIsNotSupported", 1);
    message.arg(0) = std::string(aExpr->className());
    fServices->getErrorManager()->reportError(aExpr, message);
}

// An unknown type gives no width to convert a multi-word operand to or from, so this pairing is
// reported. The early return spares the common case, with both types known, the lookup of the
// hardware word lengths.
void QuorvelDomainTypeChecker::reportErrorIfMultiWordAndUnknown(CG::BinaryExpr* aExpr) const {
    CG::Type* lhsType = typeOf(aExpr->lhs());
    CG::Type* rhsType = typeOf(aExpr->rhs());
    if (!isUnknown(lhsType) && !isUnknown(rhsType)) return;
    // The local shared pointer keeps the word lengths alive while both calls below use them by
    // reference.
    boost::shared_ptr<HWIntegerWordLengths> words = fCtx->hwIntegerWordLengths();
    if ((isUnknown(lhsType) && isMultiWordType(rhsType, *words)) ||
        (isUnknown(rhsType) && isMultiWordType(lhsType, *words)))
        fServices->getErrorManager()->reportError(
            aExpr, typeCheckingMessage("AttemptedTypeConversionBetweenUnsupportedTypes"));
}

// Promotion helpers.

CG::Type*
QuorvelDomainTypeChecker::executePromotionRuleForFloatingPointArithmetics(CG::Type* aA,
                                                                          CG::Type* aB) const {
    // Needs at least one double, px array or single among its arguments. The other argument may be
    // of a different kind and is not checked.
    auto isDouble = [](CG::Type* aType) {
        return aType != nullptr && (aType->kind() == 16 || type::isPxArray(aType));
    };
    auto isSingle = [](CG::Type* aType) { return aType != nullptr && aType->kind() == 17; };
    // Double is tested before single because it wins: double with single gives double, and single
    // with a fixed-point type gives single.
    if (isDouble(aA) || isDouble(aB)) return fTypeFactory.doubleType();
    if (isSingle(aA) || isSingle(aB)) return fTypeFactory.singleType();
    CG_FAIL("The promotion rule for floating point arithmetic cannot be used with types other than "
            "double and single.");
}

// Delivers its result through the two reference parameters; the return value is null unless the
// search for the constant failed. Both callers normalise the types beforehand, so the constant
// receives a type that is already normalised.
CG::Type*
QuorvelDomainTypeChecker::propagateTheTypeOfTheOtherOperandIfThereIsAContextSensitiveConstant(
    CG::BinaryExpr* aExpr, CG::Type*& aLhsType, CG::Type*& aRhsType) const {
    CG::Expr* constant = nullptr;
    // Type exceptions have their own handler ahead of the general one, so that they reach the
    // caller instead of being turned into a plain error type.
    try {
        constant = type::getInferredConstantExpressionIfItExistsIn(aExpr);
    } catch (ITypeException const&) {
        throw;
    } catch (std::exception const&) {
        // A failed assertion is no std::exception and passes on.
        return fTypeFactory.errorType();
    }
    if (constant == nullptr) return nullptr;
    // In a comparison of an int16 variable with a context-sensitive 5, the constant's side
    // receives the variable's type, and the promotion or bias check then sees two equal types.
    if (constant == aExpr->lhs())
        aLhsType = aRhsType;
    else if (constant == aExpr->rhs())
        aRhsType = aLhsType;
    return nullptr;
}

// Checks of conditions.

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACheckExpression(CG::CheckExpr* aExpr) {
    CG::Expr* checked = aExpr->expr();
    // Only check kind 2 demands a truth value and yields a boolean; the other kinds hand on the
    // type of the checked expression, which may be null.
    if (aExpr->checkKind() != 2) return typeOf(checked);
    // The error type returned by the log call is dropped on purpose of the flow below: the check
    // stays boolean even when its operand was reported.
    if (!canBeUsedInABooleanCondition(typeOf(checked)))
        logErrorAndGetErrorType(checked, typeCheckingMessage("InvalidTypeForLogicalExpression"));
    return fTypeFactory.boolType();
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAUnaryLogicalExpression(CG::UnaryExpr* aExpr) {
    CG::Type* operandType = typeOf(aExpr->expr());
    if (!canBeUsedInABooleanCondition(operandType))
        return logErrorAndGetErrorType(aExpr->expr(),
                                       typeCheckingMessage("InvalidTypeForLogicalExpression"));
    // The operand's shape carries over, so a logical operator on a 2-by-3 matrix gives a 2-by-3
    // matrix of booleans.
    return type::expandWithShapeAndComplexity(fTypeFactory.boolType(), operandType);
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForABinaryLogicalExpression(CG::BinaryExpr* aExpr) {
    // Operands are tested from left to right and the first unsuitable one ends the rule, so shapes
    // are combined only for operands that both passed.
    for (CG::Expr* operand : {aExpr->lhs(), aExpr->rhs()})
        if (!canBeUsedInABooleanCondition(typeOf(operand)))
            return logErrorAndGetErrorType(operand,
                                           typeCheckingMessage("InvalidTypeForLogicalExpression"));
    return type::expandWithShapeAndComplexity(fTypeFactory.boolType(),
                                              type::getCombinedShapeAndComplexity(aExpr));
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForATernaryLogicalConditionalExpression(
    CG::ConditionalExpr* aExpr) {
    CG::Type* trueType = typeOf(aExpr->thenExpr());
    CG::Type* falseType = typeOf(aExpr->elseExpr());
    // The result takes the shape of whichever branch is a matrix, and is complex when either
    // branch is. Two matrix branches must agree, as the operands of a binary operator must, and
    // whatever the condition or the element types are: a mismatch is refused before any of them
    // can end the rule.
    type::ShapeAndComplexityInfo trueShape = shapeAndComplexityOf(trueType);
    type::ShapeAndComplexityInfo falseShape = shapeAndComplexityOf(falseType);
    // A scalar branch fits any matrix, so only two matrices are compared. A mismatch leaves by
    // exception, unlike the type errors below, which are logged and returned.
    if (trueShape.shape != nullptr && falseShape.shape != nullptr &&
        !type::areShapesCastablyEqual(static_cast<CG::MatrixType*>(trueShape.shape),
                                      static_cast<CG::MatrixType*>(falseShape.shape), false))
        throw TypeException<Quorvel::TypeChecking::IncompatibleMatrixShapes>(
            aExpr, Quorvel::TypeChecking::IncompatibleMatrixShapes());
    // The element type is worked out on these copies. The shapes were read from the unnormalised
    // types above and are put back at the end.
    CG::Type* trueBranchType = trueType;
    CG::Type* falseBranchType = falseType;
    bool trueWasIntegral = normalized(trueBranchType);
    bool falseWasIntegral = normalized(falseBranchType);
    CG::Type* conditionType = typeOf(aExpr->condition());
    if (CG::ErrorType::isa(conditionType)) return fTypeFactory.errorType();

    bool trueIsInferred = CG::InferredType::isa(trueBranchType);
    bool falseIsInferred = CG::InferredType::isa(falseBranchType);
    // An inferred branch borrows its type from the other one, which is impossible when both are
    // inferred.
    if (trueIsInferred && falseIsInferred)
        return logErrorAndGetErrorType(
            aExpr,
            typeCheckingMessage("BothBranchTypesInATernaryLogicalConditionCannotBeInferred"));
    // The integer flag has to travel with the type. With an inferred 1 beside an int16 branch,
    // both types become the normalised int16 and both flags true, so the result is simplified back
    // to an integer; a stale flag could leave it in fixed point.
    if (trueIsInferred) {
        trueBranchType = falseBranchType;
        trueWasIntegral = falseWasIntegral;
    } else if (falseIsInferred) {
        falseBranchType = trueBranchType;
        falseWasIntegral = trueWasIntegral;
    }
    // Nothing is logged here: branches that are not arithmetic, or an unknown condition, leave the
    // whole expression unknown.
    if (!type::isStrippedOffTypeArithmetic(trueBranchType) ||
        !type::isStrippedOffTypeArithmetic(falseBranchType) || isUnknown(conditionType))
        return fTypeFactory.unknownType();

    CG::Type* result = nullptr;
    // One floating-point branch is enough, so a single branch beside an int16 branch gives single.
    if (type::isStrippedOffTypeAReal(trueBranchType) ||
        type::isStrippedOffTypeAReal(falseBranchType)) {
        result = executePromotionRuleForFloatingPointArithmetics(trueBranchType, falseBranchType);
    } else {
        CG_ASSERT(CG::FixptType::isa(trueBranchType) && CG::FixptType::isa(falseBranchType));
        result = PromotionRuleForFixpointLogicalConditionalOperation(
                     &fTypeFactory, fServices->getErrorManager(),
                     static_cast<CG::FixptType*>(trueBranchType),
                     static_cast<CG::FixptType*>(falseBranchType))
                     .execute();
        // The error type is returned bare, before a shape could be wrapped around it.
        if (CG::ErrorType::isa(result)) return result;
        // If either branch was fixed point from the start, the result stays fixed point, even when
        // the other was an integer.
        if (trueWasIntegral && falseWasIntegral) result = type::simplifyType(result);
    }

    // Either matrix may supply the shape when there are two, since they were found compatible
    // above. A scalar int16 beside a 3-by-4 int16 matrix gives a 3-by-4 result.
    return type::expandWithShapeAndComplexity(
        result, type::ShapeAndComplexityInfo{trueShape.shape != nullptr ? trueShape.shape
                                                                        : falseShape.shape,
                                             trueShape.isComplex || falseShape.isComplex});
}

// Arithmetic.

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAnAdditionExpression(CG::BinaryExpr* aExpr) {
    // The operators differ only in their promotion rule. The rule lives on this stack frame, and
    // the shared method fills in its inputs and executes it before the frame ends.
    PromotionRuleForFixpointAdditionOperation rule(&fTypeFactory, fServices->getErrorManager());
    return expectedOutputTypeForABinaryArithmeticExpression(aExpr, rule);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMinusExpression(CG::BinaryExpr* aExpr) {
    PromotionRuleForFixpointMinusOperation rule(&fTypeFactory, fServices->getErrorManager());
    return expectedOutputTypeForABinaryArithmeticExpression(aExpr, rule);
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMultiplyExpression(CG::BinaryExpr* aExpr) {
    // The operand types are not known to be fixed point yet. The shared method supplies them after
    // its own checks, through the rule's with... calls.
    PromotionRuleForFixpointMultiplicationOperation rule(
        &fTypeFactory, fServices->getErrorManager(),
        CG::Node::asserting_cast<CG::MultiplyExpr>(aExpr), nullptr, nullptr);
    return expectedOutputTypeForABinaryArithmeticExpression(aExpr, rule);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForADivideExpression(CG::BinaryExpr* aExpr) {
    // Division is the one arithmetic operator here that reports complex operands. The report does
    // not end the rule, so a type is still computed.
    reportErrorIfAnyInputIsComplex(aExpr);
    PromotionRuleForFixpointDivisionOperation rule(&fTypeFactory, fServices->getErrorManager(),
                                                   CG::Node::asserting_cast<CG::DivideExpr>(aExpr),
                                                   nullptr, nullptr);
    return expectedOutputTypeForABinaryArithmeticExpression(aExpr, rule);
}

// Types the four arithmetic operators in a fixed order of cases: unknown, pointer, non-arithmetic,
// floating point, then fixed point. Each case relies on the earlier ones having returned, and the
// promotion rule is touched only in the last.
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForABinaryArithmeticExpression(
    CG::BinaryExpr* aExpr, PromotionRuleForFixpointOperation& aRule) {
    CG::Type* lhsType = typeOf(aExpr->lhs());
    CG::Type* rhsType = typeOf(aExpr->rhs());
    reportErrorIfMultiWordAndUnknown(aExpr);
    reportErrorIfAnyInputIsDKString(aExpr);
    // The combined shape is taken from the expression itself, so the normalisation of the local
    // types below does not affect it.
    type::ShapeAndComplexityInfo shape = type::getCombinedShapeAndComplexity(aExpr);
    // The answers are ignored because, unlike in the conditional rule, the promoted result is
    // simplified whatever the operands were.
    normalized(lhsType);
    normalized(rhsType);

    // Beside an unknown operand only a fraction decides: it can only be computed in double.
    if (isUnknown(lhsType))
        return type::isStrippedOffTypeANonIntegerFixpoint(rhsType) ? fTypeFactory.doubleType()
                                                                   : fTypeFactory.unknownType();
    // An int16 beside an unknown operand stays unknown, while a fixed-point type with a fraction
    // gives double.
    if (isUnknown(rhsType))
        return type::isStrippedOffTypeANonIntegerFixpoint(lhsType) ? fTypeFactory.doubleType()
                                                                   : fTypeFactory.unknownType();
    // Pointers have to leave before the arithmetic tests below, so that an offset such as p + 1 is
    // judged by the pointer rules.
    if (type::isaNonPxArrayPointerType(lhsType) || type::isaNonPxArrayPointerType(rhsType))
        return expectedOutputTypeForAnArithmeticExpressionInvolvingPointerArithmetics(
            lhsType, rhsType, aExpr);
    // An inferred constant is let through although its type is not settled; the floating-point or
    // fixed-point case below settles it from the other operand.
    if (!type::isStrippedOffTypeArithmetic(lhsType) && !CG::InferredType::isa(lhsType))
        return logErrorAndGetErrorType(
            aExpr->lhs(), typeCheckingMessage("ArithmeticOperatorAppliedToNonArithmeticType"));
    if (!type::isStrippedOffTypeArithmetic(rhsType) && !CG::InferredType::isa(rhsType))
        return logErrorAndGetErrorType(
            aExpr->rhs(), typeCheckingMessage("ArithmeticOperatorAppliedToNonArithmeticType"));
    // An inferred constant beside a double ends here as double, so the search for a constant below
    // is needed only for fixed-point partners.
    if (type::isStrippedOffTypeAReal(lhsType) || type::isStrippedOffTypeAReal(rhsType))
        return type::expandWithShapeAndComplexity(
            executePromotionRuleForFloatingPointArithmetics(lhsType, rhsType), shape);

    PromotionRuleForFixpointOperation* rule = nullptr;
    // The rule is given the constant expression itself rather than a type, together with the other
    // operand's type. Without a constant, both operands must already be fixed point.
    if (CG::Expr* constant = type::getInferredConstantExpressionIfItExistsIn(aExpr)) {
        CG::Type* otherOperandType = constant == aExpr->lhs() ? rhsType : lhsType;
        CG_ASSERT(CG::FixptType::isa(otherOperandType));
        rule = &aRule.withContextSensitiveConstantInput(constant).withOtherOperandInput(
            static_cast<CG::FixptType*>(otherOperandType));
    } else {
        CG_ASSERT(CG::FixptType::isa(lhsType) && CG::FixptType::isa(rhsType));
        rule = &aRule.withFirstInput(static_cast<CG::FixptType*>(lhsType))
                    .withSecondInput(static_cast<CG::FixptType*>(rhsType));
    }
    CG::Type* result = rule->execute();
    CG_ASSERT(CG::FixptType::isa(result) || CG::ErrorType::isa(result));
    // A refused promotion must not reach simplifyType or gain a matrix shape.
    if (CG::ErrorType::isa(result)) return result;
    return type::expandWithShapeAndComplexity(type::simplifyType(result), shape);
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAnArithmeticExpressionInvolvingPointerArithmetics(
    CG::Type* aLhsType, CG::Type* aRhsType, CG::BinaryExpr* aExpr) {
    // Multiplication and division are refused whichever side the pointer is on, which leaves only
    // addition and subtraction for the tests below.
    if (aExpr->op() == CG::Op::MULTIPLY_EXPR)
        return logErrorAndGetErrorType(
            aExpr, typeCheckingMessage("PointerArithmeticWithAMultiplyOperationIsNotSupported"));
    if (aExpr->op() == CG::Op::DIVISION_EXPR)
        return logErrorAndGetErrorType(
            aExpr, typeCheckingMessage("PointerArithmeticWithADivisionOperationIsNotSupported"));
    // With the pointer on the left, p + n and p - n are treated alike. A second pointer on the
    // right is tested as if it were an offset.
    if (type::isaNonPxArrayPointerType(aLhsType))
        return expectedOutputTypeForPointerArithmeticsOf(aLhsType, aExpr->rhs());
    // Only the right operand is a pointer here: n + p is as good as p + n, but n - p has no
    // meaning and is refused.
    if (aExpr->op() == CG::Op::MINUS_EXPR)
        return logErrorAndGetErrorType(aExpr->rhs(), typeCheckingMessage("RHSOfMinusIsAPointer"));
    return expectedOutputTypeForPointerArithmeticsOf(aRhsType, aExpr->lhs());
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForPointerArithmeticsOf(CG::Type* aPointerType,
                                                                    CG::Expr* aOtherOperand) {
    CG::Type* otherType = typeOf(aOtherOperand);
    // The offset does not influence the result, which is the pointer's own type. An unknown offset
    // is accepted without a report.
    if (type::isStrippedOffTypeIntegral(otherType) || isUnknown(otherType)) return aPointerType;
    return logErrorAndGetErrorType(aOtherOperand,
                                   typeCheckingMessage("ArithmeticCombiningPointerAndNonInteger"));
}

// Integer-only operators.

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForABinaryIntegerExpression(CG::BinaryExpr* aExpr) {
    CG::Type* lhsType = typeOf(aExpr->lhs());
    CG::Type* rhsType = typeOf(aExpr->rhs());
    // Operands already in error end the rule first, which avoids follow-up reports about them.
    if (CG::ErrorType::isa(lhsType) || CG::ErrorType::isa(rhsType)) return fTypeFactory.errorType();
    // These four checks only report. The rule still produces a type, so one pass can show several
    // problems of the same expression.
    reportErrorIfMultiWordAndUnknown(aExpr);
    reportErrorIfAnyInputIsComplex(aExpr);
    reportErrorIfAnyInputIsAggregate(aExpr);
    reportErrorIfAnyInputIsPointerType(aExpr);
    type::ShapeAndComplexityInfo shape = type::getCombinedShapeAndComplexity(aExpr);
    // Operands that are not integral are typed as int, so a double operand no longer blocks the
    // fixed-point rule. For an inferred constant this is at most provisional, because the
    // propagation below overwrites it with the other operand's type.
    if (!type::isStrippedOffTypeIntegral(lhsType)) lhsType = intType();
    if (!type::isStrippedOffTypeIntegral(rhsType)) rhsType = intType();
    normalized(lhsType);
    normalized(rhsType);
    if (CG::Type* failed = propagateTheTypeOfTheOtherOperandIfThereIsAContextSensitiveConstant(
            aExpr, lhsType, rhsType))
        return failed;
    // Both types must be fixed point at this point, which the replacement by int and the
    // normalisation prepare; the casts assert it.
    CG::Type* result =
        PromotionRuleForFixpointBinaryIntegerOperation(&fTypeFactory, fServices->getErrorManager(),
                                                       CG::assertingCast<CG::FixptType>(lhsType),
                                                       CG::assertingCast<CG::FixptType>(rhsType))
            .execute();
    if (CG::ErrorType::isa(result)) return result;
    return type::expandWithShapeAndComplexity(type::simplifyType(result), shape);
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForABitwiseNotExpression(CG::UnaryExpr* aExpr) {
    CG::Type* operandType = typeOf(aExpr->expr());
    // An unknown operand is settled as int before any check reports on it.
    if (isUnknown(operandType)) return intType();
    reportErrorIfAnyInputIsComplex(aExpr);
    reportErrorIfAnyInputIsAggregate(aExpr);
    // The substitute int has no shape, so operandType is kept apart and supplies the matrix
    // dimensions when the result is expanded.
    CG::Type* integralType = type::isStrippedOffTypeIntegral(operandType) ? operandType : intType();
    normalized(integralType);
    CG::Type* result = PromotionRuleForFixpointUnaryBitwiseOperation(
                           &fTypeFactory, fServices->getErrorManager(),
                           CG::assertingCast<CG::FixptType>(integralType))
                           .execute();
    if (CG::ErrorType::isa(result)) return result;
    return type::expandWithShapeAndComplexity(type::simplifyType(result), operandType);
}

// The element type of a shift comes from the left operand alone: shifting an int8 by an int32
// amount runs the rule on int8. The right operand is checked and contributes to the shape.
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAShiftExpression(CG::BinaryExpr* aExpr) {
    reportErrorIfAnyInputIsComplex(aExpr);
    reportErrorIfAnyInputIsAggregate(aExpr);
    reportErrorIfAnyInputIsPointerType(aExpr);
    type::ShapeAndComplexityInfo shape = type::getCombinedShapeAndComplexity(aExpr);
    CG::Type* lhsType = typeOf(aExpr->lhs());
    if (CG::ErrorType::isa(lhsType) || CG::ErrorType::isa(typeOf(aExpr->rhs())))
        return fTypeFactory.errorType();
    // An unknown left operand would otherwise fall back to int below. Where the hardware shifts
    // logically that guess matters: the 8-bit value -8 shifted right by one is -4 arithmetically
    // but 124 with a zero shifted in, so the type must be known.
    if (isUnknown(lhsType) && aExpr->op() == CG::Op::SHIFT_RIGHT_ARITHMETIC_EXPR &&
        isHardwareImplementationUsesLogicalShiftOperations())
        return logErrorAndGetErrorType(
            aExpr->lhs(), typeCheckingMessage("CannotDetermineTypeForLHSOfShiftRight"));
    // Only a constant amount can be judged here: x << -1 is refused, while a variable that turns
    // negative at run time is not noticed by this test.
    if (hasANegativeConstantValue(aExpr->rhs()))
        return logErrorAndGetErrorType(
            aExpr->rhs(), typeCheckingMessage("NegativeValueCannotBeUsedInRHSOfShift"));
    // A left operand that is still not integral, for example a double, is shifted as int.
    if (!type::isStrippedOffTypeIntegral(lhsType)) lhsType = intType();
    normalized(lhsType);
    CG_ASSERT(CG::FixptType::isa(lhsType));
    CG::Type* result =
        PromotionRuleForFixpointUnaryShiftOperation(&fTypeFactory, fServices->getErrorManager(),
                                                    static_cast<CG::FixptType*>(lhsType))
            .execute();
    if (CG::ErrorType::isa(result)) return result;
    return type::expandWithShapeAndComplexity(type::simplifyType(result), shape);
}

// Relational operators.

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForABinaryRelationalExpression(CG::BinaryExpr* aExpr) {
    CG::Type* lhsType = typeOf(aExpr->lhs());
    CG::Type* rhsType = typeOf(aExpr->rhs());
    reportErrorIfMultiWordAndUnknown(aExpr);
    // Equality and inequality are defined for complex values and strings, so only the ordering
    // operators report them.
    bool isOrdering = aExpr->op() != CG::Op::EQUAL_EXPR && aExpr->op() != CG::Op::NOT_EQUAL_EXPR;
    if (isOrdering) {
        reportErrorIfAnyInputIsComplex(aExpr);
        reportErrorIfAnyInputIsDKString(aExpr);
    }
    type::ShapeAndComplexityInfo shape = type::getCombinedShapeAndComplexity(aExpr);
    normalized(lhsType);
    normalized(rhsType);
    if (CG::ErrorType::isa(lhsType) || CG::ErrorType::isa(rhsType)) return fTypeFactory.errorType();
    // Running this before the bias comparison gives a context-sensitive constant the other side's
    // type and therefore its bias, so the constant cannot cause a mismatch.
    if (CG::Type* failed = propagateTheTypeOfTheOtherOperandIfThereIsAContextSensitiveConstant(
            aExpr, lhsType, rhsType))
        return failed;
    if (CG::FixptType::isa(lhsType) && CG::FixptType::isa(rhsType)) {
        // Fixed-point values are slope times stored integer plus bias. With biases of 0 and 10 the
        // stored integers have different origins, so the comparison is refused. Biases are
        // doubles, hence the relative comparison instead of an exact one.
        if (!helper::areRelativelyEqual<double>(static_cast<CG::FixptType*>(rhsType)->bias(),
                                                static_cast<CG::FixptType*>(lhsType)->bias()))
            return logErrorAndGetErrorType(
                aExpr, typeCheckingMessage(
                           "ComparisonsOfFixpointTypesWithMismatchedBiasesAreNotSupported"));
    } else if (isAggregate(lhsType) || isAggregate(rhsType)) {
        // The message is placed on the whole comparison, so two aggregate operands give a single
        // report.
        return logErrorAndGetErrorType(
            aExpr, typeCheckingMessage("RelationalOperatorsCannotOperateOnAggregateTypes"));
    }
    // A comparison of complex values is a real boolean.
    return type::expandWithShapeAndComplexity(fTypeFactory.boolType(),
                                              type::ShapeAndComplexityInfo{shape.shape, false});
}

} // namespace QV::xform
