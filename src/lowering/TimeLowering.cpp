// The chart's time bookkeeping and the setting of its state flags. At each execution (and when
// the chart is enabled again) the current time is read, the time since the previous execution
// derived, and the current time kept for the next:
//
//     @ChartStmt4127();   =>   now = time; delta = now - prev; prev = now;
//     @ChartStmt4128();   =>   now = time; prev = now;
//     @ChartStmt4130(2);  =>   flags[2] = 1u8;
//
// A chart with a time step T counts in steps of T: in simulation the time since the start is
// rounded to a step count, in generated code the target supplies it.

#include "lowering/HighLevelNodeLowerer.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/IdxVal.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/PLCCGMgrUtils.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "helper/ExternalFcnFactory.hpp"
#include "lowering/StmtOperands.hpp"
#include "lowering/StmtReplacement.hpp"

namespace QV::xform {

namespace {

/// The run time's time at the start of simulation, declared anew for each use.
CG::Fcn* declareStartTime(cdr::CtxCoder const* aCtxInfo, CG::SimpleConstructionFacade& aFacade) {
    CG::Ctx* ctx = aCtxInfo->getCtx();
    CG::Fcn* fcn = CG::FcnBuilderEz(aCtxInfo->getScopeForExternalPrototypes(), "qv_get_start_time")
                       .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                       .input("dkStruct", CG::cg_type_opaque_ptr_create(ctx, nullptr, "DkStruct"))
                       .output("startTime", aFacade.doubleT())
                       .create();
    fcn->setIsImported(true);
    return fcn;
}

} // namespace

void HighLevelNodeLowerer::lowerInitAndReenableOfTemporalVars(CG::Node* aNode, CG::Cfg* aCfg,
                                                              int aMode) {
    cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
    ir::Chart chart = chartCoder != nullptr ? chartCoder->getChart() : ir::Chart();
    bool const plcTimers =
        fCtxInfo->isCodingPLC() && !CG::PLCCGMgrUtils::targetIndependentTemporal();
    if (!chart || chartCoder->getTemporalVars().empty() || plcTimers || chart->tickCountingFlag) {
        lowering::removeLoweredStmt(aNode, aCfg); // no time is kept
        return;
    }
    CG::Var* now = chartCoder->getNowTimeVar();
    CG::Var* prev = chartCoder->getPrevTimeVar();
    CG_ASSERT(now != nullptr && prev != nullptr);
    double const timeStep = chart->timeStep;

    // The variables that each form reads, checked before anything is built.
    bool const simulation = fCtxInfo->isCodingSimulation();
    CG::Var* time = chartCoder->getTimeVar();
    CG::Var* codegenTime = chartCoder->getCodegenTimeVar();
    CG::Var* dkStruct = chartCoder->getDkStructVar();
    CG::Var* delta = chartCoder->getDeltaTimeVar();
    if (!(timeStep > 0.0)) {
        CG_ASSERT(time != nullptr);
    } else if (simulation) {
        CG_ASSERT(time != nullptr && dkStruct != nullptr);
    } else {
        CG_ASSERT(this->fCtxInfo->isCodingKTQ());
        CG_ASSERT(codegenTime != nullptr);
    }
    if (aMode == 0) CG_ASSERT(delta != nullptr);

    CG::CoreDomainTypeChecker checker(fCtxInfo->getCtx());
    CG::MathModes const modes{0, 0};
    lowering::replaceStmt(
        aNode, aCfg, &checker,
        [&](CG::CoreConstructionFacade& aFacade) {
            if (!(timeStep > 0.0)) {
                aFacade.appendExprS(aFacade.assignE(now, aFacade.derefE(time)));
            } else if (simulation) {
                // now = floor((time - start) / T + 0.5): the nearest whole number of steps.
                CG::Fcn* startTime = declareStartTime(fCtxInfo, aFacade);
                CG::Fcn* floor =
                    CG::IntrinsicFcn::lookup(fCtxInfo->getCtx(), CG::Intrinsic::FLOOR,
                                             {aFacade.doubleT()}, {aFacade.doubleT()}, modes);
                CG::IdxRef timeRef(aFacade, time);
                CG::IdxRef dkStructRef(aFacade, dkStruct);
                CG::IdxRef nowRef(aFacade, now);
                CG::IdxVal steps =
                    (timeRef - aFacade.callIdxVal(startTime, {dkStructRef})) / timeStep;
                aFacade.appendExprS(nowRef.assign(aFacade.callIdxVal(floor, {steps + 0.5})));
            } else {
                aFacade.appendExprS(aFacade.assignE(now, aFacade.derefE(codegenTime)));
            }
            if (aMode == 0)
                aFacade.appendExprS(aFacade.assignE(
                    delta, aFacade.minusE(aFacade.derefE(now), aFacade.derefE(prev))));
            aFacade.appendExprS(aFacade.assignE(prev, aFacade.derefE(now)));
        },
        &modes);
}

void HighLevelNodeLowerer::lowerStateVectorSetAndForceAnimation(CG::Node* aNode, CG::Cfg* aCfg) {
    CG::QuasiNumericConst* index = lowering::integerOperand(aNode, 0);
    cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
    CG::Var* flags = chartCoder != nullptr ? chartCoder->getUint8FlagVectorVar() : nullptr;
    if (flags == nullptr) {
        lowering::removeLoweredStmt(aNode, aCfg); // no chart, no state flags
        return;
    }
    ir::Chart chart = chartCoder->getChart();
    CG::Fcn* topFcn =
        chart ? chartCoder->getFunctionObjectOfContainer(chart->getTopVirtualState()).getFcn()
              : nullptr;
    bool const forcesAnimation =
        chart && chart->chartExecAtInitFlag && topFcn != nullptr && aCfg->fcn() == topFcn;

    CG::CoreDomainTypeChecker checker(fCtxInfo->getCtx());
    lowering::replaceStmt(aNode, aCfg, &checker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Expr* subscripts[] = {aFacade.constE(index)};
        CG::Expr* element = aFacade.matrixElementRefE(aFacade.varE(flags), subscripts);
        aFacade.appendExprS(aFacade.assignE(element, aFacade.constE(aFacade.uint8C(1))));
        if (!forcesAnimation) return;
        CG::Var* dkStruct = chartCoder->getDkStructVar();
        CG_ASSERT(dkStruct != nullptr);
        helper::ArgTypeEnum const argTypes[] = {helper::RUNTIME_STRUCT_ARG};
        CG::Fcn* animate =
            helper::ExternalFcnFactory(fCtxInfo->getScopeForExternalPrototypes(), fCtxInfo)
                .create("qv_force_animation_for_chart_exec_at_init", 1, 1, argTypes,
                        helper::BOOL_ARG, true);
        aFacade.appendExprS(aFacade.callE(animate, {aFacade.derefE(dkStruct)}));
    });
}

} // namespace QV::xform
