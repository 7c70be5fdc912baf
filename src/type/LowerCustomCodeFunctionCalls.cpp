/*
 * Rewrites the matrix arguments of custom-code calls into pointers during a post-order walk of
 * each eligible function. For each such call the visitor first decides whether the call itself
 * must move into a temporary, then handles its arguments: a dereference gives up its address
 * directly, and any other matrix value goes through a temporary whose address is passed. Passing a
 * flipped matrix sets a flag in the visitor, which processFcn reads after the walk to correct the
 * layouts of the whole function.
 */
#include "type/LowerCustomCodeFunctionCalls.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/array/Array.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/PostOrderTraversor.hpp"
#include "type/TypeTools.hpp"

#include <span>

QV_XFORM_REGISTER(LowerCustomCodeFunctionCalls)

namespace QV::xform {

namespace {

using CG::transform::MajorityLoweringTools;

/// Where input aInput of a call takes its parameter type: a variadic function's further inputs
/// take the last parameter's.
std::int64_t parameterIndex(CG::FcnType const* aType, std::uint32_t aInput) {
    // For a variadic function with 2 declared parameters, inputs 0 and 1 keep their index, and
    // inputs 2 and 3 both give 1.
    std::int64_t declared = aType->numInputs();
    if (CG::FcnType::IsVariadicT(aType) && aInput >= declared && declared > 0) return declared - 1;
    return aInput;
}

/// The variable that the flip aArgument copies, seen through members and elements; null for any
/// other argument.
CG::Var* flippedVar(CG::Expr* aArgument) {
    if (!MajorityLoweringTools::isFlipMajorityExpr(aArgument)) return nullptr;
    CG::Expr* value = static_cast<CG::CallExpr*>(aArgument)->input(0);
    if (!CG::DerefExpr::isa(value)) return nullptr;
    return CG::ExprTools::getVarSkipRhsNoOp(CG::DerefExpr::cast(value)->expr(),
                                            CG::ExprTools::kThroughMembersAndElements);
}

/// Whether aStmt assigns to aVar, or to a place that may be part of it.
bool mayWrite(CG::Stmt* aStmt, CG::Var* aVar) {
    for (CG::AssignExpr* assign : CG::postOrder<CG::AssignExpr>(aStmt)) {
        CG::Var* target = CG::ExprTools::getVarSkipRhsNoOp(
            assign->lhs(), CG::ExprTools::kThroughMembersAndElements);
        // A target that cannot be traced to a variable counts as a write to aVar; the cost is at
        // most an unneeded temporary.
        if (target == nullptr || target == aVar) return true;
    }
    return false;
}

} // namespace

bool LowerCustomCodeFunctionCalls::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return !aCoder->hasCustomCode();
}

void LowerCustomCodeFunctionCalls::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    if (info == nullptr || !info->isEligibleForTransforms()) return;
    CustomCodeFunctionCallVisitor visitor(aFcn, fCtxCoder);
    helper::PostOrderTraversor(&visitor).traverse(aFcn);
    // The copies back are built as plain assignments between matrices of different layouts, so
    // this step has to follow the whole walk.
    if (visitor.hoistedFlippedMatrix())
        MajorityLoweringTools::makeMajorityTypeCorrect(
            aFcn, CG::transform::RemoveExistingFlipMajority::Remove, nullptr);
}

CustomCodeFunctionCallVisitor::CustomCodeFunctionCallVisitor(CG::Fcn* aFcn,
                                                             cdr::CtxCoder const* aCoder)
    : fNodeFactory(aFcn->cfg(), nullptr), fConstFactory(aFcn->ctx(), nullptr), fCtxCoder(aCoder),
      fPool(aFcn->ctx()) {}

void CustomCodeFunctionCallVisitor::visitNode(CG::Node*) {}

void CustomCodeFunctionCallVisitor::customNode(CG::Node*) {}

void CustomCodeFunctionCallVisitor::visitAbstractCallExpr(CG::AbstractCallExpr* aCall) {
    CG::Fcn* callee = aCall->calleeFcnOrNull();
    if (callee == nullptr || !fCtxCoder->isCustomCodeFcn(callee)) return;
    // A flip must keep its matrix operand: hoistMatrixArgument expects input 0 of a flip to be a
    // dereference, which passPointer would have taken away. The post-order walk reaches the flip
    // before the call around it.
    if (MajorityLoweringTools::isFlipMajorityExpr(aCall) || type::isReinterpCastE(aCall)) return;
    // This must come before the argument loop, which replaces the flips that the method looks for.
    // Once the call has moved, the copies back are placed relative to its new statement.
    hoistCallBeforeWriteOfFlipped(aCall);
    CG::FcnType const* signature = callee->fcnType();
    CG::Array<CG::Type*> parameters(fPool.pool(), signature->numInputs());
    for (std::uint32_t p = 0; p < signature->numInputs(); ++p)
        parameters[p] = signature->inputs()[p];
    for (std::uint32_t i = 0; i < aCall->numInputs(); ++i) {
        CG::Type* formal = parameters[parameterIndex(signature, i)];
        CG::Expr* argument = aCall->input(i);
        if (argument == nullptr || !CG::MatrixType::isa(argument->type())) continue;
        // A dereference already has an address, so the callee works on the matrix itself and no
        // copy is made.
        if (CG::DerefExpr::isa(argument))
            passPointer(argument, formal);
        else
            hoistMatrixArgument(argument, formal);
    }
}

