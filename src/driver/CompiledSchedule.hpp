#pragma once
// The executable schedule: a vertex per occurrence of a transform, holding its factory, and an
// edge from each vertex to each vertex that must run before it (the reverse of the text).

#include "qv_xform_export.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <cstddef>
#include <cstdint>

namespace QV::xform {
class AbstractTransformFactory;
}

namespace QV::xform::driver {

class ReadableSchedule;

struct VertexProp {
    enum Kind : std::int32_t { kStart = 0, kEnd = 1, kTransform = 2 };
    std::int32_t fKind = kStart;
    /// The transform's factory; null for START and END.
    AbstractTransformFactory* fFactory = nullptr;
};

class QV_XFORM_EXPORT CompiledSchedule {
public:
    using Graph =
        boost::adjacency_list<boost::vecS, boost::listS, boost::bidirectionalS,
                              boost::property<boost::vertex_index_t, std::size_t, VertexProp>,
                              boost::no_property, boost::no_property, boost::listS>;

    /// Compiles a schedule against the registry: every node must be START, END or name a
    /// registered transform (the text before the first "_").
    explicit CompiledSchedule(ReadableSchedule const& aReadable);
    /// A deep copy: vertices in order, edges in the order of the source's edge list.
    CompiledSchedule(CompiledSchedule const& aOther);
    CompiledSchedule& operator=(CompiledSchedule const& aOther);

    Graph& getGraph() { return fGraph; }
    Graph const& getGraph() const { return fGraph; }

private:
    Graph fGraph;
};

} // namespace QV::xform::driver
