#include "construct/CreateDataWrittenToVector.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/SymbolVisitor.hpp"
#include "helper/Utils.hpp"

QV_XFORM_REGISTER(CreateDataWrittenToVector)

namespace QV::xform {

namespace {

/// Room for this many numbered data before the map and the array first grow.
constexpr int kInitialCapacityExponent = 10;
/// The role under which the coder context knows the vector.
constexpr int kDataWrittenToVectorRole = 63;

} // namespace

DataWrittenToVectorInfo::DataWrittenToVectorInfo(CG::MemPool* aPool)
    : fVarToIndex(aPool->make<CG::Map<CG::Var*, int, CG::IdComparator<CG::Var*>>>(
          aPool, kInitialCapacityExponent)),
      fVars(aPool->make<CG::GrowableArray<CG::Var*>>(aPool, 1 << kInitialCapacityExponent)) {}

CreateDataWrittenToVector::CreateDataWrittenToVector(Services const* aServices,
                                                     cdr::CtxCoder const* aCoder)
    : ScopeTransform(aServices, aCoder),
      fMemento(std::make_unique<CreateDataWrittenToVectorMemento>()) {}

CreateDataWrittenToVector::~CreateDataWrittenToVector() {
    if (fCtxCoder != nullptr) fCtxCoder->storeMemento(std::move(fMemento));
}

bool CreateDataWrittenToVector::skip(Services const* aServices, cdr::CtxCoder const* aCoder) {
    if (aServices != nullptr && aServices->getOptions()->disablesDataWrittenVector()) return true;
    if (!aCoder->isCodingSimulation() || !aCoder->isCodingJitRuntimeError()) return true;
    cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
    if (chartCoder == nullptr) return true;
    ir::Chart chart = chartCoder->getChart();
    if (!chart || chart->getActionLanguage() == 0) return true;
    return chart->chartNoDataWrittenFlag || chart->chartPfbFlag;
}

void CreateDataWrittenToVector::processScope(CG::Scope* aScope) const {
    CG::Ctx* ctx = aScope != nullptr ? aScope->ctx() : fCtxCoder->getCtx();
    auto* info = ctx->pool()->make<DataWrittenToVectorInfo>(ctx->pool());
    fMemento->fInfo = info;
    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    if (chartCoder == nullptr) return;

    ir::Chart chart = chartCoder->getChart();
    ir::State top = chart ? chart->getTopVirtualState() : ir::State();
    if (top) {
        helper::SymbolVisitor<CreateDataWrittenToVector const, DataWrittenToVectorInfo> visitor(
            this, info);
        visitor.addHandler(ir::Data::metaClass(), [&visitor](rq::zero::ModelElement const& aData) {
            visitor.state()->visitData(ir::Data(aData), *visitor.result());
        });
        visitor.visit(top);
    }
    if (info->fVars->empty()) return;

    CG::Ctx* coderCtx = fCtxCoder->getCtx();
    CG::TypeFactory types(coderCtx);
    CG::Type* vector =
        types.vectorType(types.boolType(), static_cast<std::uint64_t>(info->fVars->size()));
    CG::Var* var = CG::VarFactory(coderCtx, chartCoder->getScope())
                       .createVar(coderCtx->cgString("dataWrittenToVector"), vector);
    fMemento->fDataWrittenToVector = var;
    fCtxCoder->registerVar(var, kDataWrittenToVectorRole, ir::Object());
}

void CreateDataWrittenToVector::visitData(ir::Data const& aData,
                                          DataWrittenToVectorInfo& aInfo) const {
    ir::Chart chart = fCtxCoder->getChartCoder()->getChart();
    if (!dataNeedsRuntimeInstrumentation(aData, chart, fCtxCoder)) return;
    cdr::VariableInfo const* variableInfo = fCtxCoder->getVariableInfo(aData->getVariable());
    CG::Var* var = variableInfo != nullptr ? variableInfo->getCGVar() : nullptr;
    // A datum that the coder gave no variable has nothing to be written.
    if (var == nullptr) return;
    aInfo.fVars->append(var);
    aInfo.fVarToIndex->put(var, aInfo.fBaseIndex + static_cast<int>(aInfo.fVars->size() - 1),
                           nullptr);
}

} // namespace QV::xform
