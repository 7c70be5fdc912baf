#include "type/ReplaceRefsByVals.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/transform/ReplaceRefWithVal.hpp"
#include "framework/Dictionary.hpp"

QV_XFORM_REGISTER(ReplaceRefsByVals)

namespace QV::xform {

void ReplaceRefsByVals::processFcn(CG::Fcn* aFcn) const {
    CG::cg_classic2core_replaceRefWithVal(aFcn);
    aFcn->cfg()->makeCompact();
}

} // namespace QV::xform
