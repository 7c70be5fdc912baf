/*
 * Hands the statement to its graph for removal once an asserting cast has accepted it.
 */
#include "lowering/StmtReplacement.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/stmt/Stmt.hpp"

namespace QV::xform::lowering {

void removeLoweredStmt(CG::Node* aStmt, CG::Cfg* aCfg) {
    aCfg->removeStmt(CG::Node::asserting_cast<CG::SeseStmt>(aStmt));
}

} // namespace QV::xform::lowering
