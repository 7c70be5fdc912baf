/*
 * Converts, compares and prints numeric values of mixed types by first turning each into one
 * common form, an integer mantissa with a binary exponent, so nothing is rounded on the way in.
 * Conversions run from `exactOf` through `fromExact`, which rounds once for the target type, and
 * comparisons hand two such forms to `compare`. The free helpers build and read values through
 * `DataValueAccess`. They keep one invariant: a floating value has its number in `fFloating` and a
 * null `fStored`, while any other value owns a stored integer that lies in its type's range.
 */
#include "fixpt/DataValue.hpp"

#include "fixpt/StoredInteger.hpp"
#include "foundation/Assert.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace FXP {

struct DataValue::Stored {
    StoredInteger fInteger;
};

/// The one door from the free functions of this file into a value's representation.
struct DataValueAccess {
    // The range of aInteger is not checked here, so callers must have wrapped, saturated or
    // otherwise bounded it for aType first.
    static DataValue make(DataType const& aType, StoredInteger aInteger) {
        return DataValue(
            aType, std::make_unique<DataValue::Stored>(DataValue::Stored{std::move(aInteger)}));
    }
    // Starts from a default value, so `fStored` stays null as a floating type requires.
    static DataValue makeFloating(DataType const& aType, double aValue) {
        DataValue value;
        value.fType = aType;
        // A single is rounded here at the latest, so the later casts of `fFloating` to float in
        // `toCompact` and `shortestDecimal` lose nothing.
        value.fFloating =
            aType.isSingle() ? static_cast<double>(static_cast<float>(aValue)) : aValue;
        return value;
    }
    // Only valid for fixed-point and boolean values. The reference points into aValue and lives no
    // longer than its stored integer.
    static StoredInteger const& stored(DataValue const& aValue) {
        CG_ASSERT(aValue.fStored != nullptr);
        return aValue.fStored->fInteger;
    }
    static double floating(DataValue const& aValue) { return aValue.fFloating; }
};

namespace {

using Access = DataValueAccess;

int signOf(StoredInteger const& aInteger) { return aInteger.sign(); }

/// Bits of the magnitude; 0 for 0.
std::int64_t bitLength(StoredInteger const& aInteger) {
    if (aInteger.is_zero()) return 0;
    // The magnitude's highest bit, read off the limbs: msb wants a positive argument, and a
    // negated copy costs an allocation for wide values.
    auto const& backend = aInteger.backend();
    // The limbs run from least to most significant, so the last one holds the top bit. The lower
    // limbs count in full and the top one only up to its highest set bit.
    auto top = backend.limbs()[backend.size() - 1];
    constexpr auto kLimbBits = static_cast<std::int64_t>(sizeof(top) * 8);
    return kLimbBits * static_cast<std::int64_t>(backend.size() - 1) + std::bit_width(top);
}

// aExponent must not be negative, because the cast would turn it into a huge shift.
StoredInteger powerOfTwo(std::int64_t aExponent) {
    StoredInteger power = 1;
    return power << static_cast<unsigned>(aExponent);
}

/// A value as mantissa * 2^exponent, or one of the non-finite doubles. Every value of every type
/// has this form, since the scaling of a fixed-point type is made of doubles.
struct Exact {
    // The three non-finite kinds are built with mantissa 0, so the kind has to be looked at before
    // a zero mantissa may be read as the number 0.
    enum class Kind { Finite, PlusInfinity, MinusInfinity, NaN };
    Kind fKind = Kind::Finite;
    StoredInteger fMantissa;
    std::int64_t fExponent = 0;

