/*
 * Retypes reads through a pointer to the stored type and puts a cast to the expected type above
 * them. One visitor is built per eligible function, since its node factory is bound to that
 * function's control-flow graph, and a post-order walk brings it to the dereferences.
 */
#include "type/InsertCastsForWeaklyTypedVars.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/PostOrderTraversor.hpp"
#include "type/TypeTools.hpp"

QV_XFORM_REGISTER(InsertCastsForWeaklyTypedVars)

namespace QV::xform {

void InsertCastsForWeaklyTypedVars::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    if (info == nullptr || !info->isEligibleForTransforms()) return;
    WeakTypingCastInserter visitor(aFcn);
    helper::PostOrderTraversor(&visitor).traverse(aFcn);
}

WeakTypingCastInserter::WeakTypingCastInserter(CG::Fcn* aFcn)
    : fNodeFactory(aFcn->cfg(), nullptr) {}

void WeakTypingCastInserter::visitNode(CG::Node*) {}

void WeakTypingCastInserter::customNode(CG::Node*) {}

void WeakTypingCastInserter::visitDerefExpr(CG::DerefExpr* aNode) {
    CG::Type* readAs = aNode->type();
    if (readAs == nullptr || readAs->typeKind() == CG::TypeKind::Unknown ||
        readAs->typeKind() == CG::TypeKind::BlockString)
        return;
    CG::Expr* pointer = aNode->expr();
    CG::Type* pointerType = pointer != nullptr ? pointer->type() : nullptr;
    if (pointerType == nullptr || pointerType->typeKind() != CG::TypeKind::Pointer) return;
    CG::Type* stored = static_cast<CG::PointerType*>(pointerType->unqualified())->pointee();
    // A read that already has the stored type stops here, so a second run adds no second cast.
    if (!type::isStrippedOffTypeAReal(stored) || readAs->equals(stored)) return;
    aNode->setType(stored);
    CG::CastExpr* cast = fNodeFactory.castExpr(readAs);
    // The cast takes the read's place before adopting it; in the other order the read's parent
    // would already be the cast.
    aNode->replaceWith(cast);
    cast->setExpr(aNode);
    cast->propagateTags(aNode, cast->ctx());
}

} // namespace QV::xform
