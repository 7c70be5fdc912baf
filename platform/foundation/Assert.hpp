#pragma once
// Broken invariants. Every check is on in every build type: a failed one reaches the installed
// handler with the real file and line, and never falls through into undefined behaviour.

#include <string>

namespace foundation {

/// Thrown by the default handler. It is deliberately not a std::exception, so that code which
/// catches std::exception to fall back from an ordinary failure cannot swallow a broken invariant.
class AssertionFailure {
public:
    AssertionFailure(std::string aFile, int aLine, std::string aMessage);

    char const* what() const noexcept { return fWhat.c_str(); }
    std::string const& file() const noexcept { return fFile; }
    int line() const noexcept { return fLine; }
    /// The formatted report, without file and line ("In f: Assertion failed: x != nullptr").
    std::string const& message() const noexcept { return fMessage; }

private:
    std::string fFile;
    int fLine;
    std::string fMessage;
    std::string fWhat;
};

/// A handler must not return; if one does, the default one runs after it.
using AssertionHandler = void (*)(char const* aFile, int aLine, char const* aMessage);

/// Installs a handler and answers the previous one; null restores the default, which throws.
AssertionHandler setAssertionHandler(AssertionHandler aHandler) noexcept;

/// "In <function>: Assertion failed: <condition>".
[[noreturn]] void assertionFailed(char const* aFile, int aLine, char const* aFunction,
                                  char const* aCondition);
/// "In <function>: <text>", for invariants that carry a sentence of their own.
[[noreturn]] void assertionFailedWithText(char const* aFile, int aLine, char const* aFunction,
                                          std::string const& aText);

} // namespace foundation

/// The IR library's assertion handler: hands the formatted report to the installed handler.
[[noreturn]] void client_assertion_failed(char const* aFile, int aLine, char const* aMessage);

#define CG_ASSERT(aCondition)                                                                      \
    ((aCondition) ? static_cast<void>(0)                                                           \
                  : ::foundation::assertionFailed(__FILE__, __LINE__, __func__, #aCondition))

#define CG_ASSERT_TEXT(aCondition, aText)                                                          \
    ((aCondition) ? static_cast<void>(0)                                                           \
                  : ::foundation::assertionFailedWithText(__FILE__, __LINE__, __func__, (aText)))

#define CG_FAIL(aText) ::foundation::assertionFailedWithText(__FILE__, __LINE__, __func__, (aText))
