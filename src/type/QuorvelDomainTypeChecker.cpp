/*
 * Computes the type an expression should have from its operands, and returns it without writing it
 * to the node. expectedType is the entry: the chart's own node kinds go to a small switch, and
 * everything else to a large switch on the operator, which hands each operator to its own rule.
 * For binary operators on scalar operands a memo table stands before that switch. The predicates
 * further down answer narrow questions about types and constants. Calls into block-diagram
 * functions with a mismatched argument type are gathered in a memento, which the destructor merges
 * into the one held by the coder context.
 */
#include "type/QuorvelDomainTypeChecker.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "type/TypeMessages.hpp"
#include "type/TypeTools.hpp"

#include <exception>

namespace QV::xform {

namespace {

/// The message of an operand that cannot serve as a truth value.
class InvalidTypeForLogicalExpression : public resource_core::BaseMsgID {
public:
    InvalidTypeForLogicalExpression()
        : BaseMsgID("Quorvel:TypeChecking", "InvalidTypeForLogicalExpression", 0) {}
};

// Lets a missing operand pass through as a null type, so callers need no null test of their own
// before asking a predicate.
CG::Type* typeOf(CG::Expr* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

// Null does not count as unknown. Callers that must tell a missing type from an unknown one test
// for null themselves.
bool isUnknown(CG::Type* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}

} // namespace

// Members are initialised in the order of their declaration, so fTypeFactory must be declared
// ahead of fIntType, which is made from it. The memento is created here because the const check
// that fills it only follows the pointer. The coder context must outlive this object, since the
// destructor still uses it.
QuorvelDomainTypeChecker::QuorvelDomainTypeChecker(CG::Ctx* aCtx, cdr::CtxCoder const* aCoder,
                                                   Services const* aServices,
                                                   bool aIgnoreUnusedFcnOutput)
    : fCtx(aCtx), fCtxCoder(aCoder), fServices(aServices), fTypeFactory(aCtx),
      fIntType(fTypeFactory.embeddedIntType()), fIgnoreUnusedFcnOutput(aIgnoreUnusedFcnOutput),
      fInportMismatchMemento(std::make_unique<DaskernFcnInportTypeMismatchMemento>()) {}

QuorvelDomainTypeChecker::~QuorvelDomainTypeChecker() {
    // Whatever fails here ends the process: a destructor lets nothing out.
    try {
        // With nothing recorded, the stored memento is left untouched.
        if (fInportMismatchMemento->fRecords.empty()) return;
        // The older records are fetched before the new memento is stored under the same type, so
        // that both sets end up in one memento.
        std::unique_ptr<DaskernFcnInportTypeMismatchMemento> older =
            fCtxCoder->fetchMemento<DaskernFcnInportTypeMismatchMemento>();
        // The reference stays usable until the move below, because it names the vector inside the
        // memento and not the pointer.
        std::vector<InportTypeMismatchRecord>& records = fInportMismatchMemento->fRecords;
        // New records come first and the older ones follow: two new and three older records give
        // five, with the new pair in front.
        if (older != nullptr)
            records.insert(records.end(), older->fRecords.begin(), older->fRecords.end());
        fCtxCoder->storeMemento(std::move(fInportMismatchMemento));
    } catch (...) {
        std::terminate();
    }
}

CG::Type* QuorvelDomainTypeChecker::expectedType(CG::Expr* aExpr) {
    if (isExpressionSpecificToQuorvel(aExpr))
        return expectedOutputTypeForAQuorvelSpecificExpression(aExpr);
    // Typing int32 + int32 a second time in a function asks no rule again.
    BinaryMemoEntry* entry = binaryMemoEntry(aExpr);
    // A null entry means that the expression is not one the memo handles, so the rule is asked
    // directly.
    if (entry == nullptr) return expectedOutputTypeForACoreExpression(aExpr);
    // A non-null entry proves that the node is binary and that both operands exist and are typed,
    // so nothing is tested for null here.
    auto* binary = static_cast<CG::BinaryExpr*>(aExpr);
    CG::Type* lhs = binary->lhs()->type();
    CG::Type* rhs = binary->rhs()->type();
    // Different combinations can share a slot, so the kind and both operand types must match
    // before the stored result counts. On a mismatch the rule is asked and its result may
    // overwrite the slot.
    if (entry->fKind == aExpr->kind() && entry->fLhs == lhs && entry->fRhs == rhs)
        return entry->fResult;
    CG::Type* result = expectedOutputTypeForACoreExpression(aExpr);
    // A refused combination is asked again, so that each node gets its own diagnostic.
    if (result != nullptr && !CG::ErrorType::isa(result))
        *entry = {lhs, rhs, result, aExpr->kind()};
    return result;
}

// Picks the memo slot for a binary expression, or returns null where the result must not be
// remembered. The slot may hold another combination, so the caller has to compare the keys.
QuorvelDomainTypeChecker::BinaryMemoEntry*
QuorvelDomainTypeChecker::binaryMemoEntry(CG::Expr* aExpr) {
    // Comparisons qualify by their class, which is why none of their operators appears in the
    // switch below.
    if (!CG::RelationalExpr::isa(aExpr)) {
        switch (aExpr->op()) {
        case CG::Op::ADD_EXPR:
        case CG::Op::MINUS_EXPR:
        case CG::Op::MULTIPLY_EXPR:
        case CG::Op::DIVISION_EXPR:
        case CG::Op::BITWISE_AND_EXPR:
        case CG::Op::BITWISE_OR_EXPR:
        case CG::Op::BITWISE_XOR_EXPR:
        case CG::Op::MODULO_EXPR:
            break;
        default:
            return nullptr;
        }
    }
    // The cast rests on the filter above: only comparisons and the listed two-operand operators
    // get this far.
    auto* binary = static_cast<CG::BinaryExpr*>(aExpr);
    // Boolean, char, floating, integer and fixed point: no constant to infer, no shape, no
    // pointer, nothing unknown.
    auto scalar = [](CG::Expr* aOperand) {
        CG::Type* type = aOperand != nullptr ? aOperand->type() : nullptr;
        if (type == nullptr) return false;
        switch (type->kind()) {
        case 14:
        case 15:
        case 16:
        case 17:
        case 20:
        case 21:
        case 23:
            return true;
        default:
            return false;
        }
    };
    if (!scalar(binary->lhs()) || !scalar(binary->rhs())) return nullptr;
    // The two shifts differ so that equal operand types do not cancel out. With both types at
    // address 0x1000, the terms are 0x100 and 0x400, which combine to 0x500. With equal shifts the
    // result would be 0, and each pair of equal types would be spread by the kind alone.
    auto hash = (reinterpret_cast<std::uintptr_t>(binary->lhs()->type()) >> 4) ^
                (reinterpret_cast<std::uintptr_t>(binary->rhs()->type()) >> 2) ^ aExpr->kind();
    return &fBinaryMemo[hash % kBinaryMemoEntries];
}

bool QuorvelDomainTypeChecker::isExpressionSpecificToQuorvel(CG::Expr* aExpr) {
    // One unsigned comparison covers both ends of the range 4000 to 4151. A smaller kind wraps
    // round to a huge number and fails: the colon-equal kind 1150 is therefore not in the range
    // and is typed by the core switch.
    return aExpr != nullptr && aExpr->kind() - 4000U < 152U;
}

// Ties the diagnostic to the error type, so a rule can refuse an operand in a single return
// statement. expectedType does not memoize that result.
CG::Type*
QuorvelDomainTypeChecker::logErrorAndGetErrorType(CG::Node* aNode,
                                                  resource_core::BaseMsgID const& aMsg) const {
    fServices->getErrorManager()->logError(aNode, aMsg);
    return fTypeFactory.errorType();
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAQuorvelSpecificExpression(CG::Expr* aExpr) {
    switch (aExpr->kind()) {
    case CDR_DEBUG_TRANSITION_CONDITION_COVERAGE:
        return expectedOutputTypeForADebugTransitionConditionCoverageExpression(aExpr);
    case CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF:
    case CDR_DEBUG_ASSIGNMENT_COVERAGE:
        return expectedOutputTypeForADebugAssignmentCoverageExpression(aExpr);
    default:
        // The remaining kinds in the range get the unknown type without a diagnostic.
        return fTypeFactory.unknownType();
    }
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForADebugTransitionConditionCoverageExpression(
    CG::Expr* aExpr) {
    CG::Expr* operand = aExpr->numSlots() > 1 ? aExpr->slot(1) : nullptr;
    // An accepted condition still yields the unknown type, unlike assignment coverage, which takes
    // over the type of its operand.
    if (canBeUsedInABooleanCondition(typeOf(operand))) return fTypeFactory.unknownType();
    return logErrorAndGetErrorType(operand, InvalidTypeForLogicalExpression());
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForADebugAssignmentCoverageExpression(CG::Expr* aExpr) {
    CG::Expr* operand = aExpr->numSlots() > 1 ? aExpr->slot(1) : nullptr;
    if (!canBeUsedInABooleanCondition(typeOf(operand)))
        return logErrorAndGetErrorType(operand, InvalidTypeForLogicalExpression());
    // The operand's type is worked out again by its rule instead of being read from the node. This
    // goes straight to the core switch, past the memo.
    return expectedOutputTypeForACoreExpression(operand);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACoreExpression(CG::Expr* aExpr) {
    if (aExpr == nullptr) return fTypeFactory.untypedType();
    using CG::Op;
    // The operator stands for the node's class, and the static casts below depend on that. A new
    // case must cast to the class that really carries its operator.
    switch (aExpr->op()) {
    case Op::CHECK_EXPR:
        return expectedOutputTypeForACheckExpression(
            CG::Node::asserting_cast<CG::CheckExpr>(aExpr));
    case Op::CONDITIONAL_EXPR:
        return expectedOutputTypeForATernaryLogicalConditionalExpression(
            static_cast<CG::ConditionalExpr*>(aExpr));
    case Op::VECTOR_EXPR:
    case Op::MATRIX_RESHAPE_VAL_EXPR:
    case Op::MATRIX_RESHAPE_REF_EXPR:
    case Op::MATRIX_VCAT_EXPR:
        // These nodes keep the type they already carry; nothing is derived from their elements.
        return aExpr->type();
    case Op::ADD_EXPR:
        return expectedOutputTypeForAnAdditionExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::ASSIGN_EXPR:
        return expectedOutputTypeForAnAssignExpression(static_cast<CG::AssignExpr*>(aExpr));
    case Op::BITWISE_AND_EXPR:
    case Op::BITWISE_OR_EXPR:
    case Op::BITWISE_XOR_EXPR:
    case Op::MODULO_EXPR:
        return expectedOutputTypeForABinaryIntegerExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::COMPLEX_EXPR:
        return expectedOutputTypeForAComplexExpression(static_cast<CG::ComplexExpr*>(aExpr));
    case Op::DIVISION_EXPR:
        return expectedOutputTypeForADivideExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::LOGICAL_AND_EXPR:
    case Op::LOGICAL_OR_EXPR:
        return expectedOutputTypeForABinaryLogicalExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::MATRIX_EXPAND_EXPR:
    case Op::MATRIX_STATIC_EXPAND_EXPR:
        return expectedOutputTypeForAMatrixExpansionExpression(aExpr);
    case Op::MINUS_EXPR:
        return expectedOutputTypeForAMinusExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::MULTIPLY_EXPR:
        return expectedOutputTypeForAMultiplyExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::EQUAL_EXPR:
    case Op::NOT_EQUAL_EXPR:
    case Op::LESS_EXPR:
    case Op::LESS_OR_EQUAL_EXPR:
    case Op::GREATER_EXPR:
    case Op::GREATER_OR_EQUAL_EXPR:
        return expectedOutputTypeForABinaryRelationalExpression(
            static_cast<CG::BinaryExpr*>(aExpr));
    case Op::MEMBER_REF_EXPR:
        return expectedOutputTypeForAMemberReference(static_cast<CG::MemberRefExpr*>(aExpr));
    case Op::MEMBER_VAL_EXPR:
        return expectedOutputTypeForAMemberValue(static_cast<CG::MemberValExpr*>(aExpr));
    case Op::SHIFT_LEFT_EXPR:
    case Op::SHIFT_RIGHT_ARITHMETIC_EXPR:
        return expectedOutputTypeForAShiftExpression(static_cast<CG::BinaryExpr*>(aExpr));
    case Op::BITWISE_NOT_EXPR:
        return expectedOutputTypeForABitwiseNotExpression(static_cast<CG::UnaryExpr*>(aExpr));
    case Op::CAST_EXPR:
        return expectedOutputTypeForACastExpression(static_cast<CG::CastExpr*>(aExpr));
    case Op::COMPLEX_REAL_EXPR:
    case Op::COMPLEX_IMAGINARY_EXPR:
        return expectedOutputTypeForAComplexRealOrImaginaryExpression(
            static_cast<CG::UnaryExpr*>(aExpr));
    case Op::DEREF_EXPR:
        return expectedOutputTypeForADereferenceExpression(static_cast<CG::DerefExpr*>(aExpr));
    case Op::STRIP_EXPR:
        return expectedOutputTypeForAFixptStripExpression(static_cast<CG::StripExpr*>(aExpr));
    case Op::LOGICAL_NOT_EXPR:
        return expectedOutputTypeForAUnaryLogicalExpression(static_cast<CG::UnaryExpr*>(aExpr));
    case Op::MATRIX_ALL_EXPR:
    case Op::MATRIX_ANY_EXPR:
        return expectedOutputTypeForAMatrixAllOrAnyExpression(static_cast<CG::UnaryExpr*>(aExpr));
    case Op::UNARY_MINUS_EXPR:
        return expectedOutputTypeForAUnaryMinusExpression(static_cast<CG::UnaryExpr*>(aExpr));
    case Op::MATRIX_DIMS_VAL_EXPR:
        return expectedOutputTypeForAMatrixDimsValExpression(
            static_cast<CG::MatrixDimsValExpr*>(aExpr));
    case Op::MATRIX_DIMS_REF_EXPR:
        return expectedOutputTypeForAMatrixDimsRefExpression(
            static_cast<CG::MatrixDimsRefExpr*>(aExpr));
    case Op::CALL_EXPR:
        return expectedOutputTypeForACallExpression(static_cast<CG::CallExpr*>(aExpr));
    case Op::MULTI_OUTPUT_CALL_EXPR:
        return expectedOutputTypeForAMultiOutputCallExpression(
            static_cast<CG::MultiOutputCallExpr*>(aExpr));
    case Op::MATRIX_VAL_EXPR:
        return expectedOutputTypeForAMatrixValueExpression(static_cast<CG::MatrixValExpr*>(aExpr));
    case Op::MATRIX_REF_EXPR:
        return expectedOutputTypeForAMatrixReferenceExpression(
            static_cast<CG::MatrixRefExpr*>(aExpr));
    case Op::CONST_EXPR:
        return expectedOutputTypeForAConstExpression(aExpr);
    case Op::NULL_EXPR:
        return fTypeFactory.untypedType();
    case Op::SYMBOLIC_SIZE_EXPR:
        return expectedOutputTypeForASymbolicSizeExpression(aExpr);
    case Op::VAR_EXPR:
        return expectedOutputTypeForAVarExpression(static_cast<CG::VarExpr*>(aExpr));
    case Op::COLON_EQUAL_EXPR:
        return expectedOutputTypeForAColonAssignExpression(aExpr);
    default: {
        // A kind that the chart language never types.
        CG::Op op = aExpr->op();
        // NULL_EXPR has its own case above, so this assertion cannot hold here: reaching it means
        // an operator without a rule. The null result, if control gets that far, is not memoized.
        CG_ASSERT(op == CG::Op::NULL_EXPR);
        return nullptr;
    }
    }
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAVarExpression(CG::VarExpr* aExpr) {
    CG::Var* var = aExpr->var();
    // A variable node stands for the variable's location, so its type is a pointer. For an int16
    // variable the node gets pointer to int16, and the dereference above it takes the pointee and
    // arrives at int16.
    return fTypeFactory.pointerType(var != nullptr ? var->type() : nullptr);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAConstExpression(CG::Expr* aExpr) {
    CG::Const* value = static_cast<CG::ConstExpr*>(aExpr)->value();
    // A constant node without a value gets the error type, with no diagnostic logged here.
    return value != nullptr ? value->type() : fTypeFactory.errorType();
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForASymbolicSizeExpression(CG::Expr* aExpr) {
    return aExpr->type();
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForADereferenceExpression(CG::DerefExpr* aExpr) {
    // The rule goes by the operand's behavior type, which takes weak typing into account, and not
    // by the type on the operand node.
    CG::Type* behavior =
        type::getBehaviorTypeAccountingForWeakTyping(aExpr->expr(), &fTypeFactory, fCtxCoder);
    if (behavior == nullptr) return fTypeFactory.errorType();
    if (auto* pointer =
            CG::PointerType::isa(behavior) ? static_cast<CG::PointerType*>(behavior) : nullptr)
        return pointer->pointee();
    // An unknown operand gives an unknown result, so it is not turned into an error. Any other
    // type that is not a pointer becomes the error type, without a diagnostic from here.
    if (isUnknown(behavior)) return fTypeFactory.unknownType();
    return fTypeFactory.errorType();
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAFixptStripExpression(CG::StripExpr* aStripExpr) {
    // The strip node must have its type before this is called, because that type is an input to
    // the result, together with the operand's type.
    CG_ASSERT(!aStripExpr->isUntyped());
    return type::cdr_expand_type_to_matrix(aStripExpr->type(), typeOf(aStripExpr->expr()));
}

// Shared predicates.

bool QuorvelDomainTypeChecker::canBeUsedInABooleanCondition(CG::Type* aType) const {
    // The matrix layer is removed first, since the numeric test refuses matrices. An element type
    // that is still inferred or unknown is let through, while a complex one is refused.
    CG::Type* stripped = type::cdr_type_strip_off_matrix(aType);
    return isANonComplexNumericType(stripped) || CG::InferredType::isa(stripped) ||
           isUnknown(stripped);
}

bool QuorvelDomainTypeChecker::isANonComplexNumericType(CG::Type* aType) const {
    return aType != nullptr && !CG::ComplexType::isa(CG::cg_type_plain_type(aType)) &&
           !CG::MatrixType::isa(aType) && type::isStrippedOffTypeArithmetic(aType);
}

bool QuorvelDomainTypeChecker::isAllowedSubscriptType(CG::Type* aType) const {
    // Matrices and complex values are refused before the integral test, so that it cannot accept
    // them by their element type.
    if (CG::MatrixType::isa(aType)) return false;
    if (type::isTypeComplexScalarOrMatrix(aType)) return false;
    if (CG::IntegerType::isa(aType) || CG::FixptType::isa(aType)) {
        // The context's word lengths are held for the test.
        boost::shared_ptr<HWIntegerWordLengths> words = fCtx->hwIntegerWordLengths();
        // This must come before the integral test, which could otherwise accept an integer that
        // needs several machine words.
        if (isMultiWordType(aType, *words)) return false;
    }
    if (type::isStrippedOffTypeIntegral(aType)) return true;
    if (aType == nullptr) return false;
    // Kinds 2 and 3 are those isUnknown accepts, so a subscript of unknown type is not refused.
    switch (aType->kind()) {
    case 2:
    case 3:
    case 16:
    case 17:
    case 19:
    case 23:
        return true;
    default:
        return type::isPxArray(aType);
    }
}

bool QuorvelDomainTypeChecker::isMultiWordType(CG::Type* aType,
                                               HWIntegerWordLengths const& aWordLengths) const {
    if (!CG::IntegerType::isa(aType) && !CG::FixptType::isa(aType)) return false;
    int bits = static_cast<CG::QuasiNumericType*>(aType)->numBits();
    // Up to 32 bits the answer is no without asking the target: a 16-bit type stops at the first
    // test, while a 64-bit type depends on the word lengths.
    return bits > 32 && aWordLengths.needsMultipleWords(bits);
}

bool QuorvelDomainTypeChecker::isHardwareImplementationUsesLogicalShiftOperations() const {
    return !fCtx->isShiftRightArithmetic();
}

CG::Type* QuorvelDomainTypeChecker::getPlainBaseTypeOf(CG::PointerType* aPointer) const {
    return CG::cg_type_plain_type(aPointer->pointee());
}

// Compares only the plain element types. Shape and complexity are dropped on both sides, so a
// caller to whom they matter must check them separately.
bool QuorvelDomainTypeChecker::areTypesCompatible(CG::Type* aA, CG::Type* aB) const {
    CG::Type* a = CG::cg_type_plain_type(type::cdr_type_strip_off_complex_and_matrix(aA));
    CG::Type* b = CG::cg_type_plain_type(type::cdr_type_strip_off_complex_and_matrix(aB));
    // Null is compatible only with null, and the early return keeps equals from being called on a
    // null type.
    if (a == nullptr || b == nullptr) return a == b;
    return a->equals(b);
}

bool QuorvelDomainTypeChecker::arePointersCompatible(CG::PointerType* aLhs,
                                                     CG::PointerType* aRhs) const {
    CG::Type* lhs = aLhs->pointee();
    CG::Type* rhs = aRhs->pointee();
    if (areTypesCompatible(lhs, rhs)) return true;
    // A pointee of kind 5 on either side matches whatever the other side points to.
    return (lhs != nullptr && lhs->kind() == 5) || (rhs != nullptr && rhs->kind() == 5);
}

bool QuorvelDomainTypeChecker::isInt8PointerPassedToPointerOfChar(CG::PointerType* aLhs,
                                                                  CG::PointerType* aRhs) const {
    CG::Type* lhs = aLhs->pointee();
    CG::Type* rhs = aRhs->pointee();
    // The test runs one way: the left side must have the kind 15 pointee and the right side the
    // 8-bit integer. Swapping the arguments changes the answer. Only the width is checked, not the
    // sign.
    return lhs != nullptr && lhs->kind() == 15 && CG::IntegerType::isa(rhs) &&
           static_cast<CG::IntegerType*>(rhs)->numBits() == 8;
}

bool QuorvelDomainTypeChecker::isCompatibleInt8MatrixPassedToCharMatrix(
    CG::MatrixType* aLhs, CG::MatrixType* aRhs) const {
    // Shapes are compared first, as the element test below would accept matrices of different
    // sizes.
    if (!type::areShapesCastablyEqual(aLhs, aRhs, false)) return false;
    CG::Type* lhs = aLhs->base();
    CG::Type* rhs = aRhs->base();
    return lhs != nullptr && lhs->kind() == 15 && CG::IntegerType::isa(rhs) &&
           static_cast<CG::IntegerType*>(rhs)->numBits() == 8;
}

bool QuorvelDomainTypeChecker::areTypesCompatibleStructsOrCompatibleUnions(CG::Type* aA,
                                                                           CG::Type* aB) const {
    CG::Type* a = type::cdr_type_strip_off_matrix(aA);
    CG::Type* b = type::cdr_type_strip_off_matrix(aB);
    bool bothStructs = CG::StructType::isa(a) && CG::StructType::isa(b);
    bool bothUnions = CG::UnionType::isa(a) && CG::UnionType::isa(b);
    // A struct against a union is refused here, before either comparison is tried.
    if (!bothStructs && !bothUnions) return false;
    return areTypesCompatible(a, b) || type::areStructTypesRowMajorCompatible(a, b);
}

bool QuorvelDomainTypeChecker::areBothTypesEitherAPointerTypeOrAnArithmeticType(
    CG::Type* aA, CG::Type* aB) const {
    auto either = [](CG::Type* aType) {
        return CG::PointerType::isa(aType) || type::isStrippedOffTypeArithmetic(aType);
    };
    return either(aA) && either(aB);
}

bool QuorvelDomainTypeChecker::isNotAnAllowedTypeConversionWithAStructType(CG::Type* aFrom,
                                                                           CG::Type* aTo) const {
    // True is the refusing answer. The same type object on both sides is allowed, and so is a
    // struct against an mxArray-like type in either direction; what remains depends on row-major
    // compatibility.
    if (aFrom == aTo) return false;
    if ((type::isStrippedOffTypeAStruct(aFrom) && type::isPxArray(aTo)) ||
        (type::isStrippedOffTypeAStruct(aTo) && type::isPxArray(aFrom)))
        return false;
    return !type::areStructTypesRowMajorCompatible(type::cdr_type_strip_off_matrix(aTo),
                                                   type::cdr_type_strip_off_matrix(aFrom));
}

bool QuorvelDomainTypeChecker::isStringOrPointerToChar(CG::Type* aType) const {
    if (aType == nullptr) return false;
    if (aType->kind() == 1) return true;
    if (!CG::PointerType::isa(aType)) return false;
    CG::Type* pointee = static_cast<CG::PointerType*>(aType)->pointee();
    return pointee != nullptr && pointee->kind() == 15;
}

bool QuorvelDomainTypeChecker::isAForwardReferencedFunctionCall(CG::AbstractCallExpr* aCall) const {
    return aCall->calleeFcnOrNull() == nullptr;
}

bool QuorvelDomainTypeChecker::isExpressionRepresentsANullConstant(CG::Expr* aExpr) const {
    if (!CG::ConstExpr::isa(aExpr)) return false;
    CG::Const* value = static_cast<CG::ConstExpr*>(aExpr)->value();
    // Only a literal zero counts. A zero beneath a cast or a unary minus is not found, because the
    // node itself must be the constant.
    return CG::QuasiNumericConst::isa(value) && CG::QuasiNumericType::isa(value->type()) &&
           static_cast<CG::QuasiNumericConst*>(value)->isZero();
}

// Returns null both for a node that is not a constant and for a constant that is not numeric, so
// callers must test the result before using it.
CG::NumericConst*
QuorvelDomainTypeChecker::extractNumericConstFromIfPossible(CG::Expr* aExpr) const {
    if (!CG::ConstExpr::isa(aExpr)) return nullptr;
    CG::Const* value = static_cast<CG::ConstExpr*>(aExpr)->value();
    return CG::NumericConst::isa(value) ? static_cast<CG::NumericConst*>(value) : nullptr;
}

bool QuorvelDomainTypeChecker::hasANegativeConstantValue(CG::Expr* aExpr) const {
    // A negative number can appear as a minus above a positive literal or as a negative literal.
    // Minus over 3 gives true, as does a literal of -3; minus over 0 or over a literal of -3 gives
    // false. Only one minus is looked through, so a double minus over 3 gives false.
    if (CG::UnaryMinusExpr::isa(aExpr)) {
        CG::NumericConst* value =
            extractNumericConstFromIfPossible(static_cast<CG::UnaryMinusExpr*>(aExpr)->expr());
        return value != nullptr && value->fxpValue().isLargeThanZero();
    }
    CG::NumericConst* value = extractNumericConstFromIfPossible(aExpr);
    return value != nullptr && value->fxpValue().isNegative();
}

// The mismatch record of a call from a chart into a block-diagram function.

void QuorvelDomainTypeChecker::checkDaskernFcnInportTypeMismatchInCalChart(
    CG::FcnType*, CG::AbstractCallExpr* aCall, CG::Var* aFormal, CG::Expr* aActual,
    CG::Type* aFormalType) const {
    // Records a mismatch between the argument and the formal parameter and logs no diagnostic. The
    // early returns restrict this to calls of Daskern functions with the option on, from a chart
    // whose action language is 0.
    CG::Type* actualType = typeOf(aActual);
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aCall->calleeFcnOrNull());
    if (info == nullptr || !info->isDaskernFcn()) return;
    TransformOptions const* options = fServices->getOptions();
    if (options == nullptr || !options->option15()) return;
    cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder();
    if (chartCoder == nullptr) return;
    {
        // The inner block ends the chart handle's life before the comparison and the recording
        // begin.
        ir::Chart chart = chartCoder->getChart();
        if (!chart || chart->getActionLanguage() != 0) return;
    }
    if (actualType != nullptr && aFormalType != nullptr && actualType->equals(aFormalType)) return;
    // Catches the case where both types are null, which the test above skips. If just one is null,
    // the mismatch is recorded.
    if (actualType == aFormalType) return;

    LoweringService* lowering = fServices->getLoweringService();
    // The braces give the fields a defined start, so inportObjectId keeps its initial value when
    // the formal has no variable info or no symbol.
    InportTypeMismatchRecord record{};
    record.inportMismatchValue14 = lowering->inportMismatchValue14(aActual);
    record.inportMismatchValue15 = lowering->inportMismatchValue15(aActual);
    if (cdr::VarInfo const* varInfo = fCtxCoder->getVarInfo(aFormal)) {
        ir::Symbol symbol = varInfo->getObject();
        if (symbol) record.inportObjectId = symbol->getTarid();
    }
    record.fcnObjectId = info->getObjectId();
    record.isNumericInport = type::isStrippedOffTypeNumeric(aFormalType);
    // Duplicates are not filtered: two calls with the same mismatch leave two records. They stay
    // in this object until the destructor hands them to the coder context.
    fInportMismatchMemento->fRecords.push_back(record);
}

} // namespace QV::xform
