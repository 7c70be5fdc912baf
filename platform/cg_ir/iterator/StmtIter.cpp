#include "cg_ir/iterator/StmtIter.hpp"

#include "cg_ir/cfg/Cfg.hpp"

#include <algorithm>

namespace CG {

template <class Trait>
StmtIterTemplate<Trait>::StmtIterTemplate(Cfg*, Stmt* aStart, Stmt* aEnd, int aFlags) : fEnd(aEnd) {
    CG_ASSERT(aFlags == 0);
    fCurrent = aStart;
}

template <class Trait>
void StmtIterTemplate<Trait>::arriveAt(Stmt* aStmt) {
    if (aStmt->hasAtMostOneInEdge()) {
        fStack.push(aStmt);
        return;
    }
    std::uint32_t arrivals = fMark.arrive(aStmt);
    // A loop head goes on at the first arrival; the back edge arrives later and ends the body.
    if (AbstractForEntryStmt::isa(aStmt)) {
        if (arrivals == 1) fStack.push(aStmt);
        return;
    }
    if (arrivals == aStmt->numInEdges()) {
        std::erase(fWaiting, aStmt);
        fStack.push(aStmt);
    } else if (arrivals == 1) {
        fWaiting.push_back(aStmt);
    }
}

template <class Trait>
void StmtIterTemplate<Trait>::advance() {
    CG_ASSERT(fCurrent != nullptr);
    // Most statements lead on to one that nothing else enters: the walk goes there directly, as
    // the general step would by way of its stack.
    if (fCurrent != fEnd && fCurrent->numOutPorts() == 1) {
        Stmt* next = fCurrent->successor(0);
        if (next != nullptr && next->hasAtMostOneInEdge() && next->isAttached()) {
            enter(next);
            return;
        }
    }
    step();
}

template <class Trait>
void StmtIterTemplate<Trait>::step() {
    if (fCurrent != fEnd) {
        // Successors are read now, not when the current statement was reached, so statements
        // inserted after it are walked; a removed statement still leads where it led. Port 0 ends
        // on top, so the first branch comes first.
        for (std::uint32_t i = fCurrent->numOutPorts(); i-- > 0;)
            if (Stmt* next = fCurrent->successor(i)) arriveAt(next);
    }
    fCurrent = nullptr;
    while (fCurrent == nullptr) {
        if (fStack.empty()) {
            if (fWaiting.empty()) return;
            Stmt* merge = fWaiting.front();
            fWaiting.erase(fWaiting.begin());
            fStack.push(merge);
        }
        Stmt* next = fStack.top();
        fStack.pop();
        if (next->isAttached()) {
            enter(next);
        } else {
            // A statement removed before the walk reached it is passed over, not yielded.
            for (std::uint32_t i = next->numOutPorts(); i-- > 0;)
                if (Stmt* after = next->successor(i)) arriveAt(after);
        }
    }
}

template class StmtIterTemplate<StmtIterTrait<true, false, false>>;

} // namespace CG
