/*
 * Rewrites the assignments of one function in two passes over its control flow graph. The first
 * replaces each compound assignment and step in place, using a table that pairs operator kinds
 * with facade methods. The second lifts assignments out of other statements and leaves a read of
 * the target. Their order matters, because the second pass looks only for plain assignments,
 * including those the first one built.
 */
#include "sanitize/BreakOutAssignments.hpp"

#include "cg_ir/base/Node.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "framework/Dictionary.hpp"

#include <array>
#include <vector>

QV_XFORM_REGISTER(BreakOutAssignments)

namespace QV::xform {

namespace {

using BinaryBuilder = CG::Expr* (CG::SimpleConstructionFacade::*)(CG::Expr*, CG::Expr*, CG::Type*,
                                                                  CG::Origin) const;

struct CompoundOperator {
    CG::Op fKind;
    BinaryBuilder fBuild;
};

/// Each compound assignment and step with the plain operation that computes its value; a step
/// takes 1 as its right operand.
constexpr std::array<CompoundOperator, 12> kCompoundOperators{{
    {CG::Op::ADD_ASSIGN_EXPR, &CG::SimpleConstructionFacade::addE},
    {CG::Op::MINUS_ASSIGN_EXPR, &CG::SimpleConstructionFacade::minusE},
    {CG::Op::MULTIPLY_ASSIGN_EXPR, &CG::SimpleConstructionFacade::multiplyE},
    {CG::Op::DIVIDE_ASSIGN_EXPR, &CG::SimpleConstructionFacade::divisionE},
    {CG::Op::MODULO_ASSIGN_EXPR, &CG::SimpleConstructionFacade::moduloE},
    {CG::Op::BITWISE_AND_ASSIGN_EXPR, &CG::SimpleConstructionFacade::bitwiseAndE},
    {CG::Op::BITWISE_XOR_ASSIGN_EXPR, &CG::SimpleConstructionFacade::bitwiseXorE},
    {CG::Op::BITWISE_OR_ASSIGN_EXPR, &CG::SimpleConstructionFacade::bitwiseOrE},
    {CG::Op::PRE_INCREMENT_EXPR, &CG::SimpleConstructionFacade::addE},
    {CG::Op::POST_INCREMENT_EXPR, &CG::SimpleConstructionFacade::addE},
    {CG::Op::PRE_DECREMENT_EXPR, &CG::SimpleConstructionFacade::minusE},
    {CG::Op::POST_DECREMENT_EXPR, &CG::SimpleConstructionFacade::minusE},
}};

// Null marks an expression that the first pass leaves alone. The same lookup filters the collected
// list, so its result can be dereferenced for every entry of that list.
CompoundOperator const* compoundOperatorOf(CG::Op aKind) {
    for (CompoundOperator const& entry : kCompoundOperators)
        if (entry.fKind == aKind) return &entry;
    return nullptr;
}

/// The expressions of the graph that aWanted accepts, statement by statement, operands first;
/// collected before anything changes, so that no rewrite meets what another built.
template <class Wanted>
std::vector<CG::Expr*> collect(CG::Cfg* aCfg, Wanted&& aWanted) {
    std::vector<CG::Expr*> found;
    for (CG::Stmt* stmt : CG::statements(aCfg))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
            if (aWanted(expr)) found.push_back(expr);
    return found;
}

// Builds the assignment with an empty right operand, puts it in the compound's place and fills the
// operand last: a -= b + 1 passes through a = a - (empty). Operands are lowered before the
// expression that holds them, so in x[i++] += 1 both copies of the target already hold i = i + 1.
// In the other order they would hold copies of i++ that the collected list does not contain.
void lowerCompoundAssignment(CG::Expr* aCompound, CompoundOperator const& aOperator,
                             CG::CoreConstructionFacade const& aFacade) {
    CG::Expr* target = aCompound->slot(0);
    CG_ASSERT(target != nullptr);
    bool const isStep = CG::isIncrementOrDecrementKind(aCompound->kind());
    CG::Expr* value = aFacade.derefE(target->cloneDeep());
    auto* operation = CG::BinaryExpr::cast(
        (aFacade.*aOperator.fBuild)(value, nullptr, nullptr, CG::Origin::current()));
    std::uint32_t const flags = aCompound->flags();
    operation->overwriteAllFlags(operation->flags() | flags);
    if ((flags & CG::kReplacedFlag) != 0 && operation->cfg() != nullptr)
        operation->cfg()->setFlags(CG::kCfgLinksChangedFlag);
    operation->setMathModes(aCompound->mathModes());
    operation->propagateTags(aCompound, aCompound->ctx());
    CG::Expr* assignment = aFacade.assignE(target->cloneDeep(), operation);
    assignment->propagateTags(aCompound, aCompound->ctx());
    aCompound->replaceWith(assignment);
    // The right operand is handed over itself, not cloned. A step has none to hand over, so x--
    // gets a constant 1 of type sint8.
    CG::Expr* rhs = isStep ? aFacade.numericConstE(aFacade.sint8T(), 1.0) : aCompound->slot(1);
    operation->setSlot(1, rhs);
}

} // namespace

void BreakOutAssignments::lowerCompoundAssignments(CG::Cfg* aCfg,
                                                   CG::CoreConstructionFacade const& aFacade) {
    if (aCfg == nullptr) return;
    std::vector<CG::Expr*> const compounds =
        collect(aCfg, [](CG::Expr* aExpr) { return compoundOperatorOf(aExpr->op()) != nullptr; });
    for (CG::Expr* compound : compounds)
        lowerCompoundAssignment(compound, *compoundOperatorOf(compound->op()), aFacade);
}

void BreakOutAssignments::breakOutAssignments(CG::Cfg* aCfg,
                                              CG::CoreConstructionFacade const& aFacade) {
    if (aCfg == nullptr) return;
    std::vector<CG::Expr*> const nested = collect(aCfg, [](CG::Expr* aExpr) {
        return (aExpr->op() == CG::Op::ASSIGN_EXPR || aExpr->op() == CG::Op::COLON_EQUAL_EXPR) &&
               !CG::ExprStmt::isa(aExpr->rootStmt());
    });
    // For if ((a = (b = c)) > 0) the list holds b = c first. That round leaves a = b in the
    // condition; the next one places a = b behind b = c and leaves a > 0.
    for (CG::Expr* assignment : nested) {
        CG::Expr* read = aFacade.derefE(assignment->slot(0)->cloneDeep());
        // The read must be in the tree before the next call, which finds the place for the new
        // statement by it.
        assignment->replaceWith(read);
        CG::ExprTools::placeBeforeEvaluation(read, aFacade.exprS(assignment));
    }
}

void BreakOutAssignments::processFcn(CG::Fcn* aFcn) const {
    // The facade receives a bare pointer to this checker, so the checker is declared first and
    // outlives it.
    std::unique_ptr<CG::NoTypeChecker> const untyped = CG::NoTypeChecker::create(aFcn->ctx());
    CG::CoreConstructionFacade const facade(aFcn, untyped.get(), nullptr, false, false);
    CG::Cfg* cfg = aFcn->cfg();
    // Turns if (x++ > 0) into if ((x = x + 1) > 0), which the next call splits into x = x + 1; if
    // (x > 0).
    lowerCompoundAssignments(cfg, facade);
    breakOutAssignments(cfg, facade);
    cfg->makeCompact();
}

} // namespace QV::xform
