/*
 * Leaves the range and precision check to the value's own fitsIn.
 */
#include "cg_ir/util_prim/FXPTools.hpp"

namespace CG::FXPTools {

bool fitsInType(FXP::DataValue const& aValue, FXP::DataType const& aType) {
    return aValue.fitsIn(aType);
}

} // namespace CG::FXPTools
