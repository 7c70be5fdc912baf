/*
 * Looks through qualifiers, matrices, pointers and complex types to answer questions about a type,
 * and builds matrix types step by step. A build runs from start through an optional layout call
 * and one add call per dimension to end, which passes the collected lists to the type table of the
 * base's context. The two replace functions run this sequence for an existing matrix, keeping its
 * layout but taking new bounds and a new element type.
 */
#include "cg_ir/type/TypeTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTable.hpp"
#include "foundation/Assert.hpp"

namespace CG::TypeTools {

Type* baseType(Type* aType) {
    if (!MatrixType::isa(aType)) return aType;
    // Qualifiers come off before the cast, so a read-only matrix gives the same base as the plain
    // one.
    return static_cast<MatrixType*>(aType->unqualified())->base();
}

Type* stripPointerRecursively(Type* aType) {
    // Pointer types are interned by their pointee, so a chain of them cannot close on itself.
    while (PointerType::isa(aType)) {
        Type* pointee = static_cast<PointerType*>(aType->unqualified())->pointee();
        // An opaque pointer has a null pointee, so the walk stops on the pointer itself and the
        // result does not become null. A pointer to a pointer to double gives double, while a
        // pointer to an opaque pointer gives the opaque pointer.
        if (pointee == nullptr) break;
        aType = pointee;
    }
    return aType;
}

Type* stripPointer(Type* aType) {
    if (!PointerType::isa(aType)) return aType;
    Type* pointee = static_cast<PointerType*>(aType->unqualified())->pointee();
    return pointee != nullptr ? pointee : aType;
}

Type* stripMatrix(Type* aType) { return baseType(aType); }

Type* stripMatrixAndComplex(Type* aType) {
    // The matrix has to come off first because the complex type sits inside it: a matrix of
    // complex double becomes complex double, then double.
    Type* element = stripMatrix(aType);
    return cg_type_is_complex_any(element) ? cg_type_complex_base_any(element) : element;
}

bool isFloatType(Type const* aType) { return cg_type_is_real(aType); }

} // namespace CG::TypeTools

