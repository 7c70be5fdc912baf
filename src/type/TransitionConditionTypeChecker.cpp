#include "type/TransitionConditionTypeChecker.hpp"

#include "cg_ir/base/Tag.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/StmtIter.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"

#include <cstring>

namespace QV::xform {

namespace {

/// Where a transition's code comes from, among the chart coder's function sources.
constexpr cdr::FcnSource kTransitionSource = 5;
/// The location kind of a transition's condition.
constexpr std::uint32_t kConditionLocation = 4;

class InvalidMatrixTypeInAssignment : public resource_core::BaseMsgID {
public:
    InvalidMatrixTypeInAssignment()
        : BaseMsgID("Quorvel:TypeChecking", "InvalidMatrixTypeInAssignment", 0) {}
};

/// The call of ifWhileCond that the condition wrapper of the if statement holds, or null.
CG::CallExpr* conditionCall(CG::Stmt* aStmt) {
    if (!CG::IfStmt::isa(aStmt) || aStmt->numSlots() == 0) return nullptr;
    CG::Expr* condition = aStmt->slot(0);
    if (!CG::CheckExpr::isa(condition)) return nullptr;
    CG::Expr* checked = condition->numSlots() != 0 ? condition->slot(0) : nullptr;
    if (checked == nullptr || checked->op() != CG::Op::CALL_EXPR) return nullptr;
    CG::SourceLocation const* location = checked->getLocation();
    if (location == nullptr || location->locationKind() != kConditionLocation) return nullptr;
    auto* call = static_cast<CG::CallExpr*>(checked);
    // A call through anything but a function constant calls no ifWhileCond.
    CG::Fcn* callee = call->calleeFcnOrNull();
    if (callee == nullptr || CG::BuiltinFcn::isa(callee)) return nullptr;
    char const* name = callee->name();
    return name != nullptr && std::strcmp(name, "ifWhileCond") == 0 ? call : nullptr;
}

} // namespace

bool TransitionConditionTypeChecker::isTransitionFunction(CG::Fcn* aFcn) {
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    if (info == nullptr) return false;
    ir::Transition transition(info->getObject());
    return transition && info->getSource() == kTransitionSource;
}

void TransitionConditionTypeChecker::check(CG::Fcn* aFcn) {
    if (!isTransitionFunction(aFcn)) return;
    CG::Cfg* cfg = aFcn->cfg();
    CG::OrderedStmtIter walk(cfg, cfg->start(), cfg->end(), 0);
    for (CG::Stmt* stmt : walk)
        if (conditionCall(stmt) != nullptr)
            fServices->getErrorManager()->reportError(stmt, InvalidMatrixTypeInAssignment());
}

} // namespace QV::xform
