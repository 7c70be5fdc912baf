#pragma once

namespace QV::xform {

/// State handed between transforms, the type checker and the caller through the coder context,
/// which keeps one memento per class. A subclass is declared beside the code that writes it, or
/// beside the transform that reads it when the caller writes it.
class Memento {
public:
    virtual ~Memento() = default;
};

} // namespace QV::xform
