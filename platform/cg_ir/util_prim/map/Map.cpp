#include "cg_ir/util_prim/map/Map.hpp"

namespace CG {

std::int32_t const MapDummyBucket::MAP_DUMMY_BUCKET[1] = {MapInternal<void*, void*>::kEmpty};

} // namespace CG
