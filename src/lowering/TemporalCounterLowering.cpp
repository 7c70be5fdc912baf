// The temporal-logic counters: their reset, their advance and the wrap of event counters, for the
// chosen target. The caller describes each counter by a record; the statements carry the keys of
// the record and, for the advance and the wrap, its index among the records of those keys.
//
//     @ChartStmt4110(k1, k2);             =>   c = 0u8;
//     @ChartStmt4111(i, k1, k2, 0);       =>   if (c < 3u) { ++c; } else { c = 1u8; }
//     @ChartStmt4112(i, k1, k2);          =>   if (c == 3u) { c = 0u8; }

#include "lowering/HighLevelNodeLowerer.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/util_prim/PLCCGMgrUtils.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "helper/ExternalFcnFactory.hpp"
#include "lowering/StmtOperands.hpp"
#include "lowering/StmtReplacement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace QV::xform {

namespace {

using lowering::integerOperand;
using lowering::unsignedOperand;

/// Counters are at most this wide; a wider record counts as this wide.
constexpr std::uint32_t kMaxCounterWidth = 32;

/// What the counters read of the chart; all false and no time step without a chart.
struct ChartTiming {
    double fTimeStep = 0.0;
    bool fRuntimeTimer = false;
    bool fTickCounting = false;
};

ChartTiming chartTiming(cdr::CtxCoder const* aCtxInfo) {
    cdr::ChartCoder const* chartCoder = aCtxInfo->getChartCoder();
    if (chartCoder == nullptr) return {};
    ir::Chart chart = chartCoder->getChart();
    if (!chart) return {};
    return {chart->timeStep, chart->runtimeTimerFlag, chart->tickCountingFlag};
}

/// Temporal logic on this target uses the target's timer blocks.
bool usesPlcTimers(cdr::CtxCoder const* aCtxInfo) {
    return aCtxInfo->isCodingPLC() && !CG::PLCCGMgrUtils::targetIndependentTemporal();
}

/// The largest value of a counter of width 32 on PLC targets: that of its type, and for int32
/// and every type not listed (int8 included) 0x7FFFFFFF.
std::uint32_t plcCounterMaxValue(CG::Type const* aType) {
    switch (aType->builtinId()) {
    case CG::BuiltinId::Int16:
        return 0x7FFFU;
    case CG::BuiltinId::UInt8:
        return 0xFFU;
    case CG::BuiltinId::UInt16:
        return 0xFFFFU;
    case CG::BuiltinId::UInt32:
        return 0xFFFFFFFFU;
    default:
        return 0x7FFFFFFFU;
    }
}

/// The largest value of the counter: all ones in its width, or on PLC targets at width 32 the
/// largest value of the counter's type.
CG::Const* temporalCounterMaxValue(TemporalCounterRecord const& aRecord,
                                   cdr::CtxCoder const* aCtxInfo,
                                   CG::CoreConstructionFacade& aFacade) {
    std::uint32_t const width = std::min(aRecord.bitWidth, kMaxCounterWidth);
    std::uint32_t max = 0xFFFFFFFFU;
    if (width < kMaxCounterWidth)
        max = (std::uint32_t{1} << width) - 1U;
    else if (aCtxInfo->isCodingPLC())
        max = plcCounterMaxValue(aRecord.counterVar->type());
    return aFacade.constFactory().unsignedInt32Const(max);
}

/// The low 32 bits of a number truncated toward zero; plus infinity saturates, minus infinity and
/// NaN give 0.
std::uint32_t low32BitsOfTruncation(double aValue) {
    if (std::isnan(aValue)) return 0;
    if (std::isinf(aValue)) return aValue > 0 ? 0xFFFFFFFFU : 0;
    constexpr double kModulus = 4294967296.0;
    // Exact: the remainder of an integral double is an integer below 2^32 in magnitude.
    double remainder = std::fmod(std::trunc(aValue), kModulus);
    if (remainder < 0) remainder += kModulus;
    return static_cast<std::uint32_t>(remainder);
}

ir::Variable variableOfData(rq::zero::ModelElement const& aElement) {
    return ir::Data(aElement)->getVariable();
}

ir::Variable variableOfMessage(rq::zero::ModelElement const& aElement) {
    return ir::Message(aElement)->getVariable();
}

/// The chart variable of a datum or a message, found by the element's class or its nearest
/// superclass that has a handler; an empty variable for any other element.
class SymbolVisitor : public rq::zero::Visitor<ir::Variable> {
public:
    SymbolVisitor() {
        addHandler(ir::Data::metaClass(), variableOfData);
        addHandler(ir::Message::metaClass(), variableOfMessage);
    }
};

/// The counter's threshold: a number, a datum or message of the chart, or a call.
CG::Expr* transformEventCounterNode(cdr::CtxCoder const* aCtxInfo,
                                    TemporalCounterRecord const& aRecord,
                                    CG::CoreConstructionFacade& aFacade) {
    CG::Expr* threshold = nullptr;
    switch (aRecord.thresholdKind) {
    case TemporalCounterRecord::THRESHOLD_NUMBER:
        return aFacade.constE(aFacade.constFactory().unsignedInt32Const(
            low32BitsOfTruncation(aRecord.thresholdValue)));
    case TemporalCounterRecord::THRESHOLD_SYMBOL: {
        ir::Variable variable = SymbolVisitor().visit(aRecord.thresholdSymbol);
        cdr::VariableInfo const* info = aCtxInfo->getVariableInfo(variable);
        if (CG::Var* var = info != nullptr ? info->getCGVar() : nullptr) {
            threshold = aFacade.derefE(var);
        } else {
            CG::Const* namedConst = info != nullptr ? info->getNamedConst() : nullptr;
            CG_ASSERT(namedConst != nullptr);
            threshold = aFacade.constE(namedConst);
        }
        break;
    }
    case TemporalCounterRecord::THRESHOLD_FCN_CALL:
        threshold = aFacade.callE(aRecord.thresholdFcn);
        break;
    default:
        CG_FAIL("A threshold is a number, a chart symbol or a call.");
    }
    return aFacade.castE(aRecord.counterVar->type(), threshold);
}

/// The timer block of PLC targets, declared once in the scope of run-time prototypes.
CG::Fcn* getOrDeclareLadrinTimer(cdr::CtxCoder const* aCtxInfo, CG::Type* aCounterType,
                                 CG::CoreConstructionFacade& aFacade) {
    CG::Scope* scope = aCtxInfo->getScopeForExternalPrototypes();
    CG::Symbol* found = scope->findByName("LADRIN_TIMER", CG::SymbolKind::Const);
    if (found != nullptr && CG::Fcn::isa(found)) return static_cast<CG::Fcn*>(found);
    return CG::FcnBuilderEz(scope, "LADRIN_TIMER")
        .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
        .input("timer", aCounterType)
        .input("action", aFacade.sint16T())
        .input("maxTime", aFacade.sint32T())
        .output("done", aFacade.boolT())
        .create();
}

/// Counts one event or execution: up to the maximum, or up to the threshold and then around.
void advanceCountingCounter(cdr::CtxCoder const* aCtxInfo, TemporalCounterRecord const& aRecord,
                            int aWrapOption, CG::CoreConstructionFacade& aFacade) {
    CG::Var* counter = aRecord.counterVar;
    if (aRecord.saturate == 1) {
        CG::Expr* max = aFacade.constE(temporalCounterMaxValue(aRecord, aCtxInfo, aFacade));
        aFacade.beginIf(aFacade.lessThanE(aFacade.derefE(counter), max));
        if (aCtxInfo->isCodingPLC() && CG::PLCCGMgrUtils::targetIndependentTemporal()) {
            auto* type = CG::assertingCast<CG::IntegerType>(counter->type());
            CG::Expr* one = aFacade.constE(aFacade.constFactory().intConst(type, 1));
            aFacade.appendExprS(
                aFacade.assignE(counter, aFacade.addE(aFacade.derefE(counter), one)));
        } else {
            aFacade.appendExprS(aFacade.incOneE(counter));
        }
        aFacade.endIf();
        return;
    }
    CG::Expr* threshold = transformEventCounterNode(aCtxInfo, aRecord, aFacade);
    aFacade.beginIf(aFacade.lessThanE(aFacade.derefE(counter), threshold->cloneDeep()));
    aFacade.appendExprS(aFacade.incOneE(counter));
    bool const wraps =
        aRecord.kind != TemporalCounterRecord::NON_WRAPPING_COUNTER &&
        (aRecord.kind != TemporalCounterRecord::OPTIONALLY_WRAPPING_COUNTER || aWrapOption == 0);
    if (wraps) {
        aFacade.beginElse();
        aFacade.appendExprS(aFacade.assignE(counter, aFacade.constE(aFacade.uint8C(1))));
    }
    aFacade.endIf();
}

} // namespace

