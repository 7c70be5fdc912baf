#include "sanitize/MultiOutputHomogenizer.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"

#include <cstdint>
#include <vector>

QV_XFORM_REGISTER(MultiOutputHomogenizer)

namespace QV::xform {

namespace {

/// Whether some runs of the statement that holds aCall leave it unevaluated: it lies below the
/// right operand of && or ||, or in a branch of ?:.
bool mayBeSkipped(CG::MultiOutputCallExpr* aCall) {
    for (CG::Node* at = aCall; at->parent() != nullptr && CG::Expr::isa(at->parent());
         at = at->parent()) {
        CG::Node* parent = at->parent();
        bool const shortCircuit = CG::LogicalAndExpr::isa(parent) || CG::LogicalOrExpr::isa(parent);
        if ((shortCircuit || CG::ConditionalExpr::isa(parent)) && at->slotInParent() > 0)
            return true;
    }
    return false;
}

/// dest = t, carrying the call's tags, after every evaluation of the call: on every way out of
/// the statement that holds it, or after the test of a loop whose end it computes. The first takes
/// the destination itself, the others copies of it. On the way into a loop head that does not
/// compute its start or step, t = dest comes first, so that the copy leaves the destination as it
/// was.
void copyOut(CG::MultiOutputCallExpr* aCall, CG::Expr* aDest, CG::Var* aLocal,
             CG::CoreConstructionFacade& aFacade) {
    CG::Ctx* ctx = aFacade.context();
    bool destUsed = false;
    auto assignment = [&](CG::Expr* aTo, CG::Expr* aFrom) {
        CG::Expr* value = aFacade.derefE(aFrom);
        value->propagateTags(aCall, ctx);
        CG::Expr* copy = aFacade.assignE(aTo, value);
        copy->propagateTags(aCall, ctx);
        return aFacade.exprS(copy);
    };
    CG::ExprTools::placeAfterEvaluation(
        aCall, {},
        [&] {
            CG::Expr* dest = destUsed ? aDest->cloneDeep() : aDest;
            destUsed = true;
            return assignment(dest, aFacade.varE(aLocal));
        },
        [&] { return assignment(aFacade.varE(aLocal), aDest->cloneDeep()); });
}

/// Routes each output of the call through a fresh local.
void routeOutputsThroughLocals(CG::MultiOutputCallExpr* aCall,
                               CG::CoreConstructionFacade& aFacade) {
    CG::Fcn* callee = aCall->calleeFcn();
    std::vector<CG::Var*> const& outputVars = callee->outputs();
    auto const calleeOutputs = static_cast<std::uint32_t>(outputVars.size());
    // Checked before anything changes, so that a failure leaves the call as it was.
    CG_ASSERT(aCall->numOutputs() >= calleeOutputs);
    // Last first: each copy lands directly after the statement, so they end up in output order.
    for (std::uint32_t i = calleeOutputs; i-- > 0;) {
        CG::Expr* dest = aCall->output(i);
        CG::Var* outputVar = outputVars[i];
        CG::Var* local = aFacade.localV(outputVar->name(), outputVar->type());
        // An output that the call discards has no destination to copy into.
        if (dest == nullptr) {
            aCall->setSlot(1 + aCall->numInputs() + i, aFacade.varE(local));
            continue;
        }
        dest->replaceWith(aFacade.varE(local));
        copyOut(aCall, dest, local, aFacade);
    }
}

} // namespace

MultiOutputHomogenizer::MultiOutputHomogenizer(Services const* aServices,
                                               cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, nullptr), fCtxCoder(aCoder) {}

bool MultiOutputHomogenizer::skip(Services const* /*aServices*/, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || aCoder->getChartCoder() == nullptr;
}

void MultiOutputHomogenizer::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* fcnInfo = fCtxCoder != nullptr ? fCtxCoder->getFcnInfo(aFcn) : nullptr;
    CG_ASSERT(fcnInfo != nullptr);
    if (!fcnInfo->isEligibleForTransforms()) return;
    CG::CoreDomainTypeChecker checker(aFcn->ctx());
    CG::CoreConstructionFacade facade(aFcn, &checker, nullptr, false, false);
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return;
    for (CG::Stmt* stmt : CG::statements(cfg))
        for (auto* call : CG::postOrder<CG::MultiOutputCallExpr>(stmt))
            if (!mayBeSkipped(call)) routeOutputsThroughLocals(call, facade);
    cfg->makeCompact();
}

} // namespace QV::xform
