/*
 * Settles constants whose type depends on where they stand, in two passes over a function's graph.
 * The first turns colon-equal assignments into plain ones and hands the left side's element type
 * to the operator or constant on the right. The second walks the statements for expressions still
 * of inferred type and lets the parent operator choose. Both hand the constant to
 * ConstantOfflineConverter, through convertOffline or, for fixed-point products and quotients,
 * with a type from a promotion rule. A constant that gets no type is reported as an error. The
 * graph itself carries the results from the first pass to the second.
 */
#include "type/QuorvelContextSensitiveTypeChecking.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "foundation/Assert.hpp"
#include "foundation/BaseMsgID.hpp"
#include "framework/Dictionary.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "type/FixptPromotionRules.hpp"
#include "type/OfflineConstantConverter.hpp"
#include "type/TypeTools.hpp"

QV_XFORM_REGISTER(QuorvelContextSensitiveTypeChecking)

namespace QV::xform {

namespace {

/// The chart's assignment-coverage definition; what it covers is its second operand.

resource_core::BaseMsgID message(char const* aComponent, char const* aIdentifier) {
    // The zero is the number of message arguments. A message with arguments needs its count here
    // and a value for each, as the converter's range warning does with 2.
    return resource_core::BaseMsgID(aComponent, aIdentifier, 0);
}

resource_core::BaseMsgID multiplicationBiasMessage() {
    return message("Quorvel:TypeChecking", "FixedPointMultiplicationDoesNotSupportNonZeroBiases");
}

resource_core::BaseMsgID divisionBiasMessage() {
    return message("Quorvel:TypeChecking", "FixedPointDivisionDoesNotSupportNonZeroBiases");
}

// Null does not count as unknown: an expression without a type can still be given one, while an
// unknown type is kept. A constant of either kind is stored as a double by createConstToReplace.
bool isUnknown(CG::Type const* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}

bool isDouble(CG::Type const* aType) { return aType != nullptr && aType->kind() == 16; }

/// A fixed-point type whose bias is not exactly zero.
bool hasNonZeroBias(CG::Type const* aType) {
    // The isa test has to come first because the cast is unchecked. The comparison is exact, so
    // even a tiny bias counts.
    return CG::FixptType::isa(aType) && static_cast<CG::FixptType const*>(aType)->bias() != 0.0;
}

/// The type that a constant takes beside a value of aType: its element; double for the numeric
/// language's array, whose elements are doubles; and for a char the signed 8-bit integer that
/// holds its code, as a char constant does.
CG::Type* elementTypeOf(CG::Type* aType) {
    // Tested before any stripping, so that the array is answered here and not passed to the strip
    // function.
    if (CG::PointerType::isanPxArrayType(aType)) return CG::TypeFactory(aType->ctx()).doubleType();
    CG::Type* element = type::cdr_type_strip_off_complex_and_matrix(aType);
    if (element != nullptr && element->typeKind() == CG::TypeKind::Char)
        return CG::TypeFactory(element->ctx()).sint8Type();
    // A null from the stripping is handed on; canHoldAConstant turns it down later.
    return element;
}

/// Whether a constant can be made of aType: floating, unknown, or with a fixed-point form.
bool canHoldAConstant(CG::Type* aType) {
    // Null arrives here when a call has no formal type for the input, and it leads to the
    // unsettled report.
    if (aType == nullptr) return false;
    // These kinds match the explicit cases of createConstToReplace. Any other type falls to its
    // default case, which asserts a fixed-point form, so the two lists must change together.
    if (aType->kind() == 16 || aType->kind() == 17 || isUnknown(aType)) return true;
    CG::Type* fixpointType = aType;
    // The conversion writes through the pointer, so it is given a local copy and aType stays as it
    // was.
    type::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(&fixpointType);
    return CG::FixptType::isa(fixpointType);
}

/// The operand of a binary expression that is not aOperand.
CG::Expr* otherOperandOf(CG::BinaryExpr* aExpr, CG::Expr* aOperand) {
    // Compares node identity, so aOperand must be a direct operand. For x + - 3 that is the minus,
    // not the 3 beneath it; given the 3, this would answer with x only by chance of its being on
    // the left.
    return aExpr->lhs() == aOperand ? aExpr->rhs() : aExpr->lhs();
}

/// The other operand's type in fixed-point form, or null when it has none.
CG::FixptType* otherOperandFixptType(CG::BinaryExpr* aExpr, CG::Expr* aConstant) {
    // The local variable is rewritten, not the operand: an integer operand keeps its own type in
    // the tree.
    CG::Type* otherOperandType = otherOperandOf(aExpr, aConstant)->type();
    type::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(&otherOperandType);
    return CG::FixptType::isa(otherOperandType) ? static_cast<CG::FixptType*>(otherOperandType)
                                                : nullptr;
}

} // namespace

void QuorvelContextSensitiveTypeChecking::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    // A function without coder information, or one not eligible, is left exactly as it is, its
    // colon-equal expressions included.
    if (info == nullptr || !info->isEligibleForTransforms()) return;
    CG::Cfg* cfg = aFcn->cfg();
    // This pass must come first. The second has no case for a colon-equal parent, so a constant
    // directly under one would be reported as unsettled instead of taking the left side's type.
    lowerColonEqualOperatorsIn(cfg);
    lowerRemainingContextSensitiveConstantsIn(cfg);
    // Done once, after both walks have ended, so the graph is not compacted under a running
    // iterator.
    if (cfg != nullptr) cfg->makeCompact();
}

