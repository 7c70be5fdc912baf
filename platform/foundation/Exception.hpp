#pragma once
// The exception base of the environment. Exceptions that end a run derive from it, so that a host
// can tell them from its own failures.

#include <exception>
#include <string>
#include <utility>

namespace foundation::core::except {

/// Marks an exception that the environment raised on purpose, as opposed to a fault.
class IInternalException {
public:
    virtual ~IInternalException() = default;
    virtual char const* what() const noexcept = 0;
};

/// Joins an interface with a standard base; the third argument is reserved and always void.
template <class Interface, class StdBase, class Reserved>
class Exception : public Interface, public StdBase {
public:
    explicit Exception(std::string aText = {}) : fText(std::move(aText)) {}

    char const* what() const noexcept override { return fText.c_str(); }

private:
    std::string fText;
};

} // namespace foundation::core::except
