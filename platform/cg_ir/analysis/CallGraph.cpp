/*
 * Finds the groups of functions in one scope that can call themselves, directly or through each
 * other. The constructor does all the work: it numbers the functions, turns their calls into graph
 * edges, lets Boost split the graph into strongly connected components, and copies the cyclic ones
 * into arrays.
 */
#include "cg_ir/analysis/CallGraph.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/strong_components.hpp>

#include <cstdint>
#include <vector>

namespace CG {

namespace {

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;

/// The functions of the scope in member order; those without a body make no calls but may be
/// called.
std::vector<Fcn*> functionsOf(Scope* aScope) {
    std::vector<Fcn*> fcns;
    for (Symbol* symbol : *aScope)
        if (Fcn::isa(symbol)) fcns.push_back(static_cast<Fcn*>(symbol));
    return fcns;
}

} // namespace

CallGraph::CallGraph(Scope* aScope) : fCycles(aScope != nullptr ? aScope->ctx()->pool() : nullptr) {
    if (aScope == nullptr) return;
    std::vector<Fcn*> const fcns = functionsOf(aScope);
    if (fcns.empty()) return;
    MemPool* pool = aScope->ctx()->pool();

    IdMap<Fcn*, std::uint32_t> vertexOf(pool);
    for (std::uint32_t i = 0; i < fcns.size(); ++i) vertexOf.put(fcns[i], i, nullptr);

    Graph graph(fcns.size());
    std::vector<bool> callsItself(fcns.size(), false);
    for (std::uint32_t caller = 0; caller < fcns.size(); ++caller) {
        Cfg* body = fcns[caller]->cfg();
        if (body == nullptr) continue;
        for (AbstractCallExpr* call : CfgExprWalk<AbstractCallExpr>(body)) {
            std::uint32_t const* callee = vertexOf.get(call->calleeFcnOrNull());
            if (callee == nullptr) continue;
            boost::add_edge(caller, *callee, graph);
            // A component of one function looks the same with or without a self-call, so that is
            // noted here.
            if (*callee == caller) callsItself[caller] = true;
        }
    }

    std::vector<std::uint32_t> component(fcns.size());
    std::uint32_t const numComponents = boost::strong_components(
        graph, boost::make_iterator_property_map(component.begin(),
                                                 boost::get(boost::vertex_index, graph)));
    std::vector<std::int64_t> size(numComponents, 0);
    // The sizes must be complete before the next loop, which creates each array at its final
    // length.
    for (std::uint32_t c : component) ++size[c];

    // Walking the functions in member order opens each cycle at its first member and fills it in
    // the same order.
    std::vector<ptr_xarray*> cycleOf(numComponents, nullptr);
    std::vector<std::int64_t> filled(numComponents, 0);
    for (std::uint32_t v = 0; v < fcns.size(); ++v) {
        std::uint32_t const c = component[v];
        // If f and g call each other, h calls itself and k calls neither itself nor a caller of
        // its own, the sizes are 2, 1 and 1: only k is skipped.
        if (size[c] == 1 && !callsItself[v]) continue;
        if (cycleOf[c] == nullptr) {
            // The deque keeps its elements in place as it grows, so the pointers held in cycleOf
            // and fCycles stay valid.
            cycleOf[c] = &fArrays.emplace_back(pool, size[c]);
            fCycles.put(cycleOf[c], cycleOf[c], nullptr);
        }
        (*cycleOf[c])[filled[c]++] = fcns[v];
    }
}

CallGraph::~CallGraph() = default;

} // namespace CG
