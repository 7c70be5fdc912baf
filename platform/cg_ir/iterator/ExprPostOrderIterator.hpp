#pragma once
// The post-order walk of an expression tree: each node after all of its operands, operands first
// to last, empty slots skipped. Nodes that are not a T are walked through, not yielded: a walk for
// calls finds the calls nested in any expression. Replacing the node just yielded is safe: the walk
// goes on with its parent's next operand.

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/IterStack.hpp"
#include "cg_ir/iterator/WalkCursor.hpp"
#include "cg_ir/stmt/Stmt.hpp"

#include <cstdint>
#include <functional>

namespace CG {

/// A node of a walk and the next operand slot to look at.
struct ExprFrame {
    Node* fNode;
    std::int32_t fNext;
    std::int32_t fCount;
};
static_assert(sizeof(ExprFrame) == 16);

/// Which nodes a walk yields: Expr means every expression.
template <class T>
bool isYielded(Node const* aNode) {
    return T::isa(aNode);
}
/// The walks meet only operands, which are all expressions.
template <>
inline bool isYielded<Expr>(Node const*) {
    return true;
}

template <class T>
class ExprPostOrderIterator {
public:
    static constexpr std::size_t kInlineFrames = 253;

    ExprPostOrderIterator() = default;
    explicit ExprPostOrderIterator(Expr* aRoot) {
        if (aRoot != nullptr) pushFrame(aRoot);
        advance();
    }
    explicit ExprPostOrderIterator(Stmt* aStmt) { init(aStmt); }

    /// Starts on the operands of a statement; the statement itself is never a result.
    void init(Stmt* aStmt) {
        fStack.clear();
        fCurrent = nullptr;
        if (aStmt != nullptr)
            for (std::uint32_t i = aStmt->numSlots(); i-- > 0;)
                if (Expr* operand = aStmt->slot(i)) pushFrame(operand);
        advance();
    }
    /// Starts on one expression tree.
    void reset(Expr* aRoot) {
        fStack.clear();
        fCurrent = nullptr;
        if (aRoot != nullptr) pushFrame(aRoot);
        advance();
    }

    void advance() {
        while (!fStack.empty()) {
            ExprFrame& top = fStack.top();
            if (top.fNext < top.fCount) {
                // fCount never exceeds the slots: they only grow.
                Expr* operand = top.fNode->slotArray()[top.fNext++];
                if (operand == nullptr) continue;
                if (operand->numSlots() != 0) {
                    pushFrame(operand);
                } else if (isYielded<T>(operand)) {
                    // A leaf comes out as soon as it is reached, without a frame of its own.
                    fCurrent = static_cast<T*>(operand);
                    return;
                }
                continue;
            }
            Node* node = top.fNode;
            fStack.pop();
            if (isYielded<T>(node)) {
                fCurrent = static_cast<T*>(node);
                return;
            }
        }
        fCurrent = nullptr;
    }

    T* current() const { return fCurrent; }
    WalkCursor<ExprPostOrderIterator> begin() { return WalkCursor<ExprPostOrderIterator>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    void pushFrame(Node* aNode) {
        std::uint32_t count = aNode->numSlots();
        // The first operand is read next; the second is fetched meanwhile.
        if (count > 1) __builtin_prefetch(aNode->slotArray()[1]);
        fStack.push({aNode, 0, static_cast<std::int32_t>(count)});
    }

    IterStack<ExprFrame, kInlineFrames> fStack;
    T* fCurrent = nullptr;
};

/// The pre-order walk: each node before its operands. The operands of the node just yielded are
/// entered on the next advance unless the caller abandons its subtree, or replaced the node and
/// left it hanging from nothing; a node attached again below its replacement is entered.
class ExprPreOrderIterator {
public:
    /// Answers true for an expression that the walk leaves out, with its operands.
    using Prune = std::function<bool(Expr*)>;

    explicit ExprPreOrderIterator(Node* aRoot, bool aIncludeRoot = true, Prune aPrune = nullptr);
    /// Yields only the expressions of kind aKind, root included; the others are walked through.
    ExprPreOrderIterator(Node* aRoot, Op aKind);

    Expr* current() const { return fCurrent; }
    void advance();
    /// The operands of the current node are not entered.
    void abandonSubtree() { fAbandon = true; }
    void reset(Node* aRoot, bool aIncludeRoot = true);

private:
    void pushOperands(Node* aNode);

    IterStack<Node*, 128> fStack;
    Expr* fCurrent = nullptr;
    Node* fCurrentParent = nullptr;
    Prune fPrune;
    /// The one kind yielded, or 0 for every kind.
    std::uint32_t fKind = 0;
    bool fAbandon = false;
};

/// A pre-order walk that yields only the expressions of class T.
template <class T>
class ExprIterator {
public:
    ExprIterator(Node* aRoot, bool aIncludeRoot) : fWalk(aRoot, aIncludeRoot) { skip(); }
    T* current() const { return static_cast<T*>(fWalk.current()); }
    void advance() {
        fWalk.advance();
        skip();
    }
    WalkCursor<ExprIterator> begin() { return WalkCursor<ExprIterator>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    void skip() {
        while (fWalk.current() != nullptr && !isYielded<T>(fWalk.current())) fWalk.advance();
    }
    ExprPreOrderIterator fWalk;
};

/// Range-for over the expressions of class T of a statement, in post order.
template <class T = Expr>
ExprPostOrderIterator<T> postOrder(Stmt* aStmt) {
    return ExprPostOrderIterator<T>(aStmt);
}

template <class T = Expr>
ExprPostOrderIterator<T> postOrder(Expr* aRoot) {
    return ExprPostOrderIterator<T>(aRoot);
}

} // namespace CG
