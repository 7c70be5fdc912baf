#include "cg_ir/analysis/ReadWrite.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"

namespace CG {

namespace {

/// What a node's place in its parent says of the node being written in full.
enum class Verdict : std::uint8_t { Full, NotFull, AsParent };

/// Whether operand 0 names the same whole location that the node names.
bool passesWholeLocation(Node const* aNode) {
    switch (aNode->op()) {
    case Op::MATRIX_RESHAPE_REF_EXPR:
    case Op::MATRIX_STATIC_EXPAND_REF_EXPR:
        return true;
    case Op::CAST_EXPR: {
        Expr const* operand = aNode->slot(0);
        return operand != nullptr && aNode->type() != nullptr && aNode->type() == operand->type();
    }
    default:
        return false;
    }
}

Verdict verdictOfPlace(Node const* aParent, std::uint32_t aSlot) {
    std::uint32_t const kind = aParent->kind();
    if (isAssignmentKind(kind) || isIncrementOrDecrementKind(kind) ||
        AbstractForEntryStmt::isa(aParent))
        return aSlot == 0 ? Verdict::Full : Verdict::NotFull;
    if (AbstractCallExpr::isa(aParent))
        return aSlot > static_cast<AbstractCallExpr const*>(aParent)->numInputs()
                   ? Verdict::Full
                   : Verdict::NotFull;
    if (aSlot == 0 && passesWholeLocation(aParent)) return Verdict::AsParent;
    return Verdict::NotFull;
}

} // namespace

ScopedReadWriteCache::ScopedReadWriteCache(Cfg* aCfg)
    : fCfg(aCfg), fModCount(aCfg != nullptr ? aCfg->modCount() : 0) {}

bool ScopedReadWriteCache::find(Node const* aNode, bool& aFullWrite) {
    if (fCfg != nullptr && fCfg->modCount() != fModCount) {
        fFullWrites.clear();
        fModCount = fCfg->modCount();
        return false;
    }
    auto found = fFullWrites.find(aNode);
    if (found == fFullWrites.end()) return false;
    aFullWrite = found->second;
    return true;
}

void ScopedReadWriteCache::remember(Node const* aNode, bool aFullWrite) {
    if (fCfg != nullptr && fCfg->modCount() != fModCount) {
        fFullWrites.clear();
        fModCount = fCfg->modCount();
    }
    fFullWrites[aNode] = aFullWrite;
}

ScopedReadWriteCache Cfg::scopedReadWriteCache() { return ScopedReadWriteCache(this); }

bool Node::isFullWrite(ScopedReadWriteCache& aCache) {
    // Up through the nodes that pass the whole location on, to the place that decides or to an
    // answer remembered from an earlier climb.
    bool full = false;
    Node const* decided = this;
    for (;;) {
        if (!decided->isExpr() || decided->parent() == nullptr) break;
        if (decided != this && aCache.find(decided, full)) break;
        Verdict verdict = verdictOfPlace(decided->parent(), decided->slotInParent());
        if (verdict != Verdict::AsParent) {
            full = verdict == Verdict::Full;
            break;
        }
        decided = decided->parent();
    }
    // The nodes climbed through share the answer; the walk that asks about them next finds it.
    for (Node const* node = this; node != decided; node = node->parent())
        aCache.remember(node, full);
    return full;
}

} // namespace CG
