#pragma once
// Takes assignment coverage off assignments of matrices: each assignment-coverage expression of
// matrix type, and each assignment-condition coverage expression below it, gives way to the value
// that it covers, and its objective is struck out of the coverage record of the chart object that
// it names.
//
//     m = @AssignmentCoverage(7u, p, 2u, 5u, 9u);          =>   m = p;
//     m = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(2u, p, &e, 1u, 5u, 6u), 2u,
//                             5u, 9u);                     =>   m = p;
//
// Each strikes its objective (operand 0) out of the list of its object (operand 4 of assignment
// coverage, 5 of condition coverage) by overwriting the entry, which is sought from position
// objective mod n downwards and round.
//
// Scalar assignment coverage and the condition coverage outside it stay. Expects the types of
// QuorvelTypeChecking, and runs before LowerConditionCoverage and LowerCoverageNodes, which would
// turn these nodes into calls.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace CG {
class Expr;
} // namespace CG

namespace QV::ir {
class Chart;
class CoverageRecord;
} // namespace QV::ir

namespace QV::xform {

class QV_XFORM_EXPORT RemoveAssignmentCoverage : public FcnTransform<RemoveAssignmentCoverage> {
public:
    using FcnTransform::FcnTransform;

    /// Without a chart coder there are no coverage records to keep in step.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

private:
    /// Appends the assignment-condition coverage below aNode, depth first in operand order, not
    /// looking below one that it finds.
    static void collectAssignConditionNodes(CG::Expr* aNode, std::vector<CG::Expr*>& aWork);
    /// The coverage record of the chart object named by the integer constant in operand aIndex;
    /// null when the chart has no such object or the object no record.
    static std::shared_ptr<ir::CoverageRecord> objectTagOfExpr(CG::Expr* aNode, int aIndex,
                                                               ir::Chart const& aChart);
    /// The value of the integer constant in operand aIndex, which must fit an unsigned 32-bit
    /// number.
    static std::uint32_t intOfExpr(CG::Expr* aNode, std::uint32_t aIndex);
    /// Replaces the node by its value and strikes its objective out of its object's record.
    static void removeCoverage(CG::Expr* aNode, ir::Chart const& aChart);
};

} // namespace QV::xform
