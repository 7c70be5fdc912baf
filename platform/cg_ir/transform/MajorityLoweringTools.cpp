#include "cg_ir/transform/MajorityLoweringTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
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

Fcn* MajorityLoweringTools::buildReinterpCastFcn(Type* aFrom, Type* aTo) {
    return LibraryFcn::lookupConversion(fCtx, AlgorithmIntrinsic::REINTERPRET_CAST, aFrom, aTo);
}

bool MajorityLoweringTools::isFlipMajorityExpr(Expr const* aExpr) {
    if (!CallExpr::isa(aExpr)) return false;
    Fcn* callee = static_cast<CallExpr const*>(aExpr)->calleeFcnOrNull();
    return LibraryFcn::isa(callee) && static_cast<LibraryFcn*>(callee)->algorithmIntrinsic() ==
                                          AlgorithmIntrinsic::FLIP_MAJORITY;
}

namespace {

/// A matrix of more than one dimension: the only values whose layout shows.
MatrixType* laidOutMatrix(Type* aType) {
    if (aType == nullptr || !MatrixType::isa(aType->unqualified())) return nullptr;
    auto* matrix = static_cast<MatrixType*>(aType->unqualified());
    return matrix->numDimensions() > 1 ? matrix : nullptr;
}

/// The matrix in the given layout, the same otherwise.
Type* withLayout(MatrixType* aMatrix, bool aColumnMajor) {
    MatrixTypeCreation creation =
        cg_type_matrix_create_start(aMatrix->base(), DynamicMatrixType::isa(aMatrix));
    cg_type_matrix_create_set_col_maj(creation, aColumnMajor);
    for (int i = 0; i < aMatrix->numDimensions(); ++i)
        cg_type_matrix_create_add_symbolic_dimension(creation, aMatrix->dimensionFlag(i),
                                                     aMatrix->dimensionUpperBoundSymbolicSize(i));
    return cg_type_matrix_create_end(creation, nullptr, nullptr);
}

/// A value and the type its user wants it in.
struct Use {
    Expr* fValue;
    Type* fWanted;
};

void collectUses(Expr* aExpr, std::vector<Use>& aUses) {
    if (AssignExpr::isa(aExpr)) {
        auto* assign = static_cast<AssignExpr*>(aExpr);
        Type* address = assign->lhs() != nullptr ? assign->lhs()->type() : nullptr;
        if (PointerType::isa(address))
            aUses.push_back({assign->rhs(), static_cast<PointerType*>(address)->pointee()});
        return;
    }
    if (!AbstractCallExpr::isa(aExpr) || MajorityLoweringTools::isFlipMajorityExpr(aExpr)) return;
    auto* call = static_cast<AbstractCallExpr*>(aExpr);
    Fcn* callee = call->calleeFcnOrNull();
    if (callee == nullptr) return;
    for (std::uint32_t i = 0; i < call->numInputs() && i < std::uint32_t(callee->numInputs()); ++i)
        aUses.push_back({call->input(i), callee->inputType(static_cast<int>(i))});
}

} // namespace

void MajorityLoweringTools::makeMajorityTypeCorrect(Fcn* aFcn, RemoveExistingFlipMajority aRemove,
                                                    MultiMap<TagSourceLocation*, int>* aFlips) {
    Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return;
    Ctx* ctx = aFcn->ctx();
    std::vector<Expr*> flips;
    std::vector<Use> uses;
    for (Stmt* stmt : statements(cfg)) {
        flips.clear();
        uses.clear();
        if (aRemove == RemoveExistingFlipMajority::Remove) {
            for (CallExpr* call : postOrder<CallExpr>(stmt))
                if (isFlipMajorityExpr(call)) flips.push_back(call);
            for (Expr* flip : flips) {
                Expr* value = static_cast<CallExpr*>(flip)->input(0);
                flip->replaceWith(value);
            }
        }
        for (Expr* expr : postOrder<Expr>(stmt)) collectUses(expr, uses);
        for (Use const& use : uses) {
            MatrixType* have = use.fValue != nullptr ? laidOutMatrix(use.fValue->type()) : nullptr;
            MatrixType* want = laidOutMatrix(use.fWanted);
            if (have == nullptr || want == nullptr ||
                have->isColumnMajor() == want->isColumnMajor())
                continue;
            Type* flipped = withLayout(have, want->isColumnMajor());
            Fcn* flip = LibraryFcn::lookupConversion(ctx, AlgorithmIntrinsic::FLIP_MAJORITY,
                                                     use.fValue->type(), flipped);
            NodeFactory factory(use.fValue->cfg(), nullptr);
            Expr* placeholder = factory.nullExpr(use.fValue->type());
            use.fValue->replaceWith(placeholder);
            Expr* input = use.fValue;
            CallExpr* call = factory.callExpr(flip, std::span<Expr* const>(&input, 1), flipped);
            placeholder->replaceWith(call);
            if (aFlips != nullptr) {
                auto* tag = static_cast<TagSourceLocation*>(
                    ctx->tags().find(use.fValue, TagSourceLocation::category()));
                aFlips->emplace(tag, want->isColumnMajor() ? 0 : 1);
            }
        }
    }
    cfg->makeCompact();
}

} // namespace CG::transform
