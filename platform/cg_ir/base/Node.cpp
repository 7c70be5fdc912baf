/*
 * Maintains the links between a node, its parent and its graph, and answers questions by walking
 * them: upward for the root statement, downward for effects. setSlot is where a node changes
 * parents; it updates both ends of the link and tells every graph involved. Origins and source
 * locations are not stored in the node but looked up in the context through the graph.
 */
#include "cg_ir/base/Node.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"

#include "cg_ir/symbol/Fcn.hpp"

#include <algorithm>
#include <vector>

namespace CG {

Ctx* Node::ctx() const { return fCfg->ctx(); }

SourceLocation const* Node::getLocation() const {
    if (fCfg == nullptr) return nullptr;
    auto const* tag = static_cast<TagSourceLocation const*>(
        fCfg->ctx()->tags().find(this, TagSourceLocation::category()));
    return tag != nullptr ? &tag->location() : nullptr;
}

std::source_location const& Node::origin() const {
    static constexpr std::source_location sNowhere{};
    return fCfg != nullptr ? fCfg->ctx()->origin(fOriginId) : sNowhere;
}

std::uint32_t Node::originIdIn(Cfg* aCfg, std::source_location aOrigin) {
    return aCfg != nullptr ? aCfg->ctx()->originId(aOrigin) : 0;
}

// A statement without a parent answers itself; a tree whose top is an expression is detached and
// gives null.
Stmt* Node::rootStmt() const {
    Node const* node = this;
    while (node->fParent != nullptr) node = node->fParent;
    return node->isStmt() ? const_cast<Stmt*>(static_cast<Stmt const*>(node)) : nullptr;
}

bool Node::isInGraph() const {
    Stmt* root = rootStmt();
    return root != nullptr && root->isAttached();
}

void Node::overwriteAllFlags(std::uint32_t aFlags) {
    if (kind() != static_cast<std::uint32_t>(Op::CALL_EXPR) &&
        kind() != static_cast<std::uint32_t>(Op::MULTI_OUTPUT_CALL_EXPR))
        aFlags &= ~static_cast<std::uint32_t>(kCallOnlyFlags);
    fFlags = aFlags;
}

// Starts at kManySlots because smaller places are stored in the node itself; only a place of 65535
// or more needs the search.
std::uint32_t Node::findSlotInParent() const {
    for (std::uint32_t i = kManySlots; i < fParent->numSlots(); ++i)
        if (fParent->fSlots[i] == this) return i;
    CG_FAIL("a node is not in its parent's slots");
}

// Up to 65534 slots the array stands alone. From 65535 on, one word in front holds the count,
// which numSlots reads at index -1, so the returned pointer is not the start of the allocation.
Expr** Node::newSlotArray(MemPool* aPool, std::uint32_t aCount) {
    if (aCount < kManySlots) {
        Expr** slots = aPool->makeArray<Expr*>(aCount);
        std::fill_n(slots, aCount, nullptr);
        return slots;
    }
    auto* words = aPool->makeArray<std::uintptr_t>(std::size_t{aCount} + 1);
    words[0] = aCount;
    auto** slots = reinterpret_cast<Expr**>(words + 1);
    std::fill_n(slots, aCount, nullptr);
    return slots;
}

void Node::setSlot(std::uint32_t aIndex, Expr* aExpr) {
    CG_ASSERT(aIndex < numSlots());
    Expr* old = fSlots[aIndex];
    if (old == aExpr) return;
    if (aExpr != nullptr) {
        // aExpr must not contain this node deeper down either: the cycle would keep rootStmt
        // climbing forever.
        CG_ASSERT(aExpr != static_cast<Node*>(this));
        if (Node* from = aExpr->fParent) {
            // Moving empties the old slot; a node never has two parents.
            from->fSlots[aExpr->slotInParent()] = nullptr;
            from->fCfg->noteChanged();
        }
        // The slot may have been emptied by the move, when aExpr came from this very slot's tree.
        old = fSlots[aIndex];
    }
    if (old != nullptr) {
        old->fParent = nullptr;
        // The parent link is cleared first, so the graph is told about a node that already hangs
        // from nothing.
        old->fCfg->notePossiblyDetached(old);
    }
    fSlots[aIndex] = aExpr;
    if (aExpr != nullptr) {
        aExpr->fParent = this;
        aExpr->fSlotInParent = shortCount(aIndex);
        aExpr->setBit(kPendingBit, false);
        Cfg::notePlaced(aExpr);
        // Adoption is needed for a tree from another graph, and also for one of this graph that
        // compaction dropped from the node list.
        if (aExpr->fCfg != fCfg || aExpr->fListIndex == kNotListed) fCfg->adoptSubtree(aExpr);
    }
    fCfg->noteChanged();
}

// Walks the operands with its own stack, so deep trees do not use up the call stack. A callee's
// body is not entered; its purity stands for it.
EffectsMemento Node::effectsMemento() const {
    EffectsMemento effects;
    std::vector<Node const*> stack{this};
    while (!stack.empty()) {
        Node const* node = stack.back();
        stack.pop_back();
        if (isAssignmentKind(node->kind()) || isIncrementOrDecrementKind(node->kind()))
            effects.fWrites = true;
        switch (node->op()) {
        case Op::CALL_EXPR:
        case Op::MULTI_OUTPUT_CALL_EXPR: {
            Fcn const* callee = static_cast<AbstractCallExpr const*>(node)->calleeFcnOrNull();
            if (callee == nullptr || !callee->isPure()) effects.fCallsWithEffects = true;
            // Counts as a write even when the callee is pure, in which case fCallsWithEffects
            // stays false.
            if (node->op() == Op::MULTI_OUTPUT_CALL_EXPR) effects.fWrites = true;
            break;
        }
        default:
            break;
        }
        for (std::uint32_t i = 0; i < node->numSlots(); ++i)
            if (node->fSlots[i] != nullptr) stack.push_back(node->fSlots[i]);
    }
    return effects;
}

} // namespace CG
