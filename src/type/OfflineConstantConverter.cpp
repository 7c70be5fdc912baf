#include "type/OfflineConstantConverter.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/Services.hpp"
#include "fixpt/DataType.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "foundation/BaseMsgID.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "type/TypeTools.hpp"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace QV::xform {

namespace {

/// The chart's assignment-coverage definition: the covered expression is its second operand.

/// A constant whose value the target type cannot hold; the value text and the type name.
class UnableToRepresentTheConstantValuePrecisely : public resource_core::BaseMsgID {
public:
    UnableToRepresentTheConstantValuePrecisely(std::string aValue, std::string aType)
        : BaseMsgID("Quorvel:TypeChecking", "UnableToRepresentTheConstantValuePrecisely", 2) {
        arg(0) = std::move(aValue);
        arg(1) = std::move(aType);
    }
};

/// Takes a node out of the tree for good, as the IR's own replacement marks it.
void markRemoved(CG::Node* aNode) { aNode->overwriteAllFlags(aNode->flags() | CG::kReplacedFlag); }

} // namespace

QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::ConstantOfflineConverter(
    CG::Expr* aExpr, ErrorManager* aErrorManager)
    : fExpr(aExpr), fNewValue(type::extractValueAsDoubleFromConstantExpression(aExpr)),
      fErrorManager(aErrorManager) {}

void QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::convertConstantExpressionTo(
    CG::Expr* aExpr, CG::Type* aType, ErrorManager* aErrorManager) {
    if (aExpr != nullptr && aExpr->kind() == CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF)
        aExpr = aExpr->slot(1);
    ConstantOfflineConverter converter(aExpr, aErrorManager);
    converter.convertConstantExpressionTo(aType);
}

bool QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::
    isAConstantOrASequenceOfUnaryMinusesEndingWithAConstant(CG::Expr* aExpr) {
    CG::Expr* current = aExpr;
    while (CG::UnaryMinusExpr::isa(current)) current = static_cast<CG::UnaryExpr*>(current)->expr();
    return CG::ConstExpr::isa(current);
}

bool QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::isNewValueOutOfBoundFor(
    CG::Type* aType) {
    if (!CG::QuasiNumericType::isa(aType) || std::isnan(fNewValue)) return false;
    auto* numeric = static_cast<CG::QuasiNumericType*>(aType);
    return (numeric->minIsDouble() && numeric->minToDouble() > fNewValue) ||
           (numeric->maxIsDouble() && numeric->maxToDouble() < fNewValue);
}

std::string QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::findNameForNewConst(
    CG::Const* aConst, bool aNegate, CG::Type* aType) {
    char const* text = aConst->literalText();
    std::string name = text != nullptr ? text : "";
    if ((aConst->flags() & CG::kLiteralTextFlag) == 0) return name;
    bool isSingle = aType != nullptr && aType->typeKind() == CG::TypeKind::Single;
    bool isDouble = aType != nullptr && aType->typeKind() == CG::TypeKind::Double;
    if (!isSingle && !isDouble) return "";
    // The text must read back as the new value. The c that marks a context-sensitive literal
    // is no part of the number; a hexadecimal text followed by F would be another number, and
    // a value that single precision cannot hold has no text at all.
    if (!name.empty() && (name.back() == 'c' || name.back() == 'C')) name.pop_back();
    bool hexadecimal = name.size() >= 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    if (isSingle && (hexadecimal || std::fabs(fNewValue) > std::numeric_limits<float>::max()))
        return "";
    if (name.empty()) return "";
    std::string prefix;
    // A text of its own sign takes a blank after the minus, which would make a decrement else.
    if (aNegate) prefix = fNewValue < 0.0 || name[0] == '-' ? "- " : "-";
    return prefix + name + (isSingle ? "F" : "");
}

CG::Const* QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::createConstToReplace(
    CG::Const* aConst, bool aNegate, CG::Type* aType) {
    std::string name = findNameForNewConst(aConst, aNegate, aType);
    CG::Ctx* ctx = aConst->ctx();
    CG::ConstFactory consts(ctx, aConst->scope());
    char const* text = name.empty() ? nullptr : ctx->cgString(name);

    CG::Const* created = nullptr;
    switch (aType != nullptr ? aType->kind() : 0U) {
    case 17: {
        // Rounded by the fixed-point core, so that a value beyond the single range becomes an
        // infinity rather than an undefined conversion.
        double single = FXP::DataValue(fNewValue)
                            .convert(FXP::DataType::singleT(), CG::ConstFactory::defaultMathMode())
                            .toDouble();
        created = consts.singleConst(single, text);
        break;
    }
    case 16:
    case 2:
    case 3:
        created = consts.doubleConst(fNewValue, text);
        break;
    default: {
        CG::Type* fixpointType = aType;
        type::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(&fixpointType);
        CG_ASSERT(CG::FixptType::isa(fixpointType));
        created = consts.fixptConst(static_cast<CG::FixptType*>(fixpointType), fNewValue,
                                    CG::ConstFactory::defaultMathMode(), text);
        break;
    }
    }

    bool keepsText = !name.empty() && (aConst->flags() & CG::kLiteralTextFlag) != 0;
    std::uint32_t flags = created->flags();
    created->overwriteAllFlags(keepsText
                                   ? flags | CG::kLiteralTextFlag
                                   : flags & ~static_cast<std::uint32_t>(CG::kLiteralTextFlag));
    return created;
}

void QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter::convertConstantExpressionTo(
    CG::Type* aType) {
    // The constructor read a value from the expression, or threw.
    CG_ASSERT(fExpr != nullptr);
    CG::Node* parentNode = fExpr->parent();
    CG_ASSERT(parentNode != nullptr);
    auto inDataIndex = static_cast<std::int64_t>(fExpr->slotInParent());
    CG_ASSERT(0 <= inDataIndex && inDataIndex < parentNode->numInData());

    bool negate = false;
    CG::Expr* currentExpr = parentNode->slot(static_cast<std::uint32_t>(inDataIndex));
    while (!CG::ConstExpr::isa(currentExpr)) {
        CG_ASSERT(CG::UnaryMinusExpr::isa(currentExpr));
        markRemoved(currentExpr);
        negate = !negate;
        currentExpr = static_cast<CG::UnaryExpr*>(currentExpr)->expr();
    }
    auto* constant = static_cast<CG::ConstExpr*>(currentExpr);

    if (isNewValueOutOfBoundFor(aType)) {
        char const* typeName = type::stringFromType(aType);
        fErrorManager->reportWarning(constant, UnableToRepresentTheConstantValuePrecisely(
                                                   boost::lexical_cast<std::string>(fNewValue),
                                                   typeName != nullptr ? typeName : ""));
    }

    CG::Const* created = createConstToReplace(constant->value(), negate, aType);
    constant->setValue(created);
    constant->setType(created->type());

    // The constant takes the place of the chain; setting the slot marks the graph changed.
    if (constant != fExpr)
        parentNode->setSlot(static_cast<std::uint32_t>(inDataIndex), constant);
    else if (CG::Cfg* cfg = constant->cfg())
        cfg->noteChanged();
}

} // namespace QV::xform
