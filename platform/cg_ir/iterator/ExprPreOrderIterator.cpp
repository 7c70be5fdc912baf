#include "cg_ir/iterator/ExprPostOrderIterator.hpp"

namespace CG {

ExprPreOrderIterator::ExprPreOrderIterator(Node* aRoot, bool aIncludeRoot, Prune aPrune)
    : fPrune(aPrune) {
    reset(aRoot, aIncludeRoot);
}

void ExprPreOrderIterator::reset(Node* aRoot, bool aIncludeRoot) {
    fStack.clear();
    fCurrent = nullptr;
    fAbandon = false;
    if (aRoot == nullptr) return;
    if (aIncludeRoot && aRoot->isExpr())
        fStack.push(aRoot);
    else
        pushOperands(aRoot);
    advance();
}

void ExprPreOrderIterator::pushOperands(Node* aNode) {
    for (std::uint32_t i = aNode->numSlots(); i-- > 0;)
        if (Expr* operand = aNode->slot(i)) fStack.push(operand);
}

void ExprPreOrderIterator::advance() {
    // A node that was replaced since it was yielded no longer stands where it stood: what it
    // dropped is not entered.
    if (fCurrent != nullptr && !fAbandon && fCurrent->parent() == fCurrentParent &&
        (fCurrentParent == nullptr || (fCurrent->slotInParent() == fCurrentSlot &&
                                       fCurrentParent->slot(fCurrentSlot) == fCurrent)))
        pushOperands(fCurrent);
    fAbandon = false;
    fCurrent = nullptr;
    while (!fStack.empty()) {
        Node* node = fStack.top();
        fStack.pop();
        auto* expr = static_cast<Expr*>(node);
        if (fPrune != nullptr && fPrune(expr)) continue;
        fCurrent = expr;
        fCurrentParent = expr->parent();
        fCurrentSlot = expr->slotInParent();
        return;
    }
}

} // namespace CG
