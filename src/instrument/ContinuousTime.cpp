#include "instrument/ContinuousTime.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/Utils.hpp"

#include <string>
#include <string_view>

QV_XFORM_REGISTER(ContinuousTime)

namespace QV::xform {

namespace {

/// The callees whose calls set up and tear down the storage of a variable.
constexpr std::string_view kInitFcnName = "@init";
constexpr std::string_view kFreeFcnName = "@free";

/// The variable's name with "_shadow" and the number, interned in its context.
char const* makeShadowVarName(CG::Var const* aVar, int aNumber) {
    std::string name = aVar->name();
    name += "_shadow";
    name += std::to_string(aNumber);
    return aVar->ctx()->cgString(name);
}

/// Points every variable expression of the tree that names aOld at aNew.
void replaceVarInNode(CG::Node* aNode, CG::Var const* aOld, CG::Var* aNew) {
    for (CG::VarExpr* use : CG::ExprIterator<CG::VarExpr>(aNode, true))
        if (use->var() == aOld) use->setVar(aNew);
}

bool isStorageCall(CG::AbstractCallExpr const* aCall) {
    CG::Fcn const* callee = aCall->calleeFcnOrNull();
    if (callee == nullptr || callee->name() == nullptr) return false;
    std::string_view const name = callee->name();
    return name == kInitFcnName || name == kFreeFcnName;
}

/// The variable that a storage call acts on: the first that it names.
CG::Var* storageCallVar(CG::AbstractCallExpr* aCall) {
    for (CG::VarExpr* use : CG::ExprIterator<CG::VarExpr>(aCall, true)) return use->var();
    return nullptr;
}

/// Repeats the call for the two shadows after the statement that holds it. A statement that
/// branches gets the two copies on every way out, or the shadows would miss the call on all but
/// one of them.
void repeatForShadows(CG::AbstractCallExpr* aCall, CG::Var const* aVar,
                      std::pair<CG::Var*, CG::Var*> const& aShadows,
                      CG::CoreConstructionFacade& aFacade) {
    CG::Stmt* holder = aCall->rootStmt();
    CG_ASSERT(holder != nullptr);
    for (std::uint32_t port = 0; port < holder->numOutPorts(); ++port) {
        CG::Edge* way = holder->outPort(port)->edge();
        if (way == nullptr) continue;
        // Insertions on one edge object come in the order they are made: first, then second.
        for (CG::Var* shadow : {aShadows.first, aShadows.second}) {
            CG::Expr* copy = aCall->cloneDeep();
            replaceVarInNode(copy, aVar, shadow);
            aFacade.cfg()->insertStmt(way, aFacade.exprS(copy));
        }
    }
}

/// A new function of the scope with the body that aBody appends, marked as generated.
template <class Body>
CG::Fcn* generateFcn(CG::Scope* aScope, std::string_view aName, Body&& aBody) {
    CG::Fcn* fcn = CG::FcnBuilderEz(aScope, aName).create();
    CG::CoreConstructionFacade facade(fcn, nullptr, nullptr, false, false);
    aBody(facade);
    fcn->overwriteAllFlags(fcn->flags() | ContinuousTime::kGeneratedFcnFlag);
    return fcn;
}

void appendCopy(CG::CoreConstructionFacade& aFacade, CG::Var* aTarget, CG::Var* aSource) {
    aFacade.appendExprS(aFacade.assignE(aFacade.varE(aTarget), aFacade.derefE(aSource)));
}

} // namespace

ContinuousTime::ContinuousTime(Services const* aServices, cdr::CtxCoder const* aCoder)
    : ScopeTransform(aServices, aCoder), fPool(aCoder != nullptr ? aCoder->getCtx() : nullptr),
      fShadowVars(fPool.pool()) {}

bool ContinuousTime::skip(Services const* /*aServices*/, cdr::CtxCoder const* aCoder) {
    cdr::ChartCoder const* chartCoder = aCoder != nullptr ? aCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr) return true;
    ir::Chart chart = chartCoder->getChart();
    if (!chart) return true;
    return !chart->isContinuousTime || chart->isContinuousTimeSuppressed;
}

void ContinuousTime::processScope(CG::Scope* aScope) const {
    // Without a coder context no variable is known to hold state and there is no initializer.
    if (aScope == nullptr || fCtxCoder == nullptr) return;
    create_shadow_vars(aScope);
    CG::Fcn* store = construct_store_current_config(aScope);
    construct_restore_last_major_step(aScope);
    construct_restore_before_last_major_step(aScope);
    construct_init_code_in_initializer(store);
}

