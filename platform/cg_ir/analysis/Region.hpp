#pragma once
// Regions of a graph, as the structural analyses describe it and as code is built to be placed: a
// region is a single-entry single-exit piece of graph. Each kind of region answers true to its own
// test; the base answers false to all.
//
// The facade builds basic-block and if regions whose statements are not yet in the graph;
// Cfg::insertRegion places one on an edge.

#include <utility>
#include <vector>

namespace CG {

class Expr;
class IfStmt;
class MergeStmt;
class Stmt;

class Region {
public:
    virtual ~Region() = default;
    virtual bool isIfRegion() const { return false; }
    virtual bool isChainRegion() const { return false; }
    virtual bool isBasicBlockRegion() const { return false; }
    virtual bool isUnstructuredRegion() const { return false; }
    virtual bool isSwitchRegion() const { return false; }
    virtual bool isForLoopRegion() const { return false; }
    virtual bool isParallelForLoopRegion() const { return false; }
    virtual bool isWhileRegion() const { return false; }
    virtual bool isDoWhileRegion() const { return false; }
};

/// Single-entry single-exit statements that run one after the other, in this order.
class BasicBlockRegion : public Region {
public:
    explicit BasicBlockRegion(std::vector<Stmt*> aStmts) : fStmts(std::move(aStmts)) {}
    bool isBasicBlockRegion() const override { return true; }
    std::vector<Stmt*> const& stmts() const { return fStmts; }

private:
    std::vector<Stmt*> fStmts;
};

/// An if and the merge that joins its branches, with the region of each branch; a branch without
/// a region stays empty.
class IfRegion : public Region {
public:
    IfRegion(IfStmt* aIf, MergeStmt* aMerge, Region* aThen, Region* aElse)
        : fIf(aIf), fMerge(aMerge), fThen(aThen), fElse(aElse) {}
    bool isIfRegion() const override { return true; }
    IfStmt* ifStmt() const { return fIf; }
    MergeStmt* merge() const { return fMerge; }
    /// Null for an empty branch.
    Region* thenRegion() const { return fThen; }
    Region* elseRegion() const { return fElse; }

private:
    IfStmt* fIf;
    MergeStmt* fMerge;
    Region* fThen;
    Region* fElse;
};

} // namespace CG
