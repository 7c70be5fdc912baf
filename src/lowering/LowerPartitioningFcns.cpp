/*
 * Visits the calls of a function and sorts them by the kind that the coder context records for the
 * callee. A raise, disable or enable call passes the target checks, gives up its name and is then
 * replaced, either by a macro call with a run-time index or by a simulation call with the name as
 * text. The flags set in the constructor choose between these forms and must be read alike
 * wherever a call is built. A call whose name or chart data cannot be had stays as it is. The
 * simulation names also serve later to recognise the calls made here.
 */
#include "lowering/LowerPartitioningFcns.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/BaseMsgID.hpp"
#include "foundation/Utf.hpp"
#include "framework/Dictionary.hpp"

#include <map>

QV_XFORM_REGISTER(LowerPartitioningFcns)

namespace QV::xform {

namespace {

using NameTable = std::map<CdrFcnTypeEnum, std::string>;

// The tables are read with at(), which throws for a missing key, so each needs an entry for raise,
// disable and enable. A name changed in this one also changes what isLoweredPartitionFcn
// recognises.
NameTable const sSimPartitionFcnNames = {
    {CDR_RAISE_EVENT_FCN, "qv_raise_event"},
    {CDR_DISABLE_PARTITION_FCN, "qv_disable_partition"},
    {CDR_ENABLE_PARTITION_FCN, "qv_enable_partition"},
};
NameTable const sDksPartitionFcnNames = {
    {CDR_RAISE_EVENT_FCN, "dksRaiseEvent"},
    {CDR_DISABLE_PARTITION_FCN, "dksDisableTaskUsingRateIndex"},
    {CDR_ENABLE_PARTITION_FCN, "dksEnableTaskUsingRateIndex"},
};
// Read when fCodingVox is set; the table after it serves when only fCodingKtqVox is. Both hold the
// same names, so a change to one alone makes the two cases differ.
NameTable const sVoxPartitionFcnNamesA = {
    {CDR_RAISE_EVENT_FCN, "VOXRaiseEvent"},
    {CDR_DISABLE_PARTITION_FCN, "VOXDisableTaskUsingRateIndex"},
    {CDR_ENABLE_PARTITION_FCN, "VOXEnableTaskUsingRateIndex"},
};
NameTable const sVoxPartitionFcnNamesB = {
    {CDR_RAISE_EVENT_FCN, "VOXRaiseEvent"},
    {CDR_DISABLE_PARTITION_FCN, "VOXDisableTaskUsingRateIndex"},
    {CDR_ENABLE_PARTITION_FCN, "VOXEnableTaskUsingRateIndex"},
};
/// The names by which the chart's author writes the calls, for messages.
NameTable const sUserPartitionFcnNames = {
    {CDR_RAISE_EVENT_FCN, "raise"},
    {CDR_DISABLE_PARTITION_FCN, "disable"},
    {CDR_ENABLE_PARTITION_FCN, "enable"},
};

constexpr char kComponent[] = "Quorvel:cdr";
constexpr int kExternalPrototype = static_cast<int>(CG::FcnKind::ExternalPrototype);

/// Whether a disable or enable argument is a constant that holds text: a string constant, or a
/// static matrix of characters.
bool isTextConstant(CG::Expr const* aArgument) {
    if (!CG::ConstExpr::isa(aArgument)) return false;
    CG::Const* constant = static_cast<CG::ConstExpr const*>(aArgument)->value();
    if (CG::StringConst::isa(constant)) return true;
    if (!CG::StaticMatrixConst::isa(constant) || !CG::StaticMatrixType::isa(constant->type()))
        return false;
    // The type test above makes this cast valid. The element type then separates text from
    // numbers: a character matrix holding P1 passes, a matrix of doubles does not.
    CG::Type const* element = static_cast<CG::MatrixType*>(constant->type())->base();
    return element != nullptr && element->typeKind() == CG::TypeKind::Char;
}

} // namespace

// The two KTQ flags exclude each other, and both are false when KTQ is not being coded: KTQ with
// the DkStruct target sets fCodingKtqDks alone. fCodingVox is independent of them. The types are
// made once here and shared by the prototypes of every function processed.
LowerPartitioningFcns::LowerPartitioningFcns(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, aCoder),
      fCodingKtqVox(aCoder->isCodingKTQ() && !aCoder->isCodingDkStructTarget()),
      fCodingKtqDks(aCoder->isCodingKTQ() && aCoder->isCodingDkStructTarget()),
      fCodingVox(aCoder->isCodingVoxTarget()),
      fTargetIntType(CG::TypeFactory(aCoder->getCtx()).targetIntType()),
      fTargetUintType(CG::TypeFactory(aCoder->getCtx()).targetUintType()),
      fStringType(CG::TypeFactory(aCoder->getCtx()).stringType()),
      fDkStructPtrType(CG::cg_type_opaque_ptr_create(aCoder->getCtx(),
                                                     aCoder->getCtx()->globalScope(),
                                                     aCoder->getCtx()->cgString("DkStruct"))) {}

void LowerPartitioningFcns::processFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    if (!cfg->hasCoreStructure()) return;
    CG::CoreDomainTypeChecker typeChecker(fCtxCoder->getCtx());
    // The facade only builds expressions here. No in-port is opened, because each result takes the
    // place of an existing call.
    CG::CoreConstructionFacade facade(aFcn, &typeChecker);
    // Parent first: the event function in a raise is the raise's argument, not a send, and is
    // never reached once the raise has been replaced.
    CG::CfgPreOrderCallExprIterator calls(cfg);
    for (CG::CallExpr* call : calls) {
        // A call without a known callee, or whose callee has no recorded information, gets kind 0
        // and falls to the default case.
        CdrFcnTypeEnum kind = kindOf(call->calleeFcnOrNull());
        switch (kind) {
        case CDR_RAISE_EVENT_FCN:
            // Cleared before the lowering is tried, so the flag is cleared even when the raise
            // turns out invalid and stays.
            clearPartitionFlag();
            [[fallthrough]];
        case CDR_DISABLE_PARTITION_FCN:
        case CDR_ENABLE_PARTITION_FCN:
            // The operands of a replaced call are gone. The event in a raise only names what is
            // raised, so it is no send even where the raise stays; the argument of a disable or
            // enable that stays is walked as any other expression.
            if (lowerCall(kind, call, facade) || kind == CDR_RAISE_EVENT_FCN)
                calls.abandonSubtree();
            break;
        // The operands of a raise are skipped, so an event function met here is called outside a
        // raise or inside the argument of a disable or enable that stayed. The call is reported
        // and left in place.
        case CDR_DASKERN_EVENT_FCN: {
            std::string callee = call->calleeFcn()->name();
            report(call, "InvalidSendForImportedEvent", &callee);
            break;
        }
        case CDR_PARTITION_FLAG_FCN:
            clearPartitionFlag();
            break;
        default:
            break;
        }
    }
    cfg->makeCompact();
}

