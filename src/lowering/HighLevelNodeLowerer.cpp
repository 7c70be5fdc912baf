/*
 * Turns high-level chart statements into plain IR, one statement at a time. The dispatcher picks
 * an operation by the group of the node's kind, and the operations defined here build their output
 * in a callback that replaceStmt runs with a construction facade. The statement is removed once
 * its replacement is emitted, so operands are read or cloned while it still exists, and a caller
 * must not go on using it after dispatch. The scope-wide operations ignore operands and walk the
 * symbols of the graph's scope, asking the coder context what kind each variable is. One type
 * checker, built from that context, serves the replacements.
 */
#include "lowering/HighLevelNodeLowerer.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "lowering/StmtOperands.hpp"
#include "lowering/StmtReplacement.hpp"

#include <algorithm>
#include <iterator>

namespace QV::xform {

namespace {

/// The variable kinds whose dimension sizes kind 4124 leaves alone.
constexpr int kKindsWithOwnDimensionSizes[] = {8, 9, 35};

// Kind 9 is in the list and gives true; kind 10 is not, so the search reaches the end and gives
// false.
bool keepsItsDimensionSizes(int aVarKind) {
    return std::ranges::find(kKindsWithOwnDimensionSizes, aVarKind) !=
           std::end(kKindsWithOwnDimensionSizes);
}

/// The deep clone of the variable that operand i must be.
CG::Expr* clonedVariable(CG::Node* aStmt, std::uint32_t aIndex) {
    CG::Node* node = lowering::operandOf(aStmt, aIndex);
    CG_ASSERT(node != nullptr);
    // Cloned because the original stays an operand of the statement, which goes away after the
    // replacement is emitted.
    return CG::VarExpr::cast(node)->cloneDeep();
}

/// Merges the flags of the lowered statement into a node made for it.
void mergeFlags(CG::Node* aNode, CG::Node const* aFrom) {
    // The union keeps flags the new node already has; a plain overwrite with the statement's flags
    // would lose them.
    aNode->overwriteAllFlags(aNode->flags() | aFrom->flags());
    // The test looks at the source statement's flags, and a node that belongs to no graph yet has
    // nothing to notify.
    if ((aFrom->flags() & CG::kReplacedFlag) != 0 && aNode->cfg() != nullptr)
        aNode->cfg()->noteReplacedNode();
}

} // namespace

// The coder context is dereferenced here to build the type checker, so it must not be null. The
// pointers are only stored, so the objects behind them have to outlive this one.
HighLevelNodeLowerer::HighLevelNodeLowerer(LoweringService* aLoweringService,
                                           ErrorManager* aErrorManager,
                                           cdr::CtxCoder const* aCtxInfo)
    : fLoweringService(aLoweringService), fCtxInfo(aCtxInfo), fTypeChecker(aCtxInfo->getCtx()),
      fErrorManager(aErrorManager) {}

// Setting and clearing a flag share one operation that differs in the value, 1 or 0, and first
// initialisation and re-enabling share another that differs in the mode. A kept node returns
// untouched, still in its graph.
void HighLevelNodeLowerer::dispatchHighLevelNode(CG::Node* aNode, CG::Cfg* aCfg) {
    using enum CdrNodeGroup;
    switch (cdrNodeGroupOf(aNode->kind())) {
    case CDR_REMOVED_MARKER:
        lowering::removeLoweredStmt(aNode, aCfg);
        return;
    case CDR_HIGH_LEVEL_ASSIGN:
        lowerHighLevelAssignment(aNode, aCfg);
        return;
    case CDR_SET_FLAG:
        lowerSetFlag(aNode, aCfg, 1);
        return;
    case CDR_CLEAR_FLAG:
        lowerSetFlag(aNode, aCfg, 0);
        return;
    case CDR_FCN_CALL_STMT:
        lowerFcnCall(aNode, aCfg);
        return;
    case CDR_DELEGATED_LOWERING:
        lowerDelegatedNode(aNode, aCfg);
        return;
    case CDR_ZERO_INIT_VARS:
        zeroVarsOfCdrType46(aNode, aCfg);
        return;
    case CDR_INIT_VARIABLE_SIZE_DIMS:
        initVariableSizeDims(aNode, aCfg);
        return;
    case CDR_DATA_INITIALIZATION:
        lowerDataInitialization(aNode, aCfg);
        return;
    case CDR_TEMPORAL_COUNTER_RESET:
        lowerTemporalCounterReset(aNode, aCfg);
        return;
    case CDR_TEMPORAL_COUNTER_ADVANCE:
        lowerTemporalCounterAdvance(aNode, aCfg);
        return;
    case CDR_EVENT_COUNTER_WRAP:
        lowerEventCounterWrap(aNode, aCfg);
        return;
    case CDR_INIT_TEMPORAL_VARS:
        lowerInitAndReenableOfTemporalVars(aNode, aCfg, 0);
        return;
    case CDR_REENABLE_TEMPORAL_VARS:
        lowerInitAndReenableOfTemporalVars(aNode, aCfg, 1);
        return;
    case CDR_STATE_VECTOR_SET:
        lowerStateVectorSetAndForceAnimation(aNode, aCfg);
        return;
    case CDR_KEPT:
        return;
    }
}

void HighLevelNodeLowerer::lowerDisplayStmt(CG::Node* aNode, CG::Cfg* aCfg) {
    // Either condition is enough to remove the statement: code generated outside simulation loses
    // it even when the context does not drop display statements.
    if (!fCtxInfo->isCodingSimulation() || fCtxInfo->dropsDisplayStatements())
        lowering::removeLoweredStmt(aNode, aCfg);
}

void HighLevelNodeLowerer::lowerHighLevelAssignment(CG::Node* aNode, CG::Cfg* aCfg) {
    CG::TagCreatorSourceLocationPropagator location(aNode);
    lowering::replaceStmt(aNode, aCfg, &fTypeChecker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Expr* target = clonedVariable(aNode, 0);
        CG::Node* node = lowering::operandOf(aNode, 1);
        CG_ASSERT(node != nullptr);
        CG::Expr* value = CG::Node::asserting_cast<CG::Expr>(node)->cloneDeep();
        // A variable expression stands for the variable's address, so it needs a dereference to
        // give the value. With variable y as operand 1 the result is target := deref(y); a
        // constant 3 is assigned as it is.
        if (CG::VarExpr::isa(value)) value = aFacade.derefE(value);
        aFacade.appendExprS(aFacade.assignE(target, value));
    });
}