void HighLevelNodeLowerer::lowerTemporalCounterReset(CG::Node* aNode, CG::Cfg* aCfg) {
    auto const key1 = unsignedOperand<unsigned int>(aNode, 0);
    auto const key2 = unsignedOperand<unsigned int>(aNode, 1);
    TemporalCounterRecord const& record = fLoweringService->getTemporalCounter(aCfg, key2, key1);
    CG::CoreDomainTypeChecker checker(fCtxInfo->getCtx());
    CG::TagCreatorSourceLocationPropagator location(aNode);
    lowering::replaceStmt(aNode, aCfg, &checker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Var* counter = record.counterVar;
        if (usesPlcTimers(fCtxInfo) &&
            record.kind == TemporalCounterRecord::ABSOLUTE_TIME_COUNTER) {
            CG::Fcn* timer = getOrDeclareLadrinTimer(fCtxInfo, counter->type(), aFacade);
            CG::ConstFactory const& consts = aFacade.constFactory();
            aFacade.appendExprS(
                aFacade.callE(timer, {aFacade.derefE(counter),
                                      aFacade.constE(consts.intConst(aFacade.sint16T(), 1)),
                                      aFacade.constE(aFacade.sint32C(0))}));
            return;
        }
        aFacade.appendExprS(aFacade.assignE(counter, aFacade.constE(aFacade.uint8C(0))));
    });
}

