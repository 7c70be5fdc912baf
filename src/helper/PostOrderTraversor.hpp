#pragma once
// Runs a node visitor bottom-up over IR: every node after its operands, so that a visitor which
// types or rewrites a node finds its operands typed or rewritten already.
//
// For the statement a = b + 1; a function's walk visits the target a, then b + 1 from its leaves
// up, then the assignment, then the statement.

#include "qv_xform_export.hpp"

namespace CG {
class Expr;
class Fcn;
class Scope;
class Stmt;
template <class Result>
class NodeVisitor;
} // namespace CG

namespace QV::xform::helper {

class QV_XFORM_EXPORT PostOrderTraversor {
public:
    /// The visitor is not owned and must outlive the traversor.
    explicit PostOrderTraversor(CG::NodeVisitor<void>* aVisitor);

    /// Every expression of the tree, operands first to last, aExpr last; null visits nothing.
    void traverse(CG::Expr* aExpr);
    /// The trees of the statement's operands, first operand first; not the statement itself.
    void traverse(CG::Stmt* aStmt);
    /// Every statement of the body in order, each after its expressions, then compacts the body.
    /// The function must have a body.
    void traverse(CG::Fcn* aFcn);
    /// Every function with a body of the scope and of the scopes nested in it, scopes in
    /// pre-order and functions in member order; prototypes are passed over. Null visits nothing.
    void traverse(CG::Scope* aScope);

private:
    CG::NodeVisitor<void>* fVisitor;
};

} // namespace QV::xform::helper