void HighLevelNodeLowerer::lowerSetFlag(CG::Node* aNode, CG::Cfg* aCfg, std::uint32_t aValue) {
    CG::TagCreatorSourceLocationPropagator location(aNode);
    lowering::replaceStmt(aNode, aCfg, &fTypeChecker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Expr* flag = clonedVariable(aNode, 0);
        aFacade.appendExprS(aFacade.assignE(flag, aFacade.constE(aFacade.sint32C(aValue))));
    });
}

void HighLevelNodeLowerer::lowerFcnCall(CG::Node* aNode, CG::Cfg* aCfg) {
    CG::Node* node = lowering::operandOf(aNode, 0);
    CG_ASSERT(node != nullptr);
    // The callee is stored as the value of a constant expression, so both casts must hold before a
    // call can be built.
    CG::Fcn* callee = CG::Fcn::cast(CG::ConstExpr::cast(node)->value());
    lowering::replaceStmt(aNode, aCfg, &fTypeChecker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Expr* call = aFacade.callE(callee);
        CG::propagateSourceLocationsOnly(call, aNode);
        mergeFlags(call, aNode);
        // The statement is built separately from its appending because the call and the statement
        // around it each need the source location and the merged flags.
        CG::ExprStmt* stmt = aFacade.exprS(call);
        CG::propagateSourceLocationsOnly(stmt, aNode);
        mergeFlags(stmt, aNode);
        aFacade.append(stmt);
    });
}

void HighLevelNodeLowerer::lowerDelegatedNode(CG::Node* aNode, CG::Cfg* aCfg) {
    // The service runs before replaceStmt, while the statement is still in its graph. A null
    // result means there is nothing to emit, so the statement is just removed.
    CG::Stmt* replacement = fLoweringService->lowerDelegatedNode(aCfg, aNode, fCtxInfo);
    if (replacement == nullptr) {
        lowering::removeLoweredStmt(aNode, aCfg);
        return;
    }
    lowering::replaceStmt(aNode, aCfg, &fTypeChecker, [&](CG::CoreConstructionFacade& aFacade) {
        aFacade.append(replacement);
    });
}

