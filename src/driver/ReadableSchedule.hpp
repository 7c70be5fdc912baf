#pragma once
// The schedule at the level of its text: a directed graph whose vertices are named by the DOT
// node identifiers (transform names, optionally with "_" and a suffix, and START and END). An
// edge from A to B means that A runs before B. The text carries no attributes.

#include "qv_xform_export.hpp"

#include <boost/graph/adjacency_list.hpp>
#include <boost/property_map/dynamic_property_map.hpp>

#include <iosfwd>
#include <string>

namespace QV::xform::driver {

class CompiledSchedule;

class QV_XFORM_EXPORT ReadableSchedule {
public:
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS,
                                        boost::property<boost::vertex_name_t, std::string>,
                                        boost::no_property, boost::no_property, boost::listS>;

    /// An empty schedule; nothing registered in the property set.
    ReadableSchedule() = default;
    /// The pruned schedule of a driver, with numbered occurrences: A_0, A_1, START, END.
    explicit ReadableSchedule(CompiledSchedule const& aCompiled);
    /// A copy binds the node identifiers to its own graph.
    ReadableSchedule(ReadableSchedule const& aOther);
    ReadableSchedule& operator=(ReadableSchedule const& aOther);

    Graph& getGraph() { return fGraph; }
    Graph const& getGraph() const { return fGraph; }
    boost::dynamic_properties& getProperties() { return fProperties; }
    boost::dynamic_properties const& getProperties() const { return fProperties; }

    /// Registers the vertex names under "node_id".
    void registerNodeIds();

private:
    Graph fGraph;
    boost::dynamic_properties fProperties;
};

/// Reads DOT text into the schedule, appending to what it holds. Failures are the graph
/// library's exceptions: an undirected graph, a syntax error, any attribute
/// ("Property not found: ").
QV_XFORM_EXPORT std::istream& operator>>(std::istream& aStream, ReadableSchedule& aSchedule);
/// Writes the schedule as DOT: vertices in index order, then edges in the order they were added.
QV_XFORM_EXPORT std::ostream& operator<<(std::ostream& aStream, ReadableSchedule const& aSchedule);

} // namespace QV::xform::driver
