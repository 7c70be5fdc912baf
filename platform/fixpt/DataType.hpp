#pragma once
// Numeric data types of the fixed-point core: IEEE double and single, boolean, and fixed point.
//
// A fixed-point type stores an integer q of wordLength bits, two's complement when signed, and
// means the real-world value  slopeAdjustmentFactor * 2^exponent * q + bias.  A type with factor
// 1 and bias 0 ("binary-point scaled") is the common case; its fraction length is -exponent.

#include <cstdint>

namespace FXP {

class DataValue;

enum class DataTypeKind : std::uint8_t {
    Double,
    Single,
    Boolean,
    FixedPoint,
};

class DataType {
public:
    /// The widest word length that a fixed-point type may have.
    static constexpr int kMaxWordLength = 65535;

    /// A double type; the default.
    DataType() = default;

    static DataType doubleT();
    static DataType singleT();
    static DataType boolT();
    /// A standard integer: fixed point with exponent 0.
    static DataType intT(bool aIsSigned, int aWordLength);
    /// Binary-point scaled fixed point: value = q * 2^aExponent.
    static DataType fixptT(bool aIsSigned, int aWordLength, int aExponent);
    /// Slope and bias scaled fixed point; the factor must be finite and positive, the bias finite.
    static DataType scaledT(bool aIsSigned, int aWordLength, double aSlopeAdjustmentFactor,
                            int aExponent, double aBias);

    DataTypeKind kind() const { return fKind; }
    bool isDouble() const { return fKind == DataTypeKind::Double; }
    bool isSingle() const { return fKind == DataTypeKind::Single; }
    bool isFloating() const { return isDouble() || isSingle(); }
    bool isBoolean() const { return fKind == DataTypeKind::Boolean; }
    bool isFixed() const { return fKind == DataTypeKind::FixedPoint; }
    /// Fixed point whose stored integer is its value: exponent 0, factor 1, bias 0.
    bool isInteger() const { return isFixed() && fExponent == 0 && hasBinaryPointScaling(); }
    /// Fixed point with factor 1 and bias 0.
    bool hasBinaryPointScaling() const {
        return isFixed() && fSlopeAdjustmentFactor == 1.0 && fBias == 0.0;
    }

    /// Floating types are signed; boolean is not.
    bool isSigned() const { return fIsSigned; }
    /// Bits of storage: 64 for double, 32 for single, 1 for boolean.
    int wordLength() const { return fWordLength; }
    /// 0 for every type other than fixed point.
    int exponent() const { return fExponent; }
    double slopeAdjustmentFactor() const { return fSlopeAdjustmentFactor; }
    double bias() const { return fBias; }

    /// The least and greatest values of the type, exactly; for floating types the largest
    /// finite magnitudes.
    DataValue minValue() const;
    DataValue maxValue() const;

    /// Same kind, and for fixed point the same signedness, word length and scaling.
    friend bool operator==(DataType const&, DataType const&) = default;

private:
    DataType(DataTypeKind aKind, bool aIsSigned, int aWordLength)
        : fKind(aKind), fIsSigned(aIsSigned), fWordLength(aWordLength) {}

    DataTypeKind fKind = DataTypeKind::Double;
    bool fIsSigned = true;
    int fWordLength = 64;
    int fExponent = 0;
    double fSlopeAdjustmentFactor = 1.0;
    double fBias = 0.0;
};

} // namespace FXP
