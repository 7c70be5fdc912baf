#include "custom_code/FixCustomCodeCevalScope.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Scope.hpp"

#include <vector>

namespace Torvik {

namespace {

constexpr char const* kComponent = "Torvik:CustomCode";

} // namespace

FixCustomCodeCevalScope::FixCustomCodeCevalScope(Lookup aLookup, Reporter aReport, bool& aChanged,
                                                 DKCCUtilsInterface* aUtils)
    : fLookup(std::move(aLookup)), fReport(std::move(aReport)), fChanged(aChanged), fUtils(aUtils) {
}

void FixCustomCodeCevalScope::transformScope(CG::Scope* aScope, CG::Service const&) {
    if (aScope == nullptr) return;
    std::vector<CG::Scope*> scopes{aScope};
    while (!scopes.empty()) {
        CG::Scope* scope = scopes.back();
        scopes.pop_back();
        for (CG::Symbol* symbol : *scope)
            if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr)
                bindCalls(static_cast<CG::Fcn*>(symbol));
        for (CG::Scope* child = scope->firstChild(); child != nullptr; child = child->nextSibling())
            scopes.push_back(child);
    }
}

void FixCustomCodeCevalScope::bindCalls(CG::Fcn* aFcn) {
    std::vector<CG::CallExpr*> calls;
    for (CG::CallExpr* call : CG::CfgCallExprIterator(aFcn->cfg())) {
        CG::Fcn* callee = call->calleeFcnOrNull();
        if (callee != nullptr && callee->isCevalCall()) calls.push_back(call);
    }
    for (CG::CallExpr* call : calls) {
        CG::Fcn* wrapper = call->calleeFcn();
        std::string symbol =
            fUtils != nullptr ? fUtils->symbolFor(wrapper->name()) : std::string(wrapper->name());
        CG::Fcn* target = fLookup(symbol.c_str(), wrapper->majorityMode());
        if (target == nullptr) {
            resource_core::BaseMsgID message(kComponent, "CustomCodeFunctionNotFound", 1);
            message.arg(0) = symbol;
            fReport(call, Diag::Error, message);
            continue;
        }
        if (target->numInputs() != static_cast<int>(call->numInputs())) {
            resource_core::BaseMsgID message(kComponent, "CustomCodeFunctionArgumentCount", 3);
            message.arg(0) = symbol;
            message.arg(1) = static_cast<long>(call->numInputs());
            message.arg(2) = static_cast<long>(target->numInputs());
            fReport(call, Diag::Warning, message);
            continue;
        }
        call->setCalleeFcn(target);
        fChanged = true;
    }
    if (!calls.empty()) aFcn->cfg()->makeCompact();
}

} // namespace Torvik
