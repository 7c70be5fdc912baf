/*
 * Rewrites one function's coverage nodes into calls of the coverage run time, in three passes over
 * the function's node list. Evaluation statements are replaced first, then coverage expressions
 * and placeholder calls, and last the guideline checks are taken out. The lowering methods pick
 * operands from the old node and put them in run-time order, while a strategy chosen once at
 * construction picks the callee and decides whether the coverage instance leads the arguments.
 * Replaced nodes stay in the list until the compaction that ends the run, so each pass must ask
 * whether a node is still in the graph.
 */
#include "coverage/LowerCoverageNodes.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "ir_support/ChartNodeKinds.hpp"

#include <cstring>

QV_XFORM_REGISTER(LowerCoverageNodes)

namespace QV::xform {

namespace {

using enum cdr::CoverageFcnNumber;

/// The kind of coverage evaluation that the just-in-time run time is told of first.
enum CoverageEvalKind : std::uint64_t {
    // Just the just-in-time builders pass these values, as the second argument after the instance;
    // other targets tell the two evaluations apart by callee alone.
    COV_EVAL_CHART = 1,
    COV_EVAL_STATE = 4,
};

/// The kinds of the chart coder's own nodes that this transform looks at more closely.
bool isChartCoderKind(std::uint32_t aKind) { return aKind >= 4001 && aKind <= 4150; }

// Both the scope and the name must match, so a user function that happens to be called transCovFcn
// in another scope is not taken for the placeholder. A null function or coder gives false, which
// lets callers pass the result of calleeOfCall unchecked.
bool isPlaceholder(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder, char const* aName) {
    return aFcn != nullptr && aCoder != nullptr &&
           aFcn->scope() == aCoder->getScopeForExternalPrototypes() &&
           std::strcmp(aFcn->name(), aName) == 0;
}

/// The callee of a call, or null for anything else.
CG::Fcn* calleeOfCall(CG::Expr* aExpr) {
    if (aExpr == nullptr || aExpr->op() != CG::Op::CALL_EXPR) return nullptr;
    return static_cast<CG::CallExpr*>(aExpr)->calleeFcnOrNull();
}

// For operands that must be constants, such as objective numbers; the covered value of an
// assignment can be any expression and is read with slot() instead.
CG::Expr* constantOperand(CG::Node* aNode, std::uint32_t aIndex) {
    return CG::ConstExpr::cast(aNode->slot(aIndex));
}

/// The facade of the function that holds a node, with a type checker on the coder's context.
class NodeFacade {
public:
    // The facade keeps the address of the checker beside it, so both must live equally long; a
    // copied or moved NodeFacade would point into the old object.
    NodeFacade(CG::Node const* aNode, cdr::CtxCoder const* aCoder)
        : fChecker(aCoder->getCtx()), fFacade(aNode->cfg()->fcn(), &fChecker) {}
    CG::CoreConstructionFacade const& operator*() const { return fFacade; }

private:
    // Must stay declared before fFacade: members are initialised in declaration order, and the
    // facade's constructor is handed this checker's address.
    CG::CoreDomainTypeChecker fChecker;
    CG::CoreConstructionFacade fFacade;
};

/// predicate != 0u, as the run time takes a condition's truth.
CG::Expr* truthE(CG::CoreConstructionFacade const& aFacade, CG::Expr* aPredicate) {
    // A predicate a becomes a != 0u, so a value such as 4u reaches the run time as true rather
    // than as the number 4.
    return aFacade.notEqualE(aPredicate, aFacade.constE(aFacade.uint32C(0)));
}

} // namespace

// --- The strategies -------------------------------------------------------------------------

CG::Expr*
JitCoverageInstrumentationStrategy::instanceE(CG::CoreConstructionFacade const& aFacade) const {
    // The constructor accepts a missing instance, so its absence shows up here, when the first
    // call is built, and a function with no coverage to lower passes unharmed.
    CG_ASSERT(fCoverageInstance != nullptr);
    return aFacade.derefE(fCoverageInstance);
}

CG::Expr*
JitCoverageInstrumentationStrategy::getTransitionCovCallE(CG::CoreConstructionFacade const& aFacade,
                                                          CG::Expr* aA, CG::Expr* aB,
                                                          CG::Expr* aCondition) const {
    // Transitions have no third number of their own, so a constant 0u fills the place where test
    // objectives pass aC: operands 2u, 5u and condition p give (instance, 2u, 5u, 0u, p != 0u).
    return aFacade.callE(
        fCtxCoder->getJitCoverageFcn(COV_TRANSITION),
        {instanceE(aFacade), aA, aB, aFacade.constE(aFacade.uint32C(0)), aCondition});
}

CG::Expr*
JitCoverageInstrumentationStrategy::getTestobjectiveCallE(CG::CoreConstructionFacade const& aFacade,
                                                          CG::Expr* aA, CG::Expr* aB, CG::Expr* aC,
                                                          CG::Expr* aCondition) const {
    return aFacade.callE(fCtxCoder->getJitCoverageFcn(COV_TESTOBJECTIVE),
                         {instanceE(aFacade), aA, aB, aC, aCondition});
}

CG::Expr*
JitCoverageInstrumentationStrategy::getConditionCovCallE(CG::CoreConstructionFacade const& aFacade,
                                                         CG::Expr* aA, CG::Expr* aB, CG::Expr* aC,
                                                         CG::Expr* aCondition, CG::Expr*) const {
    // The unnamed last parameter is the chart event, which this run time does not take; it is in
    // the signature because the other strategy passes it on.
    return aFacade.callE(fCtxCoder->getJitCoverageFcn(COV_CONDITION),
                         {instanceE(aFacade), aA, aB, aC, aCondition});
}

CG::Expr* JitCoverageInstrumentationStrategy::getCvAssignmentEvalCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC,
    CG::Expr* aD) const {
    return aFacade.callE(fCtxCoder->getJitCoverageFcn(COV_ASSIGNMENT_EVAL),
                         {instanceE(aFacade), aA, aB, aC, aD});
}

