/*
 * Checks the statements of a function one by one for variable-size matrices. For each statement,
 * one walk compares call arguments with the callee's declared inputs, and a second collects the
 * matrix variables read and notes which matrix kinds occur. Those notes decide what follows: mixed
 * kinds are reported and end the work on the statement, while two or more variable-size variables
 * may get size comparisons inserted ahead of it. The variable list and the two flags are shared by
 * all slots of a statement and start afresh for the next.
 */
#include "type/InsertVariableSizeMatrixAssertions.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"
#include "helper/ExternalFcnFactory.hpp"
#include "type/TypeMessages.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

QV_XFORM_REGISTER(InsertVariableSizeMatrixAssertions)

namespace QV::xform {

namespace {

/// Functions of this kind are left alone, as are those of the embedded numeric language.
constexpr CdrFcnTypeEnum kUncheckedFcnKind = 32;
/// The embedded numeric-language kind whose calls have their arguments checked all the same.
constexpr CdrFcnTypeEnum kCheckedEpxKind = 3;

constexpr char kMismatchFcnName[] = "qv_array_size_mismatch_error";

resource_core::BaseMsgID mixingMessage() {
    return Quorvel::detail::makeMessage(Quorvel::detail::kCdr, "MixingDynMatAndNonDynMat");
}

resource_core::BaseMsgID argumentMessage(char const* aIdentifier, std::uint32_t aInput,
                                         CG::Fcn const* aCallee) {
    // Inputs are counted from 0 in the code but from 1 in the message, so aInput 0 is reported as
    // 1.
    return Quorvel::detail::makeMessage(Quorvel::detail::kCdr, aIdentifier,
                                        static_cast<long>(aInput) + 1,
                                        std::string(aCallee->name()));
}

/// The type that a node stands for: a variable reference's variable's, any other node's own.
CG::Type* typeOfNode(CG::Node* aNode) {
    // The walk in processNode strips dereferences and is left with the bare reference, so the
    // matrix type has to come from the variable.
    if (CG::VarExpr::isa(aNode)) {
        CG::Var* var = static_cast<CG::VarExpr*>(aNode)->var();
        return var != nullptr ? var->type() : nullptr;
    }
    return aNode->isExpr() ? static_cast<CG::Expr*>(aNode)->type() : nullptr;
}

bool isDynamicMatrix(CG::Type* aType) {
    return aType != nullptr && CG::DynamicMatrixType::isa(aType->unqualified());
}

/// The kind of a function; one without information is of no special kind.
CdrFcnTypeEnum kindOf(cdr::FcnInfo const* aInfo) { return aInfo != nullptr ? aInfo->getType() : 0; }

/// Pushes the operands of a node so that they come off the stack in order.
void pushOperands(CG::Node* aNode, std::vector<CG::Node*>& aStack) {
    // The last slot is pushed first, so for p + q the walk meets p before q. That order decides
    // which variable is the earlier one in a comparison. With no slots the loop body does not run.
    for (std::uint32_t i = aNode->numSlots(); i-- > 0;)
        if (CG::Expr* operand = aNode->slot(i)) aStack.push_back(operand);
}

} // namespace

// The base gets a null coder, so the methods here must use this class's own fCtxCoder. aCoder is
// dereferenced at once and must not be null.
InsertVariableSizeMatrixAssertions::InsertVariableSizeMatrixAssertions(Services const* aServices,
                                                                       cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, nullptr), fCtxCoder(aCoder), fTypeFactory(aCoder->getCtx()),
      fTypeChecker(aCoder->getCtx()) {}

void InsertVariableSizeMatrixAssertions::processFcn(CG::Fcn* aFcn) const {
    CdrFcnTypeEnum const kind = kindOf(fCtxCoder->getFcnInfo(aFcn));
    if (kind == kUncheckedFcnKind || cdr::isEpx(kind)) return;
    CG::CoreConstructionFacade facade(aFcn, &fTypeChecker, nullptr, false, false);
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg())) processStmt(stmt, facade);
}