// The two target checks report but do not return: a disable("P1") in a model reference target is
// reported and, if its name and chart data are found, still replaced. Only a missing name, chart
// coder or run-time structure variable keeps the call.
bool LowerPartitioningFcns::lowerCall(CdrFcnTypeEnum aKind, CG::CallExpr* aCall,
                                      CG::CoreConstructionFacade& aFacade) const {
    CG::TagCreatorSourceLocationPropagator location(aCall);
    cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder();
    std::string const& userName = sUserPartitionFcnNames.at(aKind);
    if (chartCoder != nullptr && chartCoder->isModelReferenceTarget())
        report(aCall, "PartitioningFcnsNotSupportedInModelRef", &userName);
    // Generated code for a target of neither family: the VOX macros all the same.
    if (fCodingKtqVox && !fCodingVox)
        report(aCall, "PartitioningFcnsNotSupportedInCodeGen", &userName);

    // Asked for before the chart coder is tested, so an invalid argument is reported even when
    // there is no chart.
    std::optional<std::string> name = getNameFromPartitioningFcn(aKind, aCall);
    if (!name) return false;
    // The replacement passes the chart's run-time structure or index; without the chart the
    // call stays.
    if (chartCoder == nullptr) return false;
    // The VOX macros take nothing but an index. The other forms also pass the run-time structure,
    // so they need its variable.
    bool voxMacros = fCodingVox || fCodingKtqVox;
    if (!voxMacros && chartCoder->getDkStructVar() == nullptr) return false;

    // The chart coder looks up and registers names in UTF-16, while the text passed in simulation
    // is built from the UTF-8 name.
    std::u16string wideName = foundation::utf8ToUtf16(*name);
    CG::Expr* replacement = nullptr;
    if (fCodingKtqDks || voxMacros) {
        replacement = createTargetCallExpr(aKind, wideName, aFacade);
    } else {
        // Only simulation registers the name; generated code asks the chart coder for the name's
        // index instead.
        registerName(aKind, wideName);
        replacement = createSimulationCallExpr(aKind, *name, aFacade);
    }
    aCall->markAndReplaceWith(replacement);
    return true;
}

