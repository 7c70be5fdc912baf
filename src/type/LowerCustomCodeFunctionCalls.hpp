#pragma once
// Hands custom-code functions their matrices through pointers. Every matrix argument of a call of
// a custom-code function becomes the pointer that its parameter asks for: the matrix's address
// for a pointer to a matrix, the address of its first element otherwise. An argument that is not
// a read through an address is first computed into a temporary; when it is a layout flip of a
// matrix, the temporary is copied back into that matrix after the statement, on every way out
// of it, and the function's layouts are made to agree once at the end; a call whose statement
// also writes that matrix is first computed into a temporary of its own, so that the copy-back
// comes between the call and the write. In a loop head the copy follows the loop's test for the
// end, which the test reads, and follows the head for the start and the step, whose temporary is
// then made on both ways into the head.
//
//     g(m); x = h(m + 1);   =>   g(&m[0]); temp = m + 1; x = h(&temp[0]);
//     k(m);                 =>   k(&m);
//     if (f(flip_majority(a)) > 0) {}
//         =>   temp = flip_majority(a);
//              if (f(&temp[0, 0]) > 0) { a = flip_majority(temp); }
//              else { a = flip_majority(temp); }
//     a[0, 0] = f(flip_majority(a));
//         =>   temp = flip_majority(a); temp = f(&temp[0, 0]); a = flip_majority(temp);
//              a[0, 0] = temp;
//
//     (g, h and f take double*, k takes double[3]*; m is double[3], a double[2][2])
//
// Expects sizeof to have been rewritten already (TransformSizeof), or it would measure a pointer;
// must run before cast insertion (InsertCastAfterTypeChecking), which would take a matrix passed
// to a pointer for a static expansion.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT LowerCustomCodeFunctionCalls
    : public FcnTransform<LowerCustomCodeFunctionCalls> {
public:
    LowerCustomCodeFunctionCalls(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    /// Nothing to do when the chart calls no custom code.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processFcn(CG::Fcn* aFcn) const override;
};

/// Rewrites the matrix arguments of the custom-code calls of one function.
class CustomCodeFunctionCallVisitor : public CG::NodeVisitor<void> {
public:
    CustomCodeFunctionCallVisitor(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder);

    /// Every node but a call is passed over, chart-specific ones among them.
    void visitNode(CG::Node* aNode) override;
    void customNode(CG::Node* aNode) override;
    void visitAbstractCallExpr(CG::AbstractCallExpr* aCall) override;

    /// Computes aArgument into a temporary before its statement and passes the temporary in the
    /// form aFormal asks for; a flipped matrix gets the temporary back after the statement.
    void hoistMatrixArgument(CG::Expr* aArgument, CG::Type* aFormal);

    /// Whether a flipped matrix was passed, so that the layouts need to be made to agree.
    bool hoistedFlippedMatrix() const { return fFlipMajority; }

private:
    /// Computes aCall into a temporary before its statement when it flips a matrix that the
    /// statement also writes, so that the copy-back of the matrix precedes that write.
    void hoistCallBeforeWriteOfFlipped(CG::AbstractCallExpr* aCall);
    /// Puts the pointer that aFormal asks for in place of aRead, a read through an address.
    void passPointer(CG::Expr* aRead, CG::Type* aFormal);

    bool fFlipMajority = false;
    CG::NodeFactory fNodeFactory;
    CG::ConstFactory fConstFactory;
    cdr::CtxCoder const* fCtxCoder;
    /// The subscript lists of first-element references; they die with the visitor.
    CG::ScopedPool fPool;
};

} // namespace QV::xform
