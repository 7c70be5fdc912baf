#pragma once
// How every lowering replaces a statement of the chart coder: a construction facade opened at the
// statement's in-port, so that what is appended goes before the statement in order of appending;
// then the facade is closed and the statement taken out of its graph.
//
//     replaceStmt(stmt, cfg, &checker, [&](CG::CoreConstructionFacade& f) {
//         f.appendExprS(f.assignE(counter, f.uint8E(0)));
//     });

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/stmt/Stmt.hpp"

namespace CG {
class TypeChecker;
struct MathModes;
} // namespace CG

namespace QV::xform::lowering {

/// Takes a lowered statement out of its graph; it must be a single-entry single-exit statement.
void removeLoweredStmt(CG::Node* aStmt, CG::Cfg* aCfg);

/// Builds the replacement of aStmt with aEmit on a facade before it, then removes aStmt.
template <class Emit>
void replaceStmt(CG::Node* aStmt, CG::Cfg* aCfg, CG::TypeChecker* aTypeChecker, Emit&& aEmit,
                 CG::MathModes const* aModes = nullptr) {
    CG::CoreConstructionFacade facade(aCfg->fcn(), aTypeChecker, aModes);
    facade.beginControlFlowStack(CG::Node::asserting_cast<CG::Stmt>(aStmt)->inPort(0));
    aEmit(facade);
    facade.endControlFlowStack();
    removeLoweredStmt(aStmt, aCfg);
}

} // namespace QV::xform::lowering