// Colon-equal assignments.

bool QuorvelContextSensitiveTypeChecking::isAColonEqualExpr(CG::Node* aNode) {
    return aNode != nullptr && aNode->op() == CG::Op::COLON_EQUAL_EXPR;
}

void QuorvelContextSensitiveTypeChecking::lowerColonEqualOperatorsIn(CG::Cfg* aCfg) const {
    if (aCfg == nullptr) return;
    // The walk yields a statement's expressions after their operands; the colon-equal expression
    // just yielded may be replaced.
    for (CG::Node* node : CG::OrderedCfgNodeIterator(aCfg))
        if (isAColonEqualExpr(node)) lowerColonEqualExpr(node);
}

void QuorvelContextSensitiveTypeChecking::lowerColonEqualExpr(CG::Node* aColonEqual) const {
    CG::Expr* lhs = aColonEqual->slot(0);
    CG::Expr* rhs = aColonEqual->slot(1);
    CG::Type* lhsType = lhs != nullptr ? lhs->type() : nullptr;
    // The left side is typed as a pointer to the place written, so the element type comes from the
    // pointee. With another left type nothing is converted here; a bare constant on the right then
    // meets the assignment case of the second pass.
    if (CG::PointerType::isa(lhsType) && rhs != nullptr) {
        CG::Type* pointee =
            CG::cg_type_plain_type(static_cast<CG::PointerType*>(lhsType)->pointee());
        if (type::isStrippedOffTypeArithmetic(pointee)) {
            CG::Type* element = type::cdr_type_strip_off_complex_and_matrix(pointee);
            // Must precede the unary minus test, since a chain such as - - 3 is a unary minus too.
            // Tested the other way round, the minus would merely be retyped and the constant would
            // not be converted here.
            if (ConstantOfflineConverter::isAConstantOrASequenceOfUnaryMinusesEndingWithAConstant(
                    rhs)) {
                convertOffline(rhs, element);
            } else if (CG::UnaryMinusExpr::isa(rhs)) {
                // Retypes the minus alone. In a := - (u + 3) the 3 is left to the second pass,
                // which types it from the sum.
                forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValid(rhs, element);
            } else if (CG::AddExpr::isa(rhs) || CG::MinusExpr::isa(rhs)) {
                // Sets the type of the sum itself; its operands keep theirs. The next call then
                // converts a constant operand, with the element type as the preferred target.
                forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValid(rhs, element);
                convertAnyContextSensitiveConstantInAddSubExprUsingOfflineConversion(
                    static_cast<CG::BinaryExpr*>(rhs), element);
            } else if (CG::MultiplyExpr::isa(rhs)) {
                forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValidForMultiplication(
                    rhs, element);
                convertAnyContextSensitiveConstantInMultExprUsingOfflineConversion(
                    static_cast<CG::MultiplyExpr*>(rhs), element);
            } else if (CG::DivideExpr::isa(rhs)) {
                forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValidForDivision(rhs,
                                                                                         element);
                convertAnyContextSensitiveConstantInDivideExprUsingOfflineConversion(
                    static_cast<CG::DivideExpr*>(rhs), element);
            }
        }
    }
    // Stands outside the type tests, so the colon-equal expression is replaced even when its right
    // side needed no conversion or could not get one.
    replaceTheColonEqualExprByAnAssignExpr(aColonEqual);
}

