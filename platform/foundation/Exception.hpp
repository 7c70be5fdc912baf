#pragma once
// The exception base of the environment. Exceptions that end a run on purpose derive from
// Exception<IInternalException, std::exception, void>, so that a host can tell them from faults.

#include "foundation/Utf.hpp"

#include <boost/exception/exception.hpp>

#include <exception>
#include <memory>
#include <string>

namespace foundation::core::except {

class IException {
public:
    virtual ~IException() = default;
    virtual char const* what() const noexcept = 0;
    /// Text conversions between the narrow and the UTF-16 form.
    virtual std::string convert_str(std::u16string const& aText) { return utf16ToUtf8(aText); }
    virtual std::u16string convert_str(std::string const& aText) const {
        return utf8ToUtf16(aText);
    }
};

/// An exception raised on purpose, which can be copied and raised again without knowing its type.
class IInternalException : public IException {
public:
    virtual std::unique_ptr<IInternalException> clone() const = 0;
    [[noreturn]] virtual void rethrow() const = 0;
};

/// Carries, besides its text, the error information of Boost.Exception; a default-constructed one
/// has none (no throw function, file or line).
template <class Interface, class StdBase, class Reserved>
class Exception : public Interface, public StdBase, public boost::exception {
public:
    Exception() = default;
    explicit Exception(std::string aText) : fText(std::move(aText)) {}

    char const* what() const noexcept override { return fText.c_str(); }
    /// The standard base's own text, converted to UTF-16.
    virtual std::u16string ToUstringImpl() const {
        return this->convert_str(std::string(StdBase::what()));
    }

private:
    std::string fText;
};

} // namespace foundation::core::except
