/*
 * Derives the type an expression should carry from its op, its symbol or field, and the types
 * already stored on its operands, so operands must be typed before their parent.
 * CoreDomainTypeChecker::expectedType picks the rule for the op and leaves the type arithmetic to
 * CoreRules, which splits a matrix into element type and shape, computes on the elements and puts
 * the shape back. A null result means that no type could be derived. The expression itself is only
 * read.
 */
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"

namespace CG {

std::unique_ptr<NoTypeChecker> NoTypeChecker::create(Ctx*) {
    return std::make_unique<NoTypeChecker>();
}

// Use it only where the op is known to have a rule: the null that stands for "no type known" fails
// the assertion here.
Type* TypeChecker::expectedTypeAssert(Expr* aExpr) {
    Type* type = expectedType(aExpr);
    CG_ASSERT(type != nullptr);
    return type;
}

Type* NoTypeChecker::expectedType(Expr*) { return nullptr; }

namespace {

/// C's result types on the context's word lengths, lifted element-wise over matrices and complex
/// values. The rules compute and never reject: what they cannot relate keeps the left type.
class CoreRules {
public:
    explicit CoreRules(Ctx* aCtx) : fTypes(aCtx), fCtx(aCtx) {}

    Type* pointee(Type* aType) const {
        // A qualified pointer is accepted, as its qualifiers come off before the cast; those of
        // the pointee are kept.
        if (!PointerType::isa(aType)) return nullptr;
        return static_cast<PointerType*>(aType->unqualified())->pointee();
    }
    Type* addressOf(Type* aType) const {
        return aType != nullptr ? fTypes.pointerType(aType) : nullptr;
    }
    // Comparing matrices gives one bool per element, so a 2x3 matrix of double yields a 2x3 matrix
    // of bool. A scalar or null shape gives plain bool.
    Type* boolLike(Type* aShape) const {
        Type* shape = aShape != nullptr ? aShape->unqualified() : nullptr;
        if (MatrixType::isa(shape)) return withShapeOf(fTypes.boolType(), shape);
        return fTypes.boolType();
    }
    // A type that is no matrix counts as its own element, which lets the rules treat scalars and
    // matrices alike. Null stays null.
    Type* elementOf(Type* aType) const {
        Type* type = aType != nullptr ? aType->unqualified() : nullptr;
        return MatrixType::isa(type) ? static_cast<MatrixType*>(type)->base() : type;
    }
    // aShape is cast as it stands, so pass it unqualified. If it is no matrix, the element type
    // comes back unchanged.
    Type* withShapeOf(Type* aElement, Type* aShape) const {
        if (aElement == nullptr || !MatrixType::isa(aShape)) return aElement;
        auto* matrix = static_cast<MatrixType*>(aShape);
        // A dynamic matrix has dimension flags that matrixType takes no argument for, so it is
        // rebuilt through its own factory call to keep them.
        if (DynamicMatrixType::isa(matrix)) {
            auto* dynamic = static_cast<DynamicMatrixType*>(matrix);
            return fTypes.dynamicMatrixType(aElement, dynamic->dimensions(),
                                            dynamic->dimensionFlags(), dynamic->isColumnMajor());
        }
        return fTypes.matrixType(aElement, matrix->dimensions(), matrix->isColumnMajor());
    }

    /// The integer promotions: what is narrower than int becomes int.
    Type* promote(Type* aType) const {
        Type* type = aType != nullptr ? aType->unqualified() : nullptr;
        if (type == nullptr) return nullptr;
        // An enum is replaced by its base type and then promoted like any other integer.
        if (EnumType::isa(type)) type = static_cast<EnumType*>(type)->getBaseType()->unqualified();
        int intBits = fCtx->target().fInt;
        switch (type->typeKind()) {
        case TypeKind::Boolean:
        case TypeKind::Char:
            return fTypes.targetIntType();
        case TypeKind::SignedInteger:
        case TypeKind::UnsignedInteger: {
            auto* integer = static_cast<IntegerType*>(type);
            // The result depends on the target: an unsigned 16-bit type becomes int where int has
            // 32 bits, but stays unsigned where int has 16, because it is then not narrower.
            if (integer->numBits() < intBits) return fTypes.targetIntType();
            return integer;
        }
        default:
            return type;
        }
    }

