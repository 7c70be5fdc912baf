#pragma once
// How a conversion treats a value that its target cannot hold exactly.

namespace FXP {

/// What happens to a value beyond the target's range. Values other than these are carried
/// unchanged and behave as Wrap.
enum class OverflowMode : int {
    Wrap = 0,     ///< keeps the low word-length bits, as two's-complement hardware does
    Saturate = 1, ///< clamps to the nearest end of the range
};

/// What happens to bits below the target's precision. Values other than these are carried
/// unchanged and behave as TowardZero.
enum class RoundingMode : int {
    TowardZero = 0, ///< drops them
    Nearest = 1,    ///< rounds to the nearest representable value, ties away from zero
};

struct MathMode {
    OverflowMode overflow = OverflowMode::Wrap;
    RoundingMode rounding = RoundingMode::TowardZero;

    friend bool operator==(MathMode const&, MathMode const&) = default;
};

} // namespace FXP
