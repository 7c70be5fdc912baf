#include "construct/HoistUnboundedLegacyVarExprs.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"

#include <span>

QV_XFORM_REGISTER(HoistUnboundedLegacyVarExprs)

namespace QV::xform {

namespace {

/// Whether aExpr may be left unevaluated when its statement runs: it lies below the right operand
/// of && or ||, or in a branch of ?:.
bool mayBeSkipped(CG::Expr* aExpr) {
    for (CG::Node* at = aExpr; at->parent() != nullptr && at->parent()->isExpr();
         at = at->parent()) {
        CG::Op const op = at->parent()->op();
        std::uint32_t const slot = at->slotInParent();
        if ((op == CG::Op::LOGICAL_AND_EXPR || op == CG::Op::LOGICAL_OR_EXPR) && slot == 1)
            return true;
        if (op == CG::Op::CONDITIONAL_EXPR && slot != 0) return true;
    }
    return false;
}

/// Whether aExpr lies in a loop head's start or step: the start is computed on entry only, the
/// step on the way back only, yet whatever follows the head runs after both, so no copy placed
/// there would follow this one evaluation alone.
bool inOneWayOfLoopHead(CG::Expr* aExpr) {
    CG::Node* at = aExpr;
    while (at->parent() != nullptr && at->parent()->isExpr()) at = at->parent();
    CG::Node* const stmt = at->parent();
    if (stmt == nullptr || !CG::AbstractForEntryStmt::isa(stmt)) return false;
    auto const* entry = static_cast<CG::AbstractForEntryStmt const*>(stmt);
    return at == entry->start() || at == entry->step();
}

/// The references to aVar in aRoot's tree.
template <class Root>
std::size_t referencesTo(Root* aRoot, CG::Var const* aVar) {
    std::size_t count = 0;
    for (CG::VarExpr* ref : CG::postOrder<CG::VarExpr>(aRoot))
        if (ref->var() == aVar) ++count;
    return count;
}

/// Whether the statement that holds aWrite refers to aVar outside aWrite. Such a reference may
/// come after the write, and so would see the old value once the copy back follows the whole
/// statement; reads inside aWrite come before the write in either form.
bool statementReadsElsewhere(CG::Expr* aWrite, CG::Var const* aVar) {
    CG::Stmt* stmt = aWrite->rootStmt();
    return stmt != nullptr && referencesTo(stmt, aVar) > referencesTo(aWrite, aVar);
}

/// The variable whose memory the destination aDest names; null when it is no variable's.
CG::Var* rootVar(CG::Expr* aDest) {
    CG::Expr* root = CG::ExprTools::getRootMemoryExpr(aDest);
    return CG::VarExpr::isa(root) ? static_cast<CG::VarExpr*>(root)->var() : nullptr;
}

/// Whether the call's callee is a function of the scope that holds aFcn.
bool callsOwnScope(CG::AbstractCallExpr const* aCall, CG::Fcn const* aFcn) {
    CG::Fcn const* callee = aCall->calleeFcnOrNull();
    return callee != nullptr && callee->scope() == aFcn->scope();
}

/// Puts aTarget = temp after every evaluation of aEvaluated: aTarget itself on the first way out,
/// a copy of it on any other.
void copyBackAfter(CG::Expr* aEvaluated, CG::Expr* aTarget, CG::Var* aTemp,
                   CG::NodeFactory& aNodes) {
    bool targetUsed = false;
    CG::ExprTools::placeAfterEvaluation(aEvaluated, std::span<CG::ExprStmt* const>(), [&] {
        CG::Expr* target = targetUsed ? aTarget->cloneDeep() : aTarget;
        targetUsed = true;
        CG::Expr* value = aNodes.derefExpr(aNodes.varExpr(aTemp), nullptr);
        return aNodes.exprStmt(aNodes.assignExpr(target, value));
    });
}

} // namespace

bool HoistUnboundedLegacyVarExprs::hasUnboundedLegacyVars(HoistState const& aState,
                                                          CG::Expr* aDest) {
    CG::Expr* root = CG::ExprTools::getRootMemoryExpr(aDest);
    if (!CG::VarExpr::isa(root)) return false;
    auto* varExpr = static_cast<CG::VarExpr*>(root);
    CG_ASSERT(varExpr->var());
    CG::Var* var = varExpr->var();
    if (var->scope() != aState.fFcn->scope()) return false;
    bool const simulation = aState.fCoder != nullptr && aState.fCoder->isCodingSimulation();
    if (aState.fLoweringService == nullptr ||
        !aState.fLoweringService->isLegacyVar(var, simulation))
        return false;
    return var->type() != nullptr && var->type()->containsDynammicMatrixUpperBoundUnknown();
}

void HoistUnboundedLegacyVarExprs::hoistCallExprs(HoistState const& aState,
                                                  CG::VarFactory const& aVars,
                                                  CG::NodeFactory& aNodes) const {
    CG::CfgExprWalk<CG::CallExpr> walk(aState.fFcn->cfg());
    for (CG::CallExpr* call : walk) {
        if (!callsOwnScope(call, aState.fFcn)) continue;
        CG::Node* parent = call->parent();
        if (parent == nullptr || parent->op() != CG::Op::ASSIGN_EXPR || call->slotInParent() != 1)
            continue;
        auto* assignment = static_cast<CG::AssignExpr*>(parent);
        CG::Expr* target = assignment->lhs();
        if (!hasUnboundedLegacyVars(aState, target) || mayBeSkipped(assignment) ||
            inOneWayOfLoopHead(assignment) || statementReadsElsewhere(assignment, rootVar(target)))
            continue;
        CG::Var* temp = aVars.createVar(aState.fFcn->ctx()->cgString("temp"), call->type());
        assignment->setSlot(0, aNodes.varExpr(temp));
        // The original target was detached; each copy back holds a copy of it.
        CG::Expr* detached = target->cloneDeep();
        copyBackAfter(assignment, detached, temp, aNodes);
    }
}

void HoistUnboundedLegacyVarExprs::hoistMultiOutputCallExprs(HoistState const& aState,
                                                             CG::VarFactory const& aVars,
                                                             CG::NodeFactory& aNodes) const {
    CG::CfgExprWalk<CG::MultiOutputCallExpr> walk(aState.fFcn->cfg());
    for (CG::MultiOutputCallExpr* call : walk) {
        if (!callsOwnScope(call, aState.fFcn) || mayBeSkipped(call) || inOneWayOfLoopHead(call))
            continue;
        for (std::uint32_t i = 0; i < call->numOutputs(); ++i) {
            CG::Expr* output = call->output(i);
            if (!hasUnboundedLegacyVars(aState, output) ||
                statementReadsElsewhere(call, rootVar(output)))
                continue;
            auto* pointer = CG::assertingCast<CG::PointerType>(output->type());
            CG::Var* temp =
                aVars.createVar(aState.fFcn->ctx()->cgString("temp"), pointer->pointee());
            call->setOutput(i, aNodes.varExpr(temp));
            // Each copy lands directly after the call, so the outputs' copies end last first.
            copyBackAfter(call, output, temp, aNodes);
        }
    }
}

void HoistUnboundedLegacyVarExprs::processFcn(CG::Fcn* aFcn) const {
    HoistState const state{aFcn, fCtxCoder, fServices->getLoweringService()};
    CG::VarFactory const vars(aFcn->ctx(), aFcn->localScope());
    CG::NodeFactory nodes(aFcn->cfg(), nullptr);
    hoistCallExprs(state, vars, nodes);
    hoistMultiOutputCallExprs(state, vars, nodes);
}

} // namespace QV::xform
