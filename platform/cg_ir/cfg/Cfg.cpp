#include "cg_ir/cfg/Cfg.hpp"

#include "cg_ir/analysis/Region.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"

namespace CG {

namespace {

/// Holes worth a pass over the whole list: the pass then costs no more than the removals did.
constexpr std::size_t kMinHolesToSqueeze = 1024;

} // namespace

Cfg::Cfg(Ctx* aCtx, Fcn* aFcn) : fCtx(aCtx), fFcn(aFcn) {
    NodeFactory factory(this, nullptr);
    fStart = factory.startStmt();
    fEnd = factory.endStmt();
    fStart->setBit(Node::kInGraphBit, true);
    fEnd->setBit(Node::kInGraphBit, true);
    notePlaced(fStart);
    notePlaced(fEnd);
    connect(fStart->outPort(0), fEnd->inPort(0));
    fModCount = 0;
    fFlags = 0;
}

MemPool* Cfg::pool() const { return fCtx->pool(); }

Scope* Cfg::scope() const { return fFcn != nullptr ? fFcn->scope() : nullptr; }

Edge* Cfg::connect(OutPort* aFrom, InPort* aTo) {
    CG_ASSERT(aFrom->fEdge == nullptr);
    Edge* edge = pool()->make<Edge>();
    edge->fSrc = aFrom;
    aFrom->fEdge = edge;
    aTo->link(edge);
    noteChanged();
    return edge;
}

void Cfg::splice(Edge* aEdge, Stmt* aStmt, OutPort* aExit) {
    CG_ASSERT(aEdge != nullptr && aEdge->fSrc != nullptr);
    CG_ASSERT(aExit->fEdge == nullptr);
    OutPort* source = aEdge->fSrc;
    // The old edge moves to the new exit and keeps its target; a new edge leads in.
    Edge* in = pool()->make<Edge>();
    in->fSrc = source;
    source->fEdge = in;
    aStmt->fIn[0].link(in);
    aEdge->fSrc = aExit;
    aExit->fEdge = aEdge;
    noteChanged();
}

void Cfg::attach(Stmt* aStmt) {
    CG_ASSERT(!aStmt->isAttached());
    aStmt->setBit(Node::kInGraphBit, true);
    aStmt->setBit(Node::kPendingBit, false);
    notePlaced(aStmt);
    if (aStmt->fCfg != this || aStmt->fListIndex == Node::kNotListed) adoptSubtree(aStmt);
}

void Cfg::insertStmt(Edge* aEdge, Stmt* aStmt) {
    CG_ASSERT(aEdge != nullptr && aStmt != nullptr);
    CG_ASSERT(aStmt->numInPorts() == 1 && aStmt->numOutPorts() == 1);
    attach(aStmt);
    splice(aEdge, aStmt, &aStmt->fOut[0]);
}

void Cfg::insertBranches(Edge* aEdge, SplitStmt* aSplit, MergeStmt* aMerge) {
    CG_ASSERT(aSplit->numInPorts() == 1 && aMerge->numOutPorts() == 1);
    CG_ASSERT(aSplit->numOutPorts() == aMerge->numInPorts());
    attach(aSplit);
    attach(aMerge);
    splice(aEdge, aSplit, &aMerge->fOut[0]);
    for (std::uint32_t i = 0; i < aSplit->numOutPorts(); ++i)
        connect(&aSplit->fOut[i], &aMerge->fIn[i]);
}

void Cfg::insertLoop(Edge* aEdge, AbstractForEntryStmt* aEntry, AbstractForExitStmt* aExit) {
    CG_ASSERT(aEntry->numInPorts() == 2 && aExit->numOutPorts() == 2);
    attach(aEntry);
    attach(aExit);
    splice(aEdge, aEntry, &aExit->fOut[1]);
    connect(&aEntry->fOut[0], &aExit->fIn[0]);
    connect(&aExit->fOut[0], &aEntry->fIn[1]);
}

void Cfg::insertRegion(Edge* aEdge, Region* aRegion) {
    CG_ASSERT(aEdge != nullptr && aRegion != nullptr);
    // Nested regions wait with the edge of their branch, so nesting costs no native stack.
    struct Placement {
        Edge* fEdge;
        Region* fRegion;
    };
    std::vector<Placement> pending{{aEdge, aRegion}};
    while (!pending.empty()) {
        auto [edge, region] = pending.back();
        pending.pop_back();
        if (region->isBasicBlockRegion()) {
            for (Stmt* stmt : static_cast<BasicBlockRegion*>(region)->stmts())
                insertStmt(edge, stmt);
        } else if (region->isIfRegion()) {
            auto* branches = static_cast<IfRegion*>(region);
            IfStmt* split = branches->ifStmt();
            insertBranches(edge, split, branches->merge());
            if (Region* then = branches->thenRegion())
                pending.push_back({split->outPort(0)->edge(), then});
            if (Region* otherwise = branches->elseRegion())
                pending.push_back({split->outPort(1)->edge(), otherwise});
        } else {
            CG_FAIL("only basic-block and if regions are placed");
        }
    }
}

void Cfg::removeStmt(SeseStmt* aStmt) {
    CG_ASSERT(aStmt != nullptr && aStmt->isAttached());
    Edge* out = aStmt->fOut[0].fEdge;
    CG_ASSERT(out != nullptr);
    InPort* next = out->fDst;
    // Every edge into the statement now enters its successor, where the statement's own edge did.
    while (Edge* in = aStmt->fIn[0].fFirst) {
        aStmt->fIn[0].unlink(in);
        next->link(in);
    }
    next->unlink(out);
    out->fDst = next; // kept for walks that stood on the statement
    aStmt->setBit(Node::kInGraphBit, false);
    notePossiblyDetached(aStmt);
    noteChanged();
}

void Cfg::notePossiblyDetached(Node* aNode) {
    if (aNode->bit(Node::kPendingBit)) return;
    aNode->setBit(Node::kPendingBit, true);
    fPending.push_back(aNode);
}

void Cfg::adoptSubtree(Node* aRoot) {
    std::vector<Node*> stack{aRoot};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (node->fCfg != this) {
            Cfg* old = node->fCfg;
            if (node->fListIndex != Node::kNotListed) {
                old->fNodes[node->fListIndex] = nullptr;
                ++old->fHoles;
            }
            node->fListIndex = Node::kNotListed;
        }
        if (node->fListIndex == Node::kNotListed) listNode(node);
        for (std::uint32_t i = 0; i < node->numSlots(); ++i)
            if (node->fSlots[i] != nullptr) stack.push_back(node->fSlots[i]);
    }
}

