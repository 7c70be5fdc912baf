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

} // namespace TypeTools

} // namespace CG
