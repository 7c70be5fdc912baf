#include "lowering/LowerChangeDetection.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/ExternalFcnFactory.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "lowering/StmtReplacement.hpp"
#include "tag/CGStringTag.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

QV_XFORM_REGISTER(LowerChangeDetection)

namespace QV::xform {

namespace {

using Records = std::vector<cdr::ChangeDetectionRecord>;

/// The chart coder, when there is a coder context with one.
cdr::ChartCoder const* chartCoderOf(cdr::CtxCoder const* aCoder) {
    return aCoder != nullptr ? aCoder->getChartCoder() : nullptr;
}

/// The chart coder's records, fetched anew; none without a chart coder.
Records recordsOf(cdr::ChartCoder const* aChartCoder) {
    return aChartCoder != nullptr ? aChartCoder->getChangeDetectionRecords() : Records{};
}

/// Whether chart initialisation can read the datum held by the variable.
bool data_readable_during_chart_init(cdr::CtxCoder const* aCoder, CG::Var const* aVar) {
    using enum cdr::CdrVarTypeEnum;
    cdr::VarInfo const* varInfo = aCoder->getVarInfo(aVar);
    CG_ASSERT(varInfo != nullptr);
    int const kind = varInfo->getVarType();
    CG_ASSERT(kind == CDR_VAR_DATA_STORE_MEMORY || kind == CDR_VAR_CHART_LOCAL ||
              kind == CDR_VAR_CHART_OUTPUT || kind == CDR_VAR_MACHINE_LOCAL ||
              kind == CDR_VAR_CHART_INPUT || kind == CDR_VAR_ACION_STATE_VAR ||
              kind == CDR_VAR_CT_DATA || kind == CDR_VAR_CHART_CONSTANT);
    return kind == CDR_VAR_CHART_LOCAL || kind == CDR_VAR_CHART_INPUT || kind == CDR_VAR_CT_DATA;
}

/// Whether a chart initialisation that leaves data uncopied must clear the deferred-initialisation
/// flag: when the chart executes at initialisation or its top state has no child states. Without a
/// chart, never; a chart without a top state has no child states.
bool chartInitResetsDeferredInitFlag(cdr::ChartCoder const* aChartCoder) {
    ir::Chart chart = aChartCoder->getChart();
    if (!chart) return false;
    if (chart->chartExecAtInitFlag) return true;
    ir::State top = chart->getTopVirtualState();
    return !top || top->getChildStates().empty();
}

/// The address of the observed datum: the variable, or the member that the path of field indices
/// selects in it.
CG::Expr* buildMemberPathExpr(CG::Var* aVar, CG::SimpleConstructionFacade& aFacade,
                              std::vector<std::uint32_t> const& aMemberPath) {
    CG::Expr* reference = aFacade.varE(aVar);
    CG::Type* type = aVar->type();
    for (std::uint32_t field : aMemberPath) {
        auto* aggregate = CG::assertingCast<CG::AggregateType>(type);
        auto const index = static_cast<int>(field);
        char const* name = aggregate->fieldName(index);
        type = aggregate->fieldType(index);
        // The reference built so far is fresh and has no other user, so it becomes the operand as
        // it is.
        reference = aFacade.structMemberRefE(reference, name);
    }
    return reference;
}

/// previous := datum; start := datum.
void copyDatumToBoth(cdr::ChangeDetectionRecord const& aRecord, CG::Expr* aReference,
                     CG::CoreConstructionFacade& aFacade) {
    auto [previous, start] = aRecord.fStateVars;
    aFacade.appendExprS(aFacade.assignE(previous, aFacade.derefE(aFacade.cloneE(aReference))));
    aFacade.appendExprS(aFacade.assignE(start, aFacade.derefE(aFacade.cloneE(aReference))));
}

/// Emits what aEmit appends in place of the statement, then removes the statement.
template <class Emit>
void lowerInPlace(CG::Cfg* aCfg, CG::Node* aStmt, Emit&& aEmit) {
    CG::CoreDomainTypeChecker checker(aCfg->ctx());
    lowering::replaceStmt(aStmt, aCfg, &checker, std::forward<Emit>(aEmit));
}

void lowerChangeDetectionUpdate(cdr::CtxCoder const* aCoder, CG::Node* aStmt, CG::Cfg* aCfg) {
    Records const records = recordsOf(chartCoderOf(aCoder));
    lowerInPlace(aCfg, aStmt, [&](CG::CoreConstructionFacade& aFacade) {
        for (cdr::ChangeDetectionRecord const& record : records) {
            auto [previous, start] = record.fStateVars;
            CG::Expr* datum =
                buildMemberPathExpr(record.fData.getVar(), aFacade, record.fMemberPath);
            aFacade.appendExprS(aFacade.assignE(previous, aFacade.derefE(start)));
            aFacade.appendExprS(aFacade.assignE(start, aFacade.derefE(aFacade.cloneE(datum))));
        }
    });
}

void lowerChangeDetectionChartInit(cdr::CtxCoder const* aCoder, CG::Node* aStmt, CG::Cfg* aCfg) {
    cdr::ChartCoder const* chartCoder = chartCoderOf(aCoder);
    Records const records = recordsOf(chartCoder);
    lowerInPlace(aCfg, aStmt, [&](CG::CoreConstructionFacade& aFacade) {
        // A property of the chart, asked once rather than for every datum.
        bool const resetsFlag =
            chartCoder != nullptr && chartInitResetsDeferredInitFlag(chartCoder);
        bool needsFlagReset = false;
        for (cdr::ChangeDetectionRecord const& record : records) {
            CG::Var* var = record.fData.getVar();
            if (!data_readable_during_chart_init(aCoder, var)) {
                needsFlagReset = needsFlagReset || resetsFlag;
                continue;
            }
            CG::Expr* datum = buildMemberPathExpr(var, aFacade, record.fMemberPath);
            bool const isOutput = record.fData.isOutputPortData();
            if (isOutput) {
                constexpr helper::ArgTypeEnum kArgs[] = {helper::RUNTIME_STRUCT_ARG,
                                                         helper::TARGET_UINT_ARG};
                helper::ExternalFcnFactory prototypes(aCoder->getScopeForExternalPrototypes(),
                                                      aCoder);
                CG::Fcn* reusable = prototypes.create("qv_get_output_port_reusable", 2, 2, kArgs,
                                                      helper::TARGET_UINT_ARG, false);
                CG::Expr* call =
                    aFacade.callE(reusable, {aFacade.derefE(chartCoder->getDkStructVar()),
                                             aFacade.uint32E(record.fData.getOutputPortIndex())});
                aFacade.beginIf(aFacade.logicalNotE(call));
            }
            copyDatumToBoth(record, datum, aFacade);
            if (isOutput) {
                aFacade.beginElse();
                aFacade.endIf();
            }
        }
        // Without a flag there is no guarded initialisation to clear it for.
        CG::Var* flag = chartCoder != nullptr ? chartCoder->getDeferredInitFlagVar() : nullptr;
        if (needsFlagReset && flag != nullptr)
            aFacade.appendExprS(aFacade.assignE(flag, aFacade.uint32E(0)));
    });
}

/// Copies the data that chart initialisation cannot read, then lets the lowering service finish
/// the initialisation at the statement, which is still in its graph.
void emitDeferredChangeDetectionInit(LoweringService const* aLoweringService,
                                     cdr::CtxCoder const* aCoder,
                                     cdr::ChartCoder const* aChartCoder,
                                     CG::CoreConstructionFacade& aFacade, CG::Node* aStmt) {
    for (cdr::ChangeDetectionRecord const& record : recordsOf(aChartCoder)) {
        CG::Var* var = record.fData.getVar();
        if (data_readable_during_chart_init(aCoder, var)) continue;
        copyDatumToBoth(record, buildMemberPathExpr(var, aFacade, record.fMemberPath), aFacade);
    }
    if (aLoweringService != nullptr) aLoweringService->completeDeferredInit(aFacade.cfg(), aStmt);
}

void lowerChangeDetectionDeferredInit(cdr::CtxCoder const* aCoder, CG::Node* aStmt, CG::Cfg* aCfg,
                                      LoweringService const* aLoweringService) {
    lowerInPlace(aCfg, aStmt, [&](CG::CoreConstructionFacade& aFacade) {
        emitDeferredChangeDetectionInit(aLoweringService, aCoder, chartCoderOf(aCoder), aFacade,
                                        aStmt);
    });
}

void lowerChangeDetectionGuardedInit(cdr::CtxCoder const* aCoder, CG::Node* aStmt, CG::Cfg* aCfg,
                                     LoweringService const* aLoweringService) {
    cdr::ChartCoder const* chartCoder = chartCoderOf(aCoder);
    Records const records = recordsOf(chartCoder);
    bool const anyUnreadable =
        std::ranges::any_of(records, [&](cdr::ChangeDetectionRecord const& aRecord) {
            return !data_readable_during_chart_init(aCoder, aRecord.fData.getVar());
        });
    if (!anyUnreadable) {
        lowering::removeLoweredStmt(aStmt, aCfg);
        return;
    }
    // Records come from a chart coder, and the data that they leave to the guard need its flag.
    CG::Var* flag = chartCoder->getDeferredInitFlagVar();
    CG_ASSERT(flag != nullptr);
    lowerInPlace(aCfg, aStmt, [&](CG::CoreConstructionFacade& aFacade) {
        aFacade.beginIf(aFacade.logicalNotE(aFacade.derefE(flag)));
        aFacade.appendExprS(aFacade.assignE(flag, aFacade.uint32E(1)));
        emitDeferredChangeDetectionInit(aLoweringService, aCoder, chartCoder, aFacade, aStmt);
        aFacade.endIf();
    });
}

} // namespace

LowerChangeDetection::LowerChangeDetection(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, nullptr), fCtxCoder(aCoder),
      fLoweringService(aServices != nullptr ? aServices->getLoweringService() : nullptr) {
    if (aCoder != nullptr) tag::CGStringTag::registerCategory(aCoder->getCtx());
}

void LowerChangeDetection::processFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr || !cfg->hasCoreStructure()) return;
    for (CG::Node* node : CG::OrderedCfgNodeIterator(cfg)) {
        if (!node->isStmt()) continue;
        switch (node->kind()) {
        case CDR_CHANGE_DETECTION_UPDATE:
            lowerChangeDetectionUpdate(fCtxCoder, node, cfg);
            break;
        case CDR_CHANGE_DETECTION_CHART_INIT:
            lowerChangeDetectionChartInit(fCtxCoder, node, cfg);
            break;
        case CDR_CHANGE_DETECTION_DEFERRED_INIT:
            lowerChangeDetectionDeferredInit(fCtxCoder, node, cfg, fLoweringService);
            break;
        case CDR_CHANGE_DETECTION_GUARDED_INIT:
            lowerChangeDetectionGuardedInit(fCtxCoder, node, cfg, fLoweringService);
            break;
        default:
            break;
        }
        cfg->makeCompact();
    }
}

} // namespace QV::xform