    /// The usual arithmetic conversions, element-wise.
    Type* arithmetic(Type* aLeft, Type* aRight) const {
        // If one type is unknown, the other is the result without promotion; if both are, the
        // result is null.
        if (aLeft == nullptr || aRight == nullptr)
            return aLeft != nullptr ? aLeft->unqualified() : aRight;
        Type* left = aLeft->unqualified();
        Type* right = aRight->unqualified();
        // The left operand supplies the shape if it is a matrix, otherwise the right one does. A
        // scalar double with a 2x3 matrix of int thus gives a 2x3 matrix of double.
        Type* shape = MatrixType::isa(left) ? left : MatrixType::isa(right) ? right : nullptr;
        Type* result = scalarArithmetic(elementOf(left), elementOf(right));
        return shape != nullptr ? withShapeOf(result, shape) : result;
    }

private:
    // Complex is taken off both sides, the components are related as reals, and complex goes back
    // on if either side had it: complex single with real double gives complex double.
    Type* scalarArithmetic(Type* aLeft, Type* aRight) const {
        bool complex = ComplexType::isa(aLeft) || ComplexType::isa(aRight);
        Type* left = ComplexType::isa(aLeft) ? static_cast<ComplexType*>(aLeft)->base() : aLeft;
        Type* right = ComplexType::isa(aRight) ? static_cast<ComplexType*>(aRight)->base() : aRight;
        Type* result = realArithmetic(left->unqualified(), right->unqualified());
        return complex ? fTypes.complexType(result) : result;
    }

    // The order of the tests is the ranking: double, then single, then fixed-point with the left
    // one first, and integers last. Only types that pass all these tests are promoted.
    Type* realArithmetic(Type* aLeft, Type* aRight) const {
        if (aLeft->typeKind() == TypeKind::Double || aRight->typeKind() == TypeKind::Double)
            return fTypes.doubleType();
        if (aLeft->typeKind() == TypeKind::Single || aRight->typeKind() == TypeKind::Single)
            return fTypes.singleType();
        if (FixptType::isa(aLeft)) return aLeft;
        if (FixptType::isa(aRight)) return aRight;
        Type* left = promote(aLeft);
        Type* right = promote(aRight);
        if (!IntegerType::isa(left) || !IntegerType::isa(right)) return left;
        auto* l = static_cast<IntegerType*>(left);
        auto* r = static_cast<IntegerType*>(right);
        if (l == r) return l;
        if (l->isSigned() == r->isSigned()) return l->numBits() >= r->numBits() ? l : r;
        IntegerType* unsignedOne = l->isSigned() ? r : l;
        IntegerType* signedOne = l->isSigned() ? l : r;
        // For mixed signedness and equal width the unsigned type wins, as in C: signed 32 with
        // unsigned 32 gives unsigned 32, while signed 64 with unsigned 32 gives signed 64.
        if (unsignedOne->numBits() >= signedOne->numBits()) return unsignedOne;
        // The signed type holds every value of the unsigned one exactly when it is wider.
        return signedOne;
    }

