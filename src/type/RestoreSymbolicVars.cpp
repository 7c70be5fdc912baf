#include "type/RestoreSymbolicVars.hpp"

#include "cg_ir/analysis/PropagateSizes.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/array/Array.hpp"
#include "cg_ir/util_prim/map/Map.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "foundation/MemPool.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

#include <cstdint>
#include <exception>
#include <new>

QV_XFORM_REGISTER(RestoreSymbolicVars)

namespace QV::xform {

namespace {

/// Whether the map holds no entry.
bool isEmpty(cdr::SymbolicVarMap const* aMap) {
    for ([[maybe_unused]] auto const& entry : CG::ConstMapIterator(aMap)) return false;
    return true;
}

/// Puts the types kept in the symbolic-variable map back, for one run of the transform.
class SymbolicVarsRestorer {
public:
    SymbolicVarsRestorer(CG::Scope* aScope, cdr::SymbolicVarMap* aMap, cdr::ChartCoder* aChartCoder)
        : scope(aScope), map(aMap), fChartCoder(aChartCoder) {}

    void doit(Services const* aServices, cdr::CtxCoder const* aCtxCoder);
    void handleErrorCases(Services const* aServices, cdr::CtxCoder const* aCtxCoder) const;

private:
    bool isTracked(CG::Var* aVar) const { return aVar != nullptr && map->get(aVar) != nullptr; }
    /// The static matrix type kept for aVar, or null.
    CG::StaticMatrixType* keptType(CG::Var* aVar) const;
    void updateVarType(CG::Var* aVar) const;
    void updateExprType(CG::VarExpr* aExpr) const;
    void restoreTypesInFcn(CG::Fcn* aFcn, Services const* aServices) const;

    CG::Scope* scope;
    cdr::SymbolicVarMap* map;
    cdr::ChartCoder* fChartCoder;
};

CG::StaticMatrixType* SymbolicVarsRestorer::keptType(CG::Var* aVar) const {
    CG::MatrixType* const* kept = map->get(aVar);
    if (kept == nullptr || !CG::StaticMatrixType::isa(*kept)) return nullptr;
    return static_cast<CG::StaticMatrixType*>(*kept);
}

void SymbolicVarsRestorer::updateVarType(CG::Var* aVar) const {
    CG::StaticMatrixType* destType = keptType(aVar);
    CG_ASSERT(destType != nullptr);
    aVar->setType(destType);
}

void SymbolicVarsRestorer::updateExprType(CG::VarExpr* aExpr) const {
    CG::StaticMatrixType* destType = keptType(aExpr->var());
    CG_ASSERT(destType != nullptr);
    // A variable's expression is its address.
    aExpr->setType(CG::TypeFactory(destType->ctx()).pointerType(destType));
}

void SymbolicVarsRestorer::restoreTypesInFcn(CG::Fcn* aFcn, Services const* aServices) const {
    bool changed = false;
    for (CG::Scope* variables : {aFcn->ioScope(), aFcn->localScope()}) {
        if (variables == nullptr) continue;
        for (CG::Symbol* symbol : *variables) {
            if (!CG::Var::isa(symbol) || !isTracked(static_cast<CG::Var*>(symbol))) continue;
            updateVarType(static_cast<CG::Var*>(symbol));
            changed = true;
        }
    }
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg != nullptr)
        for (CG::Stmt* stmt : CG::statements(cfg))
            for (CG::VarExpr* use : CG::postOrder<CG::VarExpr>(stmt)) {
                if (!isTracked(use->var())) continue;
                updateExprType(use);
                changed = true;
            }

