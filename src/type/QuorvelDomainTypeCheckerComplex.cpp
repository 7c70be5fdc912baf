// Complex construction and the real and imaginary parts, unary minus, casts with the conversion
// check that assignments share, and the checks of the values that if and switch statements branch
// on.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/Services.hpp"
#include "foundation/Assert.hpp"
#include "type/FixptPromotionRules.hpp"
#include "type/TypeMessages.hpp"
#include "type/TypeTools.hpp"

namespace QV::xform {

namespace {

/// A message of type checking without arguments.
resource_core::BaseMsgID typeCheckingMessage(char const* aIdentifier) {
    return {Quorvel::detail::kTypeChecking, aIdentifier, 0};
}

// A null expression has a null type, so the rules below can read an operand's type first and leave
// the null case to the type tests.
CG::Type* typeOf(CG::Expr* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

// Kinds 2 and 3 are treated alike here; the cast rule tells them apart again, because kind 3 may
// not be cast to a numeric kind while kind 2 takes the target type.
bool isUnknown(CG::Type* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}

bool isKind(CG::Type* aType, unsigned aKind) { return aType != nullptr && aType->kind() == aKind; }

/// Kinds 16 to 23: double, single, inferred, integers and fixed point.
bool isNumericKind(CG::Type* aType) { return aType != nullptr && aType->kind() - 16U <= 7U; }

} // namespace

// Complex values.

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAComplexExpression(CG::ComplexExpr* aExpr) {
    // An expression that already carries a complex type keeps it, and its operands are not
    // examined.
    if (CG::ComplexType::isa(aExpr->type())) return aExpr->type();
    CG::Type* realType = typeOf(aExpr->lhs());
    CG::Type* imaginaryType = typeOf(aExpr->rhs());
    // The real part is checked first and ends the rule, so two unsuitable parts give one report,
    // placed on the real part.
    if (!isANonComplexNumericType(realType))
        return logErrorAndGetErrorType(
            aExpr->lhs(), typeCheckingMessage("ComplexOperatorNeedsNonComplexNumericTypes"));
    if (!isANonComplexNumericType(imaginaryType))
        return logErrorAndGetErrorType(
            aExpr->rhs(), typeCheckingMessage("ComplexOperatorNeedsNonComplexNumericTypes"));
    // Types are compared by address. Identical parts need no promotion: two parts of the same
    // int16 type give a complex int16 directly.
    if (realType == imaginaryType) return fTypeFactory.customComplexType(realType);
    CG::Type* unified = findUnifyingTypeForAComplexExpression(realType, imaginaryType);
    // A refused promotion stays the error type; there is no complex value of it.
    if (CG::ErrorType::isa(unified)) return unified;
    return fTypeFactory.customComplexType(unified);
}

// Finds the part type that both halves of a complex value share. One floating-point half sends
// both through the floating-point rule; otherwise both are normalised to fixed point and a
// promotion rule decides. The result may be the error type, which the caller has to test before
// building a complex type from it.
CG::Type*
QuorvelDomainTypeChecker::findUnifyingTypeForAComplexExpression(CG::Type* aRealType,
                                                                CG::Type* aImaginaryType) const {
    if (type::isStrippedOffTypeAReal(aRealType) || type::isStrippedOffTypeAReal(aImaginaryType)) {
        // A px array stands for a double here. With that replacement a single real part and an
        // int16 imaginary part give single, while a px array beside a single gives double.
        auto asFloat = [this](CG::Type* aType) {
            return type::isPxArray(aType) ? fTypeFactory.doubleType() : aType;
        };
        return executePromotionRuleForFloatingPointArithmetics(asFloat(aRealType),
                                                               asFloat(aImaginaryType));
    }
    CG::Type* realType = aRealType;
    CG::Type* imaginaryType = aImaginaryType;
    // normalizeType rewrites the local pointer and tells whether an integer-like type was turned
    // into fixed point; both answers are needed after the promotion.
    bool realWasInteger = type::normalizeType(&realType);
    bool imaginaryWasInteger = type::normalizeType(&imaginaryType);
    CG_ASSERT(CG::FixptType::isa(realType) && CG::FixptType::isa(imaginaryType));
    // The rules take the factory by address; it is a handle, and making types changes no state of
    // the checker.
    auto* types = const_cast<CG::TypeFactory*>(&fTypeFactory);
    CG::Type* result =
        PromotionRuleForFixpointComplexOperation(types, fServices->getErrorManager(),
                                                 static_cast<CG::FixptType*>(realType),
                                                 static_cast<CG::FixptType*>(imaginaryType))
            .execute();
    // Only a pair that started as integers goes back to an integer type. An integer beside a
    // fixed-point fraction keeps the promoted fixed-point type.
    if (realWasInteger && imaginaryWasInteger) result = type::simplifyType(result);
    return result;
}

// Strips the matrix, takes the base type of the complex element and puts the operand's matrix
// shape back: a 2-by-3 matrix of complex single gives a 2-by-3 matrix of single.
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAComplexRealOrImaginaryExpression(
    CG::UnaryExpr* aExpr) {
    CG::Type* operandType = typeOf(aExpr->expr());
    CG::Type* scalar = type::cdr_type_strip_off_matrix(operandType);
    if (!CG::cg_type_is_complex_any(scalar))
        return logErrorAndGetErrorType(aExpr->expr(),
                                       typeCheckingMessage("RealImagOperatorNeedComplexInput"));
    return type::cdr_expand_type_to_matrix(CG::cg_type_complex_base_any(scalar), operandType);
}

// Unary minus.

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAUnaryMinusExpression(CG::UnaryExpr* aExpr) {
    CG::Type* operandType = typeOf(aExpr->expr());
    // The copy is normalised for choosing the element type, while operandType stays as it was
    // because it supplies the shape and complexity at the end.
    CG::Type* exprType = operandType;
    type::normalizeType(&exprType);
    if (isUnknown(exprType)) return fTypeFactory.unknownType();
    // The negation of a context-sensitive constant is settled with the constant.
    if (CG::InferredType::isa(exprType)) return fTypeFactory.customInferredType("");
    if (!type::isStrippedOffTypeArithmetic(exprType))
        return logErrorAndGetErrorType(aExpr->expr(),
                                       typeCheckingMessage("UnaryMinusAppliedToNonArithmeticType"));
    // Floating-point operands keep their type under negation and skip the fixed-point rule, which
    // accepts nothing but a FixptType.
    if (type::isStrippedOffTypeAReal(exprType))
        return type::expandWithShapeAndComplexity(exprType, operandType);
    CG_ASSERT(CG::FixptType::isa(exprType));
    CG::Type* result =
        PromotionRuleForFixpointUnaryMinusOperation(&fTypeFactory, fServices->getErrorManager(),
                                                    static_cast<CG::FixptType*>(exprType))
            .execute();
    // A refused promotion stays the error type, whatever the operand's shape.
    if (CG::ErrorType::isa(result)) return result;
    // simplifyType undoes the normalisation, so an integer operand is not left with a fixed-point
    // result.
    return type::expandWithShapeAndComplexity(type::simplifyType(result), operandType);
}

// Casts.

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACastExpression(CG::CastExpr* aExpr) {
    CG::Type* toType = aExpr->type();
    CG::Type* fromType = typeOf(aExpr->expr());
    // Without a target type the source decides: an error type is handed on, kinds 2 and 3 give
    // null, and an inferred source counts as absent in the conversion check below.
    if (toType == nullptr) {
        if (fromType == nullptr || CG::InferredType::isa(fromType)) {
            fromType = nullptr;
        } else if (CG::ErrorType::isa(fromType)) {
            return fromType;
        } else if (isUnknown(fromType)) {
            return nullptr;
        }
    } else {
        CG_ASSERT(!CG::InferredType::isa(toType));
        // A context-sensitive constant takes the target type.
        if (CG::InferredType::isa(fromType)) fromType = toType;
        // A target of kind 10 takes a non-integral source here, ahead of the error and kind 3
        // tests, and adopts its shape. Moving this test down would change the result for such
        // sources.
        if (isKind(toType, 10) && !type::isStrippedOffTypeIntegral(fromType))
            return type::expandWithShapeAndComplexity(toType, fromType);
        // The error type is handed on without a new message, since logging here would add a second
        // report for the same operand.
        if (CG::ErrorType::isa(fromType)) return fromType;
        if (isKind(fromType, 3)) {
            if (isNumericKind(toType))
                return logErrorAndGetErrorType(
                    aExpr, typeCheckingMessage("CannotCastStringToNumericalType"));
            return toType;
        }
        if (isKind(fromType, 2)) return toType;
        if (CG::ErrorType::isa(toType) || isUnknown(toType)) return toType;
        // This pair must return before the shared check, whose pointer branch demands an integral
        // type opposite a pointer.
        if (CG::PointerType::isa(toType) &&
            isKind(static_cast<CG::PointerType*>(toType)->pointee(), 5) &&
            CG::PointerType::isa(fromType))
            return toType;
    }
    if (CG::Type* conversionError = getErrorTypeIfTypeConversionHasError(fromType, toType, aExpr))
        return conversionError;
    // The target gives the element type and the source the shape: a 3-by-4 int16 matrix cast to
    // int8 becomes a 3-by-4 int8 matrix.
    return type::expandWithShapeAndComplexity(toType, fromType);
}

// Returns null when the conversion is allowed, and otherwise logs on aNode and returns the error
// type. Callers must therefore read a non-null result as failure.
CG::Type* QuorvelDomainTypeChecker::getErrorTypeIfTypeConversionHasError(CG::Type* aFrom,
                                                                         CG::Type* aTo,
                                                                         CG::Node* aNode) const {
    if (areBothTypesEitherAPointerTypeOrAnArithmeticType(aFrom, aTo)) {
        if (type::isaNonPxArrayPointerType(aFrom) && !type::isStrippedOffTypeIntegral(aTo))
            return logErrorAndGetErrorType(
                aNode, typeCheckingMessage("CannotConvertPointerValueToNonIntegralType"));
        if (type::isaNonPxArrayPointerType(aTo) && !type::isStrippedOffTypeIntegral(aFrom))
            return logErrorAndGetErrorType(
                aNode, typeCheckingMessage("CannotConvertNonIntegralValueToPointerType"));
        return nullptr;
    }
    if (!type::isStrippedOffTypeAStruct(aFrom) && !type::isStrippedOffTypeAStruct(aTo)) {
        // Outside pointers, arithmetic types and structures there is no conversion at all, so only
        // the very same type object passes.
        if (aFrom == aTo) return nullptr;
        return logErrorAndGetErrorType(
            aNode, typeCheckingMessage("AttemptedTypeConversionBetweenUnsupportedTypes"));
    }
    // At least one side is a structure by now, and the structure rule has the last word.
    if (isNotAnAllowedTypeConversionWithAStructType(aFrom, aTo))
        return logErrorAndGetErrorType(
            aNode, typeCheckingMessage("TypeConversionInvolvingStructTypeIsNotAllowed"));
    return nullptr;
}

// Statements.

bool QuorvelDomainTypeChecker::doExtraTypeCheckingForStatement(CG::Stmt* aStmt) {
    // True lets the statement stand and false means that a message was logged. Statements other
    // than switch and if have no extra rule and pass.
    if (CG::SwitchStmt::isa(aStmt))
        return validateValueForSwitch(CG::Node::asserting_cast<CG::SwitchStmt>(aStmt));
    if (aStmt != nullptr && aStmt->op() == CG::Op::IF_STMT)
        return validateValueForIfStmt(static_cast<CG::IfStmt*>(aStmt));
    return true;
}

bool QuorvelDomainTypeChecker::validateValueForIfStmt(CG::IfStmt* aStmt) const {
    CG::Type* conditionType = typeOf(aStmt->condition());
    // A branch needs one real truth value, so matrices and complex values are refused here in
    // addition to the test that the logical operators use.
    if (!CG::MatrixType::isa(conditionType) && !type::isTypeComplexScalarOrMatrix(conditionType) &&
        canBeUsedInABooleanCondition(conditionType))
        return true;
    logErrorAndGetErrorType(aStmt->condition(),
                            typeCheckingMessage("InvalidTypeForLogicalExpression"));
    return false;
}

bool QuorvelDomainTypeChecker::validateValueForSwitch(CG::SwitchStmt* aStmt) const {
    CG::Type* valueType = typeOf(aStmt->value());
    // The test works by exclusion: fixed-point types with a fraction, matrices and complex values
    // are refused, and other types pass.
    if (!type::isStrippedOffTypeANonIntegerFixpoint(valueType) && !CG::MatrixType::isa(valueType) &&
        !type::isTypeComplexScalarOrMatrix(valueType))
        return true;
    logErrorAndGetErrorType(aStmt->value(), typeCheckingMessage("InvalidTypeInSwitchStatement"));
    return false;
}

} // namespace QV::xform