void InsertVariableSizeMatrixAssertions::processStmt(CG::Stmt* aStmt,
                                                     CG::CoreConstructionFacade& aFacade) const {
    // This check has no result that the rest depends on: a statement with a reported argument
    // still goes through the mixing test and may still be instrumented.
    checkForDynamicMatricesAsArguments(aStmt);
    std::list<CG::Var*> vars;
    bool staticSeen = false;
    bool dynamicSeen = false;
    for (std::uint32_t i = 0; i < aStmt->numSlots(); ++i)
        processNode(aStmt->slot(i), vars, staticSeen, dynamicSeen);
    if (staticSeen && dynamicSeen) {
        // The static matrices of the statement have no run-time size to compare.
        fServices->getErrorManager()->reportError(aStmt, mixingMessage());
        // Leaving here keeps a rule that instrumentForJIT relies on: when dynamicSeen holds
        // further down, no static matrix was seen, so every variable in vars has a variable-size
        // type and the asserting cast succeeds.
        return;
    }
    // The comparisons report through the chart's run-time structure: without a chart there is
    // none to pass, and the check is left out.
    if (vars.size() >= 2 && dynamicSeen && fCtxCoder->isCodingJitRuntimeError() &&
        fCtxCoder->getChartCoder() != nullptr)
        instrumentForJIT(aStmt, vars, aFacade);
}

void InsertVariableSizeMatrixAssertions::processNode(CG::Node* aNode, std::list<CG::Var*>& aVars,
                                                     bool& aStaticSeen, bool& aDynamicSeen) const {
    // The caller passes the same list for each slot of a statement, so the set starts from what is
    // already listed. A variable read twice, as in p + p, is listed once and is never compared
    // with itself.
    std::unordered_set<CG::Var const*> listed(aVars.begin(), aVars.end());
    std::vector<CG::Node*> stack;
    if (aNode != nullptr) stack.push_back(aNode);
    while (!stack.empty()) {
        CG::Node* node = stack.back();
        stack.pop_back();
        while (CG::DerefExpr::isa(node)) node = static_cast<CG::DerefExpr*>(node)->expr();
        if (node == nullptr) continue;
        CG::Type* type = typeOfNode(node);
        // A node without a matrix type ends its branch, and its operands are not visited.
        if (type == nullptr || !CG::MatrixType::isa(type->unqualified())) continue;
        if (isDynamicMatrix(type))
            aDynamicSeen = true;
        else
            aStaticSeen = true;
        if (CG::VarExpr::isa(node)) {
            // The variable cannot be null here, because typeOfNode gives no type for a reference
            // without one and the walk has then already moved on.
            CG::Var* var = static_cast<CG::VarExpr*>(node)->var();
            if (listed.insert(var).second) aVars.push_back(var);
            continue;
        }
        // Only the assigned value is followed. The target adds no variable to the list, so r = p +
        // q lists p and q, though the assignment's own type has already set a flag.
        if (CG::AssignExpr::isa(node)) {
            if (CG::Expr* value = node->numSlots() > 1 ? node->slot(1) : nullptr)
                stack.push_back(value);
            continue;
        }
        if (CG::AbstractCallExpr::isa(node)) {
            CG::Fcn* callee = static_cast<CG::AbstractCallExpr*>(node)->calleeFcnOrNull();
            // The kind of the call's own result has been noted by now; only its operands are left
            // out.
            cdr::FcnInfo const* info = callee != nullptr ? fCtxCoder->getFcnInfo(callee) : nullptr;
            // What such a callee does with its arguments is its own concern.
            if (info != nullptr && (cdr::isEpx(info->getType()) || info->isDaskernFcn())) continue;
        }
        pushOperands(node, stack);
    }
}

void InsertVariableSizeMatrixAssertions::checkForDynamicMatricesAsArguments(CG::Node* aNode) const {
    // Unlike processNode, this walk also descends through nodes that are not matrices, so it finds
    // a call nested in a scalar expression.
    std::vector<CG::Node*> stack{aNode};
    while (!stack.empty()) {
        CG::Node* node = stack.back();
        stack.pop_back();
        if (CG::CallExpr::isa(node)) {
            auto* call = static_cast<CG::CallExpr*>(node);
            CG::Fcn* callee = call->calleeFcnOrNull();
            if (callee != nullptr) {
                CdrFcnTypeEnum const kind = kindOf(fCtxCoder->getFcnInfo(callee));
                // Skipping the call also skips its operands, so calls nested in its arguments are
                // not examined either.
                if (fCtxCoder->fcnFlag49(callee) || fCtxCoder->fcnFlag50(callee) ||
                    (cdr::isEpx(kind) && kind != kCheckedEpxKind))
                    continue;
                auto const declared = static_cast<std::uint32_t>(callee->numInputs());
                for (std::uint32_t i = 0; i < call->numInputs(); ++i) {
                    CG::Expr* input = call->input(i);
                    // A pointer to a variable-size matrix does not count as one, which is why this
                    // must run before arguments are turned into addresses. With one declared input
                    // and a call f(p, q), q has i = 1, is not expected to be a matrix, and is
                    // reported as input 2 if it is variable-size.
                    bool const passed = input != nullptr && isDynamicMatrix(input->type());
                    // Inputs beyond the declared ones, of a variadic callee, expect no matrix.
                    bool const expected =
                        i < declared && isDynamicMatrix(callee->inputType(static_cast<int>(i)));
                    if (passed && !expected)
                        fServices->getErrorManager()->reportError(
                            call, argumentMessage("FcnExpectsNonDynMatInputData", i, callee));
                    else if (!passed && expected)
                        fServices->getErrorManager()->reportError(
                            call, argumentMessage("FcnExpectsDynMatInputData", i, callee));
                }
            }
        }
        pushOperands(node, stack);
    }
}

