/*
 * Relinks, copies and queries expression trees through parent links and operand slots. New nodes
 * come from a NodeFactory on the expression's own graph, and the callee queries rest on
 * calleeFcnOrNull, which reads slot 0.
 */
#include "cg_ir/expr/Expr.hpp"

#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"

namespace CG {

void Expr::replaceWith(Expr* aNew) {
    Node* holder = parent();
    // A root has no slot to fill, so nothing happens and aNew stays where it was; whoever holds
    // the root must switch to aNew itself.
    if (holder == nullptr) return;
    holder->setSlot(slotInParent(), aNew);
}

void Expr::markAndReplaceWith(Expr* aNew) {
    // Or-ing keeps the other flags. The mark is set even on a root, where replaceWith then does
    // nothing.
    overwriteAllFlags(flags() | kReplacedFlag);
    replaceWith(aNew);
}

void CheckExpr::setConstLink(int aIndex, Const* aConst) {
    CG_ASSERT(aIndex >= 0 && aIndex < kNumConstLinks);
    fConstLinks[static_cast<std::size_t>(aIndex)] = aConst;
    if (cfg() != nullptr) cfg()->noteChanged();
}

Expr* Expr::cloneDeep() const {
    NodeFactory factory(cfg(), nullptr);
    return factory.cloneDeep(this, origin());
}

VarExpr* AssignExpr::getPartiallyAssignedVar() const {
    Expr* root = ExprTools::getRootMemoryExpr(lhs());
    return root != nullptr && root->op() == Op::VAR_EXPR ? static_cast<VarExpr*>(root) : nullptr;
}

Expr* Expr::root() {
    Expr* expr = this;
    // Stops below the statement, whose node is a parent but not an expression.
    while (expr->parent() != nullptr && expr->parent()->isExpr())
        expr = static_cast<Expr*>(expr->parent());
    return expr;
}

Fcn* AbstractCallExpr::calleeFcnOrNull() const {
    Expr* callee = slot(0);
    // Cast insertion may have wrapped the callee in a static expansion.
    while (callee != nullptr && MatrixStaticExpandExpr::isa(callee))
        callee = static_cast<UnaryExpr*>(callee)->expr();
    if (callee == nullptr || !ConstExpr::isa(callee)) return nullptr;
    Const* value = static_cast<ConstExpr*>(callee)->value();
    return Fcn::isa(value) ? static_cast<Fcn*>(value) : nullptr;
}

Fcn* AbstractCallExpr::calleeFcn() const {
    Fcn* fcn = calleeFcnOrNull();
    CG_ASSERT(fcn != nullptr);
    return fcn;
}

void AbstractCallExpr::setCalleeFcn(Fcn* aFcn) {
    NodeFactory factory(cfg(), nullptr);
    // Overwrites all of slot 0, including any expansion around the old callee.
    setSlot(0, factory.constExpr(aFcn));
}

FcnType* AbstractCallExpr::calleeFcnType() const {
    Fcn* fcn = calleeFcnOrNull();
    return fcn != nullptr ? fcn->fcnType() : nullptr;
}

} // namespace CG
