// The library's own instances of the IR's header templates.

#include "cg_ir/util_prim/map/Map.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"

#include <utility>

namespace CG {
class Var;
class Fcn;
class MatrixType;
} // namespace CG

namespace CG {

// Position of each data variable in the data-written vector.
template class Map<Var*, int, IdComparator<Var*>>;
template class ConstMapIterator<Var*, int>;

// Sets of symbolic sizes, and the equal and greater-than relations between sizes.
template class Map<SymbolicSize*, SymbolicSize*, IdComparator<SymbolicSize*>>;
template class Set<SymbolicSize*, IdComparator<SymbolicSize*>>;
template class IdSet<SymbolicSize*>;
template class ConstMapIterator<SymbolicSize*, SymbolicSize*>;
template class Map<SymbolicSize*, IdSet<SymbolicSize*>, IdComparator<SymbolicSize*>>;
template class IdMap<SymbolicSize*, IdSet<SymbolicSize*>,
                     MapStorageEntry<SymbolicSize*, IdSet<SymbolicSize*>>>;
template class ConstMapIterator<SymbolicSize*, IdSet<SymbolicSize*>>;

// Per-variable records: pairs of variables, functions, and matrix types before a resize.
template class Map<Var*, std::pair<Var*, Var*>, IdComparator<Var*>>;
template class IdMap<Var*, std::pair<Var*, Var*>, MapStorageEntry<Var*, std::pair<Var*, Var*>>>;
template class ConstMapIterator<Var*, std::pair<Var*, Var*>>;
template class Map<Var*, Fcn*, IdComparator<Var*>>;
template class IdMap<Var*, Fcn*, MapStorageEntry<Var*, Fcn*>>;
template class ConstMapIterator<Var*, Fcn*>;
template class Map<Var*, MatrixType*, IdComparator<Var*>>;
template class IdMap<Var*, MatrixType*, MapStorageEntry<Var*, MatrixType*>>;
template class ConstMapIterator<Var*, MatrixType*>;

} // namespace CG