void HighLevelNodeLowerer::lowerTemporalCounterAdvance(CG::Node* aNode, CG::Cfg* aCfg) {
    auto const index = unsignedOperand<unsigned long>(aNode, 0);
    auto const key1 = unsignedOperand<unsigned int>(aNode, 1);
    auto const key2 = unsignedOperand<unsigned int>(aNode, 2);
    auto const wrapOption = static_cast<int>(integerOperand(aNode, 3)->toInt());
    std::vector<TemporalCounterRecord> const& records =
        fLoweringService->getTemporalCounters(aCfg, key2, key1);
    CG_ASSERT(index < records.size());
    TemporalCounterRecord const& record = records[index];

    if (record.kind == TemporalCounterRecord::ABSOLUTE_TIME_COUNTER && usesPlcTimers(fCtxInfo)) {
        lowering::removeLoweredStmt(aNode, aCfg); // the timer block counts by itself
        return;
    }
    ChartTiming const timing = chartTiming(fCtxInfo);
    cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
    bool const countsTime =
        record.kind == TemporalCounterRecord::ABSOLUTE_TIME_COUNTER && !timing.fTickCounting;
    CG::Var* delta = chartCoder != nullptr ? chartCoder->getDeltaTimeVar() : nullptr;
    if (countsTime && !timing.fRuntimeTimer && delta == nullptr) {
        // Without a chart that keeps the time, no time passes: nothing to accumulate.
        lowering::removeLoweredStmt(aNode, aCfg);
        return;
    }

    CG::CoreDomainTypeChecker checker(fCtxInfo->getCtx());
    CG::TagCreatorSourceLocationPropagator location(aNode);
    lowering::replaceStmt(aNode, aCfg, &checker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Var* counter = record.counterVar;
        if (record.kind == TemporalCounterRecord::ABSOLUTE_TIME_COUNTER && timing.fRuntimeTimer) {
            // The run time keeps the timer; the counter only notes that it has started.
            CG::Var* dkStruct = chartCoder->getDkStructVar();
            CG_ASSERT(dkStruct != nullptr);
            int const timer =
                chartCoder->getTimerIndexTable().timerIndexOf(static_cast<std::uint32_t>(index));
            helper::ArgTypeEnum const argTypes[] = {helper::RUNTIME_STRUCT_ARG};
            CG::Fcn* activeTimer =
                helper::ExternalFcnFactory(fCtxInfo->getScopeForExternalPrototypes(), fCtxInfo)
                    .create("qv_get_active_timer", 1, 1, argTypes, helper::TARGET_INT_ARG, false);
            CG::Type* boolType = aFacade.boolT();
            CG::Expr* idle = aFacade.equalE(aFacade.derefE(counter),
                                            aFacade.constE(aFacade.sint32C(0)), boolType);
            CG::Expr* active =
                aFacade.equalE(aFacade.callE(activeTimer, {aFacade.derefE(dkStruct)}),
                               aFacade.constE(aFacade.sint32C(timer)), boolType);
            aFacade.beginIf(aFacade.logicalAndE(idle, active, boolType));
            aFacade.appendExprS(aFacade.assignE(counter, aFacade.constE(aFacade.sint32C(1))));
            aFacade.endIf();
            return;
        }
        if (!countsTime) {
            advanceCountingCounter(fCtxInfo, record, wrapOption, aFacade);
            return;
        }
        CG::Expr* sum = aFacade.addE(aFacade.derefE(counter), aFacade.derefE(delta));
        if (!(timing.fTimeStep > 0.0)) {
            aFacade.appendExprS(aFacade.assignE(counter, sum));
            return;
        }
        // counter + delta <= max, tested as counter <= max && delta <= max - counter: the sum
        // may wrap in the counter's type, the difference cannot.
        CG::Const* max = temporalCounterMaxValue(record, fCtxInfo, aFacade);
        CG::Type* boolType = aFacade.boolT();
        CG::Expr* below = aFacade.lessThanEqualE(aFacade.derefE(counter), aFacade.constE(max));
        CG::Expr* room = aFacade.minusE(aFacade.constE(max), aFacade.derefE(counter));
        CG::Expr* fits = aFacade.lessThanEqualE(aFacade.derefE(delta), room);
        aFacade.beginIf(aFacade.logicalAndE(below, fits, boolType));
        aFacade.appendExprS(aFacade.assignE(counter, sum));
        aFacade.beginElse();
        aFacade.appendExprS(aFacade.assignE(counter, aFacade.constE(max)));
        aFacade.endIf();
    });
}

void HighLevelNodeLowerer::lowerEventCounterWrap(CG::Node* aNode, CG::Cfg* aCfg) {
    auto const index = unsignedOperand<unsigned int>(aNode, 0);
    auto const key1 = unsignedOperand<unsigned int>(aNode, 1);
    auto const key2 = unsignedOperand<unsigned int>(aNode, 2);
    std::vector<TemporalCounterRecord> const& records =
        fLoweringService->getTemporalCounters(aCfg, key2, key1);
    CG_ASSERT(index < records.size());
    TemporalCounterRecord const& record = records[index];
    CG::CoreDomainTypeChecker checker(fCtxInfo->getCtx());
    CG::TagCreatorSourceLocationPropagator location(aNode);
    lowering::replaceStmt(aNode, aCfg, &checker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Var* counter = record.counterVar;
        CG::Expr* threshold = transformEventCounterNode(fCtxInfo, record, aFacade);
        aFacade.beginIf(aFacade.equalE(aFacade.derefE(counter), threshold, aFacade.boolT()));
        aFacade.appendExprS(aFacade.assignE(counter, aFacade.constE(aFacade.uint8C(0))));
        aFacade.endIf();
    });
}

} // namespace QV::xform