void QuorvelContextSensitiveTypeChecking::replaceTheColonEqualExprByAnAssignExpr(
    CG::Node* aColonEqual) const {
    CG::CoreConstructionFacade facade(
        aColonEqual->cfg()->fcn(), aColonEqual->ctx()->defaultTypeChecker(), nullptr, false, false);
    // The sides are read again: a conversion puts its constant where the chain of minuses stood.
    CG::Expr* assignment = facade.assignE(aColonEqual->slot(0), aColonEqual->slot(1));
    // The parent goes on seeing the type it saw before, whatever type the facade gave the new
    // assignment.
    assignment->setType(aColonEqual->type());
    CG::Node* parentNode = aColonEqual->parent();
    CG_ASSERT(parentNode != nullptr);
    // Taking the colon-equal expression's place detaches it and marks the graph changed.
    parentNode->setSlot(aColonEqual->slotInParent(), assignment);
    // The old flags are kept by the or, since the call overwrites the whole word. The second pass
    // skips nodes that carry the replaced flag.
    aColonEqual->overwriteAllFlags(aColonEqual->flags() | CG::kReplacedFlag);
}

void QuorvelContextSensitiveTypeChecking::
    forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValid(CG::Expr* aExpr,
                                                                  CG::Type* aType) {
    CG::Type* exprType = aExpr->type();
    // An unknown type is kept, so forcing the left side's type onto it is not attempted.
    if (isUnknown(exprType)) return;
    // aType is a bare element type, so the expression's present type must supply the shape and
    // complexity. Without a present type there is no shape to keep and aType is used directly.
    aExpr->setType(exprType != nullptr ? type::expandWithShapeAndComplexity(aType, exprType)
                                       : aType);
}

void QuorvelContextSensitiveTypeChecking::
    forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValidForMultiplication(
        CG::Expr* aExpr, CG::Type* aType) const {
    // The bias checked is that of the assignment's target, which is about to become the product's
    // type. The operands' biases are not looked at here.
    if (hasNonZeroBias(aType))
        fServices->getErrorManager()->reportError(aExpr, multiplicationBiasMessage());
    forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValid(aExpr, aType);
}

void QuorvelContextSensitiveTypeChecking::
    forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValidForDivision(
        CG::Expr* aExpr, CG::Type* aType) const {
    if (hasNonZeroBias(aType))
        fServices->getErrorManager()->reportError(aExpr, divisionBiasMessage());
    forceTheExpressionToBeOfTheTypeOfTheLeftHandSideIfThisIsValid(aExpr, aType);
}

// The remaining constants.

void QuorvelContextSensitiveTypeChecking::lowerRemainingContextSensitiveConstantsIn(
    CG::Cfg* aCfg) const {
    if (aCfg == nullptr) return;
    // Needs the colon-equal lowering to be finished. A null graph has already been turned away
    // above.
    for (CG::Stmt* stmt : CG::statements(aCfg)) {
        // Parents come before their operands. A converted chain of minuses hangs from nothing
        // afterwards and is not entered; its constant already stands in the parent.
        for (CG::ExprPreOrderIterator walk(stmt, false); CG::Expr* expr = walk.current();
             walk.advance()) {
            if ((expr->flags() & CG::kReplacedFlag) != 0) {
                // Taken out by a conversion, with what it held.
                walk.abandonSubtree();
                // The loop's advance still runs after this, and moves on past the abandoned
                // subtree.
                continue;
            }
            // A settled expression is passed over, but the walk still enters its operands, so the
            // 3 in an int16 sum is found.
            if (!CG::InferredType::isa(expr->type())) continue;
            // Because parents come first, a chain of minuses is met at its topmost minus and
            // converted from there as a whole. In x + - - 3 the sum is the parent consulted, and
            // it ends up holding the 3 directly.
            bool isAConstantExpression =
                CG::ConstExpr::isa(expr) || CG::UnaryExpr::isa(expr) ||
                (expr->kind() == CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF);
            if (!isAConstantExpression) {
                // A node that passes its operand's type on: the constant below it is not settled.
                reportUnsettled(expr);
                // Leaving the subtree gives one error for the whole expression instead of further
                // ones for the constants beneath it.
                walk.abandonSubtree();
                continue;
            }
            // A coverage definition is typed by its own parent; the converter then steps down to
            // the second operand and converts that.
            inferContextSensitiveConstantIn(expr);
        }
    }
}