    bool isFinite() const { return fKind == Kind::Finite; }
    // NaN answers 0 just as zero does; a caller that must tell them apart checks the kind as well.
    int sign() const {
        switch (fKind) {
        case Kind::PlusInfinity:
            return 1;
        case Kind::MinusInfinity:
            return -1;
        case Kind::NaN:
            return 0;
        case Kind::Finite:
            break;
        }
        return signOf(fMantissa);
    }
    /// Position of the highest set bit of the magnitude; meaningless for 0.
    std::int64_t topBit() const { return fExponent + bitLength(fMantissa) - 1; }
};

Exact exactOfDouble(double aValue) {
    if (std::isnan(aValue)) return {Exact::Kind::NaN, 0, 0};
    if (std::isinf(aValue))
        return {aValue > 0 ? Exact::Kind::PlusInfinity : Exact::Kind::MinusInfinity, 0, 0};
    int exponent = 0;
    double fraction = std::frexp(aValue, &exponent);
    // 53 bits hold every double's significand, subnormals included, so the product is exact.
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    return {Exact::Kind::Finite, StoredInteger(mantissa), exponent - 53};
}

// Both operands must be finite, as the kinds are not examined. Aligning to the smaller exponent
// makes both shifts left shifts, so no bit is dropped: 3 * 2^0 plus 1 * 2^-1 becomes (6 + 1) *
// 2^-1 = 3.5.
Exact sum(Exact const& aLeft, Exact const& aRight) {
    // A zero has an arbitrary exponent, so returning the other operand avoids a pointless
    // alignment to it.
    if (aLeft.fMantissa.is_zero()) return aRight;
    if (aRight.fMantissa.is_zero()) return aLeft;
    std::int64_t exponent = std::min(aLeft.fExponent, aRight.fExponent);
    StoredInteger left = aLeft.fMantissa << static_cast<unsigned>(aLeft.fExponent - exponent);
    StoredInteger right = aRight.fMantissa << static_cast<unsigned>(aRight.fExponent - exponent);
    return {Exact::Kind::Finite, left + right, exponent};
}

// A fixed-point value is stored * factor * 2^exponent + bias. The factor and bias are themselves
// expanded exactly, so their mantissas and exponents combine by integer arithmetic alone.
Exact exactOf(DataValue const& aValue) {
    DataType const& type = aValue.type();
    if (type.isFloating()) return exactOfDouble(Access::floating(aValue));
    StoredInteger const& stored = Access::stored(aValue);
    if (type.isBoolean()) return {Exact::Kind::Finite, stored, 0};
    Exact slope = exactOfDouble(type.slopeAdjustmentFactor());
    Exact scaled{Exact::Kind::Finite, stored * slope.fMantissa, type.exponent() + slope.fExponent};
    return sum(scaled, exactOfDouble(type.bias()));
}

std::partial_ordering compare(Exact const& aLeft, Exact const& aRight) {
    if (aLeft.fKind == Exact::Kind::NaN || aRight.fKind == Exact::Kind::NaN)
        return std::partial_ordering::unordered;
    int leftSign = aLeft.sign();
    int rightSign = aRight.sign();
    // Different signs settle the order, infinities included, since those report 1 or -1. From here
    // on both operands have the same sign.
    if (leftSign != rightSign) return leftSign <=> rightSign;
    if (leftSign == 0) return std::partial_ordering::equivalent;
    if (!aLeft.isFinite() || !aRight.isFinite()) {
        if (aLeft.fKind == aRight.fKind) return std::partial_ordering::equivalent;
        // Same sign, one infinite: the infinite one is further from zero.
        bool leftFurther = !aLeft.isFinite();
        return leftSign > 0
                   ? (leftFurther ? std::partial_ordering::greater : std::partial_ordering::less)
                   : (leftFurther ? std::partial_ordering::less : std::partial_ordering::greater);
    }
    // Telling the magnitudes apart by their top bits first keeps the alignment shift short.
    if (aLeft.topBit() != aRight.topBit()) {
        bool leftLarger = aLeft.topBit() > aRight.topBit();
        return (leftLarger == (leftSign > 0)) ? std::partial_ordering::greater
                                              : std::partial_ordering::less;
    }
    std::int64_t exponent = std::min(aLeft.fExponent, aRight.fExponent);
    StoredInteger left = aLeft.fMantissa << static_cast<unsigned>(aLeft.fExponent - exponent);
    StoredInteger right = aRight.fMantissa << static_cast<unsigned>(aRight.fExponent - exponent);
    // With equal top bits the exponents differ by no more than the mantissa lengths do, which
    // bounds the shifts above. The mantissas carry their signs, so negatives need no reversal
    // here.
    return left.compare(right) <=> 0;
}

/// aNumerator / aDenominator (aDenominator > 0) rounded to an integer.
StoredInteger quotient(StoredInteger const& aNumerator, StoredInteger const& aDenominator,
                       RoundingMode aRounding) {
    StoredInteger result;
    StoredInteger remainder;
    // The division truncates toward zero, and that is the final answer unless the mode is Nearest.
    // Nearest then steps away from zero when the remainder is at least half the denominator: -7 /
    // 2 gives -3 remainder -1, and 2 * 1 >= 2 makes it -4.
    boost::multiprecision::divide_qr(aNumerator, aDenominator, result, remainder);
    if (aRounding == RoundingMode::Nearest && !remainder.is_zero() &&
        2 * abs(remainder) >= aDenominator)
        result += signOf(aNumerator);
    return result;
}

/// aValue modulo 2^aBits, in [0, 2^aBits).
StoredInteger lowBits(StoredInteger const& aValue, std::int64_t aBits) {
    StoredInteger modulus = powerOfTwo(aBits);
    StoredInteger rest = aValue % modulus;
    // The remainder takes the sign of the dividend, so a negative one is moved up: for 8 bits, -1
    // becomes 255.
    if (rest.sign() < 0) rest += modulus;
    return rest;
}

StoredInteger wrapInto(DataType const& aType, StoredInteger const& aInteger) {
    StoredInteger rest = lowBits(aInteger, aType.wordLength());
    // A rest using all the word's bits has its sign bit set and stands for a negative number. In a
    // signed 8-bit type 200 needs 8 bits and becomes 200 - 256 = -56.
    if (aType.isSigned() && bitLength(rest) == aType.wordLength())
        rest -= powerOfTwo(aType.wordLength());
    return rest;
}

StoredInteger overflowInto(DataType const& aType, StoredInteger const& aInteger,
                           OverflowMode aOverflow) {
    // In-range integers pass unchanged in both modes. Out of range, 200 in a signed 8-bit type
    // saturates to 127 or wraps to -56.
    if (aInteger >= minStoredInteger(aType) && aInteger <= maxStoredInteger(aType)) return aInteger;
    if (aOverflow == OverflowMode::Saturate)
        return aInteger.sign() < 0 ? minStoredInteger(aType) : maxStoredInteger(aType);
    return wrapInto(aType, aInteger);
}

// Solves the scaling equation for the stored integer, keeping numerator and denominator as
// integers so that the only rounding is the one in `quotient`. The result is in aType's range on
// every path.
StoredInteger toFixed(Exact aValue, DataType const& aType, MathMode const& aMode) {
    if (aValue.fKind == Exact::Kind::PlusInfinity) return maxStoredInteger(aType);
    if (aValue.fKind == Exact::Kind::MinusInfinity) return minStoredInteger(aType);
    // NaN is replaced before the bias is subtracted, so it ends up at the stored integer that the
    // value 0 gets, which need not be 0 when the type has a bias.
    if (aValue.fKind == Exact::Kind::NaN) aValue = Exact{};

    // stored = (value - bias) / (slopeMantissa * 2^(exponent + slopeExponent)), the slope's
    // mantissa odd and positive.
    Exact offset = exactOfDouble(-aType.bias());
    Exact numerator = sum(aValue, offset);
    if (numerator.fMantissa.is_zero()) return overflowInto(aType, 0, aMode.overflow);
    Exact slope = exactOfDouble(aType.slopeAdjustmentFactor());
    StoredInteger slopeMantissa = slope.fMantissa;
    std::int64_t slopeExponent = slope.fExponent;
    // Moving factors of two into the exponent leaves the smallest possible divisor; a slope factor
    // of 1 reduces to mantissa 1 and exponent 0. The loop relies on a non-zero factor, since a
    // zero mantissa never shows a set bit.
    while (!boost::multiprecision::bit_test(slopeMantissa, 0)) {
        slopeMantissa >>= 1;
        ++slopeExponent;
    }
    std::int64_t shift = numerator.fExponent - aType.exponent() - slopeExponent;
    std::int64_t magnitudeBits = bitLength(numerator.fMantissa);

    // Far below half a unit: every rounding gives 0, without a long division.
    if (magnitudeBits + shift < -1) return overflowInto(aType, 0, aMode.overflow);
    // Far beyond the range: the answer follows from the sign alone, without a long shift.
    if (magnitudeBits - 1 + shift - bitLength(slopeMantissa) > aType.wordLength() + 1) {
        int sign = numerator.sign();
        if (aMode.overflow == OverflowMode::Saturate)
            return sign < 0 ? minStoredInteger(aType) : maxStoredInteger(aType);
        // With divisor 1 the result is a multiple of 2^wordLength and wraps to 0, as 3 * 2^10 does
        // in 8 bits. With another divisor the low bits depend on the actual division, so wrapping
        // goes on to the full computation.
        if (slopeMantissa == 1 && shift >= aType.wordLength()) return 0;
    }

    // A negative shift enlarges the divisor instead of shifting the numerator right, so the
    // remainder still sees every bit. Numerator 21 * 2^-3 (2.625) in steps of 2^-2 has shift -1
    // and gives 21 / 2, which is 11 with Nearest and 10 when truncated.
    StoredInteger stored =
        shift >= 0 ? quotient(numerator.fMantissa << static_cast<unsigned>(shift), slopeMantissa,
                              aMode.rounding)
                   : quotient(numerator.fMantissa, slopeMantissa << static_cast<unsigned>(-shift),
                              aMode.rounding);
    return overflowInto(aType, stored, aMode.overflow);
}

/// The nearest binary floating value, ties to even, of aPrecision significant bits whose lowest
/// bit may sit no lower than aLowestBit and whose highest no higher than aHighestBit.
double toBinaryFloating(Exact const& aValue, int aPrecision, int aLowestBit, int aHighestBit) {
    switch (aValue.fKind) {
    case Exact::Kind::NaN:
        return std::numeric_limits<double>::quiet_NaN();
    case Exact::Kind::PlusInfinity:
        return std::numeric_limits<double>::infinity();
    case Exact::Kind::MinusInfinity:
        return -std::numeric_limits<double>::infinity();
    case Exact::Kind::Finite:
        break;
    }
    if (aValue.fMantissa.is_zero()) return 0.0;
    bool negative = aValue.fMantissa.sign() < 0;
    double const signedInfinity = negative ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
    std::int64_t top = aValue.topBit();
    if (top > aHighestBit) return signedInfinity;
    // Below half of the lowest representable bit the answer is a zero that keeps the sign. A top
    // bit exactly one under aLowestBit goes on, because it may still round up.
    if (top < aLowestBit - 1) return negative ? -0.0 : 0.0;

    StoredInteger magnitude = abs(aValue.fMantissa);
    // Normal results keep aPrecision bits. Near zero aLowestBit takes over and fewer bits remain,
    // which gives the subnormals their reduced precision.
    std::int64_t lowest = std::max<std::int64_t>(top - (aPrecision - 1), aLowestBit);
    std::int64_t drop = lowest - aValue.fExponent;
    if (drop > 0) {
        StoredInteger kept = magnitude >> static_cast<unsigned>(drop);
        StoredInteger rest = magnitude - (kept << static_cast<unsigned>(drop));
        StoredInteger half = powerOfTwo(drop - 1);
        // On a tie only an odd kept part moves up. With 24 bits of precision 16777217 falls back
        // to 16777216, while 16777219 goes up to 16777220.
        if (rest > half || (rest == half && boost::multiprecision::bit_test(kept, 0))) ++kept;
        magnitude = std::move(kept);
    } else {
        // There is nothing to drop, so the magnitude is used whole and its own exponent is the
        // scale for `ldexp`.
        lowest = aValue.fExponent;
    }
    // At most aPrecision + 1 bits are left, which a double holds exactly.
    double result = std::ldexp(static_cast<double>(magnitude.convert_to<std::uint64_t>()),
                               static_cast<int>(lowest));
    // Rounding up can carry into a new top bit, so the range is tested again: 2^128 - 1 as a
    // single rounds to 2^128, which a double would hold but a float cannot.
    if (bitLength(magnitude) + lowest - 1 > aHighestBit) return signedInfinity;
    return negative ? -result : result;
}

// Singles are rounded straight from the exact value to 24 bits. Going through double first would
// round twice and could miss the nearest float.
double toFloating(Exact const& aValue, DataType const& aType) {
    if (aType.isSingle())
        return toBinaryFloating(aValue, std::numeric_limits<float>::digits, -149,
                                std::numeric_limits<float>::max_exponent - 1);
    return toBinaryFloating(aValue, std::numeric_limits<double>::digits, -1074,
                            std::numeric_limits<double>::max_exponent - 1);
}

// Every conversion ends here, and the target type alone picks the route; aMode matters only for
// fixed-point targets.
DataValue fromExact(Exact const& aValue, DataType const& aType, MathMode const& aMode) {
    if (aType.isFloating()) return Access::makeFloating(aType, toFloating(aValue, aType));
    if (aType.isBoolean())
        return Access::make(aType, aValue.fKind != Exact::Kind::NaN && aValue.sign() != 0 ? 1 : 0);
    return Access::make(aType, toFixed(aValue, aType, aMode));
}

/// The decimal expansion of a finite value, which a binary fraction always has.
std::string exactDecimal(Exact aValue) {
    if (aValue.fMantissa.is_zero()) return "0";
    // Dropping zero bits leaves an odd mantissa, which keeps the power of five small. It also
    // means the digits end in 5, so a fraction is printed without trailing zeros.
    while (aValue.fExponent < 0 && !boost::multiprecision::bit_test(aValue.fMantissa, 0)) {
        aValue.fMantissa >>= 1;
        ++aValue.fExponent;
    }
    bool negative = aValue.fMantissa.sign() < 0;
    StoredInteger magnitude = abs(aValue.fMantissa);
    std::string text;
    if (aValue.fExponent >= 0) {
        text = StoredInteger(magnitude << static_cast<unsigned>(aValue.fExponent)).str();
    } else {
        // m / 2^n = m * 5^n / 10^n.
        auto places = static_cast<std::size_t>(-aValue.fExponent);
        StoredInteger fives =
            boost::multiprecision::pow(StoredInteger(5), static_cast<unsigned>(places));
        text = StoredInteger(magnitude * fives).str();
        // Padding guarantees a digit before the point. For 0.0625 = 1 * 2^-4 the digits are "625"
        // with 4 places, so two zeros make "00625" and the point gives "0.0625".
        if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
        text.insert(text.size() - places, 1, '.');
    }
    return negative ? "-" + text : text;
}

std::string shortestDecimal(double aValue, bool aSingle) {
    char buffer[64];
    // The float overload finds the shortest text that identifies the float, so a single 0.1 prints
    // as "0.1" and not with the extra digits its double expansion needs. No terminator is written,
    // hence the end pointer below.
    auto result = aSingle
                      ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(aValue))
                      : std::to_chars(buffer, buffer + sizeof buffer, aValue);
    return std::string(buffer, result.ptr);
}

} // namespace

