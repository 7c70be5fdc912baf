#include "cg_ir/stmt/Stmt.hpp"

#include "cg_ir/cfg/Cfg.hpp"

namespace CG {

void InPort::link(Edge* aEdge) {
    aEdge->fDst = this;
    aEdge->fPrevIn = fLast;
    aEdge->fNextIn = nullptr;
    (fLast != nullptr ? fLast->fNextIn : fFirst) = aEdge;
    fLast = aEdge;
}

void InPort::unlink(Edge* aEdge) {
    (aEdge->fPrevIn != nullptr ? aEdge->fPrevIn->fNextIn : fFirst) = aEdge->fNextIn;
    (aEdge->fNextIn != nullptr ? aEdge->fNextIn->fPrevIn : fLast) = aEdge->fPrevIn;
    aEdge->fPrevIn = aEdge->fNextIn = nullptr;
}

std::uint32_t InPort::numEdges() const {
    std::uint32_t count = 0;
    for (Edge* edge = fFirst; edge != nullptr; edge = edge->fNextIn) ++count;
    return count;
}

void OutPort::connect(InPort* aTarget) {
    Cfg* cfg = fOwner->cfg();
    if (fEdge == nullptr) {
        cfg->connect(this, aTarget);
        return;
    }
    InPort* old = fEdge->fDst;
    if (old == aTarget) return;
    if (old != nullptr) {
        old->unlink(fEdge);
        Stmt* left = old->owner();
        // What nothing leads to any more leaves the graph at the next compaction.
        if (left->numInEdges() == 0) cfg->notePossiblyDetached(left);
    }
    aTarget->link(fEdge);
    cfg->noteChanged();
}

std::uint32_t Stmt::numOutEdges() const {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < fNumOut; ++i) count += fOut[i].edge() != nullptr ? 1 : 0;
    return count;
}

std::uint32_t Stmt::numInEdges() const {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < fNumIn; ++i) count += fIn[i].numEdges();
    return count;
}

OutPort* SeseStmt::predOutPort() const {
    Edge* in = inPort()->firstEdge();
    return in != nullptr ? in->src() : nullptr;
}

InPort* SeseStmt::succInPort() const {
    Edge* out = outPort()->edge();
    return out != nullptr ? out->dst() : nullptr;
}

void SeseStmt::replaceWith(SeseStmt* aNew) {
    Cfg* graph = cfg();
    Edge* in = inPort()->firstEdge();
    CG_ASSERT(in != nullptr);
    graph->insertStmt(in, aNew);
    graph->removeStmt(this);
}

void SeseStmt::remove() { cfg()->removeStmt(this); }

} // namespace CG