void ContinuousTime::create_shadow_vars(CG::Scope* aScope) const {
    CG::VarFactory vars(aScope->ctx(), aScope);
    // The shadows join the scope behind the variables and are met by this walk; their roles are
    // no state roles, so they get no shadows of their own.
    for (CG::Symbol* symbol = aScope->first(); symbol != nullptr;) {
        CG::Symbol* next = symbol->next();
        if (CG::Var::isa(symbol)) {
            auto* var = static_cast<CG::Var*>(symbol);
            cdr::VarInfo const* info = fCtxCoder->getVarInfo(var);
            if (isStateVar(var, info)) {
                CG::Var* first = vars.createVarKernel(var->type(), makeShadowVarName(var, 1));
                CG::Var* second = vars.createVarKernel(var->type(), makeShadowVarName(var, 2));
                int const role = info->getVarType() == cdr::CDR_VAR_CONTINUOUS_STATE
                                     ? cdr::CDR_VAR_CONTINUOUS_STATE_SHADOW
                                     : cdr::CDR_VAR_STATE_SHADOW;
                fCtxCoder->registerVar(first, role, ir::Object());
                fCtxCoder->registerVar(second, role, ir::Object());
                fShadowVars.put(var, {first, second}, nullptr);
            }
        }
        symbol = next;
    }

    CG::ExprPostOrderIterator<CG::AbstractCallExpr> calls;
    for (CG::Symbol* symbol = aScope->first(); symbol != nullptr;) {
        CG::Symbol* next = symbol->next();
        if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr) {
            auto* fcn = static_cast<CG::Fcn*>(symbol);
            CG::CoreConstructionFacade facade(fcn, nullptr, nullptr, false, false);
            // The copies come after the statement being walked and are met later; their first
            // variable is a shadow, which has no shadows, so they are not copied again.
            for (CG::Stmt* stmt : CG::statements(fcn->cfg())) {
                for (calls.init(stmt); calls.current() != nullptr; calls.advance()) {
                    CG::AbstractCallExpr* call = calls.current();
                    if (!isStorageCall(call)) continue;
                    CG::Var* var = storageCallVar(call);
                    if (var == nullptr) continue;
                    std::pair<CG::Var*, CG::Var*> const* shadows = fShadowVars.get(var);
                    if (shadows == nullptr) continue;
                    repeatForShadows(call, var, *shadows, facade);
                }
            }
        }
        symbol = next;
    }
}

CG::Fcn* ContinuousTime::construct_store_current_config(CG::Scope* aScope) const {
    return generateFcn(aScope, "store_current_config", [&](CG::CoreConstructionFacade& aFacade) {
        for (auto const& entry : CG::ConstMapIterator(&fShadowVars)) {
            auto [first, second] = entry.value;
            // The older state first, before the first shadow takes the current one.
            appendCopy(aFacade, second, first);
            appendCopy(aFacade, first, entry.key);
        }
    });
}

void ContinuousTime::construct_restore_last_major_step(CG::Scope* aScope) const {
    generateFcn(aScope, "restore_last_major_step", [&](CG::CoreConstructionFacade& aFacade) {
        for (auto const& entry : CG::ConstMapIterator(&fShadowVars))
            appendCopy(aFacade, entry.key, entry.value.first);
    });
}

void ContinuousTime::construct_restore_before_last_major_step(CG::Scope* aScope) const {
    generateFcn(aScope, "restore_before_last_major_step", [&](CG::CoreConstructionFacade& aFacade) {
        for (auto const& entry : CG::ConstMapIterator(&fShadowVars))
            appendCopy(aFacade, entry.key, entry.value.second);
    });
}

void ContinuousTime::construct_init_code_in_initializer(CG::Fcn* aStoreFcn) const {
    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    CG_ASSERT(chartCoder != nullptr);
    CG::Fcn* initializer = chartCoder->getInitializerFcn();
    CG_ASSERT(initializer != nullptr && initializer->cfg() != nullptr);
    // Without a position the facade appends at the end of the body, after the initial values.
    CG::CoreConstructionFacade facade(initializer, nullptr, nullptr, false, false);
    facade.appendExprS(facade.callE(aStoreFcn));
    facade.appendExprS(facade.callE(aStoreFcn));
}

} // namespace QV::xform
