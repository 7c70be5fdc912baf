#pragma once
// The IR's visitor over statements and expressions. A visitor overrides the operations it cares
// about; every other node reaches, through the default forwarding, the operation of the nearest
// base class that the visitor overrides, and finally visitNode. Kinds without a class of their own
// go to customNode, increments and decrements straight to visitNode.

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"

namespace CG {

template <class Result>
class NodeVisitor;

template <>
class NodeVisitor<void> {
public:
    virtual ~NodeVisitor() = default;

    /// The generic fallback in which every default chain ends.
    virtual void visitNode(Node* aNode);
    /// Nodes whose kind has no operation of its own; by default a broken invariant.
    virtual void customNode(Node* aNode);

#define CG_NODE_CLASS(Name, Base, Param) virtual void visit##Name(Param* aNode);
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS

    /// Sends the node to the operation of its kind: one table lookup and one virtual call.
    void visit(Node* aNode);
};

} // namespace CG
