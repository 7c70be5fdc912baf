#include "construct/CreateSimStateVariables.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"

#include <algorithm>
#include <cstdint>

QV_XFORM_REGISTER(CreateSimStateVariables)

namespace QV::xform {

namespace {

/// The kind of the functions that report a test's result; each call of one owns an entry of
/// the result vectors.
constexpr CdrFcnTypeEnum kTestResultFcn = 175;

/// Function kinds whose calls of tests are not counted: the test functions themselves among them.
constexpr CdrFcnTypeEnum kNotInstrumented[] = {38, 39, 42, 43,  44,  49,  50,  51,  58,  59,  60,
                                               62, 63, 64, 152, 153, 154, 155, 156, 157, 175, 182};

bool callsTestResultFcn(cdr::CtxCoder const* aCoder, CG::CallExpr const* aCall) {
    CG::Fcn* callee = aCall->calleeFcnOrNull();
    cdr::FcnInfo const* info = callee != nullptr ? aCoder->getFcnInfo(callee) : nullptr;
    return info != nullptr && info->getType() == kTestResultFcn;
}

/// The calls of test functions in the instrumented functions of the scope.
std::uint64_t countTestCalls(cdr::CtxCoder const* aCoder, CG::Scope* aScope) {
    std::uint64_t count = 0;
    for (CG::Symbol* symbol = aScope->first(); symbol != nullptr; symbol = symbol->next()) {
        if (symbol->symbolKind() != CG::SymbolKind::Const ||
            !CG::cg_const_is_function(static_cast<CG::Const*>(symbol)))
            continue;
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        if (fcn->cfg() == nullptr ||
            !CreateSimStateVariables::doesFunctionNeedInstrumenting(aCoder->getFcnInfo(fcn)))
            continue;
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                if (callsTestResultFcn(aCoder, call)) ++count;
    }
    return count;
}

/// The chart coder's result enumeration, declared in the global scope outside simulation. Only
/// the caller can copy a type to another scope: without its lowering service, or when it makes
/// no copy, the type stays where it is.
CG::Type* resultTypeInItsScope(Services const* aServices, cdr::CtxCoder const* aCoder,
                               cdr::ChartCoder* aChartCoder) {
    CG::Type* type = aChartCoder->getSimStateEnumType();
    if (type == nullptr || aCoder->isCodingSimulation()) return type;
    CG::Scope* global = aCoder->getCtx()->globalScope();
    if (type->scope() == global) return type;
    CG::EnumType* result = CG::assertingCast<CG::EnumType>(type);
    LoweringService const* lowering =
        aServices != nullptr ? aServices->getLoweringService() : nullptr;
    CG::Type* copy =
        lowering != nullptr ? lowering->copyTypeToScope(result, global, false) : nullptr;
    if (copy == nullptr) return type;
    copy->setImported(result->isImported());
    aChartCoder->setSimStateEnumType(copy);
    return copy;
}

} // namespace

bool CreateSimStateVariables::codingForUnsupportedExtMode(cdr::CtxCoder const* aCoder) {
    return aCoder != nullptr && aCoder->isCodingExtMode() && !aCoder->isCodingSimStateTargetA() &&
           !aCoder->isCodingSimStateTargetB() && !aCoder->isCodingDkStructTarget();
}

bool CreateSimStateVariables::codingForOtherUnsupportedTargets(cdr::CtxCoder const* aCoder) {
    return aCoder != nullptr && !aCoder->isCodingDkStructTarget() &&
           !aCoder->isCodingSimStateTargetA() && !aCoder->isCodingSimStateTargetB() &&
           aCoder->isCodingKTQ() && !aCoder->isCodingVoxTarget();
}

bool CreateSimStateVariables::isTargetSupported(Services const*, cdr::CtxCoder const* aCoder) {
    if (aCoder == nullptr) return false;
    if (aCoder->isCodingSimulation()) return true;
    // Without a chart coder there is no chart that could be continuous-time.
    if (cdr::ChartCoder const* chartCoder = aCoder->getChartCoder()) {
        ir::Chart chart = chartCoder->getChart();
        if (chart && chart->isContinuousTime) return false;
    }
    return !(aCoder->isCodingDkStructTarget() || aCoder->codingFlag33() || aCoder->codingFlag10() ||
             aCoder->isCodingPLC() || aCoder->isCodingNoSimStateTargetC() ||
             aCoder->isCodingNoSimStateTargetB() || aCoder->isCodingNoSimStateTargetA() ||
             codingForUnsupportedExtMode(aCoder) || codingForOtherUnsupportedTargets(aCoder));
}

bool CreateSimStateVariables::skip(Services const* aServices, cdr::CtxCoder const* aCoder) {
    cdr::ChartCoder const* chartCoder = aCoder != nullptr ? aCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr || !chartCoder->needsSimStateVariables()) return true;
    return !isTargetSupported(aServices, aCoder);
}

bool CreateSimStateVariables::doesFunctionNeedInstrumenting(cdr::FcnInfo const* aInfo) {
    return aInfo != nullptr && std::ranges::find(kNotInstrumented, aInfo->getType()) ==
                                   std::ranges::end(kNotInstrumented);
}

void CreateSimStateVariables::processScope(CG::Scope* aScope) const {
    cdr::ChartCoder* chartCoder = fCtxCoder != nullptr ? fCtxCoder->getChartCoder() : nullptr;
    if (aScope == nullptr || chartCoder == nullptr) return;
    std::uint64_t count = countTestCalls(fCtxCoder, aScope);
    if (count == 0) return;
    CG::Type* resultType = resultTypeInItsScope(fServices, fCtxCoder, chartCoder);
    if (resultType == nullptr) return;

    CG::Ctx* ctx = fCtxCoder->getCtx();
    CG::TypeFactory types(ctx);
    CG::VarFactory vars(ctx, chartCoder->getScope());
    CG::Var* finalResult =
        vars.createVar(ctx->cgString("dkTestFinalResult"), types.vectorType(resultType, count));
    finalResult->setIsStatic(true);
    fCtxCoder->registerVar(finalResult, cdr::CDR_VAR_TEST_FINAL_RESULT, ir::Object());
    chartCoder->setSimStateVar1(finalResult);
    CG::Var* lastResultTime = vars.createVar(ctx->cgString("dkTestLastResultTime"),
                                             types.vectorType(types.doubleType(), count));
    lastResultTime->setIsStatic(true);
    fCtxCoder->registerVar(lastResultTime, cdr::CDR_VAR_TEST_LAST_RESULT_TIME, ir::Object());
    chartCoder->setSimStateVar2(lastResultTime);
}

} // namespace QV::xform
