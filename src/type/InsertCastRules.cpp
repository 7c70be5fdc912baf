// The rules of cast insertion for each node kind: which operands a node brings to which type.
// Each rule brings an operand with the cast core, so an operand whose type already serves stays.

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "type/FixptPromotionRules.hpp"
#include "type/InsertCastAfterTypeChecking.hpp"
#include "type/TypeTools.hpp"

namespace QV::xform {

namespace {

/// The rounding mode toward zero.
constexpr std::uint8_t kRoundTowardZero = 0;

using Kind = CG::TypeKind;

bool hasKind(CG::Type const* aType, Kind aKind) {
    return aType != nullptr && aType->typeKind() == aKind;
}
// A block string counts as unknown in these rules, while a null type does not.
bool isUnknown(CG::Type const* aType) {
    return hasKind(aType, Kind::Unknown) || hasKind(aType, Kind::BlockString);
}
bool isPxArrayType(CG::Type const* aType) { return CG::PointerType::isanPxArrayType(aType); }
bool isSameType(CG::Type const* aA, CG::Type const* aB) {
    return aA == aB || (aA != nullptr && aB != nullptr && aA->equals(aB));
}

/// Whether a value of type aValue handed to a place of type aWanted is brought to that type.
bool isValueToBeBrought(CG::Type* aValue, CG::Type* aWanted) {
    // The order of the tests is part of the rule, since a later test would answer differently for
    // a type caught earlier. A value without a type is brought wherever the wanted type is known.
    if (aValue == nullptr) return !isUnknown(aWanted);
    if (hasKind(aValue, Kind::String)) {
        // A string may stay as it is where a pointer to integers of the target's int size is
        // wanted.
        bool takesCharacters =
            CG::PointerType::isa(aWanted) &&
            type::isIntegerTypeOfTargetIntSize(CG::TypeTools::stripPointer(aWanted));
        return !isUnknown(aWanted) && !takesCharacters;
    }
    // Only Unknown stops a px-array value. A wanted block string does not, although isUnknown
    // would count it, so this has to come before that test.
    if (isPxArrayType(aValue)) return !hasKind(aWanted, Kind::Unknown);
    // Must precede the test for unknown values, which would refuse a block string for a px-array
    // place.
    if (hasKind(aValue, Kind::BlockString) && isPxArrayType(aWanted)) return true;
    if (isUnknown(aWanted)) return false;
    // An unknown value is left alone unless the place needs a fraction or a matrix.
    if (isUnknown(aValue))
        return type::isStrippedOffTypeANonIntegerFixpoint(aWanted) || CG::MatrixType::isa(aWanted);
    return true;
}

} // namespace

// Shared by the bitwise, logical and modulo rules, whose operands take the node's full type:
// number type, shape and complexity. A node of unknown type gives its operands nothing to agree
// with and is skipped.
void CastInserterVisitor::bringOperandsToNodeType(CG::Expr* aNode) {
    CG::Type* type = aNode->type();
    if (isUnknown(type)) return;
    for (std::uint32_t i = 0; i < aNode->numSlots(); ++i) {
        // Slots are read by index on each round, so replacing an operand in its slot does not
        // disturb the loop.
        CG::Expr* operand = aNode->slot(i);
        if (operand != nullptr && !isSameType(operand->type(), type))
            insertCastAndOrExpandIn(operand, type);
    }
}

// Unlike bringOperandsToNodeType, this does not convert numbers to the node's type. In a 2x2
// double sum, an int8 scalar is expanded to a 2x2 int8 matrix and not cast to double.
void CastInserterVisitor::bringArithmeticOperands(CG::Expr* aNode) {
    CG::Type* type = aNode->type();
    if (isUnknown(type)) return;
    CG::Type* nodeBase = nullptr;
    for (std::uint32_t i = 0; i < aNode->numSlots(); ++i) {
        CG::Expr* operand = aNode->slot(i);
        if (operand == nullptr || operand->type() == nullptr) continue;
        CG::Type* operandType = operand->type();
        // Types are interned: an operand of the node's own type keeps it.
        if (operandType == type) continue;
        // Worked out only when an operand differs from the node's type, and then kept for the
        // remaining operands.
        if (nodeBase == nullptr) nodeBase = type::cdr_type_strip_off_complex_and_matrix(type);
        if (isUnknown(operandType)) {
            // An unknown operand is cast only if the node is a plain double scalar; under other
            // node types it stays unknown.
            if (hasKind(type, Kind::Double))
                insertCastAndOrExpandIn(operand, fTypeFactory.doubleType());
            continue;
        }
        CG::Type* wanted = nullptr;
        CG::Type* base = type::cdr_type_strip_off_complex_and_matrix(operandType);
        if (isPxArrayType(operandType)) {
            // A px-array value has no number type of its own to keep, so it takes the node's type
            // as a whole.
            wanted = type;
        } else if (CG::EnumType::isa(base) && !isSameType(base, nodeBase)) {
            // An enumeration computes as its base type.
            CG::Type* number = static_cast<CG::EnumType*>(base)->getBaseType();
            // The base type of an enumeration is real, so complexity has to be put back for a
            // complex operand before the shape is added.
            if (CG::ComplexType::isa(type::cdr_type_strip_off_matrix(operandType)))
                number = fTypeFactory.customComplexType(number);
            wanted = type::expandWithShapeAndComplexity(number, type);
        } else {
            wanted = type::expandWithShapeAndComplexity(operandType, type);
        }
        insertCastAndOrExpandIn(operand, wanted);
    }
}

void CastInserterVisitor::insertCastToBooleanIfNotAlreadyBoolean(CG::Expr* aExpr) {
    // Lets callers pass an absent condition without a test of their own.
    if (aExpr == nullptr) return;
    CG::Type* exprType = aExpr->type();
    // A complex value is not accepted as a condition.
    CG_ASSERT(!type::isTypeComplexScalarOrMatrix(exprType));
    insertCastAndOrExpandIn(aExpr,
                            type::expandWithShapeAndComplexity(fTypeFactory.boolType(), exprType));
}

void CastInserterVisitor::customNode(CG::Node* aNode) {
    // The slot count is checked first because slot 1, the covered value, is read below.
    if (aNode->kind() != CDR_DEBUG_ASSIGNMENT_COVERAGE || aNode->numSlots() < 2) return;
    if (CG::Expr* covered = aNode->slot(1))
        insertCastAndOrExpandIn(covered, fTypeFactory.boolType());
}

void CastInserterVisitor::visitAbstractCallExpr(CG::AbstractCallExpr* aNode) {
    // A call through anything but a function constant has no signature to bring arguments to.
    CG::Fcn* callee = aNode->calleeFcnOrNull();
    // Calls through a function pointer or another computed callee keep their arguments as they
    // are.
    if (callee == nullptr) return;
    // Not null when a function on scalars is applied element by element. Each parameter type is
    // then widened to the matrix shape, so for a 2x3 expansion a double parameter asks for a 2x3
    // double argument.
    CG::Type* expansion =
        type::getMatrixTypeIfCallRepresentsAStaticExpand(aNode, callee->fcnType(), fCtxCoder);
    // Inputs beyond the signature, as a variadic prototype takes them, keep their own types.
    for (std::uint32_t i = 0; i < aNode->numInputs() && i < std::uint32_t(callee->numInputs());
         ++i) {
        CG::Expr* input = aNode->input(i);
        CG::Type* inputType = callee->inputType(static_cast<int>(i));
        if (input == nullptr || !isValueToBeBrought(input->type(), inputType)) continue;
        insertCastAndOrExpandIn(input, expansion != nullptr
                                           ? type::cdr_expand_type_to_matrix(inputType, expansion)
                                           : inputType);
    }
    // The callee has to agree with the widened arguments, so its function type is expanded to the
    // same matrix.
    if (expansion != nullptr)
        insertCastAndOrExpandIn(aNode->callee(),
                                type::cdr_expand_type_to_matrix(callee->fcnType(), expansion));
}

void CastInserterVisitor::visitArithmeticBinaryExpr(CG::BinaryExpr* aNode) {
    bringArithmeticOperands(aNode);
}

void CastInserterVisitor::visitAssignExpr(CG::AssignExpr* aNode) {
    CG::Expr* target = aNode->lhs();
    if (target == nullptr) return;
    CG::Type* targetType = target->type();
    if (isUnknown(targetType)) return;
    // The left side is an address, so its type is a pointer and the value's type is the pointee.
    // The behavior type is the one the variable computes with, which can differ from the declared
    // one under weak typing.
    CG::Type* behavior =
        type::getBehaviorTypeAccountingForWeakTyping(target, &fTypeFactory, fCtxCoder);
    CG::Type* wanted =
        CG::cg_type_plain_type(CG::assertingCast<CG::PointerType>(behavior)->pointee());
    CG::Expr* value = aNode->rhs();
    if (value == nullptr || !isValueToBeBrought(value->type(), wanted)) return;
    // The result is kept because the second cast must go around the first. With behavior type T
    // and declared type D, the right side ends up as (D)(T)value.
    value = insertCastAndOrExpandIn(value, wanted);
    // A weakly typed variable stores its value in its declared type.
    if (targetType != behavior)
        insertCastAndOrExpandIn(
            value,
            CG::cg_type_plain_type(CG::assertingCast<CG::PointerType>(targetType)->pointee()));
}

void CastInserterVisitor::visitBitwiseBinaryExpr(CG::BinaryExpr* aNode) {
    bringOperandsToNodeType(aNode);
}

void CastInserterVisitor::visitBitwiseNotExpr(CG::BitwiseNotExpr* aNode) {
    bringOperandsToNodeType(aNode);
}

void CastInserterVisitor::visitCastExpr(CG::CastExpr* aNode) {
    if ((aNode->flags() & CG::kExplicitCastFlag) == 0) {
        // An implicit cast already in the tree gets the same intermediate step as one made by
        // insertCastIn. Explicit casts do not get it.
        if (aNode->expr() != nullptr) insertIntermediateCastIfNeeded(aNode->expr(), aNode->type());
    } else {
        CG::Type* base = type::cdr_type_strip_off_complex_and_matrix(aNode->type());
        bool toStandardInteger =
            CG::FixptType::isa(base) && static_cast<CG::FixptType*>(base)->isStandardInteger();
        // Clears the explicit mark alone and keeps the other flags. A cast to a standard integer
        // loses the mark even if the chart does not ask for it.
        if (fClearExplicitCastMarks || toStandardInteger)
            aNode->overwriteAllFlags(aNode->flags() & ~std::uint32_t(CG::kExplicitCastFlag));
    }
    // Read again because the intermediate cast may have taken the operand's place. If it already
    // yields an integer, this cast needs no rounding mode.
    CG::Expr* operand = aNode->expr();
    if (operand != nullptr && type::isStrippedOffTypeAReal(operand->type()) &&
        type::isStrippedOffTypeIntegral(aNode->type()) && aNode->type() != fTypeFactory.boolType())
        aNode->setRndMode(kRoundTowardZero);
}

void CastInserterVisitor::visitCheckExpr(CG::CheckExpr* aNode) {
    // Checks of other kinds keep their operand unchanged.
    if (aNode->checkKind() == 2 && aNode->expr() != nullptr)
        insertCastToBooleanIfNotAlreadyBoolean(aNode->expr());
}

void CastInserterVisitor::visitComplexExpr(CG::ComplexExpr* aNode) {
    // A matrix of complex numbers is not handled here, only a node whose own type is Complex. In a
    // complex double, an int8 part is cast to double.
    if (!hasKind(aNode->type(), Kind::Complex)) return;
    CG::Type* base = static_cast<CG::ComplexType*>(aNode->type()->unqualified())->base();
    // The real part at 0, the imaginary part at 1.
    for (std::uint32_t i = 0; i < aNode->numSlots(); ++i)
        if (CG::Expr* part = aNode->slot(i)) insertCastAndOrExpandIn(part, base);
}

void CastInserterVisitor::visitConditionalExpr(CG::ConditionalExpr* aNode) {
    CG::Type* type = aNode->type();
    // Unlike the conditions of statements, this one is compared with zero even for formal
    // verification; a boolean one only takes the shape of the result.
    insertNotEqualZeroIn(aNode->condition(), type);
    if (isUnknown(type) || hasKind(type, Kind::Error)) return;
    insertCastAndOrExpandIn(aNode->thenExpr(), type);
    insertCastAndOrExpandIn(aNode->elseExpr(), type);
}

void CastInserterVisitor::visitIfStmt(CG::IfStmt* aNode) {
    // An integer n as condition becomes n != 0, or a cast to boolean while the tessiv analysis is
    // enabled.
    insertCastToBooleanIfNotAlreadyBoolean(aNode->condition());
}

void CastInserterVisitor::visitLogicalAndExpr(CG::LogicalAndExpr* aNode) {
    // With a boolean node type, an integer operand n becomes n != 0 through the cast core, and a
    // boolean operand stays.
    bringOperandsToNodeType(aNode);
}

void CastInserterVisitor::visitLogicalNotExpr(CG::LogicalNotExpr* aNode) {
    bringOperandsToNodeType(aNode);
}

void CastInserterVisitor::visitLogicalOrExpr(CG::LogicalOrExpr* aNode) {
    bringOperandsToNodeType(aNode);
}

void CastInserterVisitor::visitMatrixSubExpr(CG::MatrixSubExpr* aNode) {
    for (std::uint32_t i = 0; i < aNode->numDimensions(); ++i) {
        CG::Expr* subscript = aNode->subscript(i);
        if (subscript == nullptr) continue;
        // Subscripts are scalars by the time they get here; an index matrix is not accepted.
        CG_ASSERT(!CG::MatrixType::isa(subscript->type()));
        CG::Type* type = subscript->type();
        // Booleans and enumerations are named separately because the integral test alone would let
        // them through. A double subscript of 2.7 is cast with rounding toward zero and gives 2.
        if (!type::isStrippedOffTypeIntegral(type) || hasKind(type, Kind::Boolean) ||
            hasKind(type, Kind::Enum))
            insertCastAndOrExpandIn(subscript, fEmbeddedIntType);
        else if (hasKind(type, Kind::Fixpt))
            // Even the fixed-point form of the target's integer: an index is a plain integer.
            insertCastIn(subscript, fEmbeddedIntType);
    }
}

void CastInserterVisitor::visitModuloExpr(CG::ModuloExpr* aNode) { bringOperandsToNodeType(aNode); }

void CastInserterVisitor::visitRelationalExpr(CG::RelationalExpr* aNode) {
    // With an operand missing there is no pair to bring to a common type.
    if (aNode->lhs() == nullptr || aNode->rhs() == nullptr) return;
    // These are local copies. normalizeType below changes them to choose the common type, while
    // the operands keep their own types until the end.
    CG::Type* left = aNode->lhs()->type();
    CG::Type* right = aNode->rhs()->type();
    if (areEquivalentTypes(left, right)) return;
    type::ShapeAndComplexityInfo shape = type::getCombinedShapeAndComplexity(aNode);
    bool leftToFixpt = type::normalizeType(&left);
    bool rightToFixpt = type::normalizeType(&right);
    CG::Type* common = nullptr;
    // The first match wins: double over single, and single over fixed-point. A single compared
    // with an int32 makes both sides single, and a double against a single makes both double.
    if (hasKind(left, Kind::Double) || hasKind(right, Kind::Double)) {
        common = fTypeFactory.doubleType();
    } else if (hasKind(left, Kind::Single) || hasKind(right, Kind::Single)) {
        common = fTypeFactory.singleType();
    } else if (hasKind(left, Kind::Fixpt) && hasKind(right, Kind::Fixpt)) {
        common = findCommonStandardIntegerType(static_cast<CG::FixptType*>(left),
                                               static_cast<CG::FixptType*>(right));
    } else if (isUnknown(left) || isUnknown(right)) {
        // An unknown operand forces a common type only against a fraction, where both sides go to
        // double. Otherwise common stays null and the comparison is left as it is.
        if (type::isStrippedOffTypeANonIntegerFixpoint(left) ||
            type::isStrippedOffTypeANonIntegerFixpoint(right))
            common = fTypeFactory.doubleType();
    }
    if (common == nullptr) return;
    // The common type is simplified only when normalizeType returned true for both sides.
    if (leftToFixpt && rightToFixpt) common = type::simplifyType(common);
    // The combined shape applies to both sides, so a scalar compared with a matrix is expanded. A
    // side that already fits is left alone by the cast core.
    CG::Type* wanted = type::expandWithShapeAndComplexity(common, shape);
    insertCastAndOrExpandIn(aNode->lhs(), wanted);
    insertCastAndOrExpandIn(aNode->rhs(), wanted);
}

void CastInserterVisitor::visitShiftExpr(CG::ShiftExpr* aNode) {
    CG::Type* type = aNode->type();
    if (isUnknown(type)) return;
    // The value and the shift count are treated alike.
    for (std::uint32_t i = 0; i < aNode->numSlots() && i < 2; ++i) {
        CG::Expr* operand = aNode->slot(i);
        if (operand == nullptr) continue;
        // Integral operands keep their width, so an int8 is not widened to the type of the shift.
        // Enumerations pass the integral test too and have to be excluded by name.
        if (type::isStrippedOffTypeIntegral(operand->type()) &&
            !type::isStrippedOffTypeAnEnum(operand->type()))
            continue;
        insertCastAndOrExpandIn(operand,
                                type::expandWithShapeAndComplexity(fEmbeddedIntType, type));
    }
}

void CastInserterVisitor::visitUnaryMinusExpr(CG::UnaryMinusExpr* aNode) {
    // The single operand keeps its number type: an enumeration is negated as its base type, and a
    // scalar under a matrix result is expanded.
    bringArithmeticOperands(aNode);
}

} // namespace QV::xform