void CustomCodeFunctionCallVisitor::hoistCallBeforeWriteOfFlipped(CG::AbstractCallExpr* aCall) {
    CG::Stmt* stmt = aCall->rootStmt();
    // A call whose value the statement uses; one that is the whole statement writes nothing else.
    if (stmt == nullptr || aCall->parent() == stmt || !CG::CallExpr::isa(aCall) ||
        aCall->type() == nullptr)
        return;
    for (std::uint32_t i = 0; i < aCall->numInputs(); ++i) {
        CG::Var* flipped = flippedVar(aCall->input(i));
        if (flipped != nullptr && mayWrite(stmt, flipped)) {
            // One temporary holds the result of the whole call, so the first flipped variable that
            // the statement may write settles the matter.
            CG::Expr* read = CG::ExprTools::hoistExpr(aCall, &fNodeFactory, nullptr, nullptr);
            read->propagateTags(aCall, aCall->ctx());
            return;
        }
    }
}

void CustomCodeFunctionCallVisitor::passPointer(CG::Expr* aRead, CG::Type* aFormal) {
    auto* read = CG::DerefExpr::cast(aRead);
    auto* matrix = CG::assertingCast<CG::MatrixType>(read->type());
    CG::Expr* pointer = read->expr();
    // The address is detached before it gets a new parent, so that it does not hang under two
    // nodes.
    read->setExpr(nullptr);
    CG::Expr* replacement = pointer;
    // For a parameter double[3]* the address is passed as it stands. For double* the stripped type
    // is no matrix, so a reference with one zero subscript per dimension is built: a double[2][2]
    // gets [0, 0].
    if (!CG::MatrixType::isa(CG::TypeTools::stripPointer(aFormal))) {
        CG::Array<CG::Expr*> firstElement(fPool.pool(), matrix->numDimensions());
        for (CG::Expr*& subscript : firstElement)
            subscript = fNodeFactory.constExpr(fConstFactory.indexConst(0));
        replacement = fNodeFactory.matrixRefExpr(
            pointer, std::span<CG::Expr* const>(firstElement.begin(), firstElement.end()), nullptr);
    }
    read->replaceWith(replacement);
    replacement->propagateTags(read, read->ctx());
}

void CustomCodeFunctionCallVisitor::hoistMatrixArgument(CG::Expr* aArgument, CG::Type* aFormal) {
    CG::ExprStmt* assignment = nullptr;
    CG::Expr* read = CG::ExprTools::hoistExpr(aArgument, &fNodeFactory, nullptr, &assignment);
    read->propagateTags(aArgument, aArgument->ctx());
    // Hoisting moved aArgument into the assignment to the temporary, but it is still the same flip
    // node and can be inspected.
    if (MajorityLoweringTools::isFlipMajorityExpr(aArgument)) {
        // The callee writes the temporary; the flipped matrix must see those writes on every way
        // out of the statement that makes the call, both branches of an if among them.
        CG::Expr* temp = CG::DerefExpr::cast(read)->expr();
        CG::Expr* matrix =
            CG::DerefExpr::cast(static_cast<CG::CallExpr*>(aArgument)->input(0))->expr();
        CG::CoreConstructionFacade facade(aArgument->cfg()->fcn(), nullptr, nullptr, false, false);
        CG::ExprTools::placeAfterEvaluation(
            read, std::span<CG::ExprStmt* const>(&assignment, 1), [&] {
                // The callback may run for several places, such as both branches of an if, so each
                // copy needs its own clones. The originals stay in use in the flip and in the
                // read.
                CG::Expr* copyBack =
                    facade.assignE(matrix->cloneDeep(), facade.derefE(temp->cloneDeep()));
                // The facade was made without a type checker, so the assignment's type is set by
                // hand to the matrix that the address points to.
                copyBack->setType(CG::TypeTools::stripPointer(matrix->type()));
                return facade.exprS(copyBack);
            });
        fFlipMajority = true;
    }
    // This comes last because passPointer detaches the address from read, while the copy-back
    // above still needs both.
    passPointer(read, aFormal);
}

} // namespace QV::xform