CG::Expr* JitCoverageInstrumentationStrategy::getStateEvalCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC) const {
    return aFacade.callE(
        fCtxCoder->getJitCoverageFcn(COV_STATE_EVAL),
        {instanceE(aFacade), aFacade.constE(aFacade.uint32C(COV_EVAL_STATE)), aA, aB, aC});
}

CG::Expr* JitCoverageInstrumentationStrategy::getChartEvalCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC) const {
    return aFacade.callE(
        fCtxCoder->getJitCoverageFcn(COV_CHART_EVAL),
        {instanceE(aFacade), aFacade.constE(aFacade.uint32C(COV_EVAL_CHART)), aA, aB, aC});
}

CG::Expr* NonJitCoverageInstrumentationStrategy::getTransitionCovCallE(
    CG::CoreConstructionFacade const&, CG::Expr*, CG::Expr*, CG::Expr*) const {
    // lowerExpr keeps transitions and test objectives away from this strategy by asking
    // isCodingJit() first; that test and the choice made in the constructor must agree.
    CG_ASSERT(false);
    return nullptr;
}

CG::Expr* NonJitCoverageInstrumentationStrategy::getTestobjectiveCallE(
    CG::CoreConstructionFacade const&, CG::Expr*, CG::Expr*, CG::Expr*, CG::Expr*) const {
    CG_ASSERT(false);
    return nullptr;
}

CG::Expr* NonJitCoverageInstrumentationStrategy::getConditionCovCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC,
    CG::Expr* aCondition, CG::Expr* aE) const {
    // Unlike the just-in-time form, this one ends with the chart event: the placeholder operands
    // (3u, a, &e, 1u, 2u, 9u) give 1u, 2u, 3u, a != 0u and the dereferenced &e.
    return aFacade.callE(fCtxCoder->getCoverageFcn(COV_CONDITION), {aA, aB, aC, aCondition, aE});
}

CG::Expr* NonJitCoverageInstrumentationStrategy::getCvAssignmentEvalCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC,
    CG::Expr* aD) const {
    return aFacade.callE(fCtxCoder->getCoverageFcn(COV_ASSIGNMENT_EVAL), {aA, aB, aC, aD});
}

