#pragma once
// A function's control-flow graph: statements joined by edges from a start statement to an end
// statement, and the list of all nodes that belong to the graph.
//
// Compaction drops detached nodes from the node list. It costs in proportion to what changed since
// the last one (nothing on a clean graph) and is safe during any walk.

#include "cg_ir/cfg/NodeList.hpp"
#include "cg_ir/stmt/Stmt.hpp"

#include <cstdint>
#include <vector>

namespace CG {

class Ctx;
class Fcn;
class MemPool;
class Region;
class Scope;
class ScopedReadWriteCache;

/// Flags of a graph.
enum CfgFlag : std::uint32_t {
    /// Some node's links changed since the flag was cleared.
    kCfgLinksChangedFlag = 0x4000,
};

class Cfg {
public:
    /// A graph of just a start and an end, joined by one edge.
    Cfg(Ctx* aCtx, Fcn* aFcn);
    Cfg(Cfg const&) = delete;
    Cfg& operator=(Cfg const&) = delete;

    Ctx* ctx() const { return fCtx; }
    MemPool* pool() const;
    Fcn* fcn() const { return fFcn; }
    /// The scope that holds the function.
    Scope* scope() const;
    StartStmt* start() const { return fStart; }
    EndStmt* end() const { return fEnd; }
    /// The edge that leaves the start, read afresh on every call.
    Edge* startEdge() const { return fStart->outPort(0)->edge(); }
    /// The first edge that enters the end.
    Edge* endEdge() const { return fEnd->inPort(0)->firstEdge(); }

    /// Places a single-entry single-exit statement on an edge. Afterwards the edge leaves the new
    /// statement and still leads to its old target, so several insertions on one edge object come
    /// in the order they were made.
    void insertStmt(Edge* aEdge, Stmt* aStmt);
    /// Takes a single-entry single-exit statement out and joins its neighbours. The statement
    /// keeps its out-edge, which still leads to where it led, so a walk that stood on it goes on.
    void removeStmt(SeseStmt* aStmt);
    /// Places a split and its merge on an edge, each output port of the split leading to the input
    /// port of the merge with its number: empty branches. The edge then leaves the merge.
    void insertBranches(Edge* aEdge, SplitStmt* aSplit, MergeStmt* aMerge);
    /// Places a loop on an edge: entry, then exit, whose port 0 is the empty body leading back to
    /// the entry's port 1. The edge then leaves the exit's port 1.
    void insertLoop(Edge* aEdge, AbstractForEntryStmt* aEntry, AbstractForExitStmt* aExit);
    /// Places a region that is not yet in the graph on an edge, as insertStmt places a statement:
    /// afterwards the edge leaves the region's exit.
    void insertRegion(Edge* aEdge, Region* aRegion);
    /// Joins two ports with a new edge.
    Edge* connect(OutPort* aFrom, InPort* aTo);
    /// Drops every detached node from the node list.
    void makeCompact();
    /// A cache of the read-write analysis on this graph, for as long as it lives
    /// (cg_ir/analysis/ReadWrite.hpp).
    ScopedReadWriteCache scopedReadWriteCache();

    /// A graph here is never chained and never of classic structure; both are kept for the walks
    /// that refuse such graphs.
    bool isChained() const { return false; }
    bool hasClassicStructure() const { return false; }
    bool hasCoreStructure() const { return true; }

    std::uint32_t flags() const { return fFlags; }
    /// Adds flags to the graph's flags.
    void setFlags(std::uint32_t aFlags) { fFlags |= aFlags; }
    void clearFlags(std::uint32_t aFlags) { fFlags &= ~aFlags; }
    /// Link changes so far.
    std::uint64_t modCount() const { return fModCount; }
    /// Nodes of the graph that carry the replaced-node flag, as they were counted.
    std::uint32_t numReplacedNodes() const { return fReplacedNodes; }
    /// Counts one more node with the replaced-node flag; the graph's links count as changed.
    void noteReplacedNode() {
        ++fReplacedNodes;
        fFlags |= kCfgLinksChangedFlag;
    }
    /// Counts one change of a node's links.
    void noteChanged() {
        ++fModCount;
        fFlags |= kCfgLinksChangedFlag;
    }

