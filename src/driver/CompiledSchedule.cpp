/*
 * Translates schedules between the named text graph and the executable graph of factories, in both
 * directions. Compiling turns each node name into a kind and a registry factory and reverses the
 * edges, so that a vertex's out-edges lead to what must run first; the way back reverses them
 * again and makes up numbered names. Vertex indices are all zero after compiling, so code that
 * needs distinct ones must number them first, as pruning in the driver does.
 */
#include "driver/CompiledSchedule.hpp"

#include "driver/ReadableSchedule.hpp"
#include "framework/Dictionary.hpp"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace QV::xform::driver {

namespace {

// The name is cut at the first underscore: "Foo_12" looks up "Foo", and "START_1" counts as START.
// Without an underscore, find gives npos and substr keeps the whole name. An unregistered name
// throws UnknownTransformError out of the compiling constructor.
VertexProp propertyOf(std::string const& aName) {
    std::string identifier = aName.substr(0, aName.find('_'));
    if (identifier == "START") return {VertexProp::kStart, nullptr};
    if (identifier == "END") return {VertexProp::kEnd, nullptr};
    return {VertexProp::kTransform, Dictionary::get().get(identifier)};
}

// Appends to aTo, so a caller that wants an exact copy must pass an empty graph.
void copyGraph(CompiledSchedule::Graph const& aFrom, CompiledSchedule::Graph& aTo) {
    using Vertex = CompiledSchedule::Graph::vertex_descriptor;
    // With listS storage a vertex descriptor belongs to one graph, so the edges can be rebuilt
    // only through this map.
    std::map<Vertex, Vertex> copies;
    for (Vertex vertex : boost::make_iterator_range(boost::vertices(aFrom))) {
        Vertex copy = boost::add_vertex(aTo);
        // The index is a property beside the bundled VertexProp, and the next assignment does not
        // carry it over.
        boost::get(boost::vertex_index, aTo)[copy] = boost::get(boost::vertex_index, aFrom)[vertex];
        aTo[copy] = aFrom[vertex];
        copies.emplace(vertex, copy);
    }
    for (auto edge : boost::make_iterator_range(boost::edges(aFrom)))
        boost::add_edge(copies.at(boost::source(edge, aFrom)),
                        copies.at(boost::target(edge, aFrom)), aTo);
}

} // namespace

CompiledSchedule::CompiledSchedule(ReadableSchedule const& aReadable) {
    auto const& text = aReadable.getGraph();
    // Text vertices are stored in a vector, so their descriptors are 0 to n-1 and serve directly
    // as subscripts here.
    std::vector<Graph::vertex_descriptor> vertexOf;
    vertexOf.reserve(boost::num_vertices(text));
    for (auto vertex : boost::make_iterator_range(boost::vertices(text))) {
        Graph::vertex_descriptor compiled = boost::add_vertex(fGraph);
        // Only a placeholder: pruning may still remove vertices, and the final numbers are given
        // after that.
        boost::get(boost::vertex_index, fGraph)[compiled] = 0;
        fGraph[compiled] = propertyOf(boost::get(boost::vertex_name, text, vertex));
        vertexOf.push_back(compiled);
    }
    // Compiled edges point from a transform to those that must run before it, in ascending text
    // index of the latter; the order of the edge statements has no influence.
    for (auto vertex : boost::make_iterator_range(boost::vertices(text)))
        for (auto edge : boost::make_iterator_range(boost::out_edges(vertex, text)))
            boost::add_edge(vertexOf[boost::target(edge, text)], vertexOf[vertex], fGraph);
}

CompiledSchedule::CompiledSchedule(CompiledSchedule const& aOther) {
    copyGraph(aOther.fGraph, fGraph);
}

CompiledSchedule& CompiledSchedule::operator=(CompiledSchedule const& aOther) {
    if (this == &aOther) return *this;
    // The copy is completed in a local graph before fGraph is touched, so an exception in
    // copyGraph leaves this schedule as it was.
    Graph graph;
    copyGraph(aOther.fGraph, graph);
    fGraph.swap(graph);
    return *this;
}

ReadableSchedule::ReadableSchedule(CompiledSchedule const& aCompiled) {
    registerNodeIds();
    auto const& compiled = aCompiled.getGraph();
    std::map<CompiledSchedule::Graph::vertex_descriptor, Graph::vertex_descriptor> vertexOf;
    std::map<std::string, unsigned> occurrences;
    for (auto vertex : boost::make_iterator_range(boost::vertices(compiled))) {
        VertexProp const& prop = compiled[vertex];
        std::string name;
        if (prop.fKind == VertexProp::kStart) {
            name = "START";
        } else if (prop.fKind == VertexProp::kEnd) {
            name = "END";
        } else {
            std::string const& transform = prop.fFactory->getName();
            // Each transform counts from zero in vertex order, so A, B, A become A_0, B_0, A_1.
            // The suffix keeps repeated occurrences apart as DOT nodes.
            name = transform + "_" + std::to_string(occurrences[transform]++);
        }
        vertexOf.emplace(vertex, boost::add_vertex(name, fGraph));
    }
    // Swapping the ends restores the text's direction: a compiled edge from B to A, meaning B
    // needs A, is written as A to B.
    for (auto edge : boost::make_iterator_range(boost::edges(compiled)))
        boost::add_edge(vertexOf.at(boost::target(edge, compiled)),
                        vertexOf.at(boost::source(edge, compiled)), fGraph);
}

} // namespace QV::xform::driver
