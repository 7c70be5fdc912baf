#include "cg_ir/util_prim/map/Map.hpp"

namespace CG {

std::uint32_t IdComparator<SymbolicSize*>::hashCode(SymbolicSize* aKey) {
    return pointerHashCode(aKey);
}

bool IdComparator<SymbolicSize*>::equal(SymbolicSize* aLeft, SymbolicSize* aRight) {
    return aLeft == aRight;
}

} // namespace CG
