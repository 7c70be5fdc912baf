/*
 * Walks one function bottom-up and brings operands to the types their users need, changing the
 * tree in place. The node rules call insertCastAndOrExpandIn, which leaves a fitting operand
 * alone, rewrites a numeric literal wanted as single, or adds a cast, a matrix expansion or both.
 * insertCastIn may first route a value through an intermediate type, and it hands boolean targets
 * to insertNotEqualZeroIn, which calls back into the same core to settle the shape. These methods
 * return the node that now stands in the operand's place, so a caller that goes on working must
 * use the result and not its old pointer.
 */
#include "type/InsertCastAfterTypeChecking.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/PostOrderTraversor.hpp"
#include "type/TypeTools.hpp"

#include <cmath>
#include <cstring>
#include <string>

QV_XFORM_REGISTER(InsertCastAfterTypeChecking)

namespace QV::xform {

namespace {

/// The overflow mode that saturates.
constexpr std::uint8_t kSaturate = 1;
/// The rounding mode toward zero.
constexpr std::uint8_t kRoundTowardZero = 0;

bool isMatrix(CG::Type const* aType) { return CG::MatrixType::isa(aType); }
bool isPxArrayType(CG::Type const* aType) { return CG::PointerType::isanPxArrayType(aType); }
bool isaMatrixOrPxArrayType(CG::Type const* aType) {
    return isMatrix(aType) || isPxArrayType(aType);
}
// A null type is not unknown here, so callers that test only this can still hold a null type.
bool isUnknown(CG::Type const* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}
bool hasKind(CG::Type const* aType, unsigned aKind) {
    return aType != nullptr && aType->kind() == aKind;
}

/// Replaces aOld by aNew in aOld's parent and makes aOld the operand of aNew.
void wrap(CG::Expr* aOld, CG::UnaryExpr* aNew) {
    // The order matters: aOld must still sit under its old parent when it is replaced. If it
    // became the operand of aNew first, its parent would be aNew and the new node would never
    // reach the tree.
    aOld->replaceWith(aNew);
    aNew->setExpr(aOld);
}

} // namespace

bool areEquivalentTypes(CG::Type* aA, CG::Type* aB) {
    // Types are interned: one object is one type, the common case of an operand that fits.
    if (aA == aB && aA != nullptr) return true;
    if (aA != nullptr && aA->equals(aB)) return true;
    if (aA == nullptr || aB == nullptr) return false;
    // From here on the types are not equal as they stand, but may still serve for each other. A
    // scalar never serves as a matrix or the reverse, and the next test says the same of real and
    // complex; the dimensions are not compared at this point.
    if (isMatrix(aA) != isMatrix(aB)) return false;
    if (CG::ComplexType::isa(type::cdr_type_strip_off_matrix(aA)) !=
        CG::ComplexType::isa(type::cdr_type_strip_off_matrix(aB)))
        return false;
    CG::Type* a = type::cdr_type_strip_off_complex_and_matrix(aA);
    CG::Type* b = type::cdr_type_strip_off_complex_and_matrix(aB);
    // Types of these two kinds match only by the identity and equality tests above. They must be
    // refused before the integer conversion below, which could otherwise make them look like a
    // plain number.
    for (CG::Type* base : {a, b})
        if (hasKind(base, 14) || hasKind(base, 10)) return false;
    // Brings an integer type and its fixed-point form to one representation, so that the two
    // compare as equal. Only the local pointers change. visitMatrixSubExpr has to work around this
    // equivalence, because there the difference counts.
    type::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(&a);
    type::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(&b);
    if (a == nullptr || b == nullptr || a->kind() != b->kind()) return false;
    if (a->kind() == 23) {
        CG::TypeCmpOptions options;
        options.fEnumCmp = 1;
        return a->equals(b, options);
    }
    return type::areStructTypesRowMajorCompatible(a, b);
}

bool isNumericLiteralToConvert(CG::Expr* aExpr, CG::Type* aToType) {
    if (aToType == nullptr || aToType->builtinId() != CG::BuiltinId::Single) return false;
    // Only a constant node qualifies; a computed value gets a cast even if its operands are all
    // literals. convertLiteralToSingle relies on this test for its own cast of the value.
    if (!CG::ConstExpr::isa(aExpr)) return false;
    CG::Const* value = static_cast<CG::ConstExpr*>(aExpr)->value();
    return value != nullptr && CG::QuasiNumericType::isa(value->type());
}

bool isHexLiteralText(char const* aText) {
    // The second character is read only after the first is '0', so an empty text is never read
    // past its terminator.
    return aText != nullptr && aText[0] == '0' && (aText[1] == 'x' || aText[1] == 'X');
}

bool hasTrailingCSuffix(char const* aText) {
    // Null and empty text both give length 0, which keeps length - 1 below from wrapping round.
    std::size_t length = aText != nullptr ? std::strlen(aText) : 0;
    return length != 0 && (aText[length - 1] == 'c' || aText[length - 1] == 'C');
}

void InsertCastAfterTypeChecking::processFcn(CG::Fcn* aFcn) const {
    // A function without info, or one not eligible for transforms, is left untouched.
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    if (info == nullptr || !info->isEligibleForTransforms()) return;
    CastInserterSettings settings;
    settings.fBreakpointOnOverflow = fCtxCoder->isBreakpointOnOverflowEnabled();
    settings.fIsAction = cdr::isAction(info->getType());
    // Without a chart coder or a chart, the saturation and mark-clearing settings keep their
    // default of false.
    if (cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder()) {
        ir::Chart chart = chartCoder->getChart();
        if (chart) {
            settings.fSaturateOnIntegerOverflow = chart->saturateOnIntegerOverflow;
            settings.fClearExplicitCastMarks = chart->clearExplicitCastMarks;
        }
    }
    CastInserterVisitor visitor(fCtxCoder, aFcn->ctx(), settings);
    // Post-order means that the operands of a node already have their casts when the node's own
    // rule looks at their types.
    helper::PostOrderTraversor(&visitor).traverse(aFcn);
}

// fEmbeddedIntType is made by fTypeFactory, so fTypeFactory must stay declared before it in the
// class: members are initialized in the order of declaration, not in the order of this list.
CastInserterVisitor::CastInserterVisitor(cdr::CtxCoder const* aCoder, CG::Ctx* aCtx,
                                         CastInserterSettings aSettings)
    : fCtxCoder(aCoder), fTypeFactory(aCtx), fEmbeddedIntType(fTypeFactory.embeddedIntType()),
      fSaturateOnIntegerOverflow(aSettings.fSaturateOnIntegerOverflow),
      fIsAction(aSettings.fIsAction), fBreakpointOnOverflow(aSettings.fBreakpointOnOverflow),
      fClearExplicitCastMarks(aSettings.fClearExplicitCastMarks) {}

// Leaves the node as it is, so a node kind that ends up here gets no casts.
void CastInserterVisitor::visitNode(CG::Node*) {}

// Brings aExpr to aToType in up to two steps, number type first and shape second. For an int8
// scalar wanted as a 2x2 double matrix, target is double, a cast to double is inserted, and the
// cast is then wrapped in an expansion to 2x2. A double scalar wanted in the same place needs no
// cast and gets the expansion alone.
CG::Expr* CastInserterVisitor::insertCastAndOrExpandIn(CG::Expr* aExpr, CG::Type* aToType) {
    if (aExpr == nullptr) return nullptr;
    CG::Type* fromType = aExpr->type();
    if (areEquivalentTypes(fromType, aToType)) return aExpr;
    // Opened once there is something to make: what is made carries the expression's location.
    CG::TagCreatorSourceLocationPropagator location(aExpr);
    if (isNumericLiteralToConvert(aExpr, aToType)) {
        // The literal node stays in place and only its value and type change, so the same pointer
        // is returned.
        convertLiteralToSingle(CG::ConstExpr::cast(aExpr));
        return aExpr;
    }
    // A matrix or a px-array value is cast to the wanted type itself; a scalar to the element
    // type, to be expanded afterwards.
    CG::Type* toType = aToType;
    // A matrix cannot be brought to a scalar; only another matrix or a px-array type can take it.
    if (isMatrix(fromType)) CG_ASSERT(isaMatrixOrPxArrayType(toType));
    CG::Type* target =
        isaMatrixOrPxArrayType(fromType) ? toType : type::cdr_type_strip_off_matrix(toType);
    CG::Expr* result = aExpr;
    if (!areEquivalentTypes(fromType, target)) result = insertCastIn(aExpr, target);
    if (isMatrix(aToType) && !isaMatrixOrPxArrayType(fromType)) {
        // Tries to move the matrix shape into the operands first. If that made result itself a
        // matrix, no expansion may be put on top; otherwise the scalar is expanded as a whole.
        expandOperandsToMatrixShape(result, aToType);
        if (!isMatrix(result->type())) {
            CG::NodeFactory factory(result->cfg(), nullptr);
            CG::MatrixStaticExpandExpr* expand = factory.matrixStaticExpandExpr(aToType);
            wrap(result, expand);
            result = expand;
        }
    }
    return result;
}

CG::Expr* CastInserterVisitor::insertCastIn(CG::Expr* aExpr, CG::Type* aToType) {
    CG::TagCreatorSourceLocationPropagator location(aExpr);
    CG::Type* fromType = aExpr->type();
    CG::Type* toType = aToType;
    // A cast by itself never changes between scalar and matrix, except where a px-array type is on
    // either side. Callers with a scalar for a matrix place go through insertCastAndOrExpandIn.
    CG_ASSERT(CG::PointerType::isanPxArrayType(fromType) ||
              CG::PointerType::isanPxArrayType(toType) ||
              (CG::MatrixType::isa(fromType) == CG::MatrixType::isa(toType)));
    // From here on operand, not aExpr, is the value to convert: it may be a new cast that took
    // aExpr's place.
    CG::Expr* operand = insertIntermediateCastIfNeeded(aExpr, aToType);
    CG::Type* toBase = type::cdr_type_strip_off_complex_and_matrix(aToType);
    // A boolean target becomes a comparison with zero, so 0.5 gives true where a conversion to an
    // integer would give 0. With the tessiv analysis enabled the value gets an ordinary cast
    // instead.
    if (hasKind(toBase, 14) && !operand->ctx()->tessivAnalysisOptions().isEnabled())
        return insertNotEqualZeroIn(operand, aToType);

    // Must be read before wrap, since afterwards the operand's parent is the cast itself.
    CG::Node* holder = operand->parent();
    CG::NodeFactory factory(operand->cfg(), nullptr);
    CG::CastExpr* cast = factory.castExpr(aToType);
    cast->setBreakpointOnOverflow(holder != nullptr && holder->breakpointOnOverflow());
    wrap(operand, cast);

    // A cast to an enumeration saturates, and so does one in an action of a saturating chart;
    // otherwise a chart that does not saturate may stop at an overflow.
    if (type::isStrippedOffTypeAnEnum(cast->type()) || (fSaturateOnIntegerOverflow && fIsAction))
        cast->setOverflowMode(kSaturate);
    else if (!fSaturateOnIntegerOverflow && fBreakpointOnOverflow)
        cast->setBreakpointOnOverflow(true);

    // Uses the type after any intermediate cast. For a double 2.7 brought to an enumeration, the
    // inner cast to the integer rounds toward zero and gives 2; the outer cast then sees an
    // integral operand and needs no rounding mode.
    if (type::isStrippedOffTypeAReal(operand->type()) &&
        type::isStrippedOffTypeIntegral(cast->type()) && cast->type() != fTypeFactory.boolType())
        cast->setRndMode(kRoundTowardZero);
    return cast;
}

// Puts the first of two casts in place and returns it, or returns aExpr unchanged if one cast is
// enough. The caller still has to make the cast to aToType.
CG::Expr* CastInserterVisitor::insertIntermediateCastIfNeeded(CG::Expr* aExpr, CG::Type* aToType) {
    CG::Type* fromType = aExpr->type();
    CG::Type* toBase = type::cdr_type_strip_off_complex_and_matrix(aToType);
    // The rules tell their sources apart, so at most one applies: a px-array value or an
    // unknown one goes through double shaped as the target, a fraction to the px-array type
    // through double shaped as itself, a value that is not integral to an enumeration through the
    // target's integer.
    bool pxArrayToNumber = isPxArrayType(fromType) && (type::isStrippedOffTypeCIntegral(aToType) ||
                                                       hasKind(toBase, 23) || hasKind(toBase, 17));
    bool unknownToFraction =
        isUnknown(fromType) && type::isStrippedOffTypeANonIntegerFixpoint(aToType);
    CG::Type* intermediate = nullptr;
    if (pxArrayToNumber || unknownToFraction)
        intermediate = type::expandWithShapeAndComplexity(fTypeFactory.doubleType(), aToType);
    else if (type::isStrippedOffTypeANonIntegerFixpoint(fromType) && isPxArrayType(aToType))
        intermediate = type::expandWithShapeAndComplexity(fTypeFactory.doubleType(), fromType);
    else if (!type::isStrippedOffTypeIntegral(fromType) && type::isStrippedOffTypeAnEnum(aToType))
        intermediate = type::expandWithShapeAndComplexity(fEmbeddedIntType, aToType);
    if (intermediate == nullptr) return aExpr;
    return insertCastIn(aExpr, intermediate);
}

CG::Expr* CastInserterVisitor::insertNotEqualZeroIn(CG::Expr* aExpr, CG::Type* aToType) {
    if (aExpr == nullptr) return nullptr;
    CG::TagCreatorSourceLocationPropagator location(aExpr);
    CG::Expr* expr = aExpr;
    // A value that is boolean already needs no comparison, only the shape of aToType.
    if (hasKind(expr->type(), 14))
        return insertCastAndOrExpandIn(expr,
                                       type::expandWithShapeAndComplexity(expr->type(), aToType));
    // A px-array value is first read as double in the wanted shape, because the comparison below
    // needs a number.
    if (isPxArrayType(expr->type()))
        expr = insertCastIn(expr,
                            type::expandWithShapeAndComplexity(fTypeFactory.doubleType(), aToType));

    CG::Type* type = expr->type();
    CG::NodeFactory factory(expr->cfg(), nullptr);
    CG::ConstFactory constants(factory.ctx(), nullptr);
    CG::Type* base = type::cdr_type_strip_off_complex_and_matrix(type);
    CG::QuasiNumericConst* zero =
        CG::FixptType::isa(base) && !static_cast<CG::FixptType*>(base)->isIntegral()
            ? constants.fixptConst(static_cast<CG::FixptType*>(base), 0.0,
                                   CG::ConstFactory::defaultMathMode())
            : constants.unsignedInt8Const(0);
    CG::Expr* zeroExpr = factory.constExpr(zero);
    // Both sides of the comparison must have the same shape, so a matrix operand gets a matrix of
    // zeros.
    if (isMatrix(type)) zeroExpr = factory.matrixStaticExpandExpr(type, zeroExpr);

    // The comparison is built without its left side, put in expr's place, and only then given expr
    // as operand. The parent has to be read, and the replacement made, while expr still hangs
    // under its old parent.
    CG::Node* holder = expr->parent();
    CG::BinaryExpr* compare = factory.notEqualExpr(
        nullptr, zeroExpr, type::expandWithShapeAndComplexity(fTypeFactory.boolType(), type));
    compare->setBreakpointOnOverflow(holder != nullptr && holder->breakpointOnOverflow());
    expr->replaceWith(compare);
    compare->setLhs(expr);
    compare->propagateTags(expr, compare->ctx());
    // The comparison has the operand's shape. If x is a scalar and aToType a 1x3 matrix, the
    // scalar x != 0 is expanded to 1x3 here.
    return insertCastAndOrExpandIn(compare,
                                   type::expandWithShapeAndComplexity(compare->type(), aToType));
}

// Pushes a matrix shape up from px-array or matrix operands to the nodes that compute with them.
// For p + 1 with a px-array p and a 2x2 shape, p marks the sum as shaped, the sum gets a 2x2 type
// and the 1 is expanded to 2x2. A tree without such an operand stays scalar.
void CastInserterVisitor::expandOperandsToMatrixShape(CG::Expr* aNode, CG::Type* aShape) {
    switch (aNode->op()) {
    case CG::Op::MEMBER_REF_EXPR:
    case CG::Op::MEMBER_VAL_EXPR:
    case CG::Op::CALL_EXPR:
    case CG::Op::MULTI_OUTPUT_CALL_EXPR:
    case CG::Op::MATRIX_VAL_EXPR:
    case CG::Op::MATRIX_REF_EXPR:
        // These nodes keep their type and their operands are not entered; the caller expands their
        // result as a whole if it needs a matrix.
        return;
    default:
        break;
    }
    // Expression trees are shallow where this applies: a px-array value deep in a scalar
    // computation. The recursion follows the tree of one operand, never a whole function.
    bool shaped = false;
    for (std::uint32_t i = 0; i < aNode->numSlots(); ++i) {
        CG::Expr* operand = aNode->slot(i);
        if (operand == nullptr) continue;
        CG::Type* type = operand->type();
        if (type != nullptr) {
            switch (type->kind()) {
            case 2:
            case 3:
            case 8:
            case 9:
            case 26:
            case 27:
            case 28:
            case 29:
                // An operand of one of these kinds ends the work at this node, which then keeps
                // its own type.
                return;
            default:
                break;
            }
        }
        // The operand goes first, because the recursion may turn its type into a matrix, and the
        // next line reads that type.
        expandOperandsToMatrixShape(operand, aShape);
        if (isaMatrixOrPxArrayType(operand->type())) shaped = true;
    }
    if (!shaped) return;
    aNode->setType(type::expandWithShapeAndComplexity(aNode->type(), aShape));
    // Runs only once the node is known to be shaped: scalar operands that came before the first
    // shaped one have to be expanded too.
    for (std::uint32_t i = 0; i < aNode->numSlots(); ++i) {
        CG::Expr* operand = aNode->slot(i);
        if (operand == nullptr || isaMatrixOrPxArrayType(operand->type())) continue;
        CG::NodeFactory factory(operand->cfg(), nullptr);
        wrap(operand, factory.matrixStaticExpandExpr(
                          type::expandWithShapeAndComplexity(operand->type(), aShape)));
    }
}

void CastInserterVisitor::convertLiteralToSingle(CG::ConstExpr* aLiteral) {
    CG::Const* value = aLiteral->value();
    CG_ASSERT(CG::QuasiNumericConst::isa(value));
    auto* old = static_cast<CG::QuasiNumericConst*>(value);
    // The constant is made in the coder's context at global scope, not in the scope of the
    // function being walked.
    CG::Ctx* ctx = fCtxCoder->getCtx();
    CG::ConstFactory constants(ctx, ctx->globalScope());
    CG::QuasiNumericConst* single = nullptr;
    // An infinite or NaN value, also one that single precision cannot hold, has no text that
    // reads back as a number.
    CG::QuasiNumericConst* plain = constants.singleConst(old, CG::ConstFactory::defaultMathMode());
    if (fCtxCoder->codingFlag10() || fCtxCoder->isCodingPLC() ||
        !std::isfinite(plain->toDouble())) {
        single = plain;
    } else {
        std::string text;
        char const* literal =
            (old->flags() & CG::kLiteralTextFlag) != 0 ? old->literalText() : nullptr;
        // Hexadecimal text cannot take the suffix, since F is a hex digit: 0x10 would become
        // 0x10F, which is 271. Such a literal is written out from its value instead. The test also
        // keeps the final C of 0x1C from being taken for a suffix.
        if (literal != nullptr && !isHexLiteralText(literal)) {
            text = literal;
            if (hasTrailingCSuffix(literal)) text.pop_back();
            text += 'F';
        } else {
            text = old->toString();
            // 3 reads as 3.0F; a text with an exponent is a floating literal already.
            if (text.find_first_of(".eE") == std::string::npos) text += ".0";
            text += 'F';
        }
        single =
            constants.singleConst(old, CG::ConstFactory::defaultMathMode(), ctx->cgString(text));
        // The old flags are carried over, and the text flag is added because the new constant has
        // a text even where the old one had none.
        single->overwriteAllFlags(old->flags() | CG::kLiteralTextFlag);
    }
    aLiteral->setValue(single);
    // The node's type must follow its value, or users of the literal would still see the old type.
    aLiteral->setType(single->type());
}

} // namespace QV::xform
