#pragma once
// Turns what is left of chart coverage in a function into calls of the coverage run time: the
// state- and chart-evaluation statements, the assignment-coverage expressions and the calls of the
// placeholders that LowerConditionCoverage made; then removes the guideline checks (check kind 6)
// that InstrumentMathFcns put in.
//
//     @StateEvalCoverage(1u, 2u, 3u);               =>   cov6(cov, 4u, 1u, 2u, 3u);
//     y = @AssignmentCoverage(7u, c, 2u, 5u, 9u);   =>   y = cov21(cov, 2u, 5u, 7u, c);
//     b = transConditionCovFcn(3u, a, &e, 1u, 2u, 9u);
//                                                   =>   b = cov49(cov, 1u, 2u, 3u, a != 0u);
//     check<6>(x > 0.0);                            =>   (removed)
//
// covN is the run-time function of number N and cov the chart's coverage instance.
//
// The run-time functions come from the coder context by number. For just-in-time simulation every
// call takes the chart's coverage instance first; other targets pass the coverage data alone, and
// keep their transition and test-objective placeholder calls for the caller's later stages.
// Expects LowerConditionCoverage and InstrumentMathFcns to have run.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace CG {
class CallExpr;
class CoreConstructionFacade;
class Expr;
class SeseStmt;
class Var;
} // namespace CG

namespace QV::xform {

/// How the calls of the coverage run time are built: one builder per kind of coverage, each
/// taking the facade of the function lowered and the arguments in the order of the lowering.
class QV_XFORM_EXPORT CoverageInstrumentationStrategy {
public:
    virtual ~CoverageInstrumentationStrategy() = default;
    virtual CG::Expr* getTransitionCovCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                            CG::Expr* aB, CG::Expr* aCondition) const = 0;
    virtual CG::Expr* getTestobjectiveCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                            CG::Expr* aB, CG::Expr* aC,
                                            CG::Expr* aCondition) const = 0;
    virtual CG::Expr* getConditionCovCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                           CG::Expr* aB, CG::Expr* aC, CG::Expr* aCondition,
                                           CG::Expr* aE) const = 0;
    virtual CG::Expr* getCvAssignmentEvalCallE(CG::CoreConstructionFacade const& aFacade,
                                               CG::Expr* aA, CG::Expr* aB, CG::Expr* aC,
                                               CG::Expr* aD) const = 0;
    virtual CG::Expr* getStateEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                        CG::Expr* aB, CG::Expr* aC) const = 0;
    virtual CG::Expr* getChartEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                        CG::Expr* aB, CG::Expr* aC) const = 0;
};

/// Just-in-time simulation: the chart's coverage instance, then the coverage data.
class QV_XFORM_EXPORT JitCoverageInstrumentationStrategy : public CoverageInstrumentationStrategy {
public:
    JitCoverageInstrumentationStrategy(cdr::CtxCoder const* aCoder, CG::Var* aCoverageInstance)
        : fCtxCoder(aCoder), fCoverageInstance(aCoverageInstance) {}

    CG::Expr* getTransitionCovCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                    CG::Expr* aB, CG::Expr* aCondition) const override;
    CG::Expr* getTestobjectiveCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                    CG::Expr* aB, CG::Expr* aC,
                                    CG::Expr* aCondition) const override;
    CG::Expr* getConditionCovCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                   CG::Expr* aB, CG::Expr* aC, CG::Expr* aCondition,
                                   CG::Expr* aE) const override;
    CG::Expr* getCvAssignmentEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                       CG::Expr* aB, CG::Expr* aC, CG::Expr* aD) const override;
    CG::Expr* getStateEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                CG::Expr* aB, CG::Expr* aC) const override;
    CG::Expr* getChartEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                CG::Expr* aB, CG::Expr* aC) const override;

private:
    /// The coverage instance's value, made afresh for each call.
    CG::Expr* instanceE(CG::CoreConstructionFacade const& aFacade) const;

    cdr::CtxCoder const* fCtxCoder;
    CG::Var* fCoverageInstance;
};

/// Every other target: the coverage data alone; transitions and test objectives are not lowered.
class QV_XFORM_EXPORT NonJitCoverageInstrumentationStrategy
    : public CoverageInstrumentationStrategy {
public:
    explicit NonJitCoverageInstrumentationStrategy(cdr::CtxCoder const* aCoder)
        : fCtxCoder(aCoder) {}

    /// Not supported: fails an assertion.
    CG::Expr* getTransitionCovCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                    CG::Expr* aB, CG::Expr* aCondition) const override;
    /// Not supported: fails an assertion.
    CG::Expr* getTestobjectiveCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                    CG::Expr* aB, CG::Expr* aC,
                                    CG::Expr* aCondition) const override;
    CG::Expr* getConditionCovCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                   CG::Expr* aB, CG::Expr* aC, CG::Expr* aCondition,
                                   CG::Expr* aE) const override;
    CG::Expr* getCvAssignmentEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                       CG::Expr* aB, CG::Expr* aC, CG::Expr* aD) const override;
    CG::Expr* getStateEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                CG::Expr* aB, CG::Expr* aC) const override;
    CG::Expr* getChartEvalCallE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aA,
                                CG::Expr* aB, CG::Expr* aC) const override;

private:
    cdr::CtxCoder const* fCtxCoder;
};

class QV_XFORM_EXPORT LowerCoverageNodes : public FcnTransform<LowerCoverageNodes> {
public:
    /// Chooses the strategy: just-in-time when the coder context codes for it.
    LowerCoverageNodes(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

    // The placeholders, which LowerConditionCoverage declares under these names.
    static char const* getTransFcnName() { return "transCovFcn"; }
    static char const* getTestobjectiveFcnName() { return "testobjectiveCovFcn"; }
    static char const* getTransConditionFcnName() { return "transConditionCovFcn"; }
    static char const* getAssignConditionFcnName() { return "assignConditionCovFcn"; }

    /// Whether the function is the placeholder of that name: declared in the coder context's
    /// scope for external prototypes under exactly that name.
    static bool isTransitionFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder);
    static bool isTestobjectiveFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder);
    static bool isTransitionConditionFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder);
    static bool isAssignConditionFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder);
    /// Whether the expression is a call of such a placeholder; a call without a callee function
    /// is none.
    static bool isTransitionFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder);
    static bool isTestobjectiveFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder);
    /// Either condition placeholder.
    static bool isConditionFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder);
    /// Any of the four.
    static bool isCoverageFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder);

private:
    void lowerSeseStmt(CG::SeseStmt* aStmt) const;
    void lowerStateEvalNode(CG::SeseStmt* aStmt) const;
    void lowerChartEvalNode(CG::SeseStmt* aStmt) const;
    void lowerExpr(CG::Expr* aExpr) const;
    void lowerCvAssignmentEval(CG::Expr* aExpr) const;
    void lowerConditionCoverage(CG::CallExpr* aCall) const;
    void lowerTransitionCoverage(CG::CallExpr* aCall) const;
    void lowerTestobjectiveCoverage(CG::CallExpr* aCall) const;

    // The base's coder field stays empty; this transform keeps the coder context here.
    cdr::CtxCoder const* fCtxCoder;
    std::unique_ptr<CoverageInstrumentationStrategy> fStrategy;
};

} // namespace QV::xform
