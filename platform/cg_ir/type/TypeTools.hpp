#pragma once
// Questions about types that look through matrices and pointers.

namespace CG {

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

} // namespace TypeTools

/// The type without its qualifiers; null stays null.
Type* cg_type_plain_type(Type* aType);
/// A complex type, qualified or not.
bool cg_type_is_complex_any(Type const* aType);
/// The base of a complex type, qualified or not; the type must be complex.
Type* cg_type_complex_base_any(Type* aType);

} // namespace CG
