#pragma once
// Sizes of the IR: element counts, dimensions and byte sizes that may be unknown.

#include "foundation/Assert.hpp"

#include <compare>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace CG {

/// Whether an integer is negative; false for every value of an unsigned type.
template <class T>
constexpr bool isLessThanZero(T const& aValue) {
    if constexpr (std::is_signed_v<T>)
        return aValue < 0;
    else
        return false;
}

/// An unsigned 64-bit size; the all-ones value means unknown.
class Size64 {
public:
    static constexpr std::uint64_t UnknownSizeValue = ~std::uint64_t{0};

    /// The size 0.
    constexpr Size64() = default;

    /// A size from an integer, which must not be negative.
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    constexpr Size64(T const& aSize) : fSize(static_cast<std::uint64_t>(aSize)) {
        CG_ASSERT(!isLessThanZero(aSize));
    }

    static constexpr Size64 unknown() { return Size64(UnknownSizeValue); }

    constexpr bool isKnown() const { return fSize != UnknownSizeValue; }

    /// The size itself; it must be known.
    constexpr std::uint64_t toUint64() const {
        CG_ASSERT(isKnown());
        return fSize;
    }

    /// Whether the size is known and its value fits the integer type T.
    template <class T>
    constexpr bool fitsType() const {
        return isKnown() && fSize <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    }

    /// The size as a T; it must fit.
    template <class T>
    constexpr T toType() const {
        CG_ASSERT(fitsType<T>());
        return static_cast<T>(fSize);
    }

    /// Sizes holding the same value are equal, so unknown equals only unknown; it orders after
    /// every known size.
    friend constexpr auto operator<=>(Size64 const&, Size64 const&) = default;

private:
    std::uint64_t fSize = 0;
};

} // namespace CG