namespace CG {

Type* cg_type_plain_type(Type* aType) { return aType != nullptr ? aType->unqualified() : nullptr; }

PointerType* cg_type_opaque_ptr_create(Ctx* aCtx, Scope*, char const* aName) {
    CG_ASSERT(aName != nullptr);
    return TypeFactory(aCtx).opaquePointerType(aName);
}

bool cg_type_is_complex_any(Type const* aType) { return ComplexType::isa(aType); }

Type* cg_type_complex_base_any(Type* aType) {
    return assertingCast<ComplexType>(aType->unqualified())->base();
}

bool cg_type_is_scalar(Type const* aType) {
    return QuasiNumericType::isa(aType) || ComplexType::isa(aType) || EnumType::isa(aType) ||
           AggregateType::isa(aType);
}

bool cg_type_is_real(Type const* aType) {
    return aType != nullptr &&
           (aType->typeKind() == TypeKind::Double || aType->typeKind() == TypeKind::Single);
}

int cg_type_numeric_nbits(Type const* aType) {
    if (QuasiNumericType::isa(aType)) return static_cast<QuasiNumericType const*>(aType)->numBits();
    // An enumeration is measured through its base, so one over an 8-bit integer gives 8. A matrix
    // gives 0, not the width of its elements.
    if (EnumType::isa(aType))
        return cg_type_numeric_nbits(
            static_cast<EnumType const*>(aType->unqualified())->getBaseType());
    return 0;
}

MatrixTypeCreation cg_type_matrix_create_start(Type* aBase, bool aDynamic) {
    CG_ASSERT(aBase != nullptr);
    MatrixTypeCreation creation;
    creation.fBase = aBase;
    creation.fDynamic = aDynamic;
    return creation;
}

void cg_type_matrix_create_set_col_maj(MatrixTypeCreation& aCreation, bool aColumnMajor) {
    aCreation.fColumnMajor = aColumnMajor;
}

void cg_type_matrix_create_add_dimension(MatrixTypeCreation& aCreation, bool aFlag, Size64 aSize) {
    // toUint64 asserts on an unknown size, so the marker value is stored directly in that case.
    // The three lists must grow together, since entry i of each describes dimension i; a null
    // symbol marks a dimension without a symbolic bound.
    aCreation.fSizes.push_back(aSize.isKnown() ? aSize.toUint64() : Size64::UnknownSizeValue);
    aCreation.fFlags.push_back(aFlag);
    aCreation.fSymbols.push_back(nullptr);
}

void cg_type_matrix_create_add_symbolic_dimension(MatrixTypeCreation& aCreation, bool aFlag,
                                                  SymbolicSize* aUpperBound) {
    CG_ASSERT(aUpperBound != nullptr);
    // A numeric bound takes the plain path and leaves no symbol behind. A bound of 4 therefore
    // yields the same table key as a Size64 of 4, where keeping its pointer would yield a separate
    // type.
    if (!aUpperBound->isSymbolic()) {
        cg_type_matrix_create_add_dimension(aCreation, aFlag,
                                            static_cast<NumericSize*>(aUpperBound)->value());
        return;
    }
    // The numeric entry is only a placeholder here; the symbol carries the bound.
    aCreation.fSizes.push_back(Size64::UnknownSizeValue);
    aCreation.fFlags.push_back(aFlag);
    aCreation.fSymbols.push_back(aUpperBound);
}

MatrixType* cg_type_matrix_create_end(MatrixTypeCreation const& aCreation, char const* aName,
                                      Scope* aScope) {
    CG_ASSERT(aScope == nullptr);
    TypeTable& table = aCreation.fBase->ctx()->typeTable();
    MatrixType* matrix = nullptr;
    if (aCreation.fDynamic)
        matrix = table.dynamicMatrix(aCreation.fBase, aCreation.fSizes, aCreation.fFlags,
                                     aCreation.fColumnMajor, aCreation.fSymbols);
    else
        matrix = table.staticMatrix(aCreation.fBase, aCreation.fSizes, aCreation.fColumnMajor,
                                    aCreation.fFlags, aCreation.fSymbols);
    // The matrix is interned, so the label lands on the object shared by all users of an equal
    // type.
    if (aName != nullptr) matrix->setNameOrRevert(aName);
    return matrix;
}

namespace TypeTools {

MatrixType* replaceDynamicMatrixDimSize(Type* aType, Array<Size64> const& aSizes,
                                        Array<bool> const& aFlags, Type* aBase) {
    Type* type = aType != nullptr ? aType->unqualified() : nullptr;
    // A null base is turned away here because cg_type_matrix_create_start asserts on it.
    if (!MatrixType::isa(type) || aBase == nullptr) return nullptr;
    auto* matrix = static_cast<MatrixType*>(type);
    if (aSizes.size() != matrix->numDimensions() || aFlags.size() != matrix->numDimensions())
        return nullptr;
    MatrixTypeCreation creation = cg_type_matrix_create_start(aBase, true);
    cg_type_matrix_create_set_col_maj(creation, matrix->isColumnMajor());
    for (std::int64_t i = 0; i < aSizes.size(); ++i)
        cg_type_matrix_create_add_dimension(creation, aFlags[i], aSizes[i]);
    return cg_type_matrix_create_end(creation, nullptr, nullptr);
}

StaticMatrixType* replaceDynamicMatrixWithStaticMatrix(Type* aType,
                                                       std::vector<SymbolicSize*> const& aBounds,
                                                       Type* aBase) {
    Type* type = aType != nullptr ? aType->unqualified() : nullptr;
    if (!MatrixType::isa(type) || aBase == nullptr) return nullptr;
    auto* matrix = static_cast<MatrixType*>(type);
    if (aBounds.size() != static_cast<std::size_t>(matrix->numDimensions())) return nullptr;
    MatrixTypeCreation creation = cg_type_matrix_create_start(aBase, false);
    cg_type_matrix_create_set_col_maj(creation, matrix->isColumnMajor());
    // Each bound must be non-null, which the add call asserts.
    for (SymbolicSize* bound : aBounds)
        cg_type_matrix_create_add_symbolic_dimension(creation, false, bound);
    // The downcast holds because the creation was started with aDynamic false, so end took the
    // static branch.
    return static_cast<StaticMatrixType*>(cg_type_matrix_create_end(creation, nullptr, nullptr));
}

} // namespace TypeTools

} // namespace CG
