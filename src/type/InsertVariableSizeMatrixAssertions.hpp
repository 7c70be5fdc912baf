#pragma once
// Keeps static and variable-size matrices apart and checks, at run time, that the variable-size
// matrices that one statement combines agree in size.
//
// A call that passes a variable-size matrix where its callee expects none, or the other way
// round, is reported; so is a statement whose matrix values mix the two kinds. When generated code
// checks run-time errors for just-in-time simulation, a statement that reads two or more
// variable-size matrix variables gets, before it, one size comparison per pair of consecutive
// variables and per dimension of the earlier one:
//
//     r = p + q;   (p, q: double[:4][:5]; in the chart, object 7 at offset 0, 9 long)
//         =>   qv_array_size_mismatch_error(dk, 7u, 0u, 9u, 1u,
//                                           "q", (dimsof(q))[0u], "p", (dimsof(p))[0u]);
//              qv_array_size_mismatch_error(dk, 7u, 0u, 9u, 2u,
//                                           "q", (dimsof(q))[1u], "p", (dimsof(p))[1u]);
//              r = p + q;
//
// A dimension that the later variable lacks counts as size 1. A statement that mixes the kinds
// is reported and not instrumented, and so is nothing without a chart, whose run-time structure
// the comparisons report through. Expects typed IR (QuorvelTypeChecking); must run before the
// transforms that pass matrix arguments by address.

#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <list>

namespace CG {
class CoreConstructionFacade;
class Node;
class Stmt;
class Var;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT InsertVariableSizeMatrixAssertions
    : public FcnTransform<InsertVariableSizeMatrixAssertions> {
public:
    InsertVariableSizeMatrixAssertions(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

    /// Reports the statement's forbidden arguments and mixed matrices, and instruments it.
    void processStmt(CG::Stmt* aStmt, CG::CoreConstructionFacade& aFacade) const;
    /// Notes the matrix kinds of the matrix values under aNode, and the matrix variables they read
    /// in order of first reading.
    void processNode(CG::Node* aNode, std::list<CG::Var*>& aVars, bool& aStaticSeen,
                     bool& aDynamicSeen) const;
    /// Reports each call under aNode that passes a variable-size matrix to an input of another
    /// type, or another value to a variable-size input.
    void checkForDynamicMatricesAsArguments(CG::Node* aNode) const;
    /// Inserts the size comparisons of the variables' consecutive pairs before the statement.
    void instrumentForJIT(CG::Stmt* aStmt, std::list<CG::Var*> const& aVars,
                          CG::CoreConstructionFacade& aFacade) const;

private:
    // The base's coder field stays empty; this transform keeps the coder context here.
    cdr::CtxCoder const* fCtxCoder;
    CG::TypeFactory fTypeFactory;
    mutable CG::CoreDomainTypeChecker fTypeChecker;
};

} // namespace QV::xform
