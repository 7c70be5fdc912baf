#include "cg_ir/transform/MajorityLoweringTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/iterator/ScopeTreeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"

#include <unordered_set>
#include <vector>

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

namespace {

/// Finds row-major matrices in types; what it has examined once it never examines again, so a
/// scan of many variables of few types costs in proportion to the variables.
class RowMajorTypeFinder {
public:
    bool holdsRowMajorMatrix(Type* aType) {
        fPending.clear();
        push(aType);
        while (!fPending.empty()) {
            Type* type = fPending.back();
            fPending.pop_back();
            if (MatrixType::isa(type)) {
                auto* matrix = static_cast<MatrixType*>(type);
                if (!matrix->isColumnMajor()) return true;
                push(matrix->base());
            } else if (ComplexType::isa(type)) {
                push(static_cast<ComplexType*>(type)->base());
            } else if (PointerType::isa(type)) {
                push(static_cast<PointerType*>(type)->pointee());
            } else if (AggregateType::isa(type)) {
                auto* aggregate = static_cast<AggregateType*>(type);
                for (int i = 0; i < aggregate->numFields(); ++i) push(aggregate->fieldType(i));
            } else if (FcnType::isa(type)) {
                auto* fcnType = static_cast<FcnType*>(type);
                for (Type* input : fcnType->inputs()) push(input);
                for (Type* output : fcnType->outputs()) push(output);
            }
        }
        return false;
    }

private:
    void push(Type* aType) {
        if (aType == nullptr) return;
        Type* type = aType->unqualified();
        if (fSeen.insert(type).second) fPending.push_back(type);
    }

    // A type seen before either held no row-major matrix or ended the scan that met it.
    std::unordered_set<Type*> fSeen;
    std::vector<Type*> fPending;
};

} // namespace

