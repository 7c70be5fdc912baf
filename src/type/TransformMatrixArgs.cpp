#include "type/TransformMatrixArgs.hpp"

#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

#include <utility>
#include <vector>

QV_XFORM_REGISTER(TransformMatrixArgsForCustomCodeFcns)
QV_XFORM_REGISTER(TransformMatrixArgsForPxArrayFcns)
QV_XFORM_REGISTER(TransformMatrixArgsForSpecialScopeFcns)

namespace QV::xform {

namespace {

using CG::transform::MajorityLoweringTools;

/// The state of one function's rewrite.
class MatrixArgsWorker {
public:
    explicit MatrixArgsWorker(CG::Cfg* aCfg) : fTypes(aCfg->ctx()), fNodes(aCfg, nullptr) {}

    /// The target calls of the statement, nested ones before those that hold them; nothing
    /// changes yet.
    void collect(CG::Stmt* aStmt, std::function<bool(CG::Fcn*)> const& aIsTarget) {
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(aStmt)) {
            if (MajorityLoweringTools::isFlipMajorityExpr(call)) continue;
            CG::Fcn* callee = call->calleeFcnOrNull();
            if (callee != nullptr && aIsTarget(callee)) fCalls.push_back(call);
        }
    }

    /// Rewrites the collected calls and forgets them.
    void rewrite(ErrorManager* aErrors) {
        for (CG::CallExpr* call : fCalls) {
            for (std::uint32_t i = 0; i < call->numInputs(); ++i) passByAddress(call->input(i));
            CG::Node* parent = call->parent();
            bool expanded = parent != nullptr && (CG::MatrixStaticExpandExpr::isa(parent) ||
                                                  CG::MatrixExpandExpr::isa(parent));
            if (expanded && aErrors != nullptr)
                aErrors->reportError(call,
                                     Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext());
        }
        fCalls.clear();
    }

    bool hasFlippedArguments() const { return fFlipped; }

private:
    void passByAddress(CG::Expr* aArgument) {
        if (aArgument == nullptr) return;
        bool flipped = MajorityLoweringTools::isFlipMajorityExpr(aArgument);
        CG::Expr* value = flipped ? static_cast<CG::CallExpr*>(aArgument)->input(0) : aArgument;
        if (value == nullptr || !CG::MatrixType::isa(value->type())) return;
        CG::Var* read = nullptr;
        if (!CG::ExprTools::canBeFcnInput(value, read, true)) return;
        CG::Expr* address = CG::ExprTools::takeAddress(fNodes, fTypes, value, true);
        address->propagateTags(value, value->ctx());
        value->replaceWith(address);
        value->overwriteAllFlags(value->flags() | CG::kReplacedFlag);
        if (CG::Cfg* cfg = value->cfg(); cfg != nullptr) cfg->noteChanged();
        fFlipped = fFlipped || flipped;
    }

    CG::TypeFactory fTypes;
    CG::NodeFactory fNodes;
    std::vector<CG::CallExpr*> fCalls;
    bool fFlipped = false;
};

} // namespace

void transformMatrixArgs(CG::Fcn* aFcn, std::function<bool(CG::Fcn*)> aIsTarget,
                         ErrorManager* aErrors) {
    CG::Cfg* cfg = aFcn->cfg();
    MatrixArgsWorker worker(cfg);
    // A statement at a time, compacted at once, while its nodes are still in the cache; a rewrite
    // stays within its statement.
    for (CG::Stmt* stmt : CG::statements(cfg)) {
        worker.collect(stmt, aIsTarget);
        worker.rewrite(aErrors);
        cfg->makeCompact();
    }
    if (worker.hasFlippedArguments())
        MajorityLoweringTools::makeMajorityTypeCorrect(
            aFcn, CG::transform::RemoveExistingFlipMajority::Remove, nullptr);
    cfg->makeCompact();
}

void TransformMatrixArgsForCustomCodeFcns::processFcn(CG::Fcn* aFcn) const {
    cdr::CtxCoder const* coder = fCtxCoder;
    transformMatrixArgs(
        aFcn, [coder](CG::Fcn* aCallee) { return coder->isCustomCodeFcn(aCallee); },
        fServices->getErrorManager());
}

void TransformMatrixArgsForPxArrayFcns::processFcn(CG::Fcn* aFcn) const {
    CG::Scope* scope = fCtxCoder->getScopeForPxArrayFcns();
    transformMatrixArgs(
        aFcn, [scope](CG::Fcn* aCallee) { return scope != nullptr && aCallee->scope() == scope; },
        fServices->getErrorManager());
}

void TransformMatrixArgsForSpecialScopeFcns::processFcn(CG::Fcn* aFcn) const {
    CG::Scope* scope = fCtxCoder->getScopeForExternalPrototypes();
    transformMatrixArgs(
        aFcn, [scope](CG::Fcn* aCallee) { return scope != nullptr && aCallee->scope() == scope; },
        fServices->getErrorManager());
}

} // namespace QV::xform
