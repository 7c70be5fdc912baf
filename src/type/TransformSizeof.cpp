#include "type/TransformSizeof.hpp"

#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeTools.hpp"

#include <vector>

QV_XFORM_REGISTER(TransformSizeof)

namespace QV::xform {

namespace {

void replaceBySizeOfItsOperand(CG::CallExpr* aCall, CG::NodeFactory& aFactory) {
    CG::Expr* input = aCall->input(0);
    CG::SizeofExpr* size = aFactory.sizeofExpr(input != nullptr ? input->type() : nullptr);
    size->propagateTags(aCall, aCall->ctx());
    aCall->replaceWith(size);
    aCall->overwriteAllFlags(aCall->flags() | CG::kReplacedFlag);
    if (aCall->cfg() != nullptr) aCall->cfg()->noteReplacedNode();
}

} // namespace

bool TransformSizeof::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder->getChartCoder() == nullptr;
}

void TransformSizeof::processFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    CG::NodeFactory factory(cfg, nullptr);
    std::vector<CG::CallExpr*> calls;
    // A statement's calls are all chosen before any of them is replaced, and a replacement
    // changes no other statement: each statement is rewritten and compacted while its nodes
    // are at hand.
    for (CG::Stmt* stmt : CG::statements(cfg)) {
        calls.clear();
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
            if (fCtxCoder->isCustomCodeFcn(call->calleeFcnOrNull()) && type::isSizeofCall(call))
                calls.push_back(call);
        for (CG::CallExpr* call : calls) replaceBySizeOfItsOperand(call, factory);
        if (!calls.empty()) cfg->makeCompact();
    }
    cfg->makeCompact();
}

} // namespace QV::xform
