#pragma once

namespace QV::xform {

/// State handed between transforms, the type checker and the caller through the coder context,
/// which keeps one memento per class. Each subclass belongs to the part that writes it.
class Memento {
public:
    virtual ~Memento() = default;
};

} // namespace QV::xform
