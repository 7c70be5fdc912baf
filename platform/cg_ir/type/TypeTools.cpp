#include "cg_ir/type/TypeTools.hpp"

#include "cg_ir/type/Type.hpp"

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

} // namespace CG::TypeTools
