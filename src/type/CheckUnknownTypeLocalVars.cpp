#include "type/CheckUnknownTypeLocalVars.hpp"

#include "cg_ir/analysis/UseDef.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

#include <unordered_set>
#include <vector>

QV_XFORM_REGISTER(CheckUnknownTypeLocalVars)

namespace QV::xform {

namespace {

bool isCandidate(CG::Symbol const* aSymbol) {
    if (!CG::Var::isa(aSymbol)) return false;
    CG::Type* type = static_cast<CG::Var const*>(aSymbol)->type();
    return type != nullptr &&
           (type->typeKind() == CG::TypeKind::Unknown ||
            type->typeKind() == CG::TypeKind::BlockString) &&
           !type->isImported();
}

/// What a write is reported on: the value that an assignment stores, or the writing node itself
/// (an increment, a call's output, a loop head).
CG::Node* reportedNode(CG::Node* aWriter) {
    if (CG::isAssignmentKind(aWriter->kind()) && aWriter->numSlots() > 1 &&
        aWriter->slot(1) != nullptr)
        return aWriter->slot(1);
    return aWriter;
}

} // namespace

void CheckUnknownTypeLocalVars::processFcn(CG::Fcn* aFcn) const {
    CG::Scope* locals = aFcn->localScope();
    if (locals == nullptr) return;
    std::vector<CG::Var*> candidates;
    for (CG::Symbol* symbol : *locals)
        if (isCandidate(symbol)) candidates.push_back(static_cast<CG::Var*>(symbol));
    if (candidates.empty()) return;

    CG::Cfg* cfg = aFcn->cfg();
    CG::CoreDomainTypeChecker checker(cfg->ctx());
    CG::NodeFactory nodes(cfg, &checker);
    // One edge object: the definitions follow the start in the order of the locals.
    CG::Edge* startEdge = cfg->startEdge();
    std::vector<CG::VarExpr*> artificial;
    for (CG::Var* var : candidates) {
        CG::VarExpr* target = nodes.varExpr(var);
        cfg->insertStmt(startEdge, nodes.exprStmt(nodes.virtualAssignExpr(target)));
        artificial.push_back(target);
    }

    // One computation serves every candidate; the chains of the other variables are not needed,
    // so that their cost does not grow with every write of the function.
    std::unordered_set<CG::Var*> const counted(candidates.begin(), candidates.end());
    CG::UseDefParams params{8, 1, true, 0, [&counted](CG::Var* aVar, CG::Fcn*) {
                                return counted.count(aVar) != 0 ? aVar : nullptr;
                            }};
    CG::UseDef chains(cfg, params);
    chains.doit();
    ErrorManager* errors = fServices->getErrorManager();
    for (CG::VarExpr* definition : artificial)
        for (auto later = chains.def_def_invs(definition); later.hasCurrent(); later.advance()) {
            CG::Node* def = later.current();
            CG::Stmt* defExprStmt = def->rootStmt();
            CG_ASSERT(defExprStmt != nullptr);
            // The writer is whatever holds the written variable, however deep in its statement.
            CG::Node* writer = def->parent();
            if (writer == nullptr || writer->op() == CG::Op::VIRTUAL_ASSIGN_EXPR) continue;
            errors->reportError(reportedNode(writer),
                                Quorvel::detail::makeMessage(Quorvel::detail::kCdr,
                                                             "UnknownTypeCustomCodeVarUsed"));
        }
}

} // namespace QV::xform