std::optional<std::string>
LowerPartitioningFcns::getNameFromPartitioningFcn(CdrFcnTypeEnum aKind, CG::CallExpr* aCall) const {
    // Only the first argument is read.
    CG::Expr* argument = aCall->numInputs() != 0 ? aCall->input(0) : nullptr;
    if (aKind == CDR_RAISE_EVENT_FCN) {
        // A raise takes its name from the function called in its argument, not from text:
        // raise(ev()) gives "ev". The argument must therefore be a call, and its callee an
        // imported event.
        if (!CG::CallExpr::isa(argument) ||
            kindOf(static_cast<CG::CallExpr*>(argument)->calleeFcnOrNull()) !=
                CDR_DASKERN_EVENT_FCN) {
            reportInvalidArgError(aKind, aCall);
            return std::nullopt;
        }
        CG::Fcn* calleeFcn = CG::CallExpr::cast(argument)->calleeFcn();
        cdr::CtxCoder const* ctxInfo = fCtxCoder;
        CG_ASSERT(ctxInfo->getFcnInfo(calleeFcn)->getType() == CDR_DASKERN_EVENT_FCN);
        return calleeFcn->name();
    }
    if (!isTextConstant(argument)) {
        reportInvalidArgError(aKind, aCall);
        return std::nullopt;
    }
    CG::Const* constant = CG::ConstExpr::cast(argument)->value();
    // Text comes in two forms that need different readers. The constant's type decides: a
    // character matrix and a string constant that both spell P1 give the same name "P1".
    if (CG::StaticMatrixType::isa(constant->type()))
        return CG::ConstTools::charMatrixToString(static_cast<CG::StaticMatrixConst*>(constant));
    return CG::StringConst::cast(constant)->toString();
}

void LowerPartitioningFcns::reportInvalidArgError(CdrFcnTypeEnum aKind, CG::CallExpr* aCall) const {
    switch (aKind) {
    case CDR_RAISE_EVENT_FCN:
        report(aCall, "InvalidArgumentToRaiseFcn", nullptr);
        break;
    case CDR_DISABLE_PARTITION_FCN:
        report(aCall, "InvalidArgumentToDisableFcn", nullptr);
        break;
    case CDR_ENABLE_PARTITION_FCN:
        report(aCall, "InvalidArgumentToEnableFcn", nullptr);
        break;
    default:
        break;
    }
}

// Needs a chart coder; lowerCall has returned before this point when there is none.
void LowerPartitioningFcns::registerName(CdrFcnTypeEnum aKind, std::u16string const& aName) const {
    cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder();
    switch (aKind) {
    case CDR_RAISE_EVENT_FCN:
        chartCoder->registerRaisedEventName(aName);
        break;
    case CDR_DISABLE_PARTITION_FCN:
        chartCoder->registerDisabledPartitionName(aName);
        break;
    case CDR_ENABLE_PARTITION_FCN:
        chartCoder->registerEnabledPartitionName(aName);
        break;
    default:
        break;
    }
}

// fCodingVox is tested first, so it wins when both VOX flags are set. The last table is left for
// generated code that uses neither.
std::string LowerPartitioningFcns::targetFcn(CdrFcnTypeEnum aKind) const {
    if (fCodingVox) return sVoxPartitionFcnNamesA.at(aKind);
    if (fCodingKtqVox) return sVoxPartitionFcnNamesB.at(aKind);
    return sDksPartitionFcnNames.at(aKind);
}

