/*
 * Walks the statements of eligible functions and appends their math calls to one list, which is
 * shared by all functions and reaches the coder context on destruction.
 */
#include "type/IdentifyVanillaCalls.hpp"

#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeTools.hpp"

#include <utility>

QV_XFORM_REGISTER(IdentifyVanillaCalls)

namespace QV::xform {

IdentifyVanillaCalls::IdentifyVanillaCalls(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, aCoder), fMemento(std::make_unique<VanillaCallsMemento>()) {}

// The coder context must outlive this object, and readers find the list only once it is gone.
IdentifyVanillaCalls::~IdentifyVanillaCalls() { fCtxCoder->storeMemento(std::move(fMemento)); }

void IdentifyVanillaCalls::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    // A function without coder info counts as ineligible; testing null first keeps the second test
    // from dereferencing it.
    if (info == nullptr || !info->isEligibleForTransforms()) return;
    CG::TypeFactory types(aFcn->ctx());
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return;
    // Nothing checks for duplicates, so processing a function twice would list its calls twice.
    for (CG::Stmt* stmt : CG::statements(cfg))
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
            if (type::getMathFunctionIfItExists(fCtxCoder, call, &types) != nullptr)
                fMemento->fCalls.push_back(call);
}

} // namespace QV::xform
