#pragma once
// Turns the addition of an integer to a pointer to a matrix into indexing, and reports the other
// arithmetic on such pointers. For a pointer p to a matrix, a matrix m of matrices, whose
// element's address &m[i] is such a pointer too, and an integer k:
//
//     q = p + k;      =>   q = &p[k];
//     q = k + p;      =>   q = &p[k];
//     q = &m[i] + k;  =>   q = &m[i + k];   (i + k typed as the domain type checker types it)
//     q = p - k;      =>   unchanged; reported: PointerArithmeticWithThisOperationIsNotSupported
//
// The same report goes to a division, remainder, product or left or arithmetic right shift with
// such a pointer. An offset that may not index a matrix (a matrix, a complex or a multi-word
// value, a pointer) is reported as UnexpectedTypeInMatrixIndex and ends the work on the function:
// the additions rewritten before it stay rewritten, it and the rest stay as they were, and the
// graph is not compacted. An element reference with several subscripts plus an offset is a broken
// invariant. Expects typed IR (QuorvelTypeChecking) whose literals have their types
// (QuorvelContextSensitiveTypeChecking): an offset of inferred type would be added in the
// subscript's type.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <vector>

namespace CG {
class BinaryExpr;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT ReplaceMatrixPointerArithmeticExpr
    : public FcnTransform<ReplaceMatrixPointerArithmeticExpr> {
public:
    ReplaceMatrixPointerArithmeticExpr(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;

    /// The binary expressions of the function with an operand that points to a matrix, in post
    /// order, statement by statement.
    static std::vector<CG::BinaryExpr*> collectWorkList(CG::Fcn* aFcn);
    /// Rewrites or reports each expression of the list in order, then compacts the graph, unless
    /// an offset that may not index a matrix ended the work first.
    static void transformWorkList(std::vector<CG::BinaryExpr*> const& aWorkList, CG::Fcn* aFcn,
                                  Services const* aServices, cdr::CtxCoder const* aCoder);
};

} // namespace QV::xform
