#pragma once
// Makes reads of weakly typed variables explicit. Type checking types a read through a pointer
// with the type that the variable behaves as, while the pointer points to the type in which the
// value is stored; where that stored type is real, the read gets the stored type and a cast to
// the behaviour type stands above it.
//
//     n = d;   (d stored as double, read as int32)   =>   n = (int32)d;   (the read of d: double)
//
// Expects typed IR (QuorvelTypeChecking). Writes to weakly typed variables are cast by
// InsertCastAfterTypeChecking.

#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT InsertCastsForWeaklyTypedVars
    : public FcnTransform<InsertCastsForWeaklyTypedVars> {
public:
    InsertCastsForWeaklyTypedVars(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

/// Casts each read whose type differs from the real type that its pointer points to.
class WeakTypingCastInserter : public CG::NodeVisitor<void> {
public:
    explicit WeakTypingCastInserter(CG::Fcn* aFcn);

    void visitNode(CG::Node* aNode) override;
    /// Chart-specific nodes pass unchanged.
    void customNode(CG::Node* aNode) override;
    void visitDerefExpr(CG::DerefExpr* aNode) override;

private:
    CG::NodeFactory fNodeFactory;
};

} // namespace QV::xform
