#pragma once
// The graph expression walks: the expressions of class T in every statement reachable from a
// graph's start, each statement once, depth first along its successors. A chain of statements
// with one exit and one entry each is followed directly; at a branch the targets are stacked in
// port order, so the last port's is walked first.
//
// CfgExprWalk yields each statement's expressions in post order, CfgPreOrderExprWalk in pre order;
// both share the statement walk CfgStmtWalk.

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/StmtIter.hpp"
#include "cg_ir/iterator/WalkCursor.hpp"

namespace CG {

/// The statements reachable from a graph's start, each once, depth first along the successors.
class CfgStmtWalk {
public:
    explicit CfgStmtWalk(Cfg* aCfg) : fEnd(aCfg != nullptr ? aCfg->end() : nullptr) {
        if (aCfg != nullptr && aCfg->start() != nullptr) fStmts.push(aCfg->start());
    }
    CfgStmtWalk(CfgStmtWalk const&) = delete;
    CfgStmtWalk& operator=(CfgStmtWalk const&) = delete;
    ~CfgStmtWalk() { fMark.destroy(); }

    /// The next statement, or null at the end. Its successors are taken as it is handed out, so
    /// the caller may remove it or insert around it before asking for the next.
    Stmt* next() {
        Stmt* stmt = take();
        if (stmt != nullptr) scheduleSuccessors(stmt);
        return stmt;
    }

private:
    Stmt* take() {
        if (Stmt* aside = fAside) {
            fAside = nullptr;
            return aside;
        }
        while (!fStmts.empty()) {
            Stmt* stmt = fStmts.top();
            fStmts.pop();
            if (isSeen(stmt)) continue;
            see(stmt);
            return stmt;
        }
        return nullptr;
    }

    void scheduleSuccessors(Stmt* aStmt) {
        std::uint32_t first = aStmt == fEnd ? kEndPortsToSkip : 0;
        for (std::uint32_t i = first; i < aStmt->numOutPorts(); ++i) {
            Stmt* target = aStmt->successor(i);
            if (target == nullptr || isSeen(target)) continue;
            if (aStmt->numOutPorts() == 1 && target->numInPorts() == 1 &&
                target->numInEdges() < 2) {
                see(target);
                fAside = target;
            } else {
                fStmts.push(target);
            }
        }
    }

    /// Only statements that several edges enter can be reached twice, so only they are marked.
    static bool canBeReachedTwice(Stmt const* aStmt) {
        return aStmt->numInPorts() > 1 || aStmt->numInEdges() > 1;
    }
    bool isSeen(Stmt const* aStmt) const {
        return canBeReachedTwice(aStmt) && fMark.isMarked(aStmt);
    }
    void see(Stmt const* aStmt) {
        if (canBeReachedTwice(aStmt)) fMark.mark(aStmt);
    }

    static constexpr std::uint32_t kEndPortsToSkip = 1;

    NodeMark fMark;
    IterStack<Stmt*, 128> fStmts;
    Stmt* fEnd;
    Stmt* fAside = nullptr;
};

/// Each statement's expressions of class T in post order: an expression after its operands.
template <class T>
class CfgExprWalk {
public:
    explicit CfgExprWalk(Cfg* aCfg) : fStmts(aCfg) { advance(); }
    CfgExprWalk(CfgExprWalk const&) = delete;
    CfgExprWalk& operator=(CfgExprWalk const&) = delete;

    T* current() const { return fCurrent; }

    void advance() {
        for (;;) {
            while (!fFrames.empty()) {
                ExprFrame& top = fFrames.top();
                if (top.fNext < top.fCount) {
                    Expr* operand = top.fNode->slot(static_cast<std::uint32_t>(top.fNext++));
                    if (operand != nullptr)
                        fFrames.push({operand, 0, static_cast<std::int32_t>(operand->numSlots())});
                    continue;
                }
                Node* node = top.fNode;
                fFrames.pop();
                if (isYielded<T>(node)) {
                    fCurrent = static_cast<T*>(node);
                    return;
                }
            }
            Stmt* stmt = fStmts.next();
            if (stmt == nullptr) {
                fCurrent = nullptr;
                return;
            }
            for (std::uint32_t i = stmt->numSlots(); i-- > 0;)
                if (Expr* operand = stmt->slot(i))
                    fFrames.push({operand, 0, static_cast<std::int32_t>(operand->numSlots())});
        }
    }

    WalkCursor<CfgExprWalk> begin() { return WalkCursor<CfgExprWalk>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    T* fCurrent = nullptr;
    IterStack<ExprFrame, 128> fFrames;
    CfgStmtWalk fStmts;
};

/// Each statement's expressions of class T in pre order: an expression before its operands,
/// operands first to last. The operands of the expression just yielded are entered on the next
/// advance, unless the caller abandons its subtree or replaced it and left it hanging from
/// nothing; a replacement that took its place is not walked.
template <class T>
class CfgPreOrderExprWalk {
public:
    explicit CfgPreOrderExprWalk(Cfg* aCfg) : fStmts(aCfg) { advance(); }
    CfgPreOrderExprWalk(CfgPreOrderExprWalk const&) = delete;
    CfgPreOrderExprWalk& operator=(CfgPreOrderExprWalk const&) = delete;

    T* current() const { return fCurrent; }
    bool hasCurrent() const { return fCurrent != nullptr; }
    /// The operands of the current expression are not entered.
    void abandonSubtree() { fAbandon = true; }

    void advance() {
        // The current expression's frame is on top: dropping it leaves its operands out.
        if (fCurrent != nullptr && (fAbandon || fCurrent->parent() == nullptr)) fFrames.pop();
        fAbandon = false;
        for (;;) {
            while (!fFrames.empty()) {
                ExprFrame& top = fFrames.top();
                if (top.fNext == top.fCount) {
                    fFrames.pop();
                    continue;
                }
                Expr* operand = top.fNode->slot(static_cast<std::uint32_t>(top.fNext++));
                if (operand == nullptr) continue;
                fFrames.push({operand, 0, static_cast<std::int32_t>(operand->numSlots())});
                if (isYielded<T>(operand)) {
                    fCurrent = static_cast<T*>(operand);
                    return;
                }
            }
            Stmt* stmt = fStmts.next();
            if (stmt == nullptr) {
                fCurrent = nullptr;
                return;
            }
            // The statement's frame hands out its operands; the statement is never a result.
            fFrames.push({stmt, 0, static_cast<std::int32_t>(stmt->numSlots())});
        }
    }

    WalkCursor<CfgPreOrderExprWalk> begin() { return WalkCursor<CfgPreOrderExprWalk>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    T* fCurrent = nullptr;
    bool fAbandon = false;
    IterStack<ExprFrame, 128> fFrames;
    CfgStmtWalk fStmts;
};

using CfgCallExprIterator = CfgExprWalk<CallExpr>;
using CfgPreOrderCallExprIterator = CfgPreOrderExprWalk<CallExpr>;

} // namespace CG