CG::Expr* NonJitCoverageInstrumentationStrategy::getStateEvalCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC) const {
    return aFacade.callE(fCtxCoder->getCoverageFcn(COV_STATE_EVAL), {aA, aB, aC});
}

CG::Expr* NonJitCoverageInstrumentationStrategy::getChartEvalCallE(
    CG::CoreConstructionFacade const& aFacade, CG::Expr* aA, CG::Expr* aB, CG::Expr* aC) const {
    return aFacade.callE(fCtxCoder->getCoverageFcn(COV_CHART_EVAL), {aA, aB, aC});
}

// --- The placeholders -----------------------------------------------------------------------

bool LowerCoverageNodes::isTransitionFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder) {
    return isPlaceholder(aFcn, aCoder, getTransFcnName());
}

bool LowerCoverageNodes::isTestobjectiveFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder) {
    return isPlaceholder(aFcn, aCoder, getTestobjectiveFcnName());
}

bool LowerCoverageNodes::isTransitionConditionFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder) {
    return isPlaceholder(aFcn, aCoder, getTransConditionFcnName());
}

bool LowerCoverageNodes::isAssignConditionFcn(CG::Fcn* aFcn, cdr::CtxCoder const* aCoder) {
    return isPlaceholder(aFcn, aCoder, getAssignConditionFcnName());
}

bool LowerCoverageNodes::isTransitionFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder) {
    return isTransitionFcn(calleeOfCall(aExpr), aCoder);
}

bool LowerCoverageNodes::isTestobjectiveFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder) {
    return isTestobjectiveFcn(calleeOfCall(aExpr), aCoder);
}

bool LowerCoverageNodes::isConditionFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder) {
    CG::Fcn* callee = calleeOfCall(aExpr);
    // The two condition placeholders share one operand layout, so lowerConditionCoverage serves
    // both and callers need not tell them apart.
    return isTransitionConditionFcn(callee, aCoder) || isAssignConditionFcn(callee, aCoder);
}

bool LowerCoverageNodes::isCoverageFcnCall(CG::Expr* aExpr, cdr::CtxCoder const* aCoder) {
    CG::Fcn* callee = calleeOfCall(aExpr);
    return isTransitionConditionFcn(callee, aCoder) || isAssignConditionFcn(callee, aCoder) ||
           isTransitionFcn(callee, aCoder) || isTestobjectiveFcn(callee, aCoder);
}

// --- The transform --------------------------------------------------------------------------

LowerCoverageNodes::LowerCoverageNodes(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, nullptr), fCtxCoder(aCoder) {
    // A null coder falls to the other branch and leaves a strategy holding null; that is harmless
    // because processFcn returns before using it.
    if (aCoder != nullptr && aCoder->isCodingJit()) {
        cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
        CG::Var* instance = chartCoder != nullptr ? chartCoder->getCoverageInstanceVar() : nullptr;
        fStrategy = std::make_unique<JitCoverageInstrumentationStrategy>(aCoder, instance);
    } else {
        fStrategy = std::make_unique<NonJitCoverageInstrumentationStrategy>(aCoder);
    }
}

