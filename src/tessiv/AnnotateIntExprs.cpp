#include "tessiv/AnnotateIntExprs.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeTools.hpp"

QV_XFORM_REGISTER(AnnotateIntExprs)

namespace QV::xform {

namespace {

/// Whether an expression of that kind is examined: the arithmetic whose integer result can
/// overflow, and the cast.
bool isExaminedKind(CG::Op aOp) {
    switch (aOp) {
    case CG::Op::ADD_EXPR:
    case CG::Op::DIVISION_EXPR:
    case CG::Op::MINUS_EXPR:
    case CG::Op::MULTIPLY_EXPR:
    case CG::Op::SHIFT_LEFT_EXPR:
    case CG::Op::CAST_EXPR:
    case CG::Op::UNARY_MINUS_EXPR:
        return true;
    default:
        return false;
    }
}

/// The expression's type without matrix and complex wrappers; null for an untyped expression.
CG::Type* elementTypeOf(CG::Expr const* aExpr) {
    return aExpr != nullptr ? type::cdr_type_strip_off_complex_and_matrix(aExpr->type()) : nullptr;
}

/// Whether converting an integer of type aFrom to aTo can change its value.
bool mayOverflow(CG::IntegerType const* aFrom, CG::IntegerType const* aTo) {
    if (aFrom->numBits() > aTo->numBits()) return true;
    if (aFrom->isSigned() && !aTo->isSigned()) return true;
    return !aFrom->isSigned() && aTo->isSigned() && aFrom->numBits() == aTo->numBits();
}

/// Whether the cast to the integer type aTo can overflow, by the element type of its operand.
bool castMayOverflow(CG::CastExpr const* aCast, CG::IntegerType const* aTo) {
    CG::Type* from = elementTypeOf(aCast->expr());
    if (CG::IntegerType::isa(from)) return mayOverflow(static_cast<CG::IntegerType*>(from), aTo);
    // Boolean, character, fixed-point and enumerated values fit or are the verifier's own
    // concern; a floating value may lie outside any integer type.
    return CG::TypeTools::isFloatType(from);
}

} // namespace

void AnnotateIntExprs::processFcn(CG::Fcn* aFcn) const {
    if (canContainUserWrittenCode(aFcn)) return;
    annotateExprsToOptOutOfTessivIntOvfAnalysis(aFcn);
}

bool AnnotateIntExprs::canContainUserWrittenCode(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* info = fCtxCoder != nullptr ? fCtxCoder->getFcnInfo(aFcn) : nullptr;
    // Without information nothing says that the function is generated only.
    if (info == nullptr) return true;
    return cdr::isAction(info->getType());
}

void AnnotateIntExprs::annotateExprsToOptOutOfTessivIntOvfAnalysis(CG::Fcn* aFcn) const {
    CG::CoreDomainTypeChecker checker(fCtxCoder->getCtx());
    CG::FixptConstructionFacade facade(aFcn, &checker);
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
            if (isExaminedKind(expr->op())) checkAndAnnotateExpr(expr, facade);
}

void AnnotateIntExprs::checkAndAnnotateExpr(CG::Expr* aExpr,
                                            CG::FixptConstructionFacade const& aFacade) {
    CG::Type* element = elementTypeOf(aExpr);
    if (!CG::IntegerType::isa(element)) return;
    if (aExpr->op() == CG::Op::CAST_EXPR &&
        !castMayOverflow(static_cast<CG::CastExpr*>(aExpr), static_cast<CG::IntegerType*>(element)))
        return;
    aFacade.annotateExprForVextral(aExpr, CG::VextralAnnotationKind::OptOutOfIntOverflowAnalysis);
}

} // namespace QV::xform
