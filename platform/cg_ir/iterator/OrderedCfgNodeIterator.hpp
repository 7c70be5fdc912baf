#pragma once
// Every statement of a graph in the ordered walk's order, each followed by its expressions in post
// order. The graph must be neither chained nor of classic structure.

#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/StmtIter.hpp"
#include "cg_ir/iterator/WalkCursor.hpp"

namespace CG {

class Cfg;

class OrderedCfgNodeIterator {
public:
    explicit OrderedCfgNodeIterator(Cfg* aCfg);
    OrderedCfgNodeIterator(OrderedCfgNodeIterator const&) = delete;
    OrderedCfgNodeIterator& operator=(OrderedCfgNodeIterator const&) = delete;
    ~OrderedCfgNodeIterator();

    /// A statement or an expression; null at the end.
    Node* current() const { return fCurrent; }
    void advance();

    WalkCursor<OrderedCfgNodeIterator> begin() { return WalkCursor<OrderedCfgNodeIterator>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    void findCurrent();
    void advanceExpr();

    OrderedStmtIter* fStmtIterator = nullptr;
    std::unique_ptr<ExprPostOrderIterator<Expr>> fExprIterator;
    Node* fCurrent = nullptr;
};

/// Range-for over the statements of a graph in order.
class Statements {
public:
    explicit Statements(Cfg* aCfg);
    WalkCursor<OrderedStmtIter> begin() { return fWalk.begin(); }
    std::nullptr_t end() const { return nullptr; }

private:
    OrderedStmtIter fWalk;
};

inline Statements statements(Cfg* aCfg) { return Statements(aCfg); }

} // namespace CG
