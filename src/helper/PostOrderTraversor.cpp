/*
 * Hands nodes to one shared visitor in post-order, the wider walks built on the narrower: a scope
 * goes function by function, a function statement by statement, and a statement through its
 * expression trees.
 */
#include "helper/PostOrderTraversor.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/ScopeTreeIterator.hpp"
#include "cg_ir/iterator/StmtIter.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"

namespace QV::xform::helper {

PostOrderTraversor::PostOrderTraversor(CG::NodeVisitor<void>* aVisitor) : fVisitor(aVisitor) {
    CG_ASSERT(aVisitor != nullptr);
}

void PostOrderTraversor::traverse(CG::Expr* aExpr) {
    for (CG::ExprPostOrderIterator<CG::Expr> walk(aExpr); CG::Expr* expr = walk.current();
         walk.advance())
        fVisitor->visit(expr);
}

void PostOrderTraversor::traverse(CG::Stmt* aStmt) {
    CG::ExprPostOrderIterator<CG::Expr> walk;
    for (walk.init(aStmt); CG::Expr* expr = walk.current(); walk.advance()) fVisitor->visit(expr);
}

void PostOrderTraversor::traverse(CG::Fcn* aFcn) {
    CG::Cfg* cfg = aFcn->cfg();
    CG_ASSERT(cfg != nullptr);
    // The walk moves on only after both visits, so a visitor may replace or remove the statement.
    for (CG::OrderedStmtIter walk(cfg, cfg->start(), cfg->end(), 0);
         CG::Stmt* stmt = walk.current(); walk.advance()) {
        traverse(stmt);
        fVisitor->visit(stmt);
    }
    // Compaction waits until the loop is over, because the iterator walks this same graph and
    // visitors may have removed statements from it. In a scope walk each function is thus
    // compacted before the next one is entered.
    cfg->makeCompact();
}

void PostOrderTraversor::traverse(CG::Scope* aScope) {
    for (CG::Fcn* fcn : CG::ScopeTreeIterator<CG::Fcn>(aScope))
        if (fcn->cfg() != nullptr) traverse(fcn);
}

} // namespace QV::xform::helper