StoredInteger minStoredInteger(DataType const& aType) {
    CG_ASSERT(!aType.isFloating());
    // For 8 bits this is -128 when signed and 0 when unsigned; the matching maxima below are 127
    // and 255.
    return aType.isSigned() ? StoredInteger(-powerOfTwo(aType.wordLength() - 1)) : StoredInteger(0);
}

StoredInteger maxStoredInteger(DataType const& aType) {
    CG_ASSERT(!aType.isFloating());
    return powerOfTwo(aType.wordLength() - (aType.isSigned() ? 1 : 0)) - 1;
}

// Must not be called on a floating value. The reference becomes invalid once aValue is destroyed,
// assigned to or moved from.
StoredInteger const& storedInteger(DataValue const& aValue) { return Access::stored(aValue); }

// Wraps out-of-range integers regardless of any overflow mode, so 300 in an unsigned 8-bit type
// becomes 44.
DataValue fromStoredInteger(DataType const& aType, StoredInteger const& aStoredInteger) {
    CG_ASSERT(!aType.isFloating());
    return Access::make(aType, wrapInto(aType, aStoredInteger));
}

DataValue::DataValue() = default;

DataValue::DataValue(double aValue) : fFloating(aValue) {}

DataValue::DataValue(DataType const& aType, std::unique_ptr<Stored> aStored)
    : fType(aType), fStored(std::move(aStored)) {}

