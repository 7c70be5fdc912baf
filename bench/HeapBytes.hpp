#pragma once
// The heap memory that the benchmark process holds, counted by replacing the global allocation
// functions. It takes in the memory pools' chunks as well as every container's storage, so the
// difference across making an object is all that the object owns.

#include <cstddef>

namespace QvBench {

/// Bytes of heap memory held right now, as the allocator reports the blocks' usable sizes.
std::size_t heapBytesInUse();

} // namespace QvBench
