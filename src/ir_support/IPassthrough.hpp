#pragma once

namespace QV::xform {

/// An interface that passes an object through unchanged; kept for other libraries.
class IPassthrough {
public:
    virtual ~IPassthrough() = default;
};

} // namespace QV::xform