DataValue::DataValue(DataValue const& aOther)
    : fType(aOther.fType), fFloating(aOther.fFloating),
      fStored(aOther.fStored ? std::make_unique<Stored>(*aOther.fStored) : nullptr) {}

DataValue::DataValue(DataValue&& aOther) noexcept
    : fType(aOther.fType), fFloating(aOther.fFloating), fStored(std::move(aOther.fStored)) {
    // The source has lost its stored integer, so its type must go back to the default floating
    // one; a fixed-point type with a null `fStored` would break the class invariant.
    aOther.fType = DataType();
    aOther.fFloating = 0.0;
}

DataValue& DataValue::operator=(DataValue const& aOther) {
    // The copy is completed before this object changes, so a failing allocation leaves the old
    // value intact.
    if (this != &aOther) *this = DataValue(aOther);
    return *this;
}

DataValue& DataValue::operator=(DataValue&& aOther) noexcept {
    // Without this test a self-move would reset its own type and number in the lines below.
    if (this == &aOther) return *this;
    fType = aOther.fType;
    fFloating = aOther.fFloating;
    fStored = std::move(aOther.fStored);
    aOther.fType = DataType();
    aOther.fFloating = 0.0;
    return *this;
}

// Defined here, where `Stored` is complete, because `unique_ptr` needs the full type to delete it.
DataValue::~DataValue() = default;

