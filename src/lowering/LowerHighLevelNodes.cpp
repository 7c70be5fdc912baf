/*
 * Walks each function's graph once, in order, and hands the chart coder's statements and the
 * display statements to one lowerer shared by all functions, which edits the graph in place. The
 * graph is compacted once, after the walk.
 */
#include "lowering/LowerHighLevelNodes.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "tag/CGStringTag.hpp"

QV_XFORM_REGISTER(LowerHighLevelNodes)

namespace QV::xform {

// The base gets a null coder, so the coder is reached through the lowerer and not through the
// base's field.
LowerHighLevelNodes::LowerHighLevelNodes(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, nullptr) {
    ErrorManager* errors = aServices->getErrorManager();
    fLowerer =
        std::make_unique<HighLevelNodeLowerer>(aServices->getLoweringService(), errors, aCoder);
    // The data initialisation tags what it fetches from the workspace.
    tag::CGStringTag::registerCategory(aCoder->getCtx());
}

LowerHighLevelNodes::~LowerHighLevelNodes() = default;

void LowerHighLevelNodes::processFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    // The walk moves on after the lowering, which has usually removed the statement.
    for (CG::OrderedCfgNodeIterator walk(cfg); CG::Node* node = walk.current(); walk.advance()) {
        if (!node->isStmt()) continue;
        // Both ends of the range count as chart statements; the display test is reached only by
        // kinds outside it.
        if (node->kind() >= CDR_FIRST_NODE_KIND && node->kind() <= CDR_LAST_NODE_KIND)
            fLowerer->dispatchHighLevelNode(node, cfg);
        else if (CG::DisplayStmt::isa(node))
            fLowerer->lowerDisplayStmt(node, cfg);
    }
    cfg->makeCompact();
}

} // namespace QV::xform
