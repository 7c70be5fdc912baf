#pragma once
// The ids of the IR's intrinsic functions.

#include <cstdint>
#include <string_view>

namespace CG {

enum class Intrinsic : std::int32_t {
    SIN = 0,
    COS = 2,
    TAN = 4,
    ASIN = 6,
    ACOS = 7,
    ATAN = 8,
    SINH = 9,
    COSH = 10,
    TANH = 11,
    EXP = 13,
    LOG = 14,
    LOG10 = 15,
    SQRT = 16,
    CEIL = 17,
    ABS = 18,
    MIN = 19,
    MAX = 20,
    REM = 21,
    FLOOR = 22,
    ATAN2 = 23,
    FMOD = 24,
    POW = 25,
    LDEXP = 27,
    LABS = 43,
    /// The random-number function, among the algorithm intrinsics.
    RAND = 55,
    /// Every other name.
    OTHER = 76,
    /// The reinterpreting cast, among the algorithm intrinsics.
    REINTERPRET_CAST = 182,
};

/// The id of the intrinsic of that name; OTHER for a name that is not one of the math intrinsics.
Intrinsic intrinsicFromName(std::string_view aName);

} // namespace CG
