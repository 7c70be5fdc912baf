#include "cg_ir/iterator/ExprPostOrderIterator.hpp"

namespace CG {

ExprPreOrderIterator::ExprPreOrderIterator(Node* aRoot, bool aIncludeRoot, Prune aPrune)
    : fPrune(std::move(aPrune)) {
    reset(aRoot, aIncludeRoot);
}

ExprPreOrderIterator::ExprPreOrderIterator(Node* aRoot, Op aKind)
    : fKind(static_cast<std::uint32_t>(aKind)) {
    reset(aRoot, true);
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
    // A node that was replaced and hangs from nothing since it was yielded was dropped, and so
    // was what it holds: that is not entered. One attached again, below its replacement as a
    // rule, still holds its operands, and they are.
    if (fCurrent != nullptr && !fAbandon &&
        (fCurrent->parent() != nullptr || fCurrentParent == nullptr))
        pushOperands(fCurrent);
    fAbandon = false;
    fCurrent = nullptr;
    while (!fStack.empty()) {
        Node* node = fStack.top();
        fStack.pop();
        auto* expr = static_cast<Expr*>(node);
        if (fPrune && fPrune(expr)) continue;
        if (fKind != 0 && expr->kind() != fKind) {
            pushOperands(expr);
            continue;
        }
        fCurrent = expr;
        fCurrentParent = expr->parent();
        return;
    }
}

} // namespace CG