void LowerCoverageNodes::processFcn(CG::Fcn* aFcn) const {
    if (fCtxCoder == nullptr) return;
    CG::Cfg* cfg = aFcn->cfg();
    // A node that an earlier lowering took out of the function is passed over: its operands
    // went with it into the new call, or stay behind in a node that is no longer run. Whether a
    // node is still there is asked last, as it climbs to the node's statement.
    for (CG::Node* node : cfg->nodes())
        if (node->isStmt() && isChartCoderKind(node->kind()) && CG::SeseStmt::isa(node) &&
            node->isInGraph())
            lowerSeseStmt(static_cast<CG::SeseStmt*>(node));

    // This filter is wider than what gets lowered: lowerExpr leaves chart coder kinds it does not
    // know, and transition and test-objective placeholders outside just-in-time coding, as they
    // are.
    for (CG::Node* node : cfg->nodes()) {
        if (!node->isExpr()) continue;
        auto* expr = static_cast<CG::Expr*>(node);
        if ((isChartCoderKind(expr->kind()) || isCoverageFcnCall(expr, fCtxCoder)) &&
            expr->isInGraph())
            lowerExpr(expr);
    }

    for (CG::Node* node : cfg->nodes()) {
        if (!CG::CheckExpr::isa(node)) continue;
        auto* check = static_cast<CG::CheckExpr*>(node);
        // Checks of other kinds stay in the function.
        if (check->checkKind() != CG::CHECK_GUIDELINE || !check->isInGraph()) continue;
        CG::Node* holder = check->parent();
        if (CG::ExprStmt::isa(holder)) {
            // The statement is left out of the path; the compaction drops it with its check.
            auto* stmt = static_cast<CG::ExprStmt*>(holder);
            // Both ends are fetched before connecting, since joining the predecessor straight to
            // the successor is what cuts the statement out of the control flow.
            CG::OutPort* predecessor = stmt->predOutPort();
            CG::InPort* successor = stmt->succInPort();
            CG_ASSERT(predecessor != nullptr && successor != nullptr);
            predecessor->connect(successor);
        } else if (holder != nullptr &&
                   (holder->op() == CG::Op::ASSIGN_EXPR || holder->op() == CG::Op::CALL_EXPR)) {
            // Here the check stands for a value that is still needed, so its operand takes its
            // place: y = check<6>(x) becomes y = x.
            check->replaceWith(check->expr());
        } else {
            // Also reached when the check has no parent. A stage that puts guideline checks under
            // another kind of node needs a matching case above.
            CG_FAIL("Check nodes only allowed in ExprStmts or AssignExprs or CallExprs.");
        }
    }

    // Comes after all three passes, because they walk the same node list and the lowering methods
    // still read nodes that they have replaced.
    cfg->makeCompact();
}

void LowerCoverageNodes::lowerSeseStmt(CG::SeseStmt* aStmt) const {
    // The caller admits the whole range of chart coder kinds, so most values in it may fall
    // through to the default and leave the statement unchanged.
    switch (aStmt->kind()) {
    case CDR_DEBUG_STATE_EVAL_COVERAGE:
    case CDR_DEBUG_STATE_EVAL_COVERAGE_2:
        lowerStateEvalNode(aStmt);
        break;
    case CDR_DEBUG_CHART_EVAL_COVERAGE:
        lowerChartEvalNode(aStmt);
        break;
    default:
        break;
    }
}

void LowerCoverageNodes::lowerStateEvalNode(CG::SeseStmt* aStmt) const {
    NodeFacade facade(aStmt, fCtxCoder);
    // The order in which C++ evaluates these arguments is unspecified, which does no harm: each
    // reads a different slot, and the operands are moved only once the builder runs. Operands 1u,
    // 2u, 3u keep their order, after the instance and 4u in just-in-time code.
    CG::Expr* call = fStrategy->getStateEvalCallE(
        *facade, constantOperand(aStmt, 0), constantOperand(aStmt, 1), constantOperand(aStmt, 2));
    // A statement can only give way to a statement, so the call is wrapped in an expression
    // statement and its result is dropped.
    aStmt->replaceWith((*facade).exprS(call));
}

void LowerCoverageNodes::lowerChartEvalNode(CG::SeseStmt* aStmt) const {
    NodeFacade facade(aStmt, fCtxCoder);
    CG::Expr* call = fStrategy->getChartEvalCallE(
        *facade, constantOperand(aStmt, 0), constantOperand(aStmt, 1), constantOperand(aStmt, 2));
    aStmt->replaceWith((*facade).exprS(call));
}

void LowerCoverageNodes::lowerExpr(CG::Expr* aExpr) const {
    // Assignment coverage is a node kind of its own, not a placeholder call, so it is recognised
    // by kind before the callee is looked at.
    if (aExpr->kind() == CDR_DEBUG_ASSIGNMENT_COVERAGE) {
        lowerCvAssignmentEval(aExpr);
    } else if (isConditionFcnCall(aExpr, fCtxCoder)) {
        lowerConditionCoverage(CG::CallExpr::cast(aExpr));
    } else if (fCtxCoder->isCodingJit()) {
        // Other targets must not get here, as their strategy asserts on both of these builders;
        // their placeholder calls remain in place.
        if (isTransitionFcnCall(aExpr, fCtxCoder))
            lowerTransitionCoverage(CG::CallExpr::cast(aExpr));
        else if (isTestobjectiveFcnCall(aExpr, fCtxCoder))
            lowerTestobjectiveCoverage(CG::CallExpr::cast(aExpr));
    }
}