void QuorvelContextSensitiveTypeChecking::inferContextSensitiveConstantIn(CG::Expr* aExpr) const {
    // The operator above decides the type, so the choice rests on the parent. Some handlers
    // receive just the parent and find the constant again themselves; others need aExpr to tell
    // which operand it is.
    CG::Node* parent = aExpr->parent();
    CG_ASSERT(parent != nullptr);
    // The chart's own kinds lie outside the IR's enumeration.
    if (parent->kind() == CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF)
        return convertOffline(aExpr, intType(parent->ctx()));
    // Tested by class ahead of the switch, so the comparison operators need no cases of their own.
    if (CG::RelationalExpr::isa(parent))
        return convertTheContextSensitiveConstantInRelationalExprUsingOfflineConversion(
            static_cast<CG::RelationalExpr*>(parent), aExpr);
    switch (parent->op()) {
    case CG::Op::BITWISE_AND_EXPR:
    case CG::Op::BITWISE_OR_EXPR:
    case CG::Op::BITWISE_XOR_EXPR:
    case CG::Op::MODULO_EXPR:
        convertTheContextSensitiveConstantInBinaryIntegerExprUsingOfflineConversion(
            static_cast<CG::BinaryExpr*>(parent), aExpr);
        return;
    case CG::Op::ADD_EXPR:
    case CG::Op::MINUS_EXPR:
        // Null says that no assignment target is known, which leaves the other operand to decide.
        convertAnyContextSensitiveConstantInAddSubExprUsingOfflineConversion(
            static_cast<CG::BinaryExpr*>(parent), nullptr);
        return;
    case CG::Op::MULTIPLY_EXPR:
        convertAnyContextSensitiveConstantInMultExprUsingOfflineConversion(
            static_cast<CG::MultiplyExpr*>(parent), nullptr);
        return;
    case CG::Op::DIVISION_EXPR:
        convertAnyContextSensitiveConstantInDivideExprUsingOfflineConversion(
            static_cast<CG::DivideExpr*>(parent), nullptr);
        return;
    case CG::Op::ASSIGN_EXPR:
        convertTheContextSensitiveConstantInAssignExprUsingOfflineConversion(
            static_cast<CG::AssignExpr*>(parent));
        return;
    case CG::Op::CONDITIONAL_EXPR:
        convertTheContextSensitiveConstantInTernaryLogicalConditionUsingOfflineConversion(
            static_cast<CG::ConditionalExpr*>(parent), aExpr);
        return;
    case CG::Op::CALL_EXPR:
    case CG::Op::MULTI_OUTPUT_CALL_EXPR:
        convertTheContextSensitiveConstantInAbstractCallExprUsingOfflineConversion(
            static_cast<CG::AbstractCallExpr*>(parent), aExpr);
        return;
    case CG::Op::CAST_EXPR:
        // The cast stays in the tree; its operand simply takes the element type that the cast
        // already produces.
        convertOffline(aExpr, elementTypeOf(static_cast<CG::Expr*>(parent)->type()));
        return;
    case CG::Op::LOGICAL_AND_EXPR:
    case CG::Op::LOGICAL_OR_EXPR:
    case CG::Op::SHIFT_LEFT_EXPR:
    case CG::Op::SHIFT_RIGHT_ARITHMETIC_EXPR:
    case CG::Op::LOGICAL_NOT_EXPR:
    case CG::Op::MATRIX_VAL_EXPR:
    case CG::Op::MATRIX_REF_EXPR:
        // The position of the constant does not matter here: in a shift, the value shifted and the
        // shift count both become int.
        convertOffline(aExpr, intType(parent->ctx()));
        return;
    case CG::Op::UNARY_MINUS_EXPR:
        // Inside a chain of minuses: the chain is settled, or reported, at its top.
        return;
    default:
        // An if, a bitwise not, any place where no operator gives the constant a type.
        reportUnsettled(aExpr);
        return;
    }
}

