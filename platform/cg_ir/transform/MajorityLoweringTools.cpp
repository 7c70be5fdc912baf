#include "cg_ir/transform/MajorityLoweringTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"

namespace CG::transform {

MajorityLoweringTools::MajorityLoweringTools(Ctx* aCtx, MemPool* aPool)
    : fCtx(aCtx), fRaised(aPool->make<Memo>()) {}

Type* MajorityLoweringTools::raiseMajorityType(Type* aType) {
    if (aType == nullptr) return nullptr;
    std::uint8_t qualifiers = aType->qualifiers();
    Type* raised = raise(aType->unqualified());
    return qualifiers == 0 ? raised : TypeFactory(fCtx).qualified(raised, qualifiers);
}

bool MajorityLoweringTools::holdsColumnMajorMatrix(Type* aType, std::set<Type*>& aVisiting) {
    if (aType == nullptr) return false;
    aType = aType->unqualified();
    // An aggregate met again on the way down adds nothing that the first visit does not see.
    if (!aVisiting.insert(aType).second) return false;
    if (MatrixType::isa(aType)) {
        auto* matrix = static_cast<MatrixType*>(aType);
        return matrix->isColumnMajor() || holdsColumnMajorMatrix(matrix->base(), aVisiting);
    }
    if (ComplexType::isa(aType))
        return holdsColumnMajorMatrix(static_cast<ComplexType*>(aType)->base(), aVisiting);
    if (PointerType::isa(aType))
        return holdsColumnMajorMatrix(static_cast<PointerType*>(aType)->pointee(), aVisiting);
    if (AggregateType::isa(aType)) {
        auto* aggregate = static_cast<AggregateType*>(aType);
        for (int i = 0; i < aggregate->numFields(); ++i)
            if (holdsColumnMajorMatrix(aggregate->fieldType(i), aVisiting)) return true;
    }
    return false;
}

Type* MajorityLoweringTools::raise(Type* aType) {
    auto known = fRaised->find(aType);
    if (known != fRaised->end()) return known->second;
    std::set<Type*> visiting;
    if (!holdsColumnMajorMatrix(aType, visiting)) return (*fRaised)[aType] = aType;

    TypeFactory types(fCtx);
    Type* raised = nullptr;
    if (MatrixType::isa(aType)) {
        auto* matrix = static_cast<MatrixType*>(aType);
        MatrixTypeCreation creation = cg_type_matrix_create_start(raiseMajorityType(matrix->base()),
                                                                  DynamicMatrixType::isa(matrix));
        cg_type_matrix_create_set_col_maj(creation, false);
        for (int i = 0; i < matrix->numDimensions(); ++i)
            cg_type_matrix_create_add_symbolic_dimension(
                creation, matrix->dimensionFlag(i), matrix->dimensionUpperBoundSymbolicSize(i));
        raised = cg_type_matrix_create_end(creation, nullptr, nullptr);
    } else if (ComplexType::isa(aType)) {
        raised = types.complexType(raiseMajorityType(static_cast<ComplexType*>(aType)->base()));
    } else if (PointerType::isa(aType)) {
        raised = types.pointerType(raiseMajorityType(static_cast<PointerType*>(aType)->pointee()));
    } else {
        auto* aggregate = static_cast<AggregateType*>(aType);
        AggregateType* copy = nullptr;
        if (StructType::isa(aggregate))
            copy = types.structType(aggregate->name(), nullptr);
        else if (UnionType::isa(aggregate))
            copy = types.unionType(aggregate->name(), nullptr);
        else
            copy = types.classType(aggregate->name(), nullptr);
        // Known before its fields are raised, so that a field pointing back finds it.
        (*fRaised)[aType] = copy;
        for (int i = 0; i < aggregate->numFields(); ++i)
            copy->addField(aggregate->fieldName(i), raiseMajorityType(aggregate->fieldType(i)));
        return copy;
    }
    return (*fRaised)[aType] = raised;
}

} // namespace CG::transform