bool MajorityLoweringTools::scopeHasRowMajorTypes(Scope* aScope,
                                                  bool aConsiderExternalFcnMajority) {
    RowMajorTypeFinder finder;
    // One walk over the members: on a large scope the walk itself, not the types, is the cost.
    for (Symbol* symbol : ScopeTreeIterator<Symbol>(aScope)) {
        if (Var::isa(symbol)) {
            if (finder.holdsRowMajorMatrix(static_cast<Var*>(symbol)->type())) return true;
        } else if (Fcn::isa(symbol)) {
            auto* fcn = static_cast<Fcn*>(symbol);
            if (aConsiderExternalFcnMajority && fcn->fcnKind() == FcnKind::ExternalPrototype &&
                fcn->majorityMode() == FcnFlags::ExternalFcnMajorityModes::RowMajor)
                return true;
            if (finder.holdsRowMajorMatrix(fcn->fcnType())) return true;
        }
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

/// The laid-out matrix that a pointer points to.
MatrixType* pointedMatrix(Type* aType) {
    if (aType == nullptr || !PointerType::isa(aType->unqualified())) return nullptr;
    return laidOutMatrix(static_cast<PointerType*>(aType->unqualified())->pointee());
}

/// Operators that work element by element in storage order: a matrix operand must be laid out as
/// their result is.
bool isElementWise(Expr const* aExpr) {
    switch (aExpr->op()) {
    case Op::UNARY_MINUS_EXPR:
    case Op::BITWISE_NOT_EXPR:
    case Op::LOGICAL_NOT_EXPR:
    case Op::CAST_EXPR:
        return true;
    default:
        return isElementWiseBinaryKind(aExpr->kind());
    }
}

/// The parameter of aCall's callee that takes the operand in aSlot; -1 for none.
int parameterAt(AbstractCallExpr const* aCall, std::uint32_t aSlot) {
    if (MajorityLoweringTools::isFlipMajorityExpr(aCall)) return -1;
    Fcn* callee = aCall->calleeFcnOrNull();
    if (callee == nullptr || aSlot == 0 || aSlot > aCall->numInputs()) return -1;
    int input = static_cast<int>(aSlot - 1);
    return input < callee->numInputs() ? input : -1;
}

/// The layout that the user of aValue wants it in, where that user is one whose wish is known:
/// the target of an assignment, a call's parameter, or an element-wise operator. An address of a
/// matrix is only ever compared with a parameter: its matrix type, or what it points to.
MatrixType* wantedLayout(Expr* aValue, bool aByAddress) {
    Node* user = aValue->parent();
    if (user == nullptr || !user->isExpr()) return nullptr;
    std::uint32_t slot = aValue->slotInParent();
    if (AbstractCallExpr::isa(user)) {
        auto* call = static_cast<AbstractCallExpr*>(user);
        int parameter = parameterAt(call, slot);
        if (parameter < 0) return nullptr;
        Type* formal = call->calleeFcnOrNull()->inputType(parameter);
        MatrixType* wanted = laidOutMatrix(formal);
        return wanted == nullptr && aByAddress ? pointedMatrix(formal) : wanted;
    }
    if (aByAddress) return nullptr;
    if (AssignExpr::isa(user)) {
        Expr* target = static_cast<AssignExpr*>(user)->lhs();
        return slot == 1 && target != nullptr ? pointedMatrix(target->type()) : nullptr;
    }
    if (ConditionalExpr::isa(user))
        return slot != 0 ? laidOutMatrix(static_cast<Expr*>(user)->type()) : nullptr;
    return isElementWise(static_cast<Expr*>(user)) ? laidOutMatrix(static_cast<Expr*>(user)->type())
                                                   : nullptr;
}

/// A value whose layout differs from the one its user wants.
struct Use {
    Expr* fValue;
    MatrixType* fHave;
    MatrixType* fWanted;
    bool fByAddress;
};

/// Adds aValue, a matrix or the address of one, to aUses when its user wants the other layout.
void collectUse(Expr* aValue, std::vector<Use>& aUses) {
    MatrixType* have = laidOutMatrix(aValue->type());
    bool byAddress = have == nullptr;
    if (byAddress) have = pointedMatrix(aValue->type());
    if (have == nullptr) return;
    MatrixType* wanted = wantedLayout(aValue, byAddress);
    if (wanted != nullptr && wanted->isColumnMajor() != have->isColumnMajor())
        aUses.push_back({aValue, have, wanted, byAddress});
}

/// Whether a flip stands where the layouts are compared again once it is gone.
bool isRemovable(CallExpr* aFlip) {
    Expr* value = aFlip->numInputs() > 0 ? aFlip->input(0) : nullptr;
    if (value == nullptr) return false;
    bool byAddress = laidOutMatrix(value->type()) == nullptr;
    if (byAddress && pointedMatrix(value->type()) == nullptr) return false;
    return wantedLayout(aFlip, byAddress) != nullptr;
}

/// The address of a variable or of a member of one: the same place however often it is read.
bool isFixedAddress(Expr const* aAddress) {
    while (aAddress != nullptr && aAddress->op() == Op::MEMBER_REF_EXPR)
        aAddress = aAddress->slot(0);
    return aAddress != nullptr && aAddress->op() == Op::VAR_EXPR;
}

/// Whether the callee only reads what parameter aParameter points to.
bool readsOnly(Fcn* aCallee, int aParameter) {
    if (aCallee->hasReadOnlyInputs()) return true;
    auto const& inputs = aCallee->inputs();
    if (static_cast<std::size_t>(aParameter) < inputs.size() &&
        inputs[static_cast<std::size_t>(aParameter)]->isReadOnlyAndConstInC())
        return true;
    Type* formal = aCallee->inputType(aParameter);
    if (formal == nullptr) return false;
    if (formal->isReadOnly()) return true;
    return PointerType::isa(formal->unqualified()) &&
           static_cast<PointerType*>(formal->unqualified())->pointee()->isReadOnly();
}

/// The state of one function's correction.
class LayoutCorrector {
public:
    LayoutCorrector(Fcn* aFcn, MultiMap<TagSourceLocation*, int>* aFlips)
        : fCtx(aFcn->ctx()), fNodes(aFcn->cfg(), nullptr), fFlips(aFlips) {}

    /// Takes out the flips of aStmt that the comparison puts back where they are needed.
    void removeFlips(Stmt* aStmt) {
        fCalls.clear();
        for (CallExpr* call : postOrder<CallExpr>(aStmt))
            if (MajorityLoweringTools::isFlipMajorityExpr(call)) fCalls.push_back(call);
        // Outer flips first, so that a flip inside another one is judged where it ends up.
        for (auto flip = fCalls.rbegin(); flip != fCalls.rend(); ++flip)
            if (isRemovable(*flip)) (*flip)->replaceWith((*flip)->input(0));
    }

    /// Makes the layouts of aStmt's values agree with those their users want.
    void correct(Stmt* aStmt) {
        fUses.clear();
        for (Expr* expr : postOrder<Expr>(aStmt)) collectUse(expr, fUses);
        for (Use const& use : fUses) {
            if (use.fByAddress)
                passInWantedLayout(use);
            else
                wrapInFlip(use.fValue, use.fHave, use.fWanted);
        }
    }

    /// A copy-back put in by this correction, whose layouts already agree.
    bool skips(Stmt* aStmt) const { return fCopyBacks.contains(aStmt); }

private:
    /// Puts a flip into aWanted's layout around aValue, in its place.
    CallExpr* wrapInFlip(Expr* aValue, MatrixType* aHave, MatrixType* aWanted) {
        Type* flipped = withLayout(aHave, aWanted->isColumnMajor());
        Fcn* flip = LibraryFcn::lookupConversion(fCtx, AlgorithmIntrinsic::FLIP_MAJORITY,
                                                 aValue->type(), flipped);
        Expr* placeholder = fNodes.nullExpr(aValue->type());
        aValue->replaceWith(placeholder);
        CallExpr* call = fNodes.callExpr(flip, std::span<Expr* const>(&aValue, 1), flipped);
        placeholder->replaceWith(call);
        if (fFlips != nullptr) {
            auto* tag = static_cast<TagSourceLocation*>(
                fCtx->tags().find(aValue, TagSourceLocation::category()));
            fFlips->emplace(tag, aWanted->isColumnMajor() ? 0 : 1);
        }
        return call;
    }

    /// Passes the address of a temporary in the wanted layout in place of the address of a
    /// matrix in the other one, and copies the temporary back after the statement unless the
    /// callee only reads it:
    ///
    ///     r(&a);   =>   temp = flip_majority(a); r(&temp); a = flip_majority(temp);
    void passInWantedLayout(Use const& aUse) {
        auto* call = static_cast<AbstractCallExpr*>(aUse.fValue->parent());
        int parameter = parameterAt(call, aUse.fValue->slotInParent());
        bool copyBack = !readsOnly(call->calleeFcnOrNull(), parameter);
        std::vector<ExprStmt*> made;
        Expr* address = aUse.fValue;
        if (copyBack && !isFixedAddress(address)) {
            // Read once, so that the copy-back reaches the place the callee was given.
            ExprStmt* assignment = nullptr;
            address = ExprTools::hoistExpr(address, &fNodes, nullptr, &assignment);
            made.push_back(assignment);
        }
        Expr* placeholder = fNodes.nullExpr(address->type());
        address->replaceWith(placeholder);
        Expr* matrix = fNodes.derefExpr(address, aUse.fHave);
        matrix->propagateTags(aUse.fValue, fCtx);
        placeholder->replaceWith(matrix);
        CallExpr* flip = wrapInFlip(matrix, aUse.fHave, aUse.fWanted);
        ExprStmt* assignment = nullptr;
        auto* read =
            static_cast<DerefExpr*>(ExprTools::hoistExpr(flip, &fNodes, nullptr, &assignment));
        made.push_back(assignment);
        Expr* temp = read->expr();
        read->replaceWith(temp);
        if (!copyBack) return;

        MatrixType* held = laidOutMatrix(flip->type());
        ExprTools::placeAfterEvaluation(temp, made, [&] {
            Expr* back = fNodes.derefExpr(temp->cloneDeep(), held);
            ExprStmt* copy =
                fNodes.exprStmt(fNodes.assignExpr(address->cloneDeep(), back, aUse.fHave));
            wrapInFlip(back, held, aUse.fHave);
            fCopyBacks.insert(copy);
            return copy;
        });
    }

    Ctx* fCtx;
    NodeFactory fNodes;
    MultiMap<TagSourceLocation*, int>* fFlips;
    std::vector<CallExpr*> fCalls;
    std::vector<Use> fUses;
    /// The copy-backs put in, whose layouts already agree.
    std::unordered_set<Stmt*> fCopyBacks;
};

} // namespace

void MajorityLoweringTools::makeMajorityTypeCorrect(Fcn* aFcn, RemoveExistingFlipMajority aRemove,
                                                    MultiMap<TagSourceLocation*, int>* aFlips) {
    Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return;
    LayoutCorrector corrector(aFcn, aFlips);
    for (Stmt* stmt : statements(cfg)) {
        if (corrector.skips(stmt)) continue;
        if (aRemove == RemoveExistingFlipMajority::Remove) corrector.removeFlips(stmt);
        corrector.correct(stmt);
    }
    cfg->makeCompact();
}

} // namespace CG::transform
