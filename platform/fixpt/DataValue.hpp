#pragma once
// Exact values of the fixed-point core's data types.
//
// A fixed-point or boolean value holds its stored integer at any width, so that values of 64 bits
// and wider compare and convert exactly; a floating value holds a double. Every value of every
// type is a finite binary fraction (or, for floating types, an infinity or NaN), which is what
// makes comparisons between types exact. The stored integer itself is reachable through
// "fixpt/StoredInteger.hpp", which keeps the multiprecision headers out of this one.

#include "fixpt/DataType.hpp"
#include "fixpt/MathMode.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace FXP {

class DataValue {
public:
    /// The double 0.
    DataValue();
    /// A double value.
    explicit DataValue(double aValue);
    DataValue(DataValue const& aOther);
    DataValue(DataValue&& aOther) noexcept;
    DataValue& operator=(DataValue const& aOther);
    DataValue& operator=(DataValue&& aOther) noexcept;
    ~DataValue();

    /// A single value (the double rounded to single).
    static DataValue ofSingle(float aValue);
    static DataValue ofBool(bool aValue);
    /// A value of int64.
    static DataValue ofInteger(std::int64_t aValue);
    /// A value of uint64.
    static DataValue ofUnsigned(std::uint64_t aValue);
    /// A fixed-point or boolean value with the given stored integer, taken modulo 2^wordLength
    /// as the hardware would store it.
    static DataValue fromStored(DataType const& aType, std::int64_t aStoredInteger);
    /// aValue converted to aType. Infinities saturate to the type's range whatever the mode, and
    /// NaN gives what 0 gives; a floating type keeps both.
    static DataValue fromDouble(DataType const& aType, double aValue, MathMode const& aMode);

    DataType const& type() const { return fType; }
    int wordLength() const { return fType.wordLength(); }

    /// This value in aType. Fixed-point and boolean targets: below the type's precision the mode's
    /// rounding applies, beyond its range its overflow; infinities saturate and NaN becomes 0
    /// (for boolean: false), whatever the mode; any non-zero value is boolean true. Floating
    /// targets round to nearest, ties to even, and overflow to infinity, whatever the mode.
    DataValue convert(DataType const& aType, MathMode const& aMode) const;
    /// Whether aType holds this value exactly (NaN and infinities only floating types).
    bool fitsIn(DataType const& aType) const;

    /// Writes aCount bytes, least significant first: for fixed point and boolean the stored
    /// integer in two's complement, sign-extended or truncated to that width; for floating types
    /// the IEEE encoding, in which case aCount must be its size (8 or 4).
    void toCompact(void* aBytes, std::size_t aCount) const;
    /// The nearest double, ties to even; beyond the double range an infinity.
    double toDouble() const;

    /// Decimal text: fixed point and boolean exactly ("-3", "2.5", "0.0625"); floating values the
    /// shortest text that reads back to the same value ("0.1", "1e+300", "inf", "-inf", "nan").
    std::string toString() const;
    /// The same text into aBuffer, NUL-terminated and cut to aSize - 1 characters; with aExact
    /// floating values are written exactly too. Answers the length of the whole text, so a
    /// result of aSize or more means it was cut.
    int toString(char* aBuffer, std::size_t aSize, bool aExact) const;

    bool isZero() const;
    /// Below zero; false for NaN and minus zero.
    bool isNegative() const;
    /// Above zero; false for NaN.
    bool isLargeThanZero() const;

    /// Exact comparisons across types; NaN is unordered and equal to nothing.
    bool isLessThan(DataValue const& aOther) const;
    bool isGreaterThan(DataValue const& aOther) const;
    friend bool operator==(DataValue const& aLeft, DataValue const& aRight);
    friend std::partial_ordering operator<=>(DataValue const& aLeft, DataValue const& aRight);

private:
    struct Stored;
    friend struct DataValueAccess;

    DataValue(DataType const& aType, std::unique_ptr<Stored> aStored);

    DataType fType;
    double fFloating = 0.0;
    /// The stored integer of a fixed-point or boolean value; null for floating types.
    std::unique_ptr<Stored> fStored;
};

} // namespace FXP
