#pragma once
// Fixed-point values of the IR as native integers.

#include "cg_ir/build/SymbolFactories.hpp"
#include "fixpt/DataType.hpp"
#include "fixpt/DataValue.hpp"
#include "fixpt/MathMode.hpp"

#include <bit>
#include <climits>
#include <optional>
#include <type_traits>

namespace CG {

namespace FXPTools {

/// Whether aType holds aValue exactly: in its range and at its precision.
bool fitsInType(FXP::DataValue const& aValue, FXP::DataType const& aType);

/// aValue as an unsigned int or unsigned long; empty when that type cannot hold it.
template <class T>
std::optional<T> dataValueToOptionalNative(FXP::DataValue const& aValue) {
    static_assert(std::is_same_v<T, unsigned int> || std::is_same_v<T, unsigned long>);
    static_assert(std::endian::native == std::endian::little, "the compact form is little-endian");
    constexpr int kBits = static_cast<int>(sizeof(T) * CHAR_BIT);
    FXP::DataType const native = FXP::DataType::intT(false, kBits);
    if (!fitsInType(aValue, native)) return std::nullopt;
    // A narrower negative value reads as its sign extension.
    T result = aValue.wordLength() < kBits && aValue.isNegative() ? ~T(0) : T(0);
    aValue.convert(native, ConstFactory::defaultMathMode()).toCompact(&result, sizeof(T));
    return result;
}

} // namespace FXPTools

} // namespace CG
