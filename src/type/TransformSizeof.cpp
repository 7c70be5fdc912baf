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

bool TransformSizeof::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder->getChartCoder() == nullptr;
}

void TransformSizeof::processFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    CG::NodeFactory factory(cfg, nullptr);
    std::vector<CG::CallExpr*> calls;
    for (CG::Stmt* stmt : CG::statements(cfg))
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
            if (fCtxCoder->isCustomCodeFcn(call->calleeFcn()) && type::isSizeofCall(call))
                calls.push_back(call);
    for (CG::CallExpr* call : calls) {
        CG::Expr* input = call->input(0);
        CG::SizeofExpr* size = factory.sizeofExpr(input != nullptr ? input->type() : nullptr);
        size->propagateTags(call, call->ctx());
        call->replaceWith(size);
        call->overwriteAllFlags(call->flags() | CG::kReplacedFlag);
        if (call->cfg() != nullptr) call->cfg()->noteReplacedNode();
    }
    cfg->makeCompact();
}

} // namespace QV::xform
