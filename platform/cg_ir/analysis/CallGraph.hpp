#pragma once
// The calls between the functions of one scope, and the cycles that they form.

#include "cg_ir/util_prim/array/Array.hpp"
#include "cg_ir/util_prim/map/Map.hpp"

#include <deque>

namespace CG {

class Scope;

class CallGraph {
public:
    /// The calls that the bodies of the scope's functions make to functions of the same scope; a
    /// call of anything else, or through a pointer, is no edge. A null scope has no functions.
    explicit CallGraph(Scope* aScope);
    CallGraph(CallGraph const&) = delete;
    CallGraph& operator=(CallGraph const&) = delete;
    ~CallGraph();

    /// The cycles: each strongly connected set of two or more functions, and each function that
    /// calls itself. A cycle is a ptr_xarray of its functions (CG::Fcn*) in the scope's member
    /// order, and the cycles follow one another in the member order of their first functions,
    /// which is the set's storage order. The arrays live as long as the graph.
    IdSet<ptr_xarray*> const& getCycles() const { return fCycles; }

private:
    std::deque<ptr_xarray> fArrays;
    IdSet<ptr_xarray*> fCycles;
};

} // namespace CG
