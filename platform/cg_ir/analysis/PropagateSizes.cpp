#include "cg_ir/analysis/PropagateSizes.hpp"

#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "foundation/Assert.hpp"

#include <cstdint>
#include <vector>

namespace KTQCG {

namespace {

using CG::DynamicMatrixType;
using CG::Expr;
using CG::MatrixType;
using CG::Op;
using CG::SymbolicSize;
using CG::Type;

MatrixType* matrixOf(Type* aType) {
    Type* type = CG::cg_type_plain_type(aType);
    return MatrixType::isa(type) ? static_cast<MatrixType*>(type) : nullptr;
}

bool isStatic(MatrixType const* aMatrix) { return !DynamicMatrixType::isa(aMatrix); }

/// The number that a size stands for, when it is a known number.
bool knownNumber(SymbolicSize* aSize, std::uint64_t& aValue) {
    if (aSize->isSymbolic()) return false;
    CG::Size64 value = static_cast<CG::NumericSize*>(aSize)->value();
    if (!value.isKnown()) return false;
    aValue = value.toUint64();
    return true;
}

/// Whether two known sizes are different numbers.
bool provablyDifferent(SymbolicSize* aLeft, SymbolicSize* aRight) {
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    return knownNumber(aLeft, left) && knownNumber(aRight, right) && left != right;
}

/// The dimensions of a matrix known in every one, without those of size 1; false when some
/// dimension is not a known number.
bool significantDimensions(MatrixType const* aMatrix, std::vector<std::uint64_t>& aDims) {
    for (int i = 0; i < aMatrix->numDimensions(); ++i) {
        std::uint64_t size = 0;
        if (!knownNumber(aMatrix->dimensionUpperBoundSymbolicSize(i), size)) return false;
        if (size != 1) aDims.push_back(size);
    }
    return true;
}

/// Whether the types prove that two matrices have different shapes (see the header).
bool shapesConflict(MatrixType const* aLeft, MatrixType const* aRight) {
    // Types are interned: one object is one shape.
    if (aLeft == aRight || !isStatic(aLeft) || !isStatic(aRight)) return false;
    if (aLeft->numDimensions() == aRight->numDimensions())
        for (int i = 0; i < aLeft->numDimensions(); ++i)
            if (provablyDifferent(aLeft->dimensionUpperBoundSymbolicSize(i),
                                  aRight->dimensionUpperBoundSymbolicSize(i)))
                return true;
    std::vector<std::uint64_t> left;
    std::vector<std::uint64_t> right;
    return significantDimensions(aLeft, left) && significantDimensions(aRight, right) &&
           left != right;
}

/// A matrix of aElement with the dimensions, flags and layout of aShape, in reverse when
/// aReversed.
MatrixType* withShape(Type* aElement, MatrixType const* aShape, bool aReversed) {
    CG::MatrixTypeCreation creation = CG::cg_type_matrix_create_start(aElement, !isStatic(aShape));
    CG::cg_type_matrix_create_set_col_maj(creation, aShape->isColumnMajor());
    int const rank = aShape->numDimensions();
    for (int k = 0; k < rank; ++k) {
        int const i = aReversed ? rank - 1 - k : k;
        CG::cg_type_matrix_create_add_symbolic_dimension(
            creation, aShape->dimensionFlag(i), aShape->dimensionUpperBoundSymbolicSize(i));
    }
    return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
}

/// The node's own element type, in the shape of aShape (reversed when aReversed), or a scalar
/// for no shape; the node's qualifiers stay.
Type* reshaped(Expr* aExpr, MatrixType* aShape, bool aReversed = false) {
    Type* old = aExpr->type();
    Type* element = CG::TypeTools::stripMatrix(CG::cg_type_plain_type(old));
    Type* result = element;
    if (aShape != nullptr)
        // The shape of its own element type, in order, is the interned shape itself.
        result = !aReversed && aShape->base() == element ? aShape
                                                         : withShape(element, aShape, aReversed);
    return old->qualifiers() != 0 ? CG::TypeFactory(old->ctx()).qualified(result, old->qualifiers())
                                  : result;
}

/// The shape of an element-wise operation on the matrix operands among aOperands: a static one
/// before a variable-size one, the first before a later one; null when none is a matrix.
MatrixType* elementWiseShape(Expr* aExpr, std::vector<MatrixType*> const& aOperands) {
    MatrixType* shape = nullptr;
    for (MatrixType* operand : aOperands) {
        if (operand == nullptr) continue;
        if (shape != nullptr && shapesConflict(shape, operand)) throw TypePropException(aExpr);
        if (shape == nullptr || (!isStatic(shape) && isStatic(operand))) shape = operand;
    }
    return shape;
}

/// Whether a value of aValue's type cannot be stored in a target of aTarget's type.
bool assignmentConflicts(Type* aTarget, Type* aValue) {
    MatrixType* target = matrixOf(aTarget);
    MatrixType* value = matrixOf(aValue);
    if (value == nullptr) return false;
    if (target != nullptr) return shapesConflict(target, value);
    std::uint64_t count = value->numElements();
    return isStatic(value) && count != MatrixType::kUnknownSize && count != 1;
}

Type* pointee(Type* aType) {
    Type* type = CG::cg_type_plain_type(aType);
    return CG::PointerType::isa(type) ? static_cast<CG::PointerType*>(type)->pointee() : nullptr;
}

/// Kinds whose shape is that of their operand 0 while their element type stays their own: the
/// element-wise unary operators, and casts, checks and rotates, which the type checker shapes
/// after the value they convert, check or rotate.
bool takesShapeOfOperand(Op aOp) {
    switch (aOp) {
    case Op::UNARY_MINUS_EXPR:
    case Op::BITWISE_NOT_EXPR:
    case Op::LOGICAL_NOT_EXPR:
    case Op::COMPLEX_REAL_EXPR:
    case Op::COMPLEX_IMAGINARY_EXPR:
    case Op::COMPLEX_CONJUGATE_EXPR:
    case Op::STRIP_EXPR:
    case Op::VIRTUAL_USE_EXPR:
    case Op::CAST_EXPR:
    case Op::CHECK_EXPR:
    case Op::ROTATE_LEFT_EXPR:
    case Op::ROTATE_RIGHT_EXPR:
        return true;
    default:
        return false;
    }
}

/// Element-wise binary operators, and the complex value made of two matrices.
bool isElementWiseBinary(Op aOp) {
    return CG::isElementWiseBinaryKind(static_cast<std::uint32_t>(aOp)) || aOp == Op::COMPLEX_EXPR;
}

Type* operandType(Expr* aExpr, std::uint32_t aIndex) {
    Expr* operand = aIndex < aExpr->numSlots() ? aExpr->slot(aIndex) : nullptr;
    return operand != nullptr ? operand->type() : nullptr;
}

/// The type that aExpr takes from its operands, or null to keep the one it has.
Type* propagatedType(Expr* aExpr) {
    Op const op = aExpr->op();
    if (op == Op::VAR_EXPR) {
        CG::Var* var = static_cast<CG::VarExpr*>(aExpr)->var();
        CG_ASSERT(var != nullptr);
        if (var->type() == nullptr) return nullptr;
        return CG::TypeFactory(var->ctx()).pointerType(var->type());
    }
    if (op == Op::DEREF_EXPR) return pointee(operandType(aExpr, 0));
    // What writes through its operand 0 has the type of what it writes; a compound assignment
    // combines its target with its value element by element, so its value must fit as well.
    bool const assigns = CG::isAssignmentKind(aExpr->kind());
    if (assigns || CG::isIncrementOrDecrementKind(aExpr->kind())) {
        Type* target = pointee(operandType(aExpr, 0));
        if (assigns && assignmentConflicts(target, operandType(aExpr, 1)))
            throw TypePropException(aExpr);
        return target;
    }
    // An offset pointer and a virtual assignment are their address operand.
    if (op == Op::POINTER_ADD_EXPR || op == Op::VIRTUAL_ASSIGN_EXPR) return operandType(aExpr, 0);
    if (takesShapeOfOperand(op)) {
        if (operandType(aExpr, 0) == nullptr) return nullptr;
        MatrixType* shape = matrixOf(operandType(aExpr, 0));
        return reshaped(aExpr, shape);
    }
    if (isElementWiseBinary(op) || op == Op::CONDITIONAL_EXPR) {
        std::uint32_t first = op == Op::CONDITIONAL_EXPR ? 1 : 0;
        if (operandType(aExpr, first) == nullptr || operandType(aExpr, first + 1) == nullptr)
            return nullptr;
        MatrixType* shape = elementWiseShape(
            aExpr, {matrixOf(operandType(aExpr, first)), matrixOf(operandType(aExpr, first + 1))});
        return reshaped(aExpr, shape);
    }
    if (op == Op::MATRIX_TRANSPOSE_EXPR) {
        MatrixType* operand = matrixOf(operandType(aExpr, 0));
        if (operand == nullptr) return nullptr;
        return reshaped(aExpr, operand, true);
    }
    if (op == Op::MATRIX_MULTIPLY_EXPR) {
        MatrixType* left = matrixOf(operandType(aExpr, 0));
        MatrixType* right = matrixOf(operandType(aExpr, 1));
        if (left == nullptr || right == nullptr) {
            // A scalar factor scales the other operand element by element.
            if (operandType(aExpr, 0) == nullptr || operandType(aExpr, 1) == nullptr)
                return nullptr;
            MatrixType* shape = left != nullptr ? left : right;
            return reshaped(aExpr, shape);
        }
        if (!isStatic(left) || !isStatic(right) || left->numDimensions() != 2 ||
            right->numDimensions() != 2)
            return nullptr;
        if (provablyDifferent(left->dimensionUpperBoundSymbolicSize(1),
                              right->dimensionUpperBoundSymbolicSize(0)))
            throw TypePropException(aExpr);
        CG::MatrixTypeCreation creation = CG::cg_type_matrix_create_start(
            CG::TypeTools::stripMatrix(CG::cg_type_plain_type(aExpr->type())), false);
        CG::cg_type_matrix_create_set_col_maj(creation, left->isColumnMajor());
        CG::cg_type_matrix_create_add_symbolic_dimension(creation, false,
                                                         left->dimensionUpperBoundSymbolicSize(0));
        CG::cg_type_matrix_create_add_symbolic_dimension(creation, false,
                                                         right->dimensionUpperBoundSymbolicSize(1));
        return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
    }
    return nullptr;
}

} // namespace

void KTQPropagateSizes(CG::Symbol* aFcn, PropagationPredicate const& aPredicate) {
    CG_ASSERT(CG::Fcn::isa(aFcn));
    CG::Cfg* cfg = static_cast<CG::Fcn*>(aFcn)->cfg();
    if (cfg == nullptr) return;
    for (CG::Stmt* stmt : CG::statements(cfg)) {
        if (aPredicate && !aPredicate(stmt)) continue;
        for (Expr* expr : CG::postOrder<Expr>(stmt)) {
            if (expr->type() == nullptr) continue;
            if (Type* type = propagatedType(expr)) expr->setType(type);
        }
    }
}

} // namespace KTQCG
