#pragma once
// Types the chart action language. For every eligible function, each expression gets the type
// that the domain type checker expects of it, bottom-up, and each statement passes the checker's
// statement checks; a function with anything ill-typed is reported once on the chart, after the
// checker has logged each node. Before typing, a custom-code matrix variable of two or more
// dimensions is read through a reinterpret cast to the layout that the custom code really gives
// it; for charts that ask for it, transition conditions are checked first.

#include "cg_ir/visitor/NodeVisitor.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace QV::xform {

class QuorvelDomainTypeChecker;
class TransitionConditionTypeChecker;

class QV_XFORM_EXPORT QuorvelTypeChecking : public FcnTransform<QuorvelTypeChecking> {
public:
    QuorvelTypeChecking(Services const* aServices, cdr::CtxCoder const* aCoder);
    ~QuorvelTypeChecking() override;

    void processFcn(CG::Fcn* aFcn) const override;
    /// Wraps the custom-code matrix references of the expression statements; true when the
    /// function changed.
    bool instrumentNdCustomCodeVars(CG::Fcn* aFcn) const;

private:
    std::unique_ptr<TransitionConditionTypeChecker> fTransitionConditionTypeChecker;
};

/// Gives every node of the tree its expected type, operands first; the tree must carry the
/// untyped type. True when a node came out ill-typed.
QV_XFORM_EXPORT bool setUntypedExpr(CG::Expr* aExpr, QuorvelDomainTypeChecker& aChecker);

/// Stores the checker's expected type on each expression it visits and notes ill-typed nodes and
/// statements that fail the statement checks.
class TypeCheckerNodeVisitor : public CG::NodeVisitor<void> {
public:
    explicit TypeCheckerNodeVisitor(QuorvelDomainTypeChecker* aChecker) : fTypeChecker(aChecker) {}

    void visitNode(CG::Node* aNode) override;
    void customNode(CG::Node* aNode) override;
    void visitExpr(CG::Expr* aExpr) override;
    void visitStmt(CG::Stmt* aStmt) override;

    bool errorFound() const { return fErrorFound; }

private:
    QuorvelDomainTypeChecker* fTypeChecker;
    bool fErrorFound = false;
};

} // namespace QV::xform