CG::Expr* LowerPartitioningFcns::targetRuntimeIndexExpr(CdrFcnTypeEnum aKind,
                                                        std::u16string const& aName,
                                                        CG::CoreConstructionFacade& aFacade) const {
    cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder();
    // Events and partitions have separate index lookups. The constant's signedness must match the
    // parameter type chosen in createTargetCallExpr: index 0 becomes 0u for a raise and 0 for a
    // disable or enable.
    if (aKind == CDR_RAISE_EVENT_FCN)
        return aFacade.targetUintE(chartCoder->getEventRuntimeIndex(aName));
    return aFacade.targetIntE(chartCoder->getPartitionRuntimeIndex(aName));
}

CG::Expr* LowerPartitioningFcns::createTargetCallExpr(CdrFcnTypeEnum aKind,
                                                      std::u16string const& aName,
                                                      CG::CoreConstructionFacade& aFacade) const {
    CG::Type* indexType = aKind == CDR_RAISE_EVENT_FCN ? fTargetUintType : fTargetIntType;
    CG::FcnBuilderEz macro(fCtxCoder->getScopeForExternalPrototypes(), targetFcn(aKind));
    macro.kind(kExternalPrototype);
    // The opposite of voxMacros in lowerCall, which has checked the run-time structure variable
    // for exactly this case. The two conditions must change together.
    if (!fCodingVox && !fCodingKtqVox) {
        CG::Fcn* fcn = macro.input("S", fDkStructPtrType).input("runtimeIndex", indexType).create();
        CG::Expr* runtimeStruct = fCtxCoder->getChartCoder()->getDkStructExpr(aFacade);
        return aFacade.callE(fcn, {runtimeStruct, targetRuntimeIndexExpr(aKind, aName, aFacade)});
    }
    CG::Fcn* fcn = macro.input("runtimeIndex", indexType).create();
    fcn->setIsVek(true);
    return aFacade.callE(fcn, {targetRuntimeIndexExpr(aKind, aName, aFacade)});
}

CG::Expr*
LowerPartitioningFcns::createSimulationCallExpr(CdrFcnTypeEnum aKind, std::string const& aName,
                                                CG::CoreConstructionFacade& aFacade) const {
    // The prototype must go into this scope under a name of the simulation table, since
    // isLoweredPartitionFcn tests for both.
    CG::Fcn* fcn = CG::FcnBuilderEz(fCtxCoder->getScopeForExternalPrototypes(),
                                    sSimPartitionFcnNames.at(aKind))
                       .kind(kExternalPrototype)
                       .input("S", fDkStructPtrType)
                       .input("name", fStringType)
                       .create();
    // The variable is not null here: lowerCall keeps the call when the chart has none.
    CG::Expr* runtimeStruct = aFacade.derefE(fCtxCoder->getChartCoder()->getDkStructVar());
    return aFacade.callE(fcn, {runtimeStruct, aFacade.constE(aFacade.stringC(aName))});
}

CdrFcnTypeEnum LowerPartitioningFcns::kindOf(CG::Fcn const* aFcn) const {
    cdr::FcnInfo const* info = aFcn != nullptr ? fCtxCoder->getFcnInfo(aFcn) : nullptr;
    return info != nullptr ? info->getType() : 0;
}

void LowerPartitioningFcns::clearPartitionFlag() const {
    if (cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder())
        chartCoder->setPartitionFlag(false);
}

void LowerPartitioningFcns::report(CG::Node* aNode, char const* aIdentifier,
                                   std::string const* aArgument) const {
    // The argument count given here must agree with the use of arg(0) below: one when a text is
    // passed, none otherwise.
    resource_core::BaseMsgID message(kComponent, aIdentifier, aArgument != nullptr ? 1 : 0);
    if (aArgument != nullptr) message.arg(0) = *aArgument;
    fServices->getErrorManager()->reportError(aNode, message);
}

// Compares the scope itself as well as the name, so a function called qv_raise_event in another
// scope does not count. The macros of generated code, such as dksRaiseEvent, answer false because
// only the simulation table is searched. A null coder, function, name or scope also answers false.
bool isLoweredPartitionFcn(cdr::CtxCoder const* aCoder, CG::Fcn* aFcn) {
    if (aCoder == nullptr || aFcn == nullptr || aFcn->name() == nullptr) return false;
    CG::Scope const* prototypes = aCoder->getScopeForExternalPrototypes();
    if (prototypes == nullptr || aFcn->scope() != prototypes) return false;
    for (auto const& [kind, name] : sSimPartitionFcnNames)
        if (name == aFcn->name()) return true;
    return false;
}

} // namespace QV::xform
