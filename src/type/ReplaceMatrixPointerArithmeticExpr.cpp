#include "type/ReplaceMatrixPointerArithmeticExpr.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TypeMessages.hpp"
#include "type/TypeTools.hpp"

#include <string>

QV_XFORM_REGISTER(ReplaceMatrixPointerArithmeticExpr)

namespace QV::xform {

namespace {

CG::Type* typeOf(CG::Expr const* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

/// A pointer, other than to the numeric language's array, to a static or dynamic matrix.
bool isMatrixPointerOperand(CG::Expr const* aOperand) {
    CG::Type* type = typeOf(aOperand);
    if (!type::isaNonPxArrayPointerType(type)) return false;
    CG::Type* pointee = static_cast<CG::PointerType*>(type->unqualified())->pointee();
    return CG::MatrixType::isa(pointee != nullptr ? pointee->unqualified() : nullptr);
}

bool isInteger(CG::Type* aType) {
    return aType != nullptr && CG::IntegerType::isa(aType->unqualified());
}

/// Operators that have no meaning on a pointer to a matrix.
bool isUnsupportedPointerOperation(CG::Op aOp) {
    switch (aOp) {
    case CG::Op::DIVISION_EXPR:
    case CG::Op::MINUS_EXPR:
    case CG::Op::MODULO_EXPR:
    case CG::Op::MULTIPLY_EXPR:
    case CG::Op::SHIFT_LEFT_EXPR:
    case CG::Op::SHIFT_RIGHT_ARITHMETIC_EXPR:
        return true;
    default:
        return false;
    }
}

/// The matrix that an addition indexes and the subscript that it indexes with. For an element
/// reference plus an offset the subscript is a new addition of copies, so that a rejected one
/// leaves the expression as it was.
struct Indexing {
    CG::Expr* fBase = nullptr;
    CG::Expr* fOffset = nullptr;
    /// The element reference whose subscript the offset extends; null for a pointer and an offset.
    CG::MatrixSubExpr* fElement = nullptr;
};

Indexing indexingOf(CG::BinaryExpr* aAdd, CG::NodeFactory& aFactory,
                    QuorvelDomainTypeChecker& aChecker) {
    CG::Expr* lhs = aAdd->lhs();
    CG::Expr* rhs = aAdd->rhs();
    if (CG::MatrixRefExpr::isa(lhs)) {
        auto* matrixRefE = static_cast<CG::MatrixSubExpr*>(lhs);
        CG_ASSERT(matrixRefE->numDimensions() == 1);
        CG::Expr* subscript = matrixRefE->subscript(0);
        if (subscript == nullptr || rhs == nullptr) return {matrixRefE->matrix(), nullptr, nullptr};
        CG::BinaryExpr* offset = aFactory.binaryExpr(
            CG::Op::ADD_EXPR, aFactory.cloneDeep(subscript), aFactory.cloneDeep(rhs));
        offset->setType(typeOf(subscript));
        // In the subscript's type an integer sum could wrap and index the wrong element.
        if (isInteger(typeOf(subscript)) && isInteger(typeOf(rhs)))
            offset->setType(aChecker.expectedType(offset));
        return {matrixRefE->matrix(), offset, matrixRefE};
    }
    if (type::isaNonPxArrayPointerType(typeOf(lhs))) return {lhs, rhs, nullptr};
    if (type::isaNonPxArrayPointerType(typeOf(rhs))) return {rhs, lhs, nullptr};
    return {};
}

void markReplaced(CG::Expr* aExpr) {
    aExpr->overwriteAllFlags(aExpr->flags() | CG::kReplacedFlag);
    if (aExpr->cfg() != nullptr) aExpr->cfg()->noteReplacedNode();
}

} // namespace

void ReplaceMatrixPointerArithmeticExpr::processFcn(CG::Fcn* aFcn) const {
    std::vector<CG::BinaryExpr*> workList = collectWorkList(aFcn);
    if (!workList.empty()) transformWorkList(workList, aFcn, fServices, fCtxCoder);
}

std::vector<CG::BinaryExpr*> ReplaceMatrixPointerArithmeticExpr::collectWorkList(CG::Fcn* aFcn) {
    std::vector<CG::BinaryExpr*> workList;
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::BinaryExpr* expr : CG::postOrder<CG::BinaryExpr>(stmt))
            if (isMatrixPointerOperand(expr->lhs()) || isMatrixPointerOperand(expr->rhs()))
                workList.push_back(expr);
    return workList;
}

void ReplaceMatrixPointerArithmeticExpr::transformWorkList(
    std::vector<CG::BinaryExpr*> const& aWorkList, CG::Fcn* aFcn, Services const* aServices,
    cdr::CtxCoder const* aCoder) {
    CG::CoreConstructionFacade facade(aFcn, nullptr);
    CG::NodeFactory& factory = facade.nodeFactory();
    ErrorManager* errors = aServices->getErrorManager();
    QuorvelDomainTypeChecker checker(aFcn->ctx(), aCoder, aServices, false);
    for (CG::BinaryExpr* expr : aWorkList) {
        if (CG::AddExpr::isa(expr)) {
            Indexing indexing = indexingOf(expr, factory, checker);
            if (indexing.fBase == nullptr || indexing.fOffset == nullptr) continue;
            if (!checker.isAllowedSubscriptType(typeOf(indexing.fOffset))) {
                errors->reportError(indexing.fOffset,
                                    Quorvel::detail::makeMessage(Quorvel::detail::kTypeChecking,
                                                                 "UnexpectedTypeInMatrixIndex"));
                return;
            }
            if (indexing.fElement != nullptr) {
                // The copies showed the sum valid: it now takes the operands themselves.
                auto* offset = static_cast<CG::BinaryExpr*>(indexing.fOffset);
                offset->setLhs(indexing.fElement->subscript(0));
                offset->setRhs(expr->rhs());
            }
            CG::Expr* offset = indexing.fOffset;
            CG::MatrixSubExpr* reference =
                factory.matrixRefExpr(indexing.fBase, std::span<CG::Expr* const>(&offset, 1));
            reference->propagateTags(expr, expr->ctx());
            expr->replaceWith(reference);
            markReplaced(expr);
        } else if (isUnsupportedPointerOperation(expr->op())) {
            errors->reportError(expr, Quorvel::detail::makeMessage(
                                          Quorvel::detail::kTypeChecking,
                                          "PointerArithmeticWithThisOperationIsNotSupported",
                                          std::string(expr->className())));
        }
    }
    aFcn->cfg()->makeCompact();
}

} // namespace QV::xform
