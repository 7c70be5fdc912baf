#include "cg_ir/transform/ReplaceRefWithVal.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"

#include <vector>

namespace CG {

namespace {

/// The references whose reads have a value form, the forms that ExprTools::takeAddress undoes.
bool isPartReference(Expr const* aExpr) {
    switch (aExpr->op()) {
    case Op::MEMBER_REF_EXPR:
    case Op::MATRIX_REF_EXPR:
    case Op::MATRIX_DIMS_REF_EXPR:
        return true;
    default:
        return false;
    }
}

/// What a typed address points to; null for an opaque one or one that is no pointer.
Type* pointeeOf(Expr const* aAddress) {
    Type* type = aAddress->type();
    if (!PointerType::isa(type)) return nullptr;
    return static_cast<PointerType*>(type->unqualified())->pointee();
}

/// What an address designates: the pointee of its type, or for an untyped address what its
/// variable and the references over it designate; null when nothing tells.
Type* designatedType(Expr const* aAddress) {
    if (!aAddress->isUntyped()) return pointeeOf(aAddress);
    switch (aAddress->op()) {
    case Op::VAR_EXPR: {
        Var const* var = static_cast<VarExpr const*>(aAddress)->var();
        return var != nullptr ? var->type() : nullptr;
    }
    case Op::DEREF_EXPR: {
        Type* pointer = designatedType(aAddress->slot(0));
        if (!PointerType::isa(pointer)) return nullptr;
        return static_cast<PointerType*>(pointer->unqualified())->pointee();
    }
    case Op::MEMBER_REF_EXPR: {
        Type* holder = designatedType(aAddress->slot(0));
        if (!AggregateType::isa(holder)) return nullptr;
        auto const* aggregate = static_cast<AggregateType const*>(holder->unqualified());
        int field = static_cast<StructMemberExpr const*>(aAddress)->fieldIndex();
        return field >= 0 && field < aggregate->numFields() ? aggregate->fieldType(field) : nullptr;
    }
    case Op::MATRIX_REF_EXPR: {
        Type* holder = designatedType(aAddress->slot(0));
        if (!MatrixType::isa(holder)) return nullptr;
        return static_cast<MatrixType*>(holder->unqualified())->base();
    }
    default:
        return nullptr;
    }
}

/// Whether the reference's operand designates what the reference takes a part of: a structure
/// for a member, a matrix (static or dynamic) for an element or the dimensions. A subscript of a
/// pointer to a scalar is pointer arithmetic and has no value form.
bool hasValueForm(Expr const* aReference) {
    Expr const* holder = aReference->slot(0);
    if (holder == nullptr) return false;
    // The dimensions of a matrix are a matrix themselves.
    if (aReference->op() == Op::MATRIX_REF_EXPR && holder->op() == Op::MATRIX_DIMS_REF_EXPR)
        return true;
    Type* designated = designatedType(holder);
    if (aReference->op() == Op::MEMBER_REF_EXPR) return AggregateType::isa(designated);
    return MatrixType::isa(designated);
}

class RefToValConverter {
public:
    explicit RefToValConverter(Cfg* aCfg) : fNodes(aCfg, &fUntyped) {}

    /// Rebuilds a read of a chain of references as the chain of value forms over one read of the
    /// address at its bottom.
    void convert(DerefExpr* aRead) {
        fChain.clear();
        Expr* address = aRead->expr();
        // The chain ends at the first reference without a value form: the read of its address
        // stays, and so does the whole read when the outermost one has none.
        while (address != nullptr && isPartReference(address) && hasValueForm(address)) {
            fChain.push_back(address);
            address = address->slot(0);
        }
        if (fChain.empty() || address == nullptr) return;
        Expr* value = fNodes.derefExpr(address, pointeeOf(address), aRead->origin());
        for (auto reference = fChain.rbegin(); reference != fChain.rend(); ++reference) {
            bool outermost = reference + 1 == fChain.rend();
            Type* type =
                outermost && aRead->type() != nullptr ? aRead->type() : pointeeOf(*reference);
            value = valueFormOf(*reference, value, type);
            value->propagateTags(*reference, value->ctx());
        }
        value->propagateTags(aRead, value->ctx());
        aRead->markAndReplaceWith(value);
    }

private:
    Expr* valueFormOf(Expr* aReference, Expr* aHolder, Type* aType) {
        switch (aReference->op()) {
        case Op::MEMBER_REF_EXPR:
            return fNodes.memberValExpr(aHolder,
                                        static_cast<StructMemberExpr*>(aReference)->fieldIndex(),
                                        aType, aReference->origin());
        case Op::MATRIX_REF_EXPR: {
            fSubscripts.clear();
            for (std::uint32_t i = 1; i < aReference->numSlots(); ++i)
                fSubscripts.push_back(aReference->slot(i));
            return fNodes.matrixValExpr(aHolder, fSubscripts, aType, aReference->origin());
        }
        default:
            return fNodes.expr(Op::MATRIX_DIMS_VAL_EXPR, {aHolder}, aType, aReference->origin());
        }
    }

    NoTypeChecker fUntyped;
    NodeFactory fNodes;
    std::vector<Expr*> fChain;
    std::vector<Expr*> fSubscripts;
};

} // namespace

void cg_classic2core_replaceRefWithVal(Fcn* aFcn) {
    Cfg* cfg = aFcn != nullptr ? aFcn->cfg() : nullptr;
    if (cfg == nullptr) return;
    RefToValConverter converter(cfg);
    // Inner reads first: a read that an address below another read holds is converted before it.
    for (Stmt* stmt : statements(cfg))
        for (DerefExpr* read : postOrder<DerefExpr>(stmt)) converter.convert(read);
}

} // namespace CG