    /// Every node of the graph in order of creation, detached ones among them until the next
    /// compaction. The successor is read only when the walk advances, so nodes made meanwhile
    /// are seen; the list is not squeezed while a walk is open.
    class NodeRange {
    public:
        explicit NodeRange(Cfg* aCfg) : fCfg(aCfg) { ++fCfg->fOpenNodeWalks; }
        NodeRange(NodeRange const&) = delete;
        NodeRange& operator=(NodeRange const&) = delete;
        ~NodeRange() { --fCfg->fOpenNodeWalks; }

        class Iterator {
        public:
            Iterator(Cfg* aCfg, std::size_t aIndex) : fCfg(aCfg), fIndex(aIndex) { skipHoles(); }
            Node* operator*() const { return fCfg->fNodes[fIndex]; }
            Iterator& operator++() {
                ++fIndex;
                skipHoles();
                return *this;
            }
            bool operator==(std::nullptr_t) const { return fIndex >= fCfg->fNodes.size(); }

        private:
            void skipHoles() {
                while (fIndex < fCfg->fNodes.size() && fCfg->fNodes[fIndex] == nullptr) ++fIndex;
            }
            Cfg* fCfg;
            std::size_t fIndex;
        };
        Iterator begin() const { return Iterator(fCfg, 0); }
        std::nullptr_t end() const { return nullptr; }

    private:
        Cfg* fCfg;
    };
    NodeRange nodes() { return NodeRange(this); }
    /// Entries of the node list, holes from dropped nodes included.
    std::size_t nodeListSize() const { return fNodes.size(); }

    // For the IR's own bookkeeping.
    void listNode(Node* aNode) {
        aNode->fCfg = this;
        aNode->fListIndex = static_cast<std::uint32_t>(fNodes.size());
        fNodes.push_back(aNode);
    }
    /// Lists a node just made. Until it gets a parent or a place in the graph, compaction looks at
    /// it among the nodes made since the last compaction, so that it needs no pending entry.
    void listMadeNode(Node* aNode) {
        listNode(aNode);
        aNode->setBit(Node::kFreshBit, true);
        ++fFreshNodes;
    }
    /// The node got a parent or a place in the graph.
    static void notePlaced(Node* aNode) {
        if (!aNode->bit(Node::kFreshBit)) return;
        aNode->setBit(Node::kFreshBit, false);
        --aNode->fCfg->fFreshNodes;
    }
    void notePossiblyDetached(Node* aNode);
    /// Brings a subtree that comes from elsewhere, or was dropped, into this graph's list.
    void adoptSubtree(Node* aRoot);

private:
    /// Leads aEdge's source into aStmt instead, and lets aEdge leave aExit: what was one edge now
    /// runs through the new statements.
    void splice(Edge* aEdge, Stmt* aStmt, OutPort* aExit);
    void attach(Stmt* aStmt);
    void dropSubtree(Node* aRoot);
    void unlinkUnreachable(Stmt* aStmt);
    void squeeze();

    Ctx* fCtx;
    Fcn* fFcn;
    StartStmt* fStart = nullptr;
    EndStmt* fEnd = nullptr;
    NodeList fNodes;
    std::vector<Node*> fPending;
    /// Nodes made and not placed since, all listed at fFreshFrom or later.
    std::size_t fFreshNodes = 0;
    std::size_t fFreshFrom = 0;
    std::size_t fHoles = 0;
    std::uint32_t fOpenNodeWalks = 0;
    std::uint32_t fReplacedNodes = 0;
    std::uint32_t fFlags = 0;
    std::uint64_t fModCount = 0;
};

} // namespace CG
