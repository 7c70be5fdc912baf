#include "type/ReplaceVanillaCalls.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/IdentifyVanillaCalls.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TypeTools.hpp"

#include <unordered_set>

QV_XFORM_REGISTER(ReplaceVanillaCalls)

namespace QV::xform {

namespace {

/// Overflow mode of a bound call in a chart that saturates on integer overflow.
constexpr std::uint8_t kSaturatingOverflow = 1;

bool chartSaturates(cdr::CtxCoder const* aCoder) {
    cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
    if (chartCoder == nullptr) return false;
    ir::Chart chart = chartCoder->getChart();
    return chart && chart->saturateOnIntegerOverflow;
}

} // namespace

ReplaceVanillaCalls::ReplaceVanillaCalls(Services const* aServices, cdr::CtxCoder const* aCoder)
    : ScopeTransform(aServices, aCoder), fMemento(aCoder->fetchMemento<VanillaCallsMemento>()) {}

void ReplaceVanillaCalls::processScope(CG::Scope*) const {
    auto const* memento = static_cast<VanillaCallsMemento const*>(fMemento.get());
    if (memento == nullptr || memento->fCalls.empty()) return;

    std::unordered_set<CG::Cfg*> graphs;
    CG::Ctx* ctx = fCtxCoder->getCtx();
    CG::TypeFactory types(ctx);
    QuorvelDomainTypeChecker checker(ctx, fCtxCoder, fServices, false);
    for (CG::CallExpr* call : memento->fCalls) {
        // Before the binding: the graph is compacted also when the call stays as it is.
        graphs.insert(call->cfg());
        char const* name = type::getCalleeName(call);
        CG::Fcn* math =
            name != nullptr ? type::getMathFunction(fCtxCoder, call, name, &types) : nullptr;
        if (math == nullptr) continue;
        call->setCalleeFcn(math);
        CG::Expr* callee = call->callee();
        callee->setType(checker.expectedType(callee));
        if (chartSaturates(fCtxCoder)) call->setOverflowMode(kSaturatingOverflow);
        if (fCtxCoder->isBreakpointOnOverflowEnabled()) call->setBreakpointOnOverflow(true);
    }
    for (CG::Cfg* cfg : graphs)
        if (cfg != nullptr) cfg->makeCompact();
}

} // namespace QV::xform