DataValue DataValue::ofSingle(float aValue) {
    return Access::makeFloating(DataType::singleT(), aValue);
}

DataValue DataValue::ofBool(bool aValue) { return Access::make(DataType::boolT(), aValue ? 1 : 0); }

// Every int64 fits a signed 64-bit type, so no wrapping is needed before `make`.
DataValue DataValue::ofInteger(std::int64_t aValue) {
    return Access::make(DataType::intT(true, 64), aValue);
}

DataValue DataValue::ofUnsigned(std::uint64_t aValue) {
    return Access::make(DataType::intT(false, 64), StoredInteger(aValue));
}

DataValue DataValue::fromStored(DataType const& aType, std::int64_t aStoredInteger) {
    return fromStoredInteger(aType, StoredInteger(aStoredInteger));
}

DataValue DataValue::fromDouble(DataType const& aType, double aValue, MathMode const& aMode) {
    return fromExact(exactOfDouble(aValue), aType, aMode);
}

DataValue DataValue::convert(DataType const& aType, MathMode const& aMode) const {
    return fromExact(exactOf(*this), aType, aMode);
}

// Converts and compares with the original: in a plain signed 8-bit integer type 2.5 comes back as
// 3 and 300 as 127, so neither fits. The comparison is exact, so the smallest rounding loss
// answers false.
bool DataValue::fitsIn(DataType const& aType) const {
    Exact exact = exactOf(*this);
    if (!exact.isFinite()) return aType.isFloating();
    DataValue converted = fromExact(exact, aType, {OverflowMode::Saturate, RoundingMode::Nearest});
    return compare(exactOf(converted), exact) == std::partial_ordering::equivalent;
}

