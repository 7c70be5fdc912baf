/*
 * Reads and writes the text graph as DOT and keeps its property set tied to the right graph. The
 * set holds a map onto one graph's vertex names, so a copy registers its own names and does not
 * take over the other's map.
 */
#include "driver/ReadableSchedule.hpp"

#include <boost/graph/graphviz.hpp>

#include <istream>
#include <iterator>
#include <ostream>

namespace QV::xform::driver {

void ReadableSchedule::registerNodeIds() {
    fProperties.property("node_id", boost::get(boost::vertex_name, fGraph));
}

ReadableSchedule::ReadableSchedule(ReadableSchedule const& aOther) : fGraph(aOther.fGraph) {
    // A source with nothing registered gives a copy with nothing registered.
    if (aOther.fProperties.begin() != aOther.fProperties.end()) registerNodeIds();
}

ReadableSchedule& ReadableSchedule::operator=(ReadableSchedule const& aOther) {
    if (this == &aOther) return *this;
    fGraph = aOther.fGraph;
    // Registering adds an entry and does not replace one, so the set is emptied first.
    fProperties = boost::dynamic_properties();
    if (aOther.fProperties.begin() != aOther.fProperties.end()) registerNodeIds();
    return *this;
}

std::istream& operator>>(std::istream& aStream, ReadableSchedule& aSchedule) {
    // The names must be registered before parsing, because the reader stores each node identifier
    // through "node_id".
    aSchedule.registerNodeIds();
    aStream.unsetf(std::ios::skipws);
    // Takes everything left in the stream before parsing starts, so the input is consumed even if
    // parsing throws.
    std::string text{std::istreambuf_iterator<char>(aStream), std::istreambuf_iterator<char>()};
    boost::read_graphviz(text, aSchedule.getGraph(), aSchedule.getProperties(), "node_id");
    return aStream;
}

std::ostream& operator<<(std::ostream& aStream, ReadableSchedule const& aSchedule) {
    boost::write_graphviz_dp(aStream, aSchedule.getGraph(), aSchedule.getProperties(), "node_id");
    return aStream;
}

} // namespace QV::xform::driver