    if (changed) {
        // A failed assertion is no std::exception and passes on; an ordinary failure of the
        // propagation is the user's to see, and the function is still fitted to its parameters.
        CG::Node* failedAt = nullptr;
        bool failed = false;
        try {
            KTQCG::KTQPropagateSizes(aFcn, {});
        } catch (KTQCG::TypePropException const& propException) {
            failed = true;
            failedAt = propException.node();
        } catch (std::exception const&) {
            failed = true;
        }
        if (failed) {
            if (failedAt == nullptr && cfg != nullptr) failedAt = cfg->start();
            aServices->getErrorManager()->reportError(
                failedAt, Quorvel::TypeChecking::ErrorsDuringTypeProp());
        }
    }
    aFcn->adjustTypeBasedOnIoScope(aFcn->numInputs());
}

void SymbolicVarsRestorer::doit(Services const* aServices, cdr::CtxCoder const*) {
    if (map == nullptr || isEmpty(map)) return;
    for (CG::Symbol* symbol : *scope)
        if (CG::Var::isa(symbol) && isTracked(static_cast<CG::Var*>(symbol)))
            updateVarType(static_cast<CG::Var*>(symbol));

    ir::Chart chart = fChartCoder->getChart();
    CG_ASSERT(chart && chart->getTopVirtualState());
    ir::State top = chart->getTopVirtualState();
    // The report names the condition as one chain of calls; the handles are held in locals.
    if (top->getContainers().size() != 1)
        foundation::assertionFailed(
            __FILE__, __LINE__, __func__,
            "fChartCoder->getChart()->getTopVirtualState()->getContainers().size() == 1");
    rq::zero::ReferenceCollection& containers = top->getContainers();
    rq::zero::resolveCollectionProxy<ir::Container>(containers, 0);
    CG::Fcn* fcn = fChartCoder->getFunctionCoder(ir::Function(containers[0])).getFcn();
    CG_ASSERT(fcn != nullptr);
    restoreTypesInFcn(fcn, aServices);
}

void SymbolicVarsRestorer::handleErrorCases(Services const* aServices, cdr::CtxCoder const*) const {
    for (CG::Symbol* symbol : *scope) {
        if (symbol->symbolKind() != CG::SymbolKind::Const ||
            !CG::cg_const_is_function(static_cast<CG::Const*>(symbol)))
            continue;
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        // A prototype has no body, so no uses to report.
        if (fcn->cfg() == nullptr) continue;
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::VarExpr* use : CG::postOrder<CG::VarExpr>(stmt)) {
                CG::Type* type = use->var() != nullptr ? use->var()->type() : nullptr;
                type = type != nullptr ? type->unqualified() : nullptr;
                if (!CG::DynamicMatrixType::isa(type) ||
                    static_cast<CG::DynamicMatrixType*>(type)->allUpperBoundsKnown())
                    continue;
                aServices->getErrorManager()->reportError(
                    use->root(), Quorvel::TypeChecking::ErrorsDuringTypeProp());
            }
    }
}

} // namespace

RestoreSymbolicVars::RestoreSymbolicVars(Services const* aServices, cdr::CtxCoder const* aCtxCoder,
                                         bool aFirstFlag, bool aSecondFlag)
    : ScopeTransform(aServices, aCtxCoder), fServices(aServices),
      fChartCoder(aCtxCoder != nullptr ? aCtxCoder->getChartCoder() : nullptr),
      fFirstFlag(aFirstFlag), fSecondFlag(aSecondFlag), fCtxCoder(aCtxCoder) {}

void RestoreSymbolicVars::processScope(CG::Scope* aScope) const {
    // Without a chart coder there is no map: nothing was made variable-size, nothing to restore.
    if (aScope == nullptr || fChartCoder == nullptr) return;
    SymbolicVarsRestorer restorer(aScope, fChartCoder->getSymbolicVarMap(), fChartCoder);
    restorer.doit(fServices, fCtxCoder);
    if (fFirstFlag && fSecondFlag) return;
    if (fChartCoder->getSymbolicVarMap() != nullptr)
        restorer.handleErrorCases(fServices, fCtxCoder);
}

CG::Type* RestoreSymbolicVars::modifySymbolicVarsAndTrackThem(CG::Var* aVar,
                                                              cdr::CtxCoder const* aCtxCoder) {
    CG_ASSERT(aVar != nullptr && aCtxCoder != nullptr);
    cdr::ChartCoder* chartCoder = aCtxCoder->getChartCoder();
    CG_ASSERT(chartCoder != nullptr);
    auto* type = CG::assertingCast<CG::MatrixType>(aVar->type());
    CG::MemPool* pool = chartCoder->chartCoderSlot14();

    std::int64_t const numDimensions = type->numDimensions();
    CG::Array<CG::Size64> sizes(pool, numDimensions);
    CG::Array<bool> flags(pool, numDimensions);
    for (std::int64_t i = 0; i < numDimensions; ++i) {
        sizes[i] = CG::Size64::unknown();
        flags[i] = true;
    }
    CG::MatrixType* result =
        CG::TypeTools::replaceDynamicMatrixDimSize(type, sizes, flags, type->base());
    CG_ASSERT(result != nullptr);
    aVar->setType(result);

    if (chartCoder->getSymbolicVarMap() == nullptr)
        chartCoder->setSymbolicVarMap(::new (mempool_alloc_fast(pool, sizeof(cdr::SymbolicVarMap)))
                                          cdr::SymbolicVarMap(pool));
    CG::MatrixType* kept = type;
    if (CG::DynamicMatrixType::isa(type))
        kept = CG::TypeTools::replaceDynamicMatrixWithStaticMatrix(
            type, type->upperBoundSymbolicDimensions(), type->base());
    chartCoder->getSymbolicVarMap()->put(aVar, kept, nullptr);
    return result;
}

} // namespace QV::xform
