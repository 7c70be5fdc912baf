#include "cg_ir/transform/RecognizeMinMax.hpp"

#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/iterator/ScopeTreeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"

#include <array>
#include <utility>
#include <vector>

namespace CG::transform {

namespace {

/// The kinds that an operand may be built of: reads and arithmetic, nothing that writes or calls.
bool isEffectFreeKind(Op aOp) {
    switch (aOp) {
    case Op::VAR_EXPR:
    case Op::CONST_EXPR:
    case Op::DEREF_EXPR:
    case Op::MEMBER_VAL_EXPR:
    case Op::MEMBER_REF_EXPR:
    case Op::MATRIX_VAL_EXPR:
    case Op::MATRIX_REF_EXPR:
    case Op::CAST_EXPR:
    case Op::ADD_EXPR:
    case Op::MINUS_EXPR:
    case Op::MULTIPLY_EXPR:
    case Op::DIVISION_EXPR:
    case Op::UNARY_MINUS_EXPR:
        return true;
    default:
        return false;
    }
}

bool sameConst(Const* aA, Const* aB) {
    if (aA == aB) return true;
    if (!QuasiNumericConst::isa(aA) || !QuasiNumericConst::isa(aB)) return false;
    auto* a = static_cast<QuasiNumericConst*>(aA);
    auto* b = static_cast<QuasiNumericConst*>(aB);
    return a->type() == b->type() && a->toString() == b->toString();
}

/// The nodes themselves, their kinds, types and modes, and what they name, are the same.
bool sameNode(Expr const* aA, Expr const* aB) {
    if (aA->op() != aB->op() || !isEffectFreeKind(aA->op())) return false;
    if (aA->type() != aB->type() || aA->mathModes() != aB->mathModes()) return false;
    // A volatile location may read differently each time.
    if (aA->type() != nullptr && (aA->type()->qualifiers() & kVolatileQualifier) != 0) return false;
    if (aA->numSlots() != aB->numSlots()) return false;
    switch (aA->op()) {
    case Op::VAR_EXPR:
        return static_cast<VarExpr const*>(aA)->var() == static_cast<VarExpr const*>(aB)->var();
    case Op::CONST_EXPR:
        return sameConst(static_cast<ConstExpr const*>(aA)->value(),
                         static_cast<ConstExpr const*>(aB)->value());
    case Op::MEMBER_VAL_EXPR:
    case Op::MEMBER_REF_EXPR:
        return static_cast<StructMemberExpr const*>(aA)->fieldIndex() ==
               static_cast<StructMemberExpr const*>(aB)->fieldIndex();
    default:
        return true;
    }
}

/// Two trees of effect-free nodes that compute the same value.
bool sameEffectFreeTree(Expr const* aA, Expr const* aB) {
    std::vector<std::pair<Expr const*, Expr const*>> pending{{aA, aB}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        if (a == nullptr || b == nullptr) {
            if (a != b) return false;
            continue;
        }
        if (!sameNode(a, b)) return false;
        for (std::uint32_t i = 0; i < a->numSlots(); ++i)
            pending.emplace_back(a->slot(i), b->slot(i));
    }
    return true;
}

/// A recognised conditional: the function's kind and its two inputs, taken from the branches.
struct MinMaxChoice {
    Intrinsic::Id fKind = Intrinsic::MIN;
    Expr* fFirst = nullptr;
    Expr* fSecond = nullptr;
    bool fStrict = true;
};

bool recognize(ConditionalExpr* aConditional, MinMaxChoice& aChoice) {
    Expr* condition = aConditional->condition();
    if (condition == nullptr || condition->numSlots() != 2) return false;
    Op op = condition->op();
    bool const greater = op == Op::GREATER_EXPR || op == Op::GREATER_OR_EQUAL_EXPR;
    if (!greater && op != Op::LESS_EXPR && op != Op::LESS_OR_EQUAL_EXPR) return false;
    aChoice.fStrict = op == Op::LESS_EXPR || op == Op::GREATER_EXPR;
    // Read as low < high: a > b is b < a.
    Expr* low = condition->slot(greater ? 1 : 0);
    Expr* high = condition->slot(greater ? 0 : 1);
    Expr* thenExpr = aConditional->thenExpr();
    Expr* elseExpr = aConditional->elseExpr();
    if (low == nullptr || high == nullptr || thenExpr == nullptr || elseExpr == nullptr)
        return false;
    if (sameEffectFreeTree(thenExpr, low) && sameEffectFreeTree(elseExpr, high))
        aChoice = {Intrinsic::MIN, thenExpr, elseExpr, aChoice.fStrict};
    else if (sameEffectFreeTree(thenExpr, high) && sameEffectFreeTree(elseExpr, low))
        aChoice = {Intrinsic::MAX, elseExpr, thenExpr, aChoice.fStrict};
    else
        return false;
    Type* type = cg_type_plain_type(aChoice.fFirst->type());
    return type != nullptr && cg_type_plain_type(aChoice.fSecond->type()) == type &&
           cg_type_plain_type(aConditional->type()) == type;
}

} // namespace

Fcn* RecognizeMinMax::Predicate::getMinMaxFcn(Intrinsic::Id aKind, Type* aType) {
    if (aType == nullptr || ComplexType::isa(aType)) return nullptr;
    return IntrinsicFcn::lookup(aType->ctx(), aKind, {aType, aType}, {aType}, MathModes{});
}

RecognizeMinMax::RecognizeMinMax() : fPredicate(&fBase) {}

RecognizeMinMax::RecognizeMinMax(Predicate* aPredicate)
    : fPredicate(aPredicate != nullptr ? aPredicate : &fBase) {}

void RecognizeMinMax::transformScope(Scope* aScope, Service const& /*aService*/) {
    for (Fcn* fcn : ScopeTreeIterator<Fcn>(aScope)) {
        Cfg* cfg = fcn->cfg();
        if (cfg == nullptr) continue;
        NodeFactory nodes(cfg, nullptr);
        for (Stmt* stmt : statements(cfg))
            for (ConditionalExpr* conditional : postOrder<ConditionalExpr>(stmt)) {
                MinMaxChoice choice;
                if (!recognize(conditional, choice)) continue;
                Type* type = cg_type_plain_type(choice.fFirst->type());
                if (!choice.fStrict && cg_type_is_real(type)) continue;
                Fcn* minMax = fPredicate->getMinMaxFcn(choice.fKind, type);
                if (minMax == nullptr) continue;
                std::array<Expr*, 2> inputs{choice.fFirst, choice.fSecond};
                CallExpr* call = nodes.callExpr(minMax, inputs, conditional->type());
                call->propagateTags(conditional, cfg->ctx());
                conditional->replaceWith(call);
            }
    }
}

} // namespace CG::transform
