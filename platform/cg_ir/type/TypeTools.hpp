#pragma once
// Questions about types that look through matrices and pointers, and the step-by-step building of
// matrix types.

#include "cg_ir/util_prim/Size64.hpp"
#include "cg_ir/util_prim/array/Array.hpp"

#include <cstdint>
#include <vector>

namespace CG {

class Ctx;
class MatrixType;
class PointerType;
class Scope;
class StaticMatrixType;
class SymbolicSize;
class Type;

namespace TypeTools {

/// The element type of a matrix, one level down; any other type is its own base. Null stays null.
Type* baseType(Type* aType);

/// The type that a chain of pointers leads to: every pointer level followed, ending at an opaque
/// pointer, which leads nowhere. Any other type is answered as it is; null stays null.
Type* stripPointerRecursively(Type* aType);
/// The pointee of a pointer, one level down; an opaque pointer, which leads nowhere, and any other
/// type are answered as they are. Null stays null.
Type* stripPointer(Type* aType);

/// A matrix's element type; any other type as it is. Null stays null.
Type* stripMatrix(Type* aType);
/// The element type of a matrix, then the base of a complex type. Null stays null.
Type* stripMatrixAndComplex(Type* aType);
/// Double or single.
bool isFloatType(Type const* aType);

/// A variable-size matrix of aBase, in aType's layout, whose dimension i has the upper bound
/// aSizes[i] (which may be unknown) and the flag aFlags[i]; aType may be static or dynamic. Null
/// when aType is no matrix or the lists do not have one entry per dimension of aType.
MatrixType* replaceDynamicMatrixDimSize(Type* aType, Array<Size64> const& aSizes,
                                        Array<bool> const& aFlags, Type* aBase);
/// A static matrix of aBase, in aType's layout, whose dimension i is aBounds[i]: a symbolic
/// dimension for a symbolic size, a numeric one for a number. The dimension flags are dropped.
/// Null when aType is no matrix or aBounds does not have one entry per dimension of aType.
StaticMatrixType* replaceDynamicMatrixWithStaticMatrix(Type* aType,
                                                       std::vector<SymbolicSize*> const& aBounds,
                                                       Type* aBase);

} // namespace TypeTools

/// The type without its qualifiers; null stays null.
Type* cg_type_plain_type(Type* aType);
/// The opaque pointer type of that name in the context: one type per name, whichever scope asks.
PointerType* cg_type_opaque_ptr_create(Ctx* aCtx, Scope* aScope, char const* aName);
/// A complex type, qualified or not.
bool cg_type_is_complex_any(Type const* aType);
/// The base of a complex type, qualified or not; the type must be complex.
Type* cg_type_complex_base_any(Type* aType);
/// A single value: a quasi-numeric, complex, enumeration or aggregate type. Matrices, pointers,
/// functions and the plain kinds are not scalars.
bool cg_type_is_scalar(Type const* aType);
/// A floating value, double or single, qualified or not: the types that compute as reals.
bool cg_type_is_real(Type const* aType);
/// The width in bits of a quasi-numeric type, or of an enumeration's base type; 0 for any other.
int cg_type_numeric_nbits(Type const* aType);

/// A matrix type being built, dimension by dimension, from cg_type_matrix_create_start to
/// cg_type_matrix_create_end.
struct MatrixTypeCreation {
    Type* fBase = nullptr;
    bool fDynamic = false;
    bool fColumnMajor = true;
    std::vector<std::uint64_t> fSizes;
    std::vector<bool> fFlags;
    std::vector<SymbolicSize*> fSymbols;
};

/// Starts a matrix of aBase, dynamic or static, column-major until said otherwise.
MatrixTypeCreation cg_type_matrix_create_start(Type* aBase, bool aDynamic);
void cg_type_matrix_create_set_col_maj(MatrixTypeCreation& aCreation, bool aColumnMajor);
/// Appends a dimension of a size, which may be unknown.
void cg_type_matrix_create_add_dimension(MatrixTypeCreation& aCreation, bool aFlag, Size64 aSize);
/// Appends a dimension bounded by a size of the context: a symbolic dimension for a symbolic
/// size, a numeric one of that value for a numeric size.
void cg_type_matrix_create_add_symbolic_dimension(MatrixTypeCreation& aCreation, bool aFlag,
                                                  SymbolicSize* aUpperBound);
/// The interned matrix type, in the context of the base. Matrix types are not declared, so the
/// scope must be null; a name, when given, becomes the type's label.
MatrixType* cg_type_matrix_create_end(MatrixTypeCreation const& aCreation, char const* aName,
                                      Scope* aScope);

} // namespace CG