// Returns null when neither type is floating, which tells the caller to go on with fixed-point
// rules. One floating side is enough, and double wins over single: an int16 target with a single
// operand gives single, a single target with a double operand gives double. aType is null in the
// second pass.
CG::Type*
QuorvelContextSensitiveTypeChecking::inferTheTypeForTheConstantIfItShouldBeADoubleOrASingleType(
    CG::BinaryExpr* aExpr, CG::Expr* aConstant, CG::Type* aType) {
    CG::Type* otherType = otherOperandOf(aExpr, aConstant)->type();
    if (!type::isStrippedOffTypeAReal(aType) && !type::isStrippedOffTypeAReal(otherType))
        return nullptr;
    CG::TypeFactory types(aExpr->ctx());
    // The numeric language's array holds doubles.
    if (isDouble(elementTypeOf(aType)) || isDouble(elementTypeOf(otherType)))
        return types.doubleType();
    return types.singleType();
}

int QuorvelContextSensitiveTypeChecking::findInputIndexOfIn(CG::Expr* aExpr,
                                                            CG::AbstractCallExpr* aCall) {
    // Matches by node identity, so aExpr must be the input itself and not something inside it.
    for (std::uint32_t i = 0; i < aCall->numInputs(); ++i)
        if (aCall->input(i) == aExpr) return static_cast<int>(i);
    return -1;
}

CG::Type* QuorvelContextSensitiveTypeChecking::intType(CG::Ctx* aCtx) {
    return CG::TypeFactory(aCtx).embeddedIntType();
}

// Conversions by operator.

void QuorvelContextSensitiveTypeChecking::
    convertAnyContextSensitiveConstantInAddSubExprUsingOfflineConversion(CG::BinaryExpr* aExpr,
                                                                         CG::Type* aType) const {
    // No constant is an ordinary outcome, since the first pass comes here for sums of plain
    // variables too.
    CG::Expr* constant = type::getInferredConstantExpressionIfItExistsIn(aExpr);
    if (constant == nullptr) return;
    CG::Type* target =
        inferTheTypeForTheConstantIfItShouldBeADoubleOrASingleType(aExpr, constant, aType);
    // Floating types come first, then the assignment's element type, then the other operand's.
    // With int16 y and int8 u, y := u + 3 makes the 3 int16; where no target is passed, u + 3
    // makes it int8.
    if (target == nullptr) target = aType;
    if (target == nullptr) target = otherOperandFixptType(aExpr, constant);
    // Beside an operand of unknown type the sum has no type to give the constant.
    if (target == nullptr) return reportUnsettled(constant);
    convertOffline(constant, target);
}

void QuorvelContextSensitiveTypeChecking::
    convertAnyContextSensitiveConstantInMultExprUsingOfflineConversion(CG::MultiplyExpr* aExpr,
                                                                       CG::Type* aType) const {
    CG::Expr* constant = type::getInferredConstantExpressionIfItExistsIn(aExpr);
    if (constant == nullptr) return;
    // Floating products are settled here because the fixed-point path needs the other operand to
    // have a fixed-point form.
    if (CG::Type* target =
            inferTheTypeForTheConstantIfItShouldBeADoubleOrASingleType(aExpr, constant, aType))
        return convertOffline(constant, target);
    convertTheContextSensitiveConstantInMultExprAsAFixpointUsingOfflineConversion(constant, aExpr,
                                                                                  aType);
}

void QuorvelContextSensitiveTypeChecking::
    convertAnyContextSensitiveConstantInDivideExprUsingOfflineConversion(CG::DivideExpr* aExpr,
                                                                         CG::Type* aType) const {
    CG::Expr* constant = type::getInferredConstantExpressionIfItExistsIn(aExpr);
    if (constant == nullptr) return;
    // As in a product, a floating target or operand settles the constant before any scaling is
    // considered: 1 / x with single x makes the 1 single.
    if (CG::Type* target =
            inferTheTypeForTheConstantIfItShouldBeADoubleOrASingleType(aExpr, constant, aType))
        return convertOffline(constant, target);
    convertTheContextSensitiveConstantInDivideExprAsAFixpointUsingOfflineConversion(constant, aExpr,
                                                                                    aType);
}

