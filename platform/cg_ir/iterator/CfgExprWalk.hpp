#pragma once
// The graph expression walk: the expressions of class T in every statement reachable from a
// graph's start, each statement once, depth first along its successors, each statement's
// expressions in post order. A chain of statements with one exit and one entry each is followed
// directly; at a branch the targets are stacked in port order, so the last port's is walked first.

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/StmtIter.hpp"
#include "cg_ir/iterator/WalkCursor.hpp"

namespace CG {

template <class T>
class CfgExprWalk {
public:
    explicit CfgExprWalk(Cfg* aCfg) : fEnd(aCfg != nullptr ? aCfg->end() : nullptr) {
        if (aCfg != nullptr && aCfg->start() != nullptr) fStmts.push(aCfg->start());
        advance();
    }
    CfgExprWalk(CfgExprWalk const&) = delete;
    CfgExprWalk& operator=(CfgExprWalk const&) = delete;
    ~CfgExprWalk() { fMark.destroy(); }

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
            Stmt* stmt = nextStmt();
            if (stmt == nullptr) {
                fCurrent = nullptr;
                return;
            }
            enterStmt(stmt);
        }
    }

    WalkCursor<CfgExprWalk> begin() { return WalkCursor<CfgExprWalk>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    Stmt* nextStmt() {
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

    void enterStmt(Stmt* aStmt) {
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
        for (std::uint32_t i = aStmt->numSlots(); i-- > 0;)
            if (Expr* operand = aStmt->slot(i))
                fFrames.push({operand, 0, static_cast<std::int32_t>(operand->numSlots())});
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

    T* fCurrent = nullptr;
    IterStack<ExprFrame, 128> fFrames;
    NodeMark fMark;
    IterStack<Stmt*, 128> fStmts;
    Stmt* fEnd;
    Stmt* fAside = nullptr;
};

using CfgCallExprIterator = CfgExprWalk<CallExpr>;

} // namespace CG
