#pragma once
// The message record of every diagnostic: a component, an identifier and positional arguments.
// The caller's error manager turns it into text; nothing here formats a message.

#include "foundation/Assert.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace resource_core {

class BaseMsgID {
public:
    /// One argument: a signed integer, a narrow string, or a UTF-16 string (full names of chart
    /// objects and variables).
    using Argument = std::variant<long, std::string, std::u16string>;

    /// The record holds aNumArgs arguments, each the integer 0, until the reporting code sets them.
    BaseMsgID(std::string_view aComponent, std::string_view aIdentifier, std::uint32_t aNumArgs)
        : fArgs(aNumArgs, Argument{0L}), fComponent(aComponent), fIdentifier(aIdentifier) {}

    BaseMsgID(BaseMsgID const&) = default;
    BaseMsgID& operator=(BaseMsgID const&) = default;

    std::string const& component() const { return fComponent; }
    std::string const& identifier() const { return fIdentifier; }
    std::vector<Argument> const& args() const { return fArgs; }
    std::size_t numArgs() const { return fArgs.size(); }

    /// The pre-filled argument at aIndex, to be assigned; the count never changes. An index past
    /// the end is a broken invariant, not an ordinary failure that a caller might catch.
    Argument& arg(std::size_t aIndex) {
        CG_ASSERT(aIndex < fArgs.size());
        return fArgs[aIndex];
    }
    Argument const& arg(std::size_t aIndex) const {
        CG_ASSERT(aIndex < fArgs.size());
        return fArgs[aIndex];
    }

    bool operator==(BaseMsgID const&) const = default;

private:
    std::vector<Argument> fArgs;
    std::string fComponent;
    std::string fIdentifier;
};

// The record is shared with the caller's error manager: a plain class whose integers are 64 bits.
static_assert(!std::is_polymorphic_v<BaseMsgID>);
static_assert(sizeof(long) == 8);

} // namespace resource_core
