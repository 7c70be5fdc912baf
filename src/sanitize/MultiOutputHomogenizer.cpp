#include "sanitize/MultiOutputHomogenizer.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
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

/// dest = t, carrying the call's tags, on every way out of the statement that holds the call. Each
/// edge is read afresh, so the copy lands directly after the statement. The first way out takes
/// the destination itself, the others copies of it.
void copyOutAfterStmt(CG::MultiOutputCallExpr* aCall, CG::Expr* aDest, CG::Var* aLocal,
                      CG::CoreConstructionFacade& aFacade) {
    CG::Stmt* holder = aCall->root()->rootStmt();
    CG_ASSERT(holder != nullptr);
    CG::Ctx* ctx = aFacade.context();
    bool destUsed = false;
    for (std::uint32_t port = 0; port < holder->numOutPorts(); ++port) {
        CG::Edge* way = holder->outPort(port)->edge();
        if (way == nullptr) continue;
        CG::Expr* dest = destUsed ? aDest->cloneDeep() : aDest;
        destUsed = true;
        CG::Expr* value = aFacade.derefE(aFacade.varE(aLocal));
        value->propagateTags(aCall, ctx);
        CG::Expr* copy = aFacade.assignE(dest, value);
        copy->propagateTags(aCall, ctx);
        aFacade.cfg()->insertStmt(way, aFacade.exprS(copy));
    }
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
        copyOutAfterStmt(aCall, dest, local, aFacade);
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
            routeOutputsThroughLocals(call, facade);
    cfg->makeCompact();
}

} // namespace QV::xform