void InsertVariableSizeMatrixAssertions::instrumentForJIT(
    CG::Stmt* aStmt, std::list<CG::Var*> const& aVars, CG::CoreConstructionFacade& aFacade) const {
    using helper::ArgTypeEnum;
    // These kinds must match, position by position, the arguments of the call built below:
    // run-time structure, object number, offset, length, dimension, then name and size of the
    // later variable and of the earlier one. Change both lists together.
    static constexpr std::array<ArgTypeEnum, 9> kInputs{
        helper::RUNTIME_STRUCT_ARG, helper::TARGET_UINT_ARG,    helper::TARGET_UINT_ARG,
        helper::TARGET_UINT_ARG,    helper::TARGET_UINT_ARG,    helper::CONST_CHAR_PTR_ARG,
        helper::INT32_ARG,          helper::CONST_CHAR_PTR_ARG, helper::INT32_ARG};
    CG::Fcn* mismatch =
        helper::ExternalFcnFactory(fCtxCoder->getScopeForExternalPrototypes(), fCtxCoder)
            .create(kMismatchFcnName, kInputs.size(), kInputs.size(), kInputs.data(),
                    helper::VOID_ARG, true);
    cdr::SourceLocationInfo const location = fCtxCoder->getSourceLocation(aStmt);
    // A statement whose location has no object is still instrumented, with 0 as the object number.
    std::uint32_t const tarid = location.fObject ? location.fObject->getTarid() : 0;
    CG::Var* runtime = fCtxCoder->getChartCoder()->getDkStructVar();
    CG::NodeFactory& nodes = aFacade.nodeFactory();
    // Each insertion on this edge lands between the one before and the statement.
    CG::Edge* edge = aStmt->inPort(0)->firstEdge();

    // The size of a dimension of a variable; one that the variable lacks counts as 1.
    auto sizeOf = [&](CG::Var* aVar, int aDim) -> CG::Expr* {
        auto* matrix = static_cast<CG::MatrixType*>(aVar->type()->unqualified());
        if (aDim >= matrix->numDimensions()) return aFacade.sint32E(1);
        return nodes.matrixDimSizeValExpr(aFacade.derefE(aVar), aFacade.uint32E(aDim));
    };
    auto const end = aVars.end();
    // The list must not be empty, or std::next would step past its end; processStmt calls this
    // with at least two variables. For p, q and s the pairs are (p, q) and (q, s), so p and s are
    // compared only through q.
    for (auto later = std::next(aVars.begin()); later != end; ++later) {
        CG::Var* earlierVar = *std::prev(later);
        CG::Var* laterVar = *later;
        auto* earlierType =
            CG::assertingCast<CG::DynamicMatrixType>(earlierVar->type()->unqualified());
        // The dimension is passed counted from 1 while sizeOf counts from 0: dim 0 is sent as 1.
        // If the earlier variable has three dimensions and the later one two, dim 2 compares the
        // earlier size with 1.
        for (int dim = 0; dim < earlierType->numDimensions(); ++dim) {
            CG::Expr* call = aFacade.callE(
                mismatch,
                {aFacade.derefE(runtime), aFacade.uint32E(tarid), aFacade.uint32E(location.offset),
                 aFacade.uint32E(location.length),
                 aFacade.uint32E(static_cast<std::uint64_t>(dim) + 1),
                 aFacade.constE(aFacade.stringC(laterVar->name())), sizeOf(laterVar, dim),
                 aFacade.constE(aFacade.stringC(earlierVar->name())), sizeOf(earlierVar, dim)});
            aFacade.cfg()->insertStmt(edge, aFacade.exprS(call));
        }
    }
}

} // namespace QV::xform
