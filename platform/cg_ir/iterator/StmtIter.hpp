#pragma once
// The ordered statement walk: every statement from a graph's start to its end once, a merge after
// all of its branches, the then-branch before the else-branch, a loop's body before what follows
// the loop.
//
// It survives removal of the current statement (a removed statement still leads where it led),
// insertion before and after it, compaction, and a second walk of the same graph inside it.
// Statements inserted before the current one are not yielded. Starting a walk touches nothing:
// only statements that several edges enter are ever marked, in the walk's own table.

#include "cg_ir/iterator/IterStack.hpp"
#include "cg_ir/iterator/WalkCursor.hpp"
#include "cg_ir/stmt/Stmt.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace CG {

class Cfg;

/// Statements a walk has seen, with how often it arrived at them.
class NodeMark {
public:
    /// Counts one more arrival and answers the count.
    std::uint32_t arrive(Stmt const* aStmt) { return ++fArrivals[aStmt]; }
    bool isMarked(Stmt const* aStmt) const { return fArrivals.count(aStmt) != 0; }
    void mark(Stmt const* aStmt) { fArrivals.try_emplace(aStmt, 1); }
    void destroy() { fArrivals.clear(); }

private:
    std::unordered_map<Stmt const*, std::uint32_t> fArrivals;
};

/// The walk's flavours; only the ordered forward walk exists.
template <bool Ordered, bool Backward, bool Unused>
struct StmtIterTrait {
    static_assert(Ordered && !Backward && !Unused, "the IR walks statements forward in order only");
};

template <class Trait>
class StmtIterTemplate {
public:
    /// Walks from aStart to aEnd, both included; aFlags is reserved and must be 0.
    StmtIterTemplate(Cfg* aCfg, Stmt* aStart, Stmt* aEnd, int aFlags);
    StmtIterTemplate(StmtIterTemplate const&) = delete;
    StmtIterTemplate& operator=(StmtIterTemplate const&) = delete;

    Stmt* current() const { return fCurrent; }
    void advance();

    WalkCursor<StmtIterTemplate> begin() { return WalkCursor<StmtIterTemplate>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    void arriveAt(Stmt* aStmt);
    /// The general step: every successor of the current statement, merges and loops included.
    void step();
    void enter(Stmt* aStmt) {
        fCurrent = aStmt;
        // The way on is read when the walk leaves the statement; fetch it meanwhile.
        if (aStmt->numOutPorts() != 0) __builtin_prefetch(aStmt->outPort(0)->edge());
    }

    Stmt* fEnd;
    Stmt* fCurrent = nullptr;
    IterStack<Stmt*, 128> fStack;
    NodeMark fMark;
    /// Merges reached by fewer branches than enter them, in order of first arrival: a branch that
    /// nothing reaches must not hold up the walk.
    std::vector<Stmt*> fWaiting;
};

using OrderedStmtIter = StmtIterTemplate<StmtIterTrait<true, false, false>>;

} // namespace CG
