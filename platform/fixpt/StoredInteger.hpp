#pragma once
// The stored integer of a fixed-point value, at any width. Include this only where the integer
// itself is worked with: it brings in the multiprecision headers.

#include "fixpt/DataValue.hpp"

#include <boost/multiprecision/cpp_int.hpp>

namespace FXP {

using StoredInteger = boost::multiprecision::cpp_int;

/// The stored integer of a fixed-point or boolean value.
StoredInteger const& storedInteger(DataValue const& aValue);

/// A fixed-point or boolean value of aType whose stored integer is aStoredInteger modulo
/// 2^wordLength, as the hardware would store it.
DataValue fromStoredInteger(DataType const& aType, StoredInteger const& aStoredInteger);

/// The least and the greatest stored integer of a fixed-point or boolean type.
StoredInteger minStoredInteger(DataType const& aType);
StoredInteger maxStoredInteger(DataType const& aType);

} // namespace FXP
