/*
 * Walks a graph's statements and the expressions below them by driving two iterators in turn.
 * While the current node is the statement itself, advance() starts the expression walk on it; once
 * that walk runs out, the statement walk moves on, so a statement's successors are read after its
 * expressions were visited.
 */
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "foundation/MemPool.hpp"

namespace CG {

OrderedCfgNodeIterator::OrderedCfgNodeIterator(Cfg* aCfg) {
    if (aCfg == nullptr) return;
    Cfg* cfg = aCfg;
    CG_ASSERT(!cfg->isChained());
    CG_ASSERT(!cfg->hasClassicStructure());
    // The pool supplies the memory, so the destructor must end the object by hand and then recycle
    // it; delete would not fit.
    fStmtIterator = new (cfg->pool()->allocFast(sizeof(OrderedStmtIter)))
        OrderedStmtIter(cfg, cfg->start(), cfg->end(), 0);
    findCurrent();
}

OrderedCfgNodeIterator::~OrderedCfgNodeIterator() {
    if (fStmtIterator != nullptr) {
        fStmtIterator->~OrderedStmtIter();
        MemPool::recycle(fStmtIterator);
    }
}

void OrderedCfgNodeIterator::findCurrent() {
    CG_ASSERT(!fCurrent);
    if (fStmtIterator->current() == nullptr) fStmtIterator->advance();
    fCurrent = fStmtIterator->current();
}

void OrderedCfgNodeIterator::advanceExpr() {
    CG_ASSERT(fExprIterator.get() != nullptr);
    fExprIterator->advance();
    fCurrent = fExprIterator->current();
}

void OrderedCfgNodeIterator::advance() {
    if (fStmtIterator == nullptr) return;
    Node* node = fCurrent;
    if (node != nullptr && node == fStmtIterator->current()) {
        if (fExprIterator == nullptr)
            fExprIterator = std::make_unique<ExprPostOrderIterator<Expr>>();
        fExprIterator->init(fStmtIterator->current());
        fCurrent = fExprIterator->current();
    } else if (node != nullptr) {
        advanceExpr();
    }
    if (fCurrent != nullptr) return;
    CG_ASSERT(fCurrent == nullptr);
    // A finished statement walk must not be advanced: its advance() asserts a current statement.
    if (fStmtIterator->current() == nullptr) return;
    fStmtIterator->advance();
    fCurrent = fStmtIterator->current();
}

Statements::Statements(Cfg* aCfg) : fWalk(aCfg, aCfg->start(), aCfg->end(), 0) {
    CG_ASSERT(!aCfg->isChained());
    CG_ASSERT(!aCfg->hasClassicStructure());
}

} // namespace CG
