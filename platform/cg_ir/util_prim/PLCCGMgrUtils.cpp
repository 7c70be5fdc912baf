/*
 * Keeps the setting in one flag private to this source, false until the setter is called.
 */
#include "cg_ir/util_prim/PLCCGMgrUtils.hpp"

namespace CG {

namespace {
bool sTargetIndependentTemporal = false;
} // namespace

bool PLCCGMgrUtils::targetIndependentTemporal() { return sTargetIndependentTemporal; }

void PLCCGMgrUtils::setTargetIndependentTemporal(bool aIndependent) {
    sTargetIndependentTemporal = aIndependent;
}

} // namespace CG