CG::FixptType* QuorvelContextSensitiveTypeChecking::fixptOperandBesideConstant(
    CG::Expr* aConstant, CG::BinaryExpr* aExpr, CG::Type* aType,
    resource_core::BaseMsgID const& aBiasMessage) const {
    if (hasNonZeroBias(aType)) fServices->getErrorManager()->reportError(aExpr, aBiasMessage);
    CG::FixptType* otherOperandType = otherOperandFixptType(aExpr, aConstant);
    // Beside an operand of unknown type the product or quotient has no scaling to give the
    // constant.
    if (otherOperandType == nullptr) {
        // The error is reported here, so callers that receive null just return and must not report
        // again.
        reportUnsettled(aConstant);
        return nullptr;
    }
    // A biased operand is a broken precondition at this point, checked by assertion and not
    // reported to the user.
    CG_ASSERT(CG::FixptType::isa(otherOperandType) &&
              CG::FixptType::cast(otherOperandType)->bias() == 0.0);
    return otherOperandType;
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInMultExprAsAFixpointUsingOfflineConversion(
        CG::Expr* aConstant, CG::MultiplyExpr* aExpr, CG::Type* aType) const {
    CG::FixptType* otherOperandType =
        fixptOperandBesideConstant(aConstant, aExpr, aType, multiplicationBiasMessage());
    if (otherOperandType == nullptr) return;
    ErrorManager* errorManager = fServices->getErrorManager();
    // Built before the type is known because the rule depends on the value. Construction reads the
    // signed value and leaves the tree alone: for x * - 3 the rule is given -3, not 3.
    ConstantOfflineConverter converter(aConstant, errorManager);
    CG::TypeFactory types(aExpr->ctx());
    CG::Type* inferredTypeForConstant =
        PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointMultiplicationOperation(
            &types, errorManager, otherOperandType, converter.getNewValue())
            .execute();
    CG_ASSERT(CG::FixptType::isa(inferredTypeForConstant));
    // The same converter is used again, so the value that chose the type is the value stored.
    converter.convertConstantExpressionTo(inferredTypeForConstant);
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInDivideExprAsAFixpointUsingOfflineConversion(
        CG::Expr* aConstant, CG::DivideExpr* aExpr, CG::Type* aType) const {
    CG::FixptType* otherOperandType =
        fixptOperandBesideConstant(aConstant, aExpr, aType, divisionBiasMessage());
    if (otherOperandType == nullptr) return;
    ErrorManager* errorManager = fServices->getErrorManager();
    ConstantOfflineConverter converter(aConstant, errorManager);
    CG::TypeFactory types(aExpr->ctx());
    // The last argument tells the divisor from the dividend: true for x / 3, false for 3 / x.
    CG::Type* inferredTypeForConstant =
        PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation(
            &types, errorManager, otherOperandType, converter.getNewValue(),
            aConstant == aExpr->rhs())
            .execute();
    CG_ASSERT(CG::FixptType::isa(inferredTypeForConstant));
    converter.convertConstantExpressionTo(inferredTypeForConstant);
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInAssignExprUsingOfflineConversion(
        CG::AssignExpr* aAssignExpr) const {
    // The handler is not told which side brought it here. This check makes sure that it is the
    // right side, the one converted below.
    CG_ASSERT(CG::InferredType::isa(aAssignExpr->rhs()->type()));
    CG::Type* lhsType = aAssignExpr->lhs()->type();
    // A place of unknown type takes the constant as a value of unknown type.
    CG::Type* target = lhsType;
    if (!isUnknown(lhsType)) {
        CG_ASSERT(CG::PointerType::isa(lhsType));
        target = type::cdr_type_strip_off_complex_and_matrix(
            CG::cg_type_plain_type(static_cast<CG::PointerType*>(lhsType)->pointee()));
    }
    convertOffline(aAssignExpr->rhs(), target);
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInAbstractCallExprUsingOfflineConversion(
        CG::AbstractCallExpr* aCall, CG::Expr* aExpr) const {
    // Gives -1 when aExpr is not an input of the call. That is ruled out before the index is cast
    // to an unsigned type, where it would become huge.
    int inputIndex = findInputIndexOfIn(aExpr, aCall);
    CG_ASSERT(inputIndex >= 0);
    CG::FcnType* fcnType = aCall->calleeFcnType();
    CG::Type* formalType = nullptr;
    if (fcnType != nullptr) {
        std::vector<CG::Type*> const& inputs = fcnType->inputs();
        auto index = static_cast<std::size_t>(inputIndex);
        // Inputs past the declared ones take the last formal's type if the function is variadic:
        // with two formals, input 3 uses inputs[1]. Otherwise the formal type stays null and the
        // constant ends as unsettled.
        if (index < inputs.size())
            formalType = inputs[index];
        else if (CG::FcnType::IsVariadicT(fcnType) && !inputs.empty())
            formalType = inputs.back();
    }
    // Has to be caught before convertOffline, because elementTypeOf answers double for such an
    // array and the constant could be converted to a double where an array is expected.
    if (CG::PointerType::isanPxArrayType(formalType)) return reportUnsettled(aExpr);
    convertOffline(aExpr, type::cdr_type_strip_off_complex_and_matrix(formalType));
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInRelationalExprUsingOfflineConversion(
        CG::RelationalExpr* aExpr, CG::Expr* aConstant) const {
    // The result type of the comparison plays no part. In c == 65 with a char c, the 65 becomes a
    // signed 8-bit integer.
    convertOffline(aConstant, elementTypeOf(otherOperandOf(aExpr, aConstant)->type()));
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInBinaryIntegerExprUsingOfflineConversion(
        CG::BinaryExpr* aExpr, CG::Expr* aConstant) const {
    CG::Type* otherType = otherOperandOf(aExpr, aConstant)->type();
    // In u & 15 with a uint8 u the 15 becomes uint8; beside an operand that is not integral it
    // becomes int.
    convertOffline(aConstant, type::isStrippedOffTypeIntegral(otherType)
                                  ? type::cdr_type_strip_off_complex_and_matrix(otherType)
                                  : intType(aExpr->ctx()));
}

void QuorvelContextSensitiveTypeChecking::
    convertTheContextSensitiveConstantInTernaryLogicalConditionUsingOfflineConversion(
        CG::ConditionalExpr* aConditionalExpr, CG::Expr* aExpr) const {
    // A condition is tested against zero whatever its type: nothing settles it.
    if (aConditionalExpr->condition() == aExpr) return reportUnsettled(aExpr);
    // The other branch alone decides, not the use made of the result: in c ? 3 : y with int16 y,
    // the 3 becomes int16.
    CG::Expr* otherBranch = aConditionalExpr->thenExpr() == aExpr ? aConditionalExpr->elseExpr()
                                                                  : aConditionalExpr->thenExpr();
    // A branch of matrix or complex type gives the constant its element type; the conditional
    // makes the constant's value its own shape.
    convertOffline(aExpr, elementTypeOf(otherBranch->type()));
}

// Helpers.

void QuorvelContextSensitiveTypeChecking::convertOffline(CG::Expr* aConstant,
                                                         CG::Type* aType) const {
    // Some callers pass a type already reduced by elementTypeOf and others a raw one, so the
    // reduction is done here for both.
    CG::Type* target = elementTypeOf(aType);
    // Must be decided before the converter starts: it flags the minuses as replaced before it
    // builds the new constant, so a type refused later would leave the tree half changed.
    if (!canHoldAConstant(target)) return reportUnsettled(aConstant);
    ConstantOfflineConverter::convertConstantExpressionTo(aConstant, target,
                                                          fServices->getErrorManager());
}

void QuorvelContextSensitiveTypeChecking::reportUnsettled(CG::Expr* aConstant) const {
    // Changes nothing in the tree: the constant keeps its inferred type, and callers leave it
    // alone after the report.
    fServices->getErrorManager()->reportError(
        aConstant,
        message("Quorvel:cdr", "ContextSensitiveConstantsCanOnlyBeUsedInSpecificOperators"));
}

} // namespace QV::xform
