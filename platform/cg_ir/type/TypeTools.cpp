#include "cg_ir/type/TypeTools.hpp"

#include "cg_ir/type/Type.hpp"
#include "foundation/Assert.hpp"

namespace CG::TypeTools {

Type* baseType(Type* aType) {
    if (!MatrixType::isa(aType)) return aType;
    return static_cast<MatrixType*>(aType->unqualified())->base();
}

Type* stripPointerRecursively(Type* aType) {
    // Pointer types are interned by their pointee, so a chain of them cannot close on itself.
    while (PointerType::isa(aType)) {
        Type* pointee = static_cast<PointerType*>(aType->unqualified())->pointee();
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
    Type* element = stripMatrix(aType);
    return cg_type_is_complex_any(element) ? cg_type_complex_base_any(element) : element;
}

bool isFloatType(Type const* aType) {
    return aType != nullptr && (aType->kind() == 16 || aType->kind() == 17);
}

} // namespace CG::TypeTools

namespace CG {

Type* cg_type_plain_type(Type* aType) { return aType != nullptr ? aType->unqualified() : nullptr; }

bool cg_type_is_complex_any(Type const* aType) { return ComplexType::isa(aType); }

Type* cg_type_complex_base_any(Type* aType) {
    return assertingCast<ComplexType>(aType->unqualified())->base();
}

} // namespace CG