void DataValue::toCompact(void* aBytes, std::size_t aCount) const {
    auto* bytes = static_cast<unsigned char*>(aBytes);
    if (fType.isDouble()) {
        CG_ASSERT(aCount == sizeof(double));
        // Shifting the bit pattern, instead of copying memory, makes the byte order independent of
        // the host.
        auto bits = std::bit_cast<std::uint64_t>(fFloating);
        for (std::size_t i = 0; i < aCount; ++i)
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        return;
    }
    if (fType.isSingle()) {
        CG_ASSERT(aCount == sizeof(float));
        auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(fFloating));
        for (std::size_t i = 0; i < aCount; ++i)
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        return;
    }
    // Reducing modulo 2^(8 * aCount) does both the sign extension and the truncation: -2 in four
    // bytes gives FE FF FF FF, and 300 in one byte gives 2C.
    StoredInteger rest = lowBits(fStored->fInteger, static_cast<std::int64_t>(8 * aCount));
    for (std::size_t i = 0; i < aCount; ++i) {
        bytes[i] = static_cast<unsigned char>(static_cast<unsigned>(rest & 0xFF));
        rest >>= 8;
    }
}

double DataValue::toDouble() const {
    if (fType.isFloating()) return fFloating;
    // The fixed-point value is formed exactly, slope and bias included, and rounded once at the
    // end.
    return toFloating(exactOf(*this), DataType::doubleT());
}

