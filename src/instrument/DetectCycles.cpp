#include "instrument/DetectCycles.hpp"

#include "cg_ir/analysis/CallGraph.hpp"
#include "cg_ir/analysis/Region.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/IdxVal.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"

#include <cstdint>

QV_XFORM_REGISTER(DetectCycles)

namespace QV::xform {

namespace {

/// The run time's report of a cycle nested deeper than the limit, declared anew for each member:
/// (run-time structure, object identifier of the function entered, limit).
CG::Fcn* declareCycleDepthLimitError(cdr::CtxCoder const* aCoder) {
    CG::Scope* scope = aCoder->getScopeForExternalPrototypes();
    CG::TypeFactory types(scope->root()->ctx());
    CG::Ctx* ctx = types.ctx();
    CG::Fcn* fcn = CG::FcnBuilderEz(scope, "qv_cycle_depth_limit_error")
                       .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                       .input("dkStruct", CG::cg_type_opaque_ptr_create(ctx, nullptr,
                                                                        ctx->cgString("DkStruct")))
                       .input("objectId", types.targetUintType())
                       .input("limit", types.targetUintType())
                       .create();
    fcn->setIsImported(true);
    return fcn;
}

} // namespace

DetectCycles::DetectCycles(Services const* aServices, cdr::CtxCoder const* aCoder)
    : ScopeTransform(aServices, aCoder),
      fTypeFactory(aCoder != nullptr ? aCoder->getCtx() : nullptr),
      fTypeChecker(aCoder != nullptr ? aCoder->getCtx() : nullptr) {}

// The type checker goes first, then the type factory: members die in reverse order.
DetectCycles::~DetectCycles() = default;

bool DetectCycles::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || aCoder->getChartCoder() == nullptr || !aCoder->isCodingSimulation();
}

void DetectCycles::processScope(CG::Scope* aScope) const {
    if (aScope == nullptr || fCtxCoder == nullptr) return;
    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    CG_ASSERT(chartCoder != nullptr);
    CG::Fcn* initFcn = chartCoder->getInitFcn();
    CG_ASSERT(initFcn != nullptr && initFcn->cfg() != nullptr);
    CG::Cfg* initCfg = initFcn->cfg();
    CG::CoreConstructionFacade init(initFcn, &fTypeChecker);

    CG::CallGraph callGraph(aScope);
    CG::IdSet<CG::ptr_xarray*> const& cycles = callGraph.getCycles();
    for (auto const& entry : CG::ConstMapIterator(&cycles)) {
        CG::ptr_xarray const* cycle = entry.key;
        std::int64_t const numMembers = CG::ptr_xarray_size(cycle);
        CG::Var* counter = CG::VarFactory(aScope->ctx(), aScope)
                               .createVarKernel(init.typeFactory().uint32Type(),
                                                aScope->ctx()->cgString("cycle_counter"));
        fCtxCoder->registerVar(counter, cdr::CDR_VAR_CYCLE_COUNTER, ir::Object());
        counter->overwriteAllFlags(counter->flags() | CG::kCycleCounterVarFlag);
        initCfg->insertStmt(initCfg->startEdge(),
                            init.exprS(init.assignE(init.varE(counter), init.uint32E(0))));
        for (std::int64_t i = 0; i < numMembers; ++i)
            createCounterManagement(static_cast<CG::Fcn*>(CG::ptr_xarray_get(cycle, i)), counter);
    }
}

void DetectCycles::createCounterManagement(CG::Fcn* aFcn, CG::Var* aCounter) const {
    cdr::FcnInfo const* fcnInfo = fCtxCoder->getFcnInfo(aFcn);
    if (fcnInfo == nullptr) return;
    CG::Cfg* cfg = aFcn->cfg();
    CG_ASSERT(cfg != nullptr);
    CG::Var* dkStruct = fCtxCoder->getChartCoder()->getDkStructVar();
    CG_ASSERT(dkStruct != nullptr);
    CG::CoreConstructionFacade facade(aFcn, &fTypeChecker);

    cfg->insertStmt(cfg->startEdge(),
                    facade.exprS(facade.assignE(
                        facade.varE(aCounter),
                        facade.addE(facade.derefE(facade.varE(aCounter)), facade.uint32E(1)))));
    cfg->insertStmt(cfg->endEdge(),
                    facade.exprS(facade.assignE(
                        facade.varE(aCounter),
                        facade.minusE(facade.derefE(facade.varE(aCounter)), facade.uint32E(1)))));

    CG::Const* limit = facade.uint32C(fCtxCoder->getCompileSettings().getCycleDepthLimit());
    CG::Expr* overLimit =
        facade.greaterThanE(facade.derefE(facade.varE(aCounter)), facade.constE(limit));
    CG::Fcn* report = declareCycleDepthLimitError(fCtxCoder);
    CG::IdxVal call = facade.callIdxVal(report, {CG::IdxRef(facade, dkStruct),
                                                 {facade, facade.uint32E(fcnInfo->getObjectId())},
                                                 {facade, facade.constE(limit)}});
    CG::IfRegion* check =
        facade.ifR(overLimit, facade.basicBlockR({facade.exprS(call.expr())}), nullptr);
    // On the start edge, read again, the check lands ahead of the increment: it sees the
    // activations that were open before this one.
    cfg->insertRegion(cfg->startEdge(), check);
}

} // namespace QV::xform