void HighLevelNodeLowerer::zeroVarsOfCdrType46(CG::Node* aNode, CG::Cfg* aCfg) {
    lowering::replaceStmt(aNode, aCfg, &fTypeChecker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::Scope* scope = aCfg->scope();
        // A graph without a scope makes the loop run zero times; the statement is still removed,
        // with nothing in its place.
        for (CG::Symbol* member = scope != nullptr ? scope->first() : nullptr; member != nullptr;
             member = member->next()) {
            // The scope's list can hold symbols other than variables, so this test must come
            // before the unchecked cast.
            if (!CG::Var::isa(member)) continue;
            auto* var = static_cast<CG::Var*>(member);
            cdr::VarInfo const* info = fCtxInfo->getVarInfo(var);
            // Variables unknown to the coder context have no info and are left alone.
            if (info != nullptr && info->getVarType() == cdr::CDR_VAR_ZERO_RESET)
                aFacade.appendExprS(aFacade.assignE(var, aFacade.constE(aFacade.doubleC(0.0))));
        }
    });
}

void HighLevelNodeLowerer::initVariableSizeDims(CG::Node* aNode, CG::Cfg* aCfg) {
    lowering::replaceStmt(aNode, aCfg, &fTypeChecker, [&](CG::CoreConstructionFacade& aFacade) {
        CG::NodeFactory factory(aCfg, &fTypeChecker);
        CG::Scope* scope = aCfg->scope();
        for (CG::Symbol* member = scope != nullptr ? scope->first() : nullptr; member != nullptr;
             member = member->next()) {
            if (!CG::Var::isa(member)) continue;
            auto* var = static_cast<CG::Var*>(member);
            if (!CG::DynamicMatrixType::isa(var->type())) continue;
            cdr::VarInfo const* info = fCtxInfo->getVarInfo(var);
            if (info == nullptr || keepsItsDimensionSizes(info->getVarType())) continue;
            // Qualifiers are stripped first, since the cast needs the matrix type itself.
            auto* type = static_cast<CG::DynamicMatrixType*>(var->type()->unqualified());
            for (int i = 0; i < type->numDimensions(); ++i) {
                std::uint64_t size = 0;
                // The flag is tested before the size, so a flagged dimension starts at 0 even if
                // its size is 1. With dimension 0 flagged, dimension 1 unflagged of size 1 and
                // dimension 2 unflagged of size 5, the code emits size[0] := 0 and size[1] := 1,
                // and nothing for dimension 2.
                if (type->dimensionFlag(i))
                    size = 0;
                else if (type->dimensionSize(i) == CG::Size64(1))
                    size = 1;
                else
                    continue;
                CG::Expr* dimension = factory.matrixDimSizeRefExpr(
                    aFacade.varE(var), aFacade.constE(aFacade.indexC(i)), nullptr);
                aFacade.appendExprS(
                    aFacade.assignE(dimension, aFacade.constE(aFacade.uint32C(size))));
            }
        }
    });
}

bool HighLevelNodeLowerer::int64ChecksApply() const {
    cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
    if (chartCoder == nullptr) return false;
    ir::Chart chart = chartCoder->getChart();
    // A missing chart coder or an empty chart handle counts as no checks, and the handle is tested
    // before it is dereferenced.
    return chart && chart->chartExtraChecksFlag && chart->getActionLanguage() != 1;
}

CG::Var* HighLevelNodeLowerer::getCGVarForMatrixParameterInitialValue(char const* aName) const {
    CG::Var* paramVar = nullptr;
    if (cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder()) {
        if (CG::Scope* matrices = chartCoder->getMatrixParameterScope())
            paramVar = matrices->findVar(aName);
        // The parameter scope is searched only when the matrix scope is absent or lacks the name,
        // so a matrix parameter wins when both hold it.
        if (paramVar == nullptr && chartCoder->getParameterScope() != nullptr)
            paramVar = chartCoder->getParameterScope()->findVar(aName);
    }
    // Callers get no null to handle: a name found in neither scope, or a context without a chart
    // coder, fails here.
    CG_ASSERT(paramVar != nullptr);
    return paramVar;
}

} // namespace QV::xform