std::string DataValue::toString() const {
    if (fType.isFloating()) return shortestDecimal(fFloating, fType.isSingle());
    return exactDecimal(exactOf(*this));
}

int DataValue::toString(char* aBuffer, std::size_t aSize, bool aExact) const {
    Exact exact = exactOf(*this);
    // Infinities and NaN have to take the `toString` route, since `exactDecimal` would see their
    // zero mantissa and print "0".
    std::string text = aExact && exact.isFinite() ? exactDecimal(exact) : toString();
    // With aSize 0 nothing is written and aSize - 1 is never computed, so a call can just measure
    // the text.
    if (aSize > 0) {
        std::size_t written = std::min(text.size(), aSize - 1);
        std::memcpy(aBuffer, text.data(), written);
        aBuffer[written] = '\0';
    }
    return static_cast<int>(text.size());
}

bool DataValue::isZero() const {
    Exact exact = exactOf(*this);
    // The finite test is needed because infinities and NaN carry a zero mantissa too. It is the
    // scaled value that counts: a stored 0 in a type with bias 5 is not zero.
    return exact.isFinite() && exact.fMantissa.is_zero();
}

bool DataValue::isNegative() const { return exactOf(*this).sign() < 0; }

bool DataValue::isLargeThanZero() const { return exactOf(*this).sign() > 0; }

bool DataValue::isLessThan(DataValue const& aOther) const { return *this < aOther; }

bool DataValue::isGreaterThan(DataValue const& aOther) const { return *this > aOther; }

// A NaN compares unordered even with itself and so is unequal to itself. The language derives !=
// from this operator.
bool operator==(DataValue const& aLeft, DataValue const& aRight) {
    return (aLeft <=> aRight) == std::partial_ordering::equivalent;
}

// Types take no part in the order, so an integer 1 and a double 1.0 are equivalent. The relational
// operators <, >, <= and >= come from this one and are all false when either side is NaN.
std::partial_ordering operator<=>(DataValue const& aLeft, DataValue const& aRight) {
    return compare(exactOf(aLeft), exactOf(aRight));
}

} // namespace FXP
