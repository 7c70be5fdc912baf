#include "coverage/LowerConditionCoverage.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/EffectTools.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "coverage/LowerCoverageNodes.hpp"
#include "framework/Dictionary.hpp"
#include "ir_support/ChartNodeKinds.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

QV_XFORM_REGISTER(LowerConditionCoverage)

namespace QV::xform {

ICoverageInfo::~ICoverageInfo() = default;

namespace {

/// Operands that the call of a transition or test-objective placeholder passes on.
constexpr std::uint32_t kEvalCoverageOperands = 4;
/// Operands that the call of a condition placeholder passes on.
constexpr std::uint32_t kConditionCoverageOperands = 6;

struct Parameter {
    std::string_view fName;
    CG::Type* fType;
};

/// The type of an operand; none for an empty slot.
CG::Type* operandType(CG::Expr* aNode, std::uint32_t aIndex) {
    CG::Expr* operand = aNode->slot(aIndex);
    return operand != nullptr ? operand->type() : nullptr;
}

/// A new prototype of that name, answering bool; no earlier one is looked up, since the
/// placeholders are told apart by name and never by identity.
CG::Fcn* declarePlaceholder(cdr::CtxCoder const* aCoder, char const* aName,
                            std::initializer_list<Parameter> aParameters) {
    CG::FcnBuilderEz builder(aCoder->getScopeForExternalPrototypes(), aName);
    builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
    for (Parameter const& parameter : aParameters) builder.input(parameter.fName, parameter.fType);
    builder.output("", CG::TypeFactory(aCoder->getCtx()).boolType());
    CG::Fcn* placeholder = builder.create();
    CG::EffectTools::setDebuggerEffect(placeholder, CG::Effect::kCoveragePlaceholderStatus);
    return placeholder;
}

/// Puts a call of the placeholder, on copies of the node's first operands, where the node stood.
void replaceByCall(cdr::CtxCoder const* aCoder, CG::Expr* aNode, CG::Fcn* aPlaceholder,
                   std::uint32_t aNumOperands) {
    CG::CoreDomainTypeChecker checker(aCoder->getCtx());
    CG::CoreConstructionFacade facade(aNode->cfg()->fcn(), &checker);
    std::array<CG::Expr*, kConditionCoverageOperands> arguments{};
    for (std::uint32_t i = 0; i < aNumOperands; ++i) {
        CG::Expr* operand = aNode->slot(i);
        arguments[i] = operand != nullptr ? operand->cloneDeep() : nullptr;
    }
    CG::Expr* call =
        facade.callE(aPlaceholder, std::span<CG::Expr* const>(arguments.data(), aNumOperands));
    // The call stands for the node in the chart, as the node did.
    CG::propagateSourceLocationsOnly(call, aNode);
    aNode->replaceWith(call);
    call->propagateTags(aNode, aCoder->getCtx());
}

} // namespace

void LowerConditionCoverage::processFcn(CG::Fcn* aFcn) const {
    // The placeholders are declared in the coder context's scope: without one there is nowhere
    // to put them, and the function is left as it is.
    if (fCtxCoder == nullptr) return;
    CG::Cfg* cfg = aFcn->cfg();
    for (CG::Node* node : cfg->nodes()) {
        if (!node->isExpr()) continue;
        auto* expr = static_cast<CG::Expr*>(node);
        std::uint32_t const kind = expr->kind();
        if (kind != CDR_DEBUG_TRANSITION_COVERAGE && kind != CDR_DEBUG_TESTOBJECTIVE_COVERAGE &&
            kind != CDR_DEBUG_TRANSITION_CONDITION_COVERAGE &&
            kind != CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF)
            continue;
        // A node below one replaced earlier went out of the function with it; the copy that the
        // replacing call holds comes later in the list and is lowered there.
        if (!expr->isInGraph()) continue;
        switch (kind) {
        case CDR_DEBUG_TRANSITION_COVERAGE:
            lowerTransitionEvalCoverage(expr);
            break;
        case CDR_DEBUG_TESTOBJECTIVE_COVERAGE:
            lowerTestobjectiveCoverage(expr);
            break;
        default:
            lowerConditionCoverage(expr);
            break;
        }
    }
    cfg->makeCompact();
}

void LowerConditionCoverage::lowerTransitionEvalCoverage(CG::Expr* aNode) const {
    CG::TypeFactory types(fCtxCoder->getCtx());
    lowerEvalCoverage(aNode, LowerCoverageNodes::getTransFcnName(), types, types.boolType());
}

void LowerConditionCoverage::lowerTestobjectiveCoverage(CG::Expr* aNode) const {
    CG::TypeFactory types(fCtxCoder->getCtx());
    lowerEvalCoverage(aNode, LowerCoverageNodes::getTestobjectiveFcnName(), types,
                      types.sint32Type());
}

void LowerConditionCoverage::lowerEvalCoverage(CG::Expr* aNode, char const* aName,
                                               CG::TypeFactory& aTypes,
                                               CG::Type* aPredicateType) const {
    CG::Fcn* placeholder = declarePlaceholder(fCtxCoder, aName,
                                              {{"objIdx", operandType(aNode, 0)},
                                               {"predicateNode", aPredicateType},
                                               {"objType", aTypes.uint32Type()},
                                               {"objNum", aTypes.uint32Type()}});
    replaceByCall(fCtxCoder, aNode, placeholder, kEvalCoverageOperands);
}

void LowerConditionCoverage::lowerConditionCoverage(CG::Expr* aNode) const {
    CG::TypeFactory types(fCtxCoder->getCtx());
    char const* name = aNode->kind() == CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF
                           ? LowerCoverageNodes::getAssignConditionFcnName()
                           : LowerCoverageNodes::getTransConditionFcnName();
    CG::Fcn* placeholder = declarePlaceholder(fCtxCoder, name,
                                              {{"predicateNumber", operandType(aNode, 0)},
                                               {"predicateNode", types.boolType()},
                                               {"chartEvent", operandType(aNode, 2)},
                                               {"class", types.uint32Type()},
                                               {"number", types.uint32Type()},
                                               {"tarid", types.uint32Type()}});
    replaceByCall(fCtxCoder, aNode, placeholder, kConditionCoverageOperands);
}

} // namespace QV::xform
