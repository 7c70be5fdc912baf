/*
 * Formats a failed check as "In function: text" and hands it, with its file and line, to a
 * process-wide handler. Both formatting functions end in client_assertion_failed, which falls back
 * to throwing AssertionFailure.
 */
#include "foundation/Assert.hpp"

#include <atomic>

namespace foundation {

namespace {

[[noreturn]] void throwingHandler(char const* aFile, int aLine, char const* aMessage) {
    throw AssertionFailure(aFile != nullptr ? aFile : "", aLine,
                           aMessage != nullptr ? aMessage : "");
}

std::atomic<AssertionHandler> sHandler{nullptr};

} // namespace

// By the time fWhat is built, the parameters have been moved from, so it reads the members; it
// must stay declared after them.
AssertionFailure::AssertionFailure(std::string aFile, int aLine, std::string aMessage)
    : fFile(std::move(aFile)), fLine(aLine), fMessage(std::move(aMessage)),
      fWhat(fFile + ":" + std::to_string(fLine) + ": " + fMessage) {}

AssertionHandler setAssertionHandler(AssertionHandler aHandler) noexcept {
    return sHandler.exchange(aHandler);
}

void assertionFailed(char const* aFile, int aLine, char const* aFunction, char const* aCondition) {
    std::string message = std::string("In ") + aFunction + ": Assertion failed: " + aCondition;
    client_assertion_failed(aFile, aLine, message.c_str());
}

void assertionFailedWithText(char const* aFile, int aLine, char const* aFunction,
                             std::string const& aText) {
    std::string message = std::string("In ") + aFunction + ": " + aText;
    client_assertion_failed(aFile, aLine, message.c_str());
}

} // namespace foundation

void client_assertion_failed(char const* aFile, int aLine, char const* aMessage) {
    // One load into a local, so a concurrent setAssertionHandler cannot swap in null between test
    // and call.
    if (foundation::AssertionHandler handler = foundation::sHandler.load())
        handler(aFile, aLine, aMessage);
    foundation::throwingHandler(aFile, aLine, aMessage);
}
