/*
 * Compiles a schedule, takes out the transforms that their factories want skipped, and runs the
 * rest by a depth-first search. Compiled edges lead from a vertex to what it needs, so the order
 * in which vertices finish is the order in which transforms run. Pruning happens once, at
 * construction, and also numbers the vertices without gaps; the search depends on those numbers
 * for its colour table. A run leaves the schedule unchanged, so it can be repeated.
 */
#include "driver/Driver.hpp"

#include "framework/AbstractTransform.hpp"
#include "framework/Dictionary.hpp"

#include <boost/graph/depth_first_search.hpp>
#include <boost/graph/exception.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace QV::xform::driver {

namespace {

using Graph = CompiledSchedule::Graph;
using Vertex = Graph::vertex_descriptor;

/// Runs a transform the moment its vertex is finished, that is after all that it needs.
class RunVisitor : public boost::default_dfs_visitor {
public:
    RunVisitor(Services const* aServices, cdr::CtxCoder const* aCoder, CG::Scope* aScope)
        : fServices(aServices), fCoder(aCoder), fScope(aScope) {}

    // A back edge reaches a vertex that is still being explored, so that vertex would need itself;
    // a self-loop counts too. The throw comes in the middle of the search, when transforms
    // finished earlier have already been applied.
    void back_edge(Graph::edge_descriptor, Graph const&) const { throw boost::not_a_dag(); }

    void finish_vertex(Vertex aVertex, Graph const& aGraph) const {
        VertexProp const& prop = aGraph[aVertex];
        // START and END only shape the order. They carry a null factory, so they must leave before
        // the create call.
        if (prop.fKind != VertexProp::kTransform) return;
        std::unique_ptr<AbstractTransform> transform = prop.fFactory->create(fServices, fCoder);
        transform->apply(fScope);
    }

private:
    Services const* fServices;
    cdr::CtxCoder const* fCoder;
    CG::Scope* fScope;
};

// The out-edge lists are vectors, which accept parallel edges, so a caller that wants none has to
// look first.
bool hasEdge(Vertex aFrom, Vertex aTo, Graph const& aGraph) {
    for (auto edge : boost::make_iterator_range(boost::out_edges(aFrom, aGraph)))
        if (boost::target(edge, aGraph) == aTo) return true;
    return false;
}

} // namespace

Driver::Driver(Services const* aServices, cdr::CtxCoder const* aCoder,
               ReadableSchedule const& aSchedule)
    : fServices(aServices), fCtxCoder(aCoder), fSchedule(aSchedule) {
    // Needed even when nothing is skipped, because run relies on the indices assigned at the end
    // of prune.
    prune();
}

// With no vertices, neither skip nor create is called, so the null pointers are never used.
Driver::Driver() : fServices(nullptr), fCtxCoder(nullptr), fSchedule(ReadableSchedule()) {}

void Driver::prune() {
    Graph& graph = fSchedule.getGraph();
    auto [it, end] = boost::vertices(graph);
    while (it != end) {
        // The iterator moves on before the vertex can be removed; removing one list element leaves
        // iterators to the others valid.
        Vertex vertex = *it++;
        VertexProp const& prop = graph[vertex];
        if (prop.fKind != VertexProp::kTransform || !prop.fFactory->skip(fServices, fCtxCoder))
            continue;
        // Whatever needed the skipped transform now needs what it needed. The lists are read
        // before any edge is added, a self-loop goes with the vertex, and a bypass that exists
        // already is not added twice: the run order is the same either way.
        std::vector<Vertex> needers;
        std::vector<Vertex> needed;
        for (auto edge : boost::make_iterator_range(boost::in_edges(vertex, graph)))
            if (boost::source(edge, graph) != vertex) needers.push_back(boost::source(edge, graph));
        for (auto edge : boost::make_iterator_range(boost::out_edges(vertex, graph)))
            if (boost::target(edge, graph) != vertex) needed.push_back(boost::target(edge, graph));
        // If C needs B and B needs A, skipping B adds the edge from C to A. Three needers and two
        // needed vertices give at most six new edges, and if either list is empty nothing is
        // linked.
        for (Vertex from : needers)
            for (Vertex to : needed)
                if (!hasEdge(from, to, graph)) boost::add_edge(from, to, graph);
        // Removing a vertex does not remove its edges, so they must be cleared first.
        boost::clear_vertex(vertex, graph);
        boost::remove_vertex(vertex, graph);
    }
    // Numbers the survivors 0 to n-1 in vertex order, replacing the zeros left by compiling.
    std::size_t index = 0;
    for (Vertex vertex : boost::make_iterator_range(boost::vertices(graph)))
        boost::get(boost::vertex_index, graph)[vertex] = index++;
}

void Driver::run(CG::Scope* aScope) const {
    Graph const& graph = fSchedule.getGraph();
    if (boost::num_vertices(graph) == 0) return;
    // One colour per vertex, found through its index. Two vertices with the same index would share
    // a colour, and the second would be taken for visited and never run.
    std::vector<boost::default_color_type> colors(boost::num_vertices(graph), boost::white_color);
    auto colorMap =
        boost::make_iterator_property_map(colors.begin(), boost::get(boost::vertex_index, graph));
    // If C needs A and B, in that edge order, a search from C finishes A, then B, then C.
    boost::depth_first_search(graph, RunVisitor(fServices, fCtxCoder, aScope), colorMap);
}

ReadableSchedule Driver::dumpSchedule() const { return ReadableSchedule(fSchedule); }

} // namespace QV::xform::driver
