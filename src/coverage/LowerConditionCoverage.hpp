#pragma once
// Replaces the chart coder's condition, transition and test-objective coverage expressions by
// calls of placeholder functions, so that later stages meet ordinary calls. Each replaced node
// gets a prototype of its own in the coder context's scope for external prototypes, named as
// LowerCoverageNodes expects; the call takes copies of the node's operands and its tags.
//
//     if (@TransitionConditionCoverage(3u, x > 0, &e, 1u, 2u, 9u)) {}
//                                  =>   if (transConditionCovFcn(3u, x > 0, &e, 1u, 2u, 9u)) {}
//     y = @AssignmentConditionCoverageDef(4u, c, &e, 1u, 5u, 9u);
//                                  =>   y = assignConditionCovFcn(4u, c, &e, 1u, 5u, 9u);
//     y = @TransitionCoverage(2u, x > 0, 3u, 4u);
//                                  =>   y = transCovFcn(2u, x > 0, 3u, 4u);
//     y = @TestObjectiveCoverage(2u, n, 3u, 4u);
//                                  =>   y = testobjectiveCovFcn(2u, n, 3u, 4u);
//
// The placeholders return bool; each takes the types of the operands that it passes on.
// Coverage statements and assignment coverage stay for LowerCoverageNodes. Expects
// RemoveAssignmentCoverage to have run, which removes what this would otherwise hide in calls.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Expr;
class Type;
class TypeFactory;
} // namespace CG

namespace QV::xform {

/// What a coverage client knows of the coverage of a chart; the library declares it and nothing
/// more.
class QV_XFORM_EXPORT ICoverageInfo {
public:
    virtual ~ICoverageInfo();
};

class QV_XFORM_EXPORT LowerConditionCoverage : public FcnTransform<LowerConditionCoverage> {
public:
    LowerConditionCoverage(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, nullptr), fCtxCoder(aCoder) {}

    /// Without a coder context the function is left as it is.
    void processFcn(CG::Fcn* aFcn) const override;

private:
    void lowerTransitionEvalCoverage(CG::Expr* aNode) const;
    void lowerTestobjectiveCoverage(CG::Expr* aNode) const;
    /// Transition and assignment condition coverage.
    void lowerConditionCoverage(CG::Expr* aNode) const;
    /// What transition and test-objective coverage share: they differ in the placeholder's name
    /// and in the type of its predicate.
    void lowerEvalCoverage(CG::Expr* aNode, char const* aName, CG::TypeFactory& aTypes,
                           CG::Type* aPredicateType) const;

    // The base's coder field stays empty; this transform keeps the coder context here.
    cdr::CtxCoder const* fCtxCoder;
};

} // namespace QV::xform
