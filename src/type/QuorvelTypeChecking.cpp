#include "type/QuorvelTypeChecking.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Node.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "custom_code/TorvikMgr.hpp"
#include "framework/Dictionary.hpp"
#include "helper/PostOrderTraversor.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TransitionConditionTypeChecker.hpp"
#include "type/TypeMessages.hpp"

#include <vector>

QV_XFORM_REGISTER(QuorvelTypeChecking)

namespace QV::xform {

namespace {

/// The chart's action language whose transition conditions are checked.
constexpr int kCheckedActionLanguage = 1;

bool isTransitionConditionTypeCheckerRequired(cdr::CtxCoder const* aCtxCoder) {
    CG_ASSERT(aCtxCoder != nullptr);
    cdr::ChartCoder* chartCoder = aCtxCoder->getChartCoder();
    if (chartCoder == nullptr) return false;
    {
        ir::Chart chart = chartCoder->getChart();
        if (!chart || chart->getActionLanguage() != kCheckedActionLanguage) return false;
    }
    return aCtxCoder->codingFlag7() && !aCtxCoder->codingFlag11();
}

} // namespace

QuorvelTypeChecking::QuorvelTypeChecking(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, aCoder) {
    if (isTransitionConditionTypeCheckerRequired(aCoder))
        fTransitionConditionTypeChecker =
            std::make_unique<TransitionConditionTypeChecker>(aServices, aCoder);
}

QuorvelTypeChecking::~QuorvelTypeChecking() = default;

void QuorvelTypeChecking::processFcn(CG::Fcn* aFcn) const {
    if (fTransitionConditionTypeChecker != nullptr) fTransitionConditionTypeChecker->check(aFcn);
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    if (info == nullptr || !info->isEligibleForTransforms()) return;

    bool instrumented = instrumentNdCustomCodeVars(aFcn);
    QuorvelDomainTypeChecker checker(aFcn->ctx(), fCtxCoder, fServices, false);
    TypeCheckerNodeVisitor visitor(&checker);
    helper::PostOrderTraversor(&visitor).traverse(aFcn);
    if (visitor.errorFound()) {
        Quorvel::TypeChecking::ErrorsDuringTypeProp message;
        cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder();
        ir::Chart chart = chartCoder != nullptr ? chartCoder->getChart() : ir::Chart();
        if (chart)
            fServices->getErrorManager()->reportErrorOnChart(chart, message);
        else
            // Without a chart, the summary goes on the compilation's context.
            fServices->getErrorManager()->reportErrorOnContext(fCtxCoder->getContext(), message);
    }
    if (instrumented)
        CG::transform::MajorityLoweringTools::makeMajorityTypeCorrect(
            aFcn, CG::transform::RemoveExistingFlipMajority::Remove, nullptr);
}

bool QuorvelTypeChecking::instrumentNdCustomCodeVars(CG::Fcn* aFcn) const {
    if (!fCtxCoder->hasCustomCode()) return false;
    QuorvelDomainTypeChecker checker(aFcn->ctx(), fCtxCoder, fServices, false);
    CG::CoreConstructionFacade facade(aFcn, &checker, nullptr, false, false);
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return false;

    bool changed = false;
    std::vector<CG::VarExpr*> references;
    for (CG::Stmt* stmt : CG::statements(cfg)) {
        if (!CG::ExprStmt::isa(stmt)) continue;
        // The references are gathered first, so that the calls made below are not walked.
        references.clear();
        for (CG::VarExpr* reference : CG::postOrder<CG::VarExpr>(stmt))
            references.push_back(reference);
        for (CG::VarExpr* reference : references) {
            CG::Var* var = reference->var();
            if (!fCtxCoder->fcnFlag52(var)) continue;
            CG::Type* declared = CG::TypeTools::stripPointerRecursively(var->type());
            if (!CG::MatrixType::isa(declared) ||
                static_cast<CG::MatrixType*>(declared)->numDimensions() < 2)
                continue;
            CG::ScopedPool pool(fCtxCoder->getCtx());
            CG::transform::MajorityLoweringTools tools(fCtxCoder->getCtx(), pool.pool());
            // Untyped IR is typed after this: the reference is the address of its variable.
            if (reference->isUntyped()) reference->setType(checker.expectedType(reference));
            CG::Type* actual =
                Torvik::TorvikMgr::getActualTypeForCustomCodeVar(reference->type(), tools);
            CG::Expr* clone = reference->cloneDeep();
            CG::Fcn* cast = tools.buildReinterpCastFcn(clone->type(), actual);
            reference->replaceWith(facade.callE(cast, {clone}));
            changed = true;
        }
    }
    if (changed) cfg->makeCompact();
    return changed;
}

bool setUntypedExpr(CG::Expr* aExpr, QuorvelDomainTypeChecker& aChecker) {
    if (!CG::Expr::isa(aExpr) || !CG::UntypedType::isa(aExpr->type())) return false;
    TypeCheckerNodeVisitor visitor(&aChecker);
    helper::PostOrderTraversor(&visitor).traverse(aExpr);
    return visitor.errorFound();
}

void TypeCheckerNodeVisitor::visitNode(CG::Node*) {}

void TypeCheckerNodeVisitor::customNode(CG::Node* aNode) {
    switch (aNode->kind()) {
    case 1026:
    case 1027:
    case 1028:
        visitStmt(static_cast<CG::Stmt*>(aNode));
        return;
    default:
        break;
    }
    std::int32_t marker = aNode->nodeClass().fExprMarker;
    if (marker > 0)
        visitExpr(static_cast<CG::Expr*>(aNode));
    else if (marker == 0)
        visitStmt(static_cast<CG::Stmt*>(aNode));
    else
        NodeVisitor<void>::customNode(aNode);
}

void TypeCheckerNodeVisitor::visitExpr(CG::Expr* aExpr) {
    CG::Type* type = fTypeChecker->expectedType(aExpr);
    aExpr->setType(type);
    if (type == nullptr || CG::ErrorType::isa(type)) fErrorFound = true;
}

void TypeCheckerNodeVisitor::visitStmt(CG::Stmt* aStmt) {
    if (!fTypeChecker->doExtraTypeCheckingForStatement(aStmt)) fErrorFound = true;
}

} // namespace QV::xform