    TypeFactory fTypes;
    Ctx* fCtx;
};

// A missing operand and an untyped one both read as null, so the rules need not tell them apart.
Type* typeOf(Expr* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

} // namespace

Type* CoreDomainTypeChecker::expectedType(Expr* aExpr) {
    CoreRules rules(fCtx);
    TypeFactory types(fCtx);
    // An index past the last slot counts as a missing operand instead of reaching outside the
    // node.
    auto operand = [aExpr](std::uint32_t aIndex) {
        return aIndex < aExpr->numSlots() ? aExpr->slot(aIndex) : nullptr;
    };
    // What writes through its operand 0 has the type of what it writes.
    if (isAssignmentKind(aExpr->kind()) || isIncrementOrDecrementKind(aExpr->kind()))
        return rules.pointee(typeOf(operand(0)));
    switch (aExpr->op()) {
    // A variable expression stands for the variable's address, hence the pointer type. Its value
    // is read through a DEREF_EXPR, whose rule takes the pointer off again.
    case Op::VAR_EXPR: {
        Var* var = static_cast<VarExpr*>(aExpr)->var();
        return var != nullptr ? rules.addressOf(var->type()) : nullptr;
    }
    case Op::CONST_EXPR: {
        Const* value = static_cast<ConstExpr*>(aExpr)->value();
        return value != nullptr ? value->type() : nullptr;
    }
    case Op::DEREF_EXPR:
        return rules.pointee(typeOf(operand(0)));
    case Op::CAST_EXPR:
    case Op::MATRIX_STATIC_EXPAND_EXPR:
    case Op::MATRIX_STATIC_EXPAND_REF_EXPR:
    case Op::CHECK_EXPR:
    case Op::STRIP_EXPR:
    case Op::VIRTUAL_USE_EXPR:
    case Op::VIRTUAL_ASSIGN_EXPR:
        return typeOf(operand(0));
    case Op::ADD_EXPR:
    case Op::MINUS_EXPR:
    case Op::MULTIPLY_EXPR:
    case Op::DIVISION_EXPR:
    case Op::MODULO_EXPR:
    case Op::BITWISE_AND_EXPR:
    case Op::BITWISE_OR_EXPR:
    case Op::BITWISE_XOR_EXPR:
    case Op::MATRIX_MULTIPLY_EXPR:
        return rules.arithmetic(typeOf(operand(0)), typeOf(operand(1)));
    case Op::SHIFT_LEFT_EXPR:
    case Op::SHIFT_RIGHT_EXPR:
    case Op::SHIFT_RIGHT_LOGICAL_EXPR:
    case Op::SHIFT_RIGHT_ARITHMETIC_EXPR:
    case Op::ROTATE_LEFT_EXPR:
    case Op::ROTATE_RIGHT_EXPR:
    case Op::UNARY_MINUS_EXPR:
    case Op::BITWISE_NOT_EXPR: {
        // Only the left operand counts for a shift: with a 32-bit int, a 16-bit value shifted by a
        // 64-bit count has type int.
        Type* type = typeOf(operand(0));
        return rules.withShapeOf(rules.promote(rules.elementOf(type)),
                                 type != nullptr ? type->unqualified() : nullptr);
    }
    case Op::EQUAL_EXPR:
    case Op::NOT_EQUAL_EXPR:
    case Op::LESS_EXPR:
    case Op::LESS_OR_EQUAL_EXPR:
    case Op::GREATER_EXPR:
    case Op::GREATER_OR_EQUAL_EXPR:
    case Op::LOGICAL_AND_EXPR:
    case Op::LOGICAL_OR_EXPR: {
        Type* left = typeOf(operand(0));
        // The right operand is asked for the shape only when the left is no matrix, so a scalar
        // compared with a matrix still gives a matrix of bool.
        return rules.boolLike(MatrixType::isa(left) ? left : typeOf(operand(1)));
    }
    case Op::LOGICAL_NOT_EXPR:
        return rules.boolLike(typeOf(operand(0)));
    case Op::MATRIX_ALL_EXPR:
    case Op::MATRIX_ANY_EXPR:
    case Op::OR_REDUCE_EXPR:
    case Op::AND_REDUCE_EXPR:
    case Op::XOR_REDUCE_EXPR:
        return types.boolType();
    case Op::CONDITIONAL_EXPR: {
        // Operand 0 is the condition and has no part in the type. Numeric arms are balanced, so
        // int and double give double; otherwise the left arm's type is taken, or the right one's
        // if the left is unknown.
        Type* left = typeOf(operand(1));
        Type* right = typeOf(operand(2));
        if (QuasiNumericType::isa(rules.elementOf(left)) &&
            QuasiNumericType::isa(rules.elementOf(right)))
            return rules.arithmetic(left, right);
        return left != nullptr ? left : right;
    }
    case Op::CALL_EXPR: {
        Fcn* fcn = static_cast<CallExpr*>(aExpr)->calleeFcnOrNull();
        if (fcn == nullptr) return nullptr;
        return fcn->numOutputs() > 0 ? fcn->outputType(0) : types.voidType();
    }
    case Op::MULTI_OUTPUT_CALL_EXPR:
        return types.voidType();
    case Op::MEMBER_REF_EXPR:
    case Op::MEMBER_VAL_EXPR: {
        auto* member = static_cast<StructMemberExpr*>(aExpr);
        Type* holder = typeOf(member->structure());
        // The reference form takes a pointer to the aggregate and gives a pointer to the field;
        // the value form takes the aggregate and gives the field's own type.
        bool address = aExpr->op() == Op::MEMBER_REF_EXPR;
        Type* aggregate =
            address ? rules.pointee(holder) : (holder != nullptr ? holder->unqualified() : nullptr);
        if (!AggregateType::isa(aggregate)) return nullptr;
        auto* fields = static_cast<AggregateType*>(aggregate);
        if (member->fieldIndex() < 0 || member->fieldIndex() >= fields->numFields()) return nullptr;
        Type* field = fields->fieldType(member->fieldIndex());
        return address ? rules.addressOf(field) : field;
    }
    case Op::MATRIX_REF_EXPR:
        // The pointer must come off before elementOf, which would return a pointer unchanged. A
        // pointer to a 2x3 matrix of double becomes a pointer to double.
        return rules.addressOf(rules.elementOf(rules.pointee(typeOf(operand(0)))));
    case Op::MATRIX_VAL_EXPR:
        return rules.elementOf(typeOf(operand(0)));
    case Op::MATRIX_DIMS_REF_EXPR:
    case Op::MATRIX_DIMS_VAL_EXPR: {
        Type* matrix = typeOf(operand(0));
        if (aExpr->op() == Op::MATRIX_DIMS_REF_EXPR) matrix = rules.pointee(matrix);
        // The vector has one entry per dimension, two for a 2x3 matrix; what is no matrix counts
        // as rank 1.
        int rank = MatrixType::isa(matrix)
                       ? static_cast<MatrixType*>(matrix->unqualified())->numDimensions()
                       : 1;
        Type* dims = types.vectorType(types.targetUintType(), static_cast<std::uint64_t>(rank));
        return aExpr->op() == Op::MATRIX_DIMS_REF_EXPR ? rules.addressOf(dims) : dims;
    }
    case Op::MATRIX_TRANSPOSE_EXPR: {
        Type* type = typeOf(operand(0));
        // Only a static matrix has its dimensions reversed, 2x3 becoming 3x2 with the same storage
        // order flag.
        if (!StaticMatrixType::isa(type)) return type;
        auto* matrix = static_cast<StaticMatrixType*>(type->unqualified());
        std::vector<std::uint64_t> dims(matrix->dimensions().rbegin(), matrix->dimensions().rend());
        return types.matrixType(matrix->base(), dims, matrix->isColumnMajor());
    }
    case Op::COMPLEX_EXPR: {
        // Both parts are brought to a common type first, so a single real part with a double
        // imaginary part gives complex double.
        Type* base = rules.arithmetic(typeOf(operand(0)), typeOf(operand(1)));
        Type* element = rules.elementOf(base);
        return element != nullptr ? rules.withShapeOf(types.complexType(element), base) : nullptr;
    }
    case Op::COMPLEX_REAL_EXPR:
    case Op::COMPLEX_IMAGINARY_EXPR:
    case Op::COMPLEX_CONJUGATE_EXPR: {
        Type* type = typeOf(operand(0));
        Type* element = rules.elementOf(type);
        // Real and imaginary part drop to the component type, whereas the conjugate stays complex.
        // An operand that is not complex keeps its type for all three ops.
        if (aExpr->op() != Op::COMPLEX_CONJUGATE_EXPR && ComplexType::isa(element))
            return rules.withShapeOf(static_cast<ComplexType*>(element)->base(),
                                     type->unqualified());
        return type;
    }
    case Op::SIZEOF_EXPR:
        return types.targetUintType();
    case Op::POINTER_ADD_EXPR:
        return typeOf(operand(0));
    default:
        // An op without a rule is no error here; the caller has to expect null.
        return nullptr;
    }
}

} // namespace CG