void LowerCoverageNodes::lowerCvAssignmentEval(CG::Expr* aExpr) const {
    NodeFacade facade(aExpr, fCtxCoder);
    // Read before building: each operand moves into the new call and leaves its slot empty.
    CG::Expr* objectiveKind = constantOperand(aExpr, 2);
    CG::Expr* objectiveIndex = constantOperand(aExpr, 3);
    CG::Expr* objectiveNumber = constantOperand(aExpr, 0);
    // The covered value goes last in the call: operands (7u, c, 2u, 5u, 9u) are passed on as 2u,
    // 5u, 7u, c. Operand 4, the 9u, is not passed and goes with the old node.
    CG::Expr* covered = aExpr->slot(1);
    CG::Expr* call = fStrategy->getCvAssignmentEvalCallE(*facade, objectiveKind, objectiveIndex,
                                                         objectiveNumber, covered);
    aExpr->replaceWith(call);
    // Reads the tags of a node already replaced, so that node must outlive the replacement.
    call->propagateTags(aExpr, fCtxCoder->getCtx());
}

void LowerCoverageNodes::lowerConditionCoverage(CG::CallExpr* aCall) const {
    NodeFacade facade(aCall, fCtxCoder);
    // The inputs are reordered: class and index from 3 and 4 come before the number from 0. Input
    // 5 is not passed on.
    CG::Expr* predicateClass = aCall->input(3);
    CG::Expr* predicateIndex = aCall->input(4);
    CG::Expr* predicateNumber = aCall->input(0);
    CG::Expr* truth = truthE(*facade, aCall->input(1));
    // Input 2 is the event's address, while the run time takes its value. The dereference is built
    // for both targets, though just-in-time calls leave it out.
    CG::Expr* chartEvent = (*facade).derefE(aCall->input(2));
    CG::Expr* call = fStrategy->getConditionCovCallE(*facade, predicateClass, predicateIndex,
                                                     predicateNumber, truth, chartEvent);
    call->propagateTags(aCall, fCtxCoder->getCtx());
    aCall->replaceWith(call);
}

void LowerCoverageNodes::lowerTransitionCoverage(CG::CallExpr* aCall) const {
    NodeFacade facade(aCall, fCtxCoder);
    // Input 0 is not read here; this is the difference from a test objective, whose input 0
    // becomes the third number.
    CG::Expr* objectType = aCall->input(2);
    CG::Expr* objectNumber = aCall->input(3);
    CG::Expr* truth = truthE(*facade, aCall->input(1));
    CG::Expr* call = fStrategy->getTransitionCovCallE(*facade, objectType, objectNumber, truth);
    call->propagateTags(aCall, fCtxCoder->getCtx());
    aCall->replaceWith(call);
}

void LowerCoverageNodes::lowerTestobjectiveCoverage(CG::CallExpr* aCall) const {
    NodeFacade facade(aCall, fCtxCoder);
    CG::Expr* objectType = aCall->input(2);
    CG::Expr* objectNumber = aCall->input(3);
    // For inputs (7u, p, 2u, 5u) the call receives 2u, 5u, 7u and p != 0u after the instance.
    CG::Expr* objectIndex = aCall->input(0);
    CG::Expr* truth = truthE(*facade, aCall->input(1));
    CG::Expr* call =
        fStrategy->getTestobjectiveCallE(*facade, objectType, objectNumber, objectIndex, truth);
    // Done while the old call is still in place, so the new one carries its tags from the moment
    // it enters the function.
    call->propagateTags(aCall, fCtxCoder->getCtx());
    aCall->replaceWith(call);
}

} // namespace QV::xform