void Cfg::dropSubtree(Node* aRoot) {
    std::vector<Node*> stack{aRoot};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (node->fCfg != this || node->fListIndex == Node::kNotListed) continue;
        fNodes[node->fListIndex] = nullptr;
        node->fListIndex = Node::kNotListed;
        ++fHoles;
        for (std::uint32_t i = 0; i < node->numSlots(); ++i)
            if (node->fSlots[i] != nullptr) stack.push_back(node->fSlots[i]);
    }
}

void Cfg::unlinkUnreachable(Stmt* aStmt) {
    // A statement that nothing leads to any more leaves the graph; so may what only it led to.
    aStmt->setBit(Node::kInGraphBit, false);
    for (std::uint32_t i = 0; i < aStmt->fNumOut; ++i) {
        Edge* edge = aStmt->fOut[i].fEdge;
        if (edge == nullptr || edge->fDst == nullptr) continue;
        InPort* target = edge->fDst;
        target->unlink(edge);
        edge->fDst = target;
        Stmt* next = target->owner();
        if (next->isAttached() && next->numInEdges() == 0 && next != fStart)
            notePossiblyDetached(next);
    }
    noteChanged();
}

void Cfg::makeCompact() {
    // Nodes made since the last compaction and never placed are roots that hang from nothing.
    for (std::size_t i = fFreshFrom; fFreshNodes != 0 && i < fNodes.size(); ++i) {
        Node* node = fNodes[i];
        if (node == nullptr || !node->bit(Node::kFreshBit)) continue;
        notePlaced(node);
        notePossiblyDetached(node);
    }
    fFreshFrom = fNodes.size();
    // Pending entries are roots that may hang from nothing; an entry whose node found a parent
    // since has had its mark cleared and costs one test.
    while (!fPending.empty()) {
        Node* node = fPending.back();
        fPending.pop_back();
        if (!node->bit(Node::kPendingBit)) continue;
        node->setBit(Node::kPendingBit, false);
        if (node->fParent != nullptr) continue;
        if (node->isStmt()) {
            auto* stmt = static_cast<Stmt*>(node);
            if (stmt->isAttached()) {
                if (stmt == fStart || stmt->numInEdges() != 0) continue;
                unlinkUnreachable(stmt);
            }
        }
        dropSubtree(node);
    }
    if (fOpenNodeWalks == 0 && fHoles >= kMinHolesToSqueeze && fHoles * 2 >= fNodes.size())
        squeeze();
}

void Cfg::squeeze() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fNodes.size(); ++i) {
        Node* node = fNodes[i];
        if (node == nullptr) continue;
        node->fListIndex = static_cast<std::uint32_t>(kept);
        fNodes[kept++] = node;
    }
    fNodes.truncate(kept);
    fHoles = 0;
    fFreshFrom = kept;
}

} // namespace CG
