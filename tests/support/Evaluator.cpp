/*
 * Runs IR functions by walking their control flow graphs and computing each expression on values
 * kept in cells. Arithmetic shares one path: numOf turns a stored value into an exact m * 2^e or a
 * double, the operation works on that, and numberIn rounds, wraps or clamps the result into the
 * target type. Variables live in shared cells, per active call or for the evaluator's lifetime,
 * and an address is a cell plus a path of element indices. call picks a body, an intrinsic or a
 * registered handler, while runGraph, eval and evalCall recurse through one frame stack.
 */
#include "support/Evaluator.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "fixpt/DataValue.hpp"

#include <cmath>
#include <compare>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

namespace QvTest {

namespace {

using CG::Op;
using CG::Type;
using Wide = __int128;

// Null passes through, so callers can hand over the type of an untyped node.
Type* bare(Type* aType) { return aType != nullptr ? aType->unqualified() : nullptr; }

std::string typeText(Type const* aType) { return aType != nullptr ? aType->toString() : "untyped"; }

/// How a number of a type is held: a stored integer of some width and exponent, or a float.
struct Format {
    enum class Kind : std::uint8_t { Integer, Boolean, Single, Double };
    // The defaults describe a signed 64-bit integer without scaling, which is what formatOf
    // answers for a value that has no type.
    Kind fKind = Kind::Integer;
    int fBits = 64;
    bool fSigned = true;
    // The number held is the stored integer times 2^fExponent: 24 at exponent -4 is 1.5.
    int fExponent = 0;
    bool isFloating() const { return fKind == Kind::Single || fKind == Kind::Double; }
};

// An empty answer means that the type is no number, so this serves as a test as well as a lookup.
// A fixed-point type that cannot be held throws instead, even when the caller only asks whether
// the type is numeric.
std::optional<Format> numericFormat(Type* aType) {
    Type* type = bare(aType);
    if (type == nullptr) return std::nullopt;
    if (CG::EnumType::isa(type)) {
        Type* base = static_cast<CG::EnumType*>(type)->getBaseType();
        // An enumeration counts as its base type; one without a base gets the default signed
        // 64-bit format.
        return base != nullptr ? numericFormat(base) : Format{};
    }
    switch (type->typeKind()) {
    case CG::TypeKind::Boolean:
        return Format{Format::Kind::Boolean, 1, false, 0};
    case CG::TypeKind::Single:
        return Format{Format::Kind::Single};
    case CG::TypeKind::Double:
        return Format{Format::Kind::Double};
    case CG::TypeKind::Char:
    case CG::TypeKind::SignedInteger:
    case CG::TypeKind::UnsignedInteger: {
        auto* number = static_cast<CG::QuasiNumericType*>(type);
        return Format{Format::Kind::Integer, number->numBits(), number->isSigned(), 0};
    }
    case CG::TypeKind::Fixpt: {
        auto* fixpt = static_cast<CG::FixptType*>(type);
        // The stored integer has to fit the 64 bits of a Value, and the scale has to be a bare
        // power of two, since Num has no place for a slope or a bias.
        if (!fixpt->hasBinaryPointScaling() || fixpt->wordLength() > 64)
            throw EvalError("the evaluator holds no value of " + type->toString() +
                            ": fixed point with a slope, a bias or more than 64 bits");
        return Format{Format::Kind::Integer, fixpt->wordLength(), fixpt->isSigned(),
                      fixpt->exponent()};
    }
    default:
        return std::nullopt;
    }
}

Format formatOf(Type* aType) {
    if (aType == nullptr) return Format{};
    std::optional<Format> format = numericFormat(aType);
    if (!format) throw EvalError("a number of type " + typeText(aType) + " was expected");
    return *format;
}

/// Overflow and rounding of a node: saturate for 1, round to the nearest for 1.
struct Modes {
    bool fSaturate = false;
    bool fNearest = false;
};

// Only the code 1 switches a mode on. For another code, or without a node, results wrap on
// overflow and round toward zero.
Modes modesOf(CG::Node const* aNode) {
    if (aNode == nullptr) return {};
    return {aNode->overflowMode() == 1, aNode->rndMode() == 1};
}

/// A number exactly: m * 2^e, or a double.
struct Num {
    // Tells which half counts: fFloat when set, fM and fE when not.
    bool fFloating = false;
    double fFloat = 0.0;
    Wide fM = 0;
    int fE = 0;
};

Num exact(Wide aM, int aE = 0) { return {false, 0.0, aM, aE}; }
Num floatingNum(double aValue) { return {true, aValue, 0, 0}; }

// An exact number of more than 53 significant bits is rounded here, which is why integer work
// stays on fM and fE as long as no float takes part.
double toDouble(Num const& aNum) {
    return aNum.fFloating ? aNum.fFloat : std::ldexp(static_cast<double>(aNum.fM), aNum.fE);
}

/// aN / aD with the rounding asked for: toward zero, or to the nearest with ties away from zero.
Wide divideRounded(Wide aN, Wide aD, bool aNearest) {
    // Integer division truncates toward zero. Rounding to the nearest moves the quotient one step
    // away from zero when twice the remainder reaches the divisor: 5 / 2 gives quotient 2 and
    // remainder 1, and 2 >= 2 makes it 3; in the same way -5 / 2 becomes -3.
    Wide quotient = aN / aD;
    Wide remainder = aN % aD;
    if (aNearest && remainder != 0) {
        Wide twice = remainder < 0 ? -2 * remainder : 2 * remainder;
        if (twice >= (aD < 0 ? -aD : aD)) quotient += (aN < 0) != (aD < 0) ? -1 : 1;
    }
    return quotient;
}

// Multiplies aM by 2^aShift, the step that moves a number from one exponent to another. A left
// shift is exact; a right shift divides and follows the rounding asked for, so 5 shifted by -1 is
// 3 to the nearest and 2 toward zero.
Wide shifted(Wide aM, int aShift, bool aNearest) {
    if (aShift >= 0) {
        // A 64-bit stored integer shifted by up to 62 stays below 2^127, so the product fits Wide.
        if (aShift > 62) throw EvalError("a value too large for the evaluator's arithmetic");
        return aM * (Wide(1) << aShift);
    }
    // For larger shifts the divisor itself would no longer fit, as 2^127 is beyond the largest
    // Wide.
    if (aShift < -126) return 0;
    return divideRounded(aM, Wide(1) << -aShift, aNearest);
}

/// The stored integer in the format's width: clamped, or its low bits, sign-extended.
std::int64_t fitBits(Wide aStored, Format const& aFormat, bool aSaturate) {
    // A boolean is not cut to its low bit: 2 becomes 1, where cutting would give 0.
    if (aFormat.fKind == Format::Kind::Boolean) return aStored != 0 ? 1 : 0;
    int bits = aFormat.fBits;
    // The limits are computed in 128 bits, so that 2^64 - 1 can be represented for an unsigned
    // 64-bit type. The width has to lie between 1 and 64.
    Wide low = aFormat.fSigned ? -(Wide(1) << (bits - 1)) : 0;
    Wide high = aFormat.fSigned ? (Wide(1) << (bits - 1)) - 1 : (Wide(1) << bits) - 1;
    if (aSaturate)
        return static_cast<std::int64_t>(aStored < low ? low : aStored > high ? high : aStored);
    // Wrapping keeps the low bits and then reads the top one as a sign. For 300 in 8 unsigned
    // bits, 300 & 255 is 44; for 200 in 8 signed bits, 200 exceeds 127 and 256 comes off, which
    // leaves -56.
    auto bitsOf =
        static_cast<unsigned __int128>(aStored) & ((static_cast<unsigned __int128>(1) << bits) - 1);
    Wide value = static_cast<Wide>(bitsOf);
    if (aFormat.fSigned && value > high) value -= Wide(1) << bits;
    // An unsigned 64-bit value from 2^63 up comes back as a negative int64 with the same bits.
    // numOf undoes this, so a reader of the stored integer has to know the format.
    return static_cast<std::int64_t>(value);
}

} // namespace

/// What the evaluator reaches in a value from outside the class.
struct ValueAccess {
    static void setType(Value& aValue, Type* aType) { aValue.fType = aType; }
    // Turns a computed number into a stored value. A floating type takes the double; an integer or
    // fixed-point type takes the number scaled to its exponent, rounded, and then wrapped or
    // clamped by fitBits.
    static Value number(Num const& aNum, Type* aType, Modes aModes) {
        Format format = formatOf(aType);
        Value value;
        value.fType = aType;
        if (format.isFloating()) {
            double real = toDouble(aNum);
            value.fKind = Value::Kind::Floating;
            // The trip through float drops the precision that a single does not have, so later
            // operations see the rounded number.
            value.fFloat = format.fKind == Format::Kind::Single
                               ? static_cast<double>(static_cast<float>(real))
                               : real;
            return value;
        }
        value.fKind = Value::Kind::Integer;
        if (format.fKind == Format::Kind::Boolean) {
            // Truth is taken from the number before any rounding: 0.5 becomes 1, while truncation
            // would have made it 0.
            value.fInt = aNum.fFloating ? aNum.fFloat != 0.0 : aNum.fM != 0;
            return value;
        }
        Wide stored = 0;
        bool saturate = aModes.fSaturate;
        if (!aNum.fFloating) {
            // Rescales from the number's exponent to the format's. For 3 * 2^-1 at exponent -4 the
            // shift is -1 + 4 = 3, so 24 is stored, and 24 * 2^-4 is 1.5 again.
            stored = shifted(aNum.fM, aNum.fE - format.fExponent, aModes.fNearest);
        } else if (std::isnan(aNum.fFloat)) {
            // NaN has no integer to round to, and casting it to one would be undefined, so it is
            // stored as 0.
            stored = 0;
        } else {
            // Scaling comes before rounding, so that the rounding happens at the last stored bit:
            // 2.6 at exponent -1 is 5.2, stored as 5, which stands for 2.5. std::round takes ties
            // away from zero, as divideRounded does.
            double scaled = std::ldexp(aNum.fFloat, -format.fExponent);
            scaled = aModes.fNearest ? std::round(scaled) : std::trunc(scaled);
            // Below 2^100 the cast to Wide is defined, and the value can still wrap like an exact
            // one.
            if (std::fabs(scaled) < 0x1p100) {
                stored = static_cast<Wide>(scaled);
            } else {
                // Infinities and values far out of range clamp, as no wrap of them is defined.
                stored = scaled < 0 ? -(Wide(1) << 100) : Wide(1) << 100;
                saturate = true;
            }
        }
        value.fInt = fitBits(stored, format, saturate);
        return value;
    }

    // The way back from number: gives the double, or the stored integer together with the exponent
    // of its type. Nothing is rounded, so exact operations start from the full value.
    static Num numOf(Value const& aValue) {
        if (aValue.fKind == Value::Kind::Floating) return floatingNum(aValue.fFloat);
        if (aValue.fKind != Value::Kind::Integer)
            throw EvalError("a number was expected, found " + aValue.toString());
        Format format = formatOf(aValue.fType);
        Wide stored = aValue.fInt;
        // Without this, 2^64 - 1 would enter the arithmetic as -1, since fInt keeps its bits in a
        // signed integer.
        if (!format.fSigned && format.fBits == 64) stored = static_cast<Wide>(aValue.asUnsigned());
        return exact(stored, format.fExponent);
    }

    /// The value without its type: "255", "[1, 2, 3]", "{x: 1, y: 2.5}".
    static std::string contents(Value const& aValue);

    static Value retyped(Value aValue, Type* aType) {
        aValue.fType = aType;
        return aValue;
    }
};

namespace {

Value numberIn(Num const& aNum, Type* aType, Modes aModes = {}) {
    return ValueAccess::number(aNum, aType, aModes);
}

Num numOf(Value const& aValue) { return ValueAccess::numOf(aValue); }

bool isNumber(Value const& aValue) {
    return aValue.kind() == Value::Kind::Integer || aValue.kind() == Value::Kind::Floating;
}

// Two exact numbers are brought to the smaller exponent, which loses no bits: 3 * 2^-1 against 1
// becomes 3 against 2. Exponents more than 62 apart throw in shifted. The ordering is partial
// because a NaN is neither less than, equal to nor greater than another number.
std::partial_ordering compare(Num const& aLeft, Num const& aRight) {
    if (aLeft.fFloating || aRight.fFloating) return toDouble(aLeft) <=> toDouble(aRight);
    int exponent = std::min(aLeft.fE, aRight.fE);
    return shifted(aLeft.fM, aLeft.fE - exponent, false) <=>
           shifted(aRight.fM, aRight.fE - exponent, false);
}

/// The integer that a subscript, a case value or a shift count holds.
std::int64_t integerOf(Value const& aValue) {
    Num num = numOf(aValue);
    // A whole double such as 3.0 is accepted, 3.5 is not. NaN fails the first test, as it differs
    // from itself, and the bound of 2^62 keeps the cast to int64 defined.
    if (num.fFloating) {
        if (num.fFloat != std::trunc(num.fFloat) || std::fabs(num.fFloat) > 0x1p62)
            throw EvalError("an integer was expected, found " + aValue.toString());
        return static_cast<std::int64_t>(num.fFloat);
    }
    // Truncates and compares back, so that a fraction is refused rather than dropped: 5 * 2^-1
    // gives 2, and 2 differs from 2.5.
    Wide whole = shifted(num.fM, num.fE, false);
    if (compare(exact(whole), num) != 0)
        throw EvalError("an integer was expected, found " + aValue.toString());
    return static_cast<std::int64_t>(whole);
}

// Null means that the type is no static matrix. A variable-size matrix throws instead, so code
// that also takes those has to test for DynamicMatrixType before it calls this.
CG::StaticMatrixType* staticMatrix(Type* aType) {
    Type* type = bare(aType);
    if (CG::StaticMatrixType::isa(type)) return static_cast<CG::StaticMatrixType*>(type);
    if (CG::DynamicMatrixType::isa(type))
        throw EvalError("the evaluator holds no variable-size matrix: " + type->toString());
    return nullptr;
}

/// The place in storage order of an element: one subscript per dimension, or a single one that
/// counts in storage order.
std::uint64_t linearIndex(Value const& aMatrix, std::vector<std::int64_t> const& aSubscripts) {
    CG::StaticMatrixType* type = staticMatrix(aMatrix.type());
    if (type == nullptr || aMatrix.kind() != Value::Kind::Matrix)
        throw EvalError("a subscript of " + aMatrix.toString() + ", which is no matrix");
    auto rank = static_cast<std::size_t>(type->numDimensions());
    auto outside = [&](std::int64_t aIndex, std::uint64_t aSize) {
        return aIndex < 0 || static_cast<std::uint64_t>(aIndex) >= aSize;
    };
    // With one subscript and several dimensions, the subscript already is the place in storage
    // order and is checked against the element count alone.
    if (aSubscripts.size() == 1 && rank != 1) {
        if (outside(aSubscripts[0], aMatrix.elements().size()))
            throw EvalError("element " + std::to_string(aSubscripts[0]) + " is outside " +
                            type->toString());
        return static_cast<std::uint64_t>(aSubscripts[0]);
    }
    if (aSubscripts.size() != rank)
        throw EvalError(std::to_string(aSubscripts.size()) + " subscripts of " + type->toString());
    // The dimension that varies fastest comes first: dimension 0 in column-major order, the last
    // one in row-major. In a 2 by 3 matrix, subscripts (1, 0) give 1 + 0 * 2 = 1 column-major and
    // 0 + 1 * 3 = 3 row-major.
    std::uint64_t index = 0;
    std::uint64_t stride = 1;
    for (std::size_t step = 0; step < rank; ++step) {
        std::size_t dim = type->isColumnMajor() ? step : rank - 1 - step;
        std::uint64_t size = type->dimension(static_cast<int>(dim));
        // Each subscript is checked on its own, since a wrong one can still add up to a place
        // inside the matrix: (2, 0) of 2 by 3 would give 2 in column-major order, which is the
        // place of (0, 1).
        if (outside(aSubscripts[dim], size))
            throw EvalError("subscript " + std::to_string(dim) + " = " +
                            std::to_string(aSubscripts[dim]) + " is outside " + type->toString());
        index += static_cast<std::uint64_t>(aSubscripts[dim]) * stride;
        stride *= size;
    }
    return index;
}

/// The subscripts of the element at a place in storage order.
std::vector<std::int64_t> subscriptsAt(CG::MatrixType const* aType, std::uint64_t aIndex) {
    // Undoes linearIndex by taking remainders in the same order of dimensions. Place 3 of a 2 by 3
    // matrix is (1, 1) column-major, from 3 % 2 = 1 and 1 % 3 = 1, and (1, 0) row-major, from 3 %
    // 3 = 0 and 1 % 2 = 1. aIndex has to lie inside the matrix.
    auto rank = static_cast<std::size_t>(aType->numDimensions());
    std::vector<std::int64_t> subscripts(rank);
    for (std::size_t step = 0; step < rank; ++step) {
        std::size_t dim = aType->isColumnMajor() ? step : rank - 1 - step;
        std::uint64_t size = aType->dimension(static_cast<int>(dim));
        subscripts[dim] = static_cast<std::int64_t>(aIndex % size);
        aIndex /= size;
    }
    return subscripts;
}

/// The stored integers of a fixed-point value, element by element, as integers of aType.
Value storedIntegers(Value aValue, Type* aType) {
    // The scale is left out, so 1.5 held as 24 at exponent -4 becomes the integer 24, where
    // convert would give 1. aType has to be present, and has to be a matrix type when the value is
    // a matrix. A floating value throws in asInt.
    Type* type = aType->unqualified();
    if (aValue.kind() != Value::Kind::Matrix) return Value::integer(type, aValue.asInt());
    Type* element = static_cast<CG::MatrixType*>(type)->base();
    for (Value& each : aValue.elements()) each = Value::integer(element, each.asInt());
    ValueAccess::setType(aValue, aType);
    return aValue;
}

/// aValue as a value of aType, as an assignment or a parameter converts it.
Value convert(Value aValue, Type* aType, Modes aModes) {
    // Numbers, matrices, complex values and structs are handled in turn, and the last three
    // recurse on their parts down to the numbers. What is left, such as pointers, texts and
    // functions, has to match in kind and only gets the new type.
    Type* type = bare(aType);
    // A parameter or result of unknown type, as a run-time function that takes any value has,
    // takes the value as it is.
    if (type == nullptr || type->typeKind() == CG::TypeKind::Unknown) return aValue;
    auto mismatch = [&] {
        return EvalError("cannot put " + aValue.toString() + " into " + type->toString());
    };
    if (numericFormat(type)) {
        // A complex value that goes into a real type keeps its real part; the imaginary part is
        // dropped.
        if (aValue.kind() == Value::Kind::Complex)
            return convert(aValue.elements()[0], aType, aModes);
        if (!isNumber(aValue)) throw mismatch();
        // Here the modes take effect: 300 into 8 unsigned bits gives 44 when wrapping and 255 when
        // saturating.
        return numberIn(numOf(aValue), aType, aModes);
    }
    if (CG::DynamicMatrixType::isa(type)) {
        // A copy keeps its sizes, which must fit the bounds of the new type.
        if (aValue.kind() != Value::Kind::Matrix ||
            !CG::DynamicMatrixType::isa(bare(aValue.type())))
            throw mismatch();
        Value result = Value::variableSize(aType, aValue.sizes());
        Type* base = static_cast<CG::MatrixType*>(type)->base();
        for (std::size_t index = 0; index < result.elements().size(); ++index)
            result.elements()[index] = convert(aValue.elements()[index], base, aModes);
        return result;
    }
    // The zero of the target type fixes the shape and supplies what the source lacks, such as the
    // imaginary part when a real number becomes complex.
    Value result = Value::zero(aType);
    if (CG::StaticMatrixType* matrix = staticMatrix(type)) {
        // A scalar is converted into each element. A matrix is taken over by storage position and
        // needs the same number of elements; subscripts are not translated here, which is the work
        // of reshape and flipMajority.
        bool whole = aValue.kind() == Value::Kind::Matrix;
        if (whole && aValue.elements().size() != result.elements().size()) throw mismatch();
        for (std::size_t index = 0; index < result.elements().size(); ++index)
            result.elements()[index] =
                convert(whole ? aValue.elements()[index] : aValue, matrix->base(), aModes);
        return result;
    }
    if (CG::ComplexType::isa(type)) {
        Type* base = static_cast<CG::ComplexType*>(type)->base();
        bool complex = aValue.kind() == Value::Kind::Complex;
        result.elements()[0] = convert(complex ? aValue.elements()[0] : aValue, base, aModes);
        if (complex) result.elements()[1] = convert(aValue.elements()[1], base, aModes);
        return result;
    }
    if (CG::AggregateType::isa(type)) {
        auto* aggregate = static_cast<CG::AggregateType*>(type);
        // Fields pair up by position, not by name, so a tuple without a type can fill a struct
        // with as many fields.
        if (aValue.kind() != Value::Kind::Struct ||
            aValue.elements().size() != result.elements().size())
            throw mismatch();
        for (int field = 0; field < aggregate->numFields(); ++field)
            result.elements()[static_cast<std::size_t>(field)] =
                convert(aValue.elements()[static_cast<std::size_t>(field)],
                        aggregate->fieldType(field), aModes);
        return result;
    }
    // The integer 0 is accepted as the null pointer, which the zero value made above already is.
    // Another integer does not match the pointer kind and throws.
    bool nullFromZero = result.kind() == Value::Kind::Pointer &&
                        aValue.kind() == Value::Kind::Integer && aValue.asInt() == 0;
    if (nullFromZero) return result;
    if (result.kind() != aValue.kind()) throw mismatch();
    return ValueAccess::retyped(std::move(aValue), aType);
}

/// Each element of a matrix operand (a scalar one stands for every element) through aScalar,
/// into a matrix of aType; scalars straight through aScalar.
template <class F>
Value elementwise(Value const& aLeft, Value const* aRight, Type* aType, F const& aScalar) {
    // Keeps the handling of shapes apart from the arithmetic: aScalar receives one pair of
    // elements and the element type. aRight is null for a unary operation and is passed on that
    // way.
    bool leftWhole = aLeft.kind() == Value::Kind::Matrix;
    bool rightWhole = aRight != nullptr && aRight->kind() == Value::Kind::Matrix;
    if (!leftWhole && !rightWhole) return aScalar(aLeft, aRight, aType);
    // Without a type, the result takes the shape of the matrix operand, the left one if both are
    // matrices.
    Type* shape = aType != nullptr ? aType : leftWhole ? aLeft.type() : aRight->type();
    CG::StaticMatrixType* matrix = staticMatrix(shape);
    if (matrix == nullptr) throw EvalError("a matrix operation of type " + typeText(shape));
    Value result = Value::zero(shape);
    std::size_t count = result.elements().size();
    // Operands are paired by storage position, so their counts have to agree with that of the
    // result.
    if ((leftWhole && aLeft.elements().size() != count) ||
        (rightWhole && aRight->elements().size() != count))
        throw EvalError("matrices of different sizes meet in one operation of " +
                        matrix->toString());
    for (std::size_t index = 0; index < count; ++index) {
        Value const& left = leftWhole ? aLeft.elements()[index] : aLeft;
        Value const* right = rightWhole ? &aRight->elements()[index] : aRight;
        result.elements()[index] = aScalar(left, right, matrix->base());
    }
    return result;
}

bool isRelational(Op aOp) {
    return aOp == Op::EQUAL_EXPR || aOp == Op::NOT_EQUAL_EXPR || aOp == Op::LESS_EXPR ||
           aOp == Op::LESS_OR_EQUAL_EXPR || aOp == Op::GREATER_EXPR ||
           aOp == Op::GREATER_OR_EQUAL_EXPR;
}

/// Whether two values hold the same thing, whatever their types.
bool sameContents(Value const& aLeft, Value const& aRight) {
    // Numbers compare by value, so an integer 2 equals a fixed-point 2 stored as 32 at exponent
    // -4. NaN equals nothing, itself included, because its ordering is unordered.
    if (isNumber(aLeft) && isNumber(aRight)) return compare(numOf(aLeft), numOf(aRight)) == 0;
    if (aLeft.kind() != aRight.kind()) return false;
    switch (aLeft.kind()) {
    case Value::Kind::String:
        return aLeft.text() == aRight.text();
    case Value::Kind::Function:
        return aLeft.fcn() == aRight.fcn();
    case Value::Kind::Pointer: {
        // An address, or else a handle (0 for null).
        bool leftAddress = aLeft.handle() == 0 && aLeft.isTrue();
        bool rightAddress = aRight.handle() == 0 && aRight.isTrue();
        if (!leftAddress || !rightAddress)
            return leftAddress == rightAddress && aLeft.handle() == aRight.handle();
        // Two addresses are the same when they share the cell and the path; two cells with equal
        // contents are still different places.
        return aLeft.address().fCell == aRight.address().fCell &&
               aLeft.address().fPath == aRight.address().fPath;
    }
    default:
        // Parts are compared in storage order without a look at the shape; operator== adds the
        // types and the sizes.
        if (aLeft.elements().size() != aRight.elements().size()) return false;
        for (std::size_t index = 0; index < aLeft.elements().size(); ++index)
            if (!sameContents(aLeft.elements()[index], aRight.elements()[index])) return false;
        return true;
    }
}

// Equality goes through sameContents and so works for pointers, texts and functions too. The order
// tests need two numbers and otherwise throw in numOf. With a NaN, each of the order tests answers
// false.
bool relation(Op aOp, Value const& aLeft, Value const& aRight) {
    if (aOp == Op::EQUAL_EXPR) return sameContents(aLeft, aRight);
    if (aOp == Op::NOT_EQUAL_EXPR) return !sameContents(aLeft, aRight);
    std::partial_ordering order = compare(numOf(aLeft), numOf(aRight));
    switch (aOp) {
    case Op::LESS_EXPR:
        return order < 0;
    case Op::LESS_OR_EQUAL_EXPR:
        return order <= 0;
    case Op::GREATER_EXPR:
        return order > 0;
    default:
        return order >= 0;
    }
}

/// A binary operation on two numbers, exact unless a float takes part, into aType.
Value scalarBinary(CG::Ctx* aCtx, Op aOp, Value const& aLeft, Value const& aRight, Type* aType,
                   Modes aModes) {
    // A relation is settled before the format is looked up, since aType is then the type of the
    // truth value and says nothing about the operands.
    if (isRelational(aOp)) return Value::integer(aType, relation(aOp, aLeft, aRight) ? 1 : 0);
    Format format = formatOf(aType);
    Num left = numOf(aLeft);
    Num right = numOf(aRight);
    switch (aOp) {
    case Op::BITWISE_AND_EXPR:
    case Op::BITWISE_OR_EXPR:
    case Op::BITWISE_XOR_EXPR: {
        if (format.isFloating()) throw EvalError("a bitwise operation on " + typeText(aType));
        // Both operands are first brought into the result type, so that the operation sees bit
        // patterns of one width and one exponent.
        std::int64_t a = numberIn(left, aType).asInt();
        std::int64_t b = numberIn(right, aType).asInt();
        std::int64_t bits = aOp == Op::BITWISE_AND_EXPR  ? (a & b)
                            : aOp == Op::BITWISE_OR_EXPR ? (a | b)
                                                         : (a ^ b);
        return Value::integer(aType, bits);
    }
    case Op::SHIFT_LEFT_EXPR:
    case Op::SHIFT_RIGHT_EXPR:
    case Op::SHIFT_RIGHT_LOGICAL_EXPR:
    case Op::SHIFT_RIGHT_ARITHMETIC_EXPR: {
        if (format.fKind != Format::Kind::Integer) throw EvalError("a shift of " + typeText(aType));
        // A count outside 0 to the width less one throws, as C leaves such a shift undefined. The
        // check also keeps the 128-bit arithmetic below in range.
        std::int64_t count = integerOf(aRight);
        if (count < 0 || count >= format.fBits)
            throw EvalError("a shift by " + std::to_string(count) + " of " + typeText(aType));
        Wide value = numberIn(left, aType).asInt();
        if (!format.fSigned && format.fBits == 64)
            value = static_cast<Wide>(static_cast<std::uint64_t>(value));
        // The stored integer is multiplied in 128 bits, so no bit is lost before the modes decide:
        // 100 << 2 is 400, which in 8 signed bits becomes 127 when saturating and -112 when
        // wrapping.
        if (aOp == Op::SHIFT_LEFT_EXPR)
            return numberIn(exact(value * (Wide(1) << count), format.fExponent), aType, aModes);
        // A plain right shift of a signed type follows the setting of the context; the two
        // explicit operators decide for themselves.
        bool arithmetic =
            aOp == Op::SHIFT_RIGHT_ARITHMETIC_EXPR ||
            (aOp == Op::SHIFT_RIGHT_EXPR && format.fSigned && aCtx->isShiftRightArithmetic());
        // The value is reread so that the wide shift brings in the right upper bits. In 8 bits, a
        // logical shift of -8 by 1 starts from 248 and gives 124; an arithmetic shift of unsigned
        // 128 by 1 starts from -128, gives -64 and is stored as 192.
        if (!arithmetic && value < 0) value += Wide(1) << format.fBits;
        if (arithmetic && !format.fSigned && value >= (Wide(1) << (format.fBits - 1)))
            value -= Wide(1) << format.fBits;
        // The shift of a negative wide integer is arithmetic: it divides rounding down.
        return Value::integer(aType, static_cast<std::int64_t>(value >> count));
    }
    default:
        break;
    }
    bool divides = aOp == Op::DIVISION_EXPR || aOp == Op::MODULO_EXPR;
    // One float among the operands or in the result makes the operation run on doubles, and the
    // result is rounded into aType at the end.
    if (left.fFloating || right.fFloating || format.isFloating()) {
        double a = toDouble(left);
        double b = toDouble(right);
        // As in C, an integer operand of an operation on singles is converted to single first.
        if (format.fKind == Format::Kind::Single) {
            if (!left.fFloating) a = static_cast<float>(a);
            if (!right.fFloating) b = static_cast<float>(b);
        }
        double result = aOp == Op::ADD_EXPR        ? a + b
                        : aOp == Op::MINUS_EXPR    ? a - b
                        : aOp == Op::MULTIPLY_EXPR ? a * b
                        : aOp == Op::DIVISION_EXPR ? a / b
                                                   : std::fmod(a, b);
        // A floating type can hold what a division by zero gives, but an integer type has no value
        // for it, so it throws.
        if (divides && b == 0.0 && !format.isFloating())
            throw EvalError("an integer division by zero");
        return numberIn(floatingNum(result), aType, aModes);
    }
    if (divides && right.fM == 0) throw EvalError("a division by zero");
    // Sum, difference and remainder need a common exponent, and the smaller one loses no bits: 3 *
    // 2^-1 plus 2 becomes 3 + 4 = 7 at 2^-1, which is 3.5.
    int exponent = std::min(left.fE, right.fE);
    Wide a = shifted(left.fM, left.fE - exponent, false);
    Wide b = shifted(right.fM, right.fE - exponent, false);
    switch (aOp) {
    case Op::ADD_EXPR:
        return numberIn(exact(a + b, exponent), aType, aModes);
    case Op::MINUS_EXPR:
        return numberIn(exact(a - b, exponent), aType, aModes);
    case Op::MULTIPLY_EXPR: {
        Wide product = 0;
        // The exponents of a product add, so no common one is needed: 3 * 2^-1 times 5 * 2^-2 is
        // 15 * 2^-3. Two unsigned 64-bit factors can exceed a signed 128-bit integer, hence the
        // overflow check.
        if (__builtin_mul_overflow(left.fM, right.fM, &product))
            throw EvalError("a product too large for the evaluator's arithmetic");
        return numberIn(exact(product, left.fE + right.fE), aType, aModes);
    }
    case Op::DIVISION_EXPR: {
        // The quotient at the result's exponent: a * 2^ea / (b * 2^eb) / 2^e.
        int shift = left.fE - right.fE - format.fExponent;
        // Scaling before the division gives the quotient at its final exponent, so it is rounded
        // once. For 1.5 / 2 at exponent -4, from 3 * 2^-1 and 2 * 2^0, the shift is -1 - 0 + 4 = 3
        // and 24 / 2 = 12, which stands for 0.75. A negative shift scales the denominator instead,
        // so the numerator keeps its bits.
        Wide numerator = shift >= 0 ? shifted(left.fM, shift, false) : left.fM;
        Wide denominator = shift < 0 ? shifted(right.fM, -shift, false) : right.fM;
        return numberIn(
            exact(divideRounded(numerator, denominator, aModes.fNearest), format.fExponent), aType,
            aModes);
    }
    case Op::MODULO_EXPR:
        // The remainder takes the sign of the left operand, as in C: -7 % 3 is -1.
        return numberIn(exact(a % b, exponent), aType, aModes);
    default:
        throw EvalError(std::string("the evaluator does not compute ") +
                        CG::irNodeClass(static_cast<std::uint32_t>(aOp))->fName);
    }
}

/// A binary operation on numbers, complex values or matrices of them.
Value binary(CG::Ctx* aCtx, Op aOp, Value const& aLeft, Value const& aRight, Type* aType,
             Modes aModes) {
    bool complex = aLeft.kind() == Value::Kind::Complex || aRight.kind() == Value::Kind::Complex;
    // Pointers, texts, functions and structs are compared here as whole values. They have equality
    // but no order.
    if (isRelational(aOp) && !complex && (!isNumber(aLeft) || !isNumber(aRight)) &&
        aLeft.kind() != Value::Kind::Matrix && aRight.kind() != Value::Kind::Matrix) {
        if (aOp != Op::EQUAL_EXPR && aOp != Op::NOT_EQUAL_EXPR)
            throw EvalError("an order between " + aLeft.toString() + " and " + aRight.toString());
        return Value::integer(aType, relation(aOp, aLeft, aRight) ? 1 : 0);
    }
    return elementwise(
        aLeft, &aRight, aType, [&](Value const& aA, Value const* aB, Type* aElement) {
            // Decided for each pair, as a complex matrix may meet a real scalar.
            bool hasComplex =
                aA.kind() == Value::Kind::Complex || aB->kind() == Value::Kind::Complex;
            if (!hasComplex) return scalarBinary(aCtx, aOp, aA, *aB, aElement, aModes);
            auto parts = [](Value const& aValue) {
                if (aValue.kind() == Value::Kind::Complex)
                    return std::pair(aValue.elements()[0], aValue.elements()[1]);
                // A real operand joins in as a complex one whose imaginary part is a zero of its
                // own type.
                return std::pair(aValue, numberIn(exact(0), aValue.type()));
            };
            auto [ar, ai] = parts(aA);
            auto [br, bi] = parts(*aB);
            // Complex values have equality only; an order between them ends in a throw further
            // down.
            if (aOp == Op::EQUAL_EXPR || aOp == Op::NOT_EQUAL_EXPR) {
                bool equal = sameContents(ar, br) && sameContents(ai, bi);
                return Value::integer(aElement, equal == (aOp == Op::EQUAL_EXPR) ? 1 : 0);
            }
            Value result = Value::zero(aElement);
            if (result.kind() != Value::Kind::Complex)
                throw EvalError("a complex operation into " + typeText(aElement));
            Type* base = static_cast<CG::ComplexType*>(bare(aElement))->base();
            auto op = [&](Op aPart, Value const& aX, Value const& aY) {
                return scalarBinary(aCtx, aPart, aX, aY, base, aModes);
            };
            if (aOp == Op::ADD_EXPR || aOp == Op::MINUS_EXPR) {
                result.elements() = {op(aOp, ar, br), op(aOp, ai, bi)};
            } else if (aOp == Op::MULTIPLY_EXPR) {
                // Each partial product is rounded into the base type before the sum or difference
                // is taken, since op goes through scalarBinary. (1 + 2i) * (3 + 4i) gives 3 - 8 =
                // -5 and 4 + 6 = 10.
                result.elements() = {
                    op(Op::MINUS_EXPR, op(Op::MULTIPLY_EXPR, ar, br),
                       op(Op::MULTIPLY_EXPR, ai, bi)),
                    op(Op::ADD_EXPR, op(Op::MULTIPLY_EXPR, ar, bi), op(Op::MULTIPLY_EXPR, ai, br))};
            } else {
                throw EvalError(std::string("the evaluator does not compute a complex ") +
                                CG::irNodeClass(static_cast<std::uint32_t>(aOp))->fName);
            }
            return result;
        });
}

Value unary(Op aOp, Value const& aValue, Type* aType, Modes aModes) {
    return elementwise(aValue, nullptr, aType, [&](Value const& aA, Value const*, Type* aElement) {
        // Answered from the truth of the operand, before numOf, so that it also works for a
        // pointer.
        if (aOp == Op::LOGICAL_NOT_EXPR) return Value::integer(aElement, aA.isTrue() ? 0 : 1);
        if (aA.kind() == Value::Kind::Complex && aOp == Op::UNARY_MINUS_EXPR) {
            Value result = aA;
            for (Value& part : result.elements()) part = unary(aOp, part, part.type(), aModes);
            return result;
        }
        Num num = numOf(aA);
        if (aOp == Op::UNARY_MINUS_EXPR) {
            // Both halves are negated, as only the one in use counts. The exact half has room
            // beyond the type: -(-128) is 128, which 8 signed bits turn into -128 by wrapping or
            // 127 by saturating.
            num.fFloat = -num.fFloat;
            num.fM = -num.fM;
            return numberIn(num, aElement, aModes);
        }
        if (formatOf(aElement).isFloating())
            throw EvalError("a bitwise operation on " + typeText(aElement));
        // The operand is put into the result type first. Value::integer then cuts the 64-bit
        // complement to the width, so ~5 is -6 and becomes 250 in 8 unsigned bits.
        return Value::integer(aElement, ~numberIn(num, aElement).asInt());
    });
}

/// The binary operation of a compound assignment, an increment or a decrement.
Op updateOp(Op aOp) {
    switch (aOp) {
    case Op::PRE_INCREMENT_EXPR:
    case Op::POST_INCREMENT_EXPR:
    case Op::ADD_ASSIGN_EXPR:
        return Op::ADD_EXPR;
    case Op::PRE_DECREMENT_EXPR:
    case Op::POST_DECREMENT_EXPR:
    case Op::MINUS_ASSIGN_EXPR:
        return Op::MINUS_EXPR;
    case Op::MULTIPLY_ASSIGN_EXPR:
        return Op::MULTIPLY_EXPR;
    case Op::DIVIDE_ASSIGN_EXPR:
        return Op::DIVISION_EXPR;
    case Op::MODULO_ASSIGN_EXPR:
        return Op::MODULO_EXPR;
    case Op::BITWISE_AND_ASSIGN_EXPR:
        return Op::BITWISE_AND_EXPR;
    case Op::BITWISE_XOR_ASSIGN_EXPR:
        return Op::BITWISE_XOR_EXPR;
    // eval sends just the update operators this way, so what is left here is the bitwise OR
    // assignment.
    default:
        return Op::BITWISE_OR_EXPR;
    }
}

[[noreturn]] void unsupported(CG::Node const* aNode) {
    throw EvalError(std::string("the evaluator does not run ") + aNode->className() + " (kind " +
                    std::to_string(aNode->kind()) + ")");
}

/// The function whose frames hold the variable; null for one that lasts.
CG::Fcn* frameOwner(CG::Var const* aVar) {
    // A static variable lasts even when it is declared inside a function. For others the search
    // goes outward to the nearest scope with an owner, so a variable of an inner block belongs to
    // the function around it.
    if (aVar->isStatic()) return nullptr;
    for (CG::Scope* scope = aVar->scope(); scope != nullptr; scope = scope->parent())
        if (scope->owner() != nullptr) return scope->owner();
    return nullptr;
}

// Searches depth first, a scope before its children; the first match wins when several scopes use
// one name.
CG::Var* findVarBelow(CG::Scope* aScope, std::string_view aName) {
    if (CG::Var* var = aScope->findVar(aName)) return var;
    for (CG::Scope* child = aScope->firstChild(); child != nullptr; child = child->nextSibling())
        if (CG::Var* var = findVarBelow(child, aName)) return var;
    return nullptr;
}

Value constValue(CG::Const* aConst) {
    if (CG::Fcn::isa(aConst)) return Value::function(static_cast<CG::Fcn*>(aConst));
    if (CG::StringConst::isa(aConst))
        return ValueAccess::retyped(
            Value::string(static_cast<CG::StringConst*>(aConst)->toString()), aConst->type());
    if (CG::EnumConst::isa(aConst))
        return Value::integer(aConst->type(), static_cast<CG::EnumConst*>(aConst)->value());
    if (CG::StaticMatrixConst::isa(aConst) || CG::ComplexConst::isa(aConst)) {
        Value result = Value::zero(aConst->type());
        std::vector<CG::Const*> parts;
        if (auto* complex =
                CG::ComplexConst::isa(aConst) ? static_cast<CG::ComplexConst*>(aConst) : nullptr)
            parts = {complex->real(), complex->imag()};
        else
            for (CG::Const* element : static_cast<CG::StaticMatrixConst*>(aConst)->elements())
                parts.push_back(element);
        // The zero value has as many parts as the type asks for. A constant with another number
        // throws rather than leaving parts at zero.
        if (parts.size() != result.elements().size())
            throw EvalError("a constant of " + std::to_string(parts.size()) + " elements for " +
                            typeText(aConst->type()));
        for (std::size_t index = 0; index < parts.size(); ++index)
            result.elements()[index] = constValue(parts[index]);
        return result;
    }
    if (!CG::QuasiNumericConst::isa(aConst))
        throw EvalError("the evaluator reads no constant of type " + typeText(aConst->type()));
    FXP::DataValue const& value = static_cast<CG::QuasiNumericConst*>(aConst)->fxpValue();
    if (value.type().isFloating()) return numberIn(floatingNum(value.toDouble()), aConst->type());
    if (value.type().isBoolean())
        return Value::integer(aConst->type(),
                              static_cast<CG::QuasiNumericConst*>(aConst)->isZero() ? 0 : 1);
    if (value.wordLength() > 64 || !value.type().hasBinaryPointScaling())
        throw EvalError("the evaluator reads no constant " + value.toString() + " of " +
                        typeText(aConst->type()));
    // The stored integer is read without a detour through double, which would lose digits beyond
    // 53 bits.
    std::int64_t stored = 0;
    value.toCompact(&stored, sizeof stored);
    Wide wide = stored;
    if (!value.type().isSigned() && value.wordLength() == 64)
        wide = static_cast<Wide>(static_cast<std::uint64_t>(stored));
    return numberIn(exact(wide, value.type().exponent()), aConst->type());
}

/// The subscripts of the element at a place in column-major order of those dimensions.
std::vector<std::uint64_t> columnMajorSubscripts(std::vector<std::uint64_t> const& aDims,
                                                 std::uint64_t aIndex) {
    // Ignores how a type lays out its elements, which lets reshape count in column-major order for
    // either majority. The first dimension varies fastest.
    std::vector<std::uint64_t> subscripts(aDims.size());
    for (std::size_t dim = 0; dim < aDims.size(); ++dim) {
        subscripts[dim] = aIndex % aDims[dim];
        aIndex /= aDims[dim];
    }
    return subscripts;
}

/// The elements of a matrix, in column-major order, laid into a matrix of another shape.
Value reshape(Value const& aMatrix, Type* aTo) {
    CG::StaticMatrixType* from = staticMatrix(aMatrix.type());
    CG::StaticMatrixType* to = staticMatrix(aTo);
    if (from == nullptr || to == nullptr || aMatrix.kind() != Value::Kind::Matrix)
        throw EvalError("a reshape of " + aMatrix.toString() + " into " + typeText(aTo));
    Value result = Value::zero(aTo);
    if (result.elements().size() != aMatrix.elements().size())
        throw EvalError("a reshape of " + aMatrix.toString() + " into " + typeText(aTo));
    // Both matrices are addressed by subscripts, so their own storage orders do not matter. From 2
    // by 3 to 3 by 2, the element counted 3 moves from (1, 1) to (0, 1), since 3 % 3 = 0 and 3 / 3
    // = 1.
    for (std::uint64_t index = 0; index < aMatrix.elements().size(); ++index)
        result.at(columnMajorSubscripts(to->dimensions(), index)) =
            convert(aMatrix.at(columnMajorSubscripts(from->dimensions(), index)), to->base(), {});
    return result;
}

// The element keeps its subscripts and changes its place in storage, whereas reshape changes the
// subscripts. In a 2 by 3 matrix, place 1 of a row-major source is (0, 1), which is place 2 in
// column-major order.
Value flipMajority(Value const& aMatrix, Type* aTo) {
    CG::StaticMatrixType* from = staticMatrix(aMatrix.type());
    CG::StaticMatrixType* to = staticMatrix(aTo);
    if (from == nullptr || to == nullptr || aMatrix.kind() != Value::Kind::Matrix)
        throw EvalError("a flip of " + aMatrix.toString() + " into " + typeText(aTo));
    Value result = Value::zero(aTo);
    for (std::uint64_t index = 0; index < aMatrix.elements().size(); ++index)
        result.elements()[linearIndex(result, subscriptsAt(from, index))] =
            convert(aMatrix.elements()[index], to->base(), {});
    return result;
}

// Answers a single output, in the type of the function's first output or, if it has none, of the
// first input. The modes come from the function and not from the node that calls it.
std::vector<Value> intrinsic(CG::Ctx* aCtx, CG::IntrinsicFcn* aFcn,
                             std::vector<Value> const& aInputs) {
    using Id = CG::Intrinsic::Id;
    Type* out = aFcn->numOutputs() > 0 ? aFcn->outputType(0) : aInputs.at(0).type();
    CG::MathModes fcnModes = aFcn->mathModes();
    Modes modes{fcnModes.fOverflow == 1, fcnModes.fRounding == 1};
    auto input = [&](std::size_t aIndex) -> Value const& {
        if (aIndex >= aInputs.size())
            throw EvalError(std::string("too few inputs to ") + aFcn->name());
        return aInputs[aIndex];
    };
    auto real = [&](double aValue) {
        return std::vector{numberIn(floatingNum(aValue), out, modes)};
    };
    // These run on doubles whatever the input type, and real then rounds the result into the
    // output type.
    static constexpr std::pair<Id, double (*)(double)> kFloating[] = {
        {Id::SIN, std::sin},   {Id::COS, std::cos},   {Id::TAN, std::tan},
        {Id::ASIN, std::asin}, {Id::ACOS, std::acos}, {Id::ATAN, std::atan},
        {Id::SINH, std::sinh}, {Id::COSH, std::cosh}, {Id::TANH, std::tanh},
        {Id::EXP, std::exp},   {Id::LOG, std::log},   {Id::LOG10, std::log10},
        {Id::SQRT, std::sqrt}, {Id::CEIL, std::ceil}, {Id::FLOOR, std::floor},
    };
    for (auto const& [id, function] : kFloating)
        if (aFcn->intrinsic() == id) return real(function(input(0).asDouble()));
    switch (aFcn->intrinsic()) {
    case Id::ABS:
    case Id::LABS: {
        Num num = numOf(input(0));
        // As in the unary minus, both halves are treated and an integer stays exact: the magnitude
        // of -128 is 128, which then wraps or saturates in 8 signed bits.
        num.fFloat = std::fabs(num.fFloat);
        num.fM = num.fM < 0 ? -num.fM : num.fM;
        return {numberIn(num, out, modes)};
    }
    case Id::MIN:
    case Id::MAX: {
        // For 2 and 5, less is true, so MIN picks input 0 and MAX input 1. With equal inputs or a
        // NaN, less is false, so MIN answers input 1 and MAX input 0.
        bool less = compare(numOf(input(0)), numOf(input(1))) < 0;
        bool first = (aFcn->intrinsic() == Id::MIN) == less;
        return {convert(first ? input(0) : input(1), out, modes)};
    }
    case Id::REM:
    case Id::FMOD:
        return {binary(aCtx, Op::MODULO_EXPR, input(0), input(1), out, modes)};
    case Id::ATAN2:
        return real(std::atan2(input(0).asDouble(), input(1).asDouble()));
    case Id::POW:
        return real(std::pow(input(0).asDouble(), input(1).asDouble()));
    case Id::LDEXP:
        return real(std::ldexp(input(0).asDouble(), static_cast<int>(integerOf(input(1)))));
    default:
        throw EvalError("the evaluator computes no intrinsic " + std::to_string(aFcn->intrinsic()) +
                        " (" + aFcn->name() + ")");
    }
}

/// Drops the frame that was pushed last, however the call that pushed it ends.
template <class Frames>
class FramePop {
public:
    // Has to be made right after the push, since the depth at this moment marks the frame to drop.
    explicit FramePop(Frames& aFrames) : fFrames(aFrames), fDepth(aFrames.size()) {}
    FramePop(FramePop const&) = delete;
    FramePop& operator=(FramePop const&) = delete;
    ~FramePop() {
        // An address of a local that left the call keeps its cell alive, but the cell is emptied
        // here and no longer holds the local's value.
        auto const first = fFrames.begin() + static_cast<long>(fDepth) - 1;
        // A cell that holds its own address (p.self = &p) would outlive its frame.
        for (auto frame = first; frame != fFrames.end(); ++frame)
            for (auto& [var, cell] : frame->fCells)
                if (cell != nullptr) *cell = Value();
        fFrames.erase(first, fFrames.end());
    }

private:
    Frames& fFrames;
    std::size_t fDepth;
};

} // namespace

// Values.

std::string ValueAccess::contents(Value const& aValue) {
    std::ostringstream out;
    switch (aValue.fKind) {
    case Value::Kind::Void:
        return "void";
    case Value::Kind::Integer: {
        Format format = formatOf(aValue.fType);
        if (!format.fSigned && format.fBits == 64)
            out << aValue.asUnsigned();
        else
            out << aValue.fInt;
        // A scaled number shows the stored integer and then its value: 24 at exponent -4 prints as
        // 24 (1.5).
        if (format.fExponent != 0) out << " (" << aValue.asDouble() << ")";
        return out.str();
    }
    case Value::Kind::Floating:
        // Seventeen significant digits tell any two finite doubles apart, so different values
        // print differently.
        out.precision(17);
        out << aValue.fFloat;
        return out.str();
    case Value::Kind::String:
        return "\"" + aValue.fText + "\"";
    case Value::Kind::Function:
        return std::string("function ") + (aValue.fFcn != nullptr ? aValue.fFcn->name() : "null");
    case Value::Kind::Pointer:
        // A pointer without an address is a handle, where 0 is null. For an address, each path
        // step is printed as a position, whether it leads into a matrix or a struct.
        if (aValue.fAddress == nullptr)
            return aValue.fInt == 0 ? "null" : "handle " + std::to_string(aValue.fInt);
        out << "&cell";
        for (std::uint32_t index : aValue.fAddress->fPath) out << "[" << index << "]";
        return out.str();
    default:
        break;
    }
    Type* type = bare(aValue.fType);
    auto* aggregate =
        CG::AggregateType::isa(type) ? static_cast<CG::AggregateType*>(type) : nullptr;
    bool isStruct = aValue.fKind == Value::Kind::Struct;
    bool isComplex = aValue.fKind == Value::Kind::Complex;
    out << (isStruct ? "{" : isComplex ? "complex(" : "[");
    for (std::size_t index = 0; index < aValue.fElements.size(); ++index) {
        if (index > 0) out << ", ";
        if (aggregate != nullptr && static_cast<int>(index) < aggregate->numFields())
            out << aggregate->fieldName(static_cast<int>(index)) << ": ";
        out << contents(aValue.fElements[index]);
    }
    out << (isStruct ? "}" : isComplex ? ")" : "]");
    return out.str();
}

// aStored is the stored integer, not the number: 24 at exponent -4 means 1.5. It wraps to the
// width of the type and does not saturate; without a type it is kept as given.
Value Value::integer(Type* aType, std::int64_t aStored) {
    Value value;
    value.fKind = Kind::Integer;
    value.fType = aType;
    value.fInt = aType != nullptr ? fitBits(aStored, formatOf(aType), false) : aStored;
    return value;
}

// The type decides the kind of the result: with an integer type, 2.7 becomes the integer 2.
Value Value::floating(Type* aType, double aValue) { return numberIn(floatingNum(aValue), aType); }

Value Value::string(std::string aText) {
    Value value;
    value.fKind = Kind::String;
    value.fText = std::move(aText);
    return value;
}

Value Value::pointer(Type* aType, Address aAddress) {
    Value value;
    value.fKind = Kind::Pointer;
    value.fType = aType;
    value.fAddress = std::make_shared<Address>(std::move(aAddress));
    return value;
}

// Stands for a pointer that leads to no cell: handle gives the number back, and address throws.
Value Value::opaque(Type* aType, std::uintptr_t aHandle) {
    Value value;
    value.fKind = Kind::Pointer;
    value.fType = aType;
    value.fInt = static_cast<std::int64_t>(aHandle);
    return value;
}

Value Value::function(CG::Fcn* aFcn) {
    Value value;
    value.fKind = Kind::Function;
    value.fFcn = aFcn;
    return value;
}

// The missing type is what callExternal checks to tell several outputs from an ordinary struct.
Value Value::tuple(std::vector<Value> aOutputs) {
    Value value;
    value.fKind = Kind::Struct;
    value.fElements = std::move(aOutputs);
    return value;
}

Value Value::variableSize(Type* aType, std::vector<std::uint64_t> aSizes) {
    auto* matrix = static_cast<CG::DynamicMatrixType*>(bare(aType));
    if (!CG::DynamicMatrixType::isa(matrix) ||
        aSizes.size() != static_cast<std::size_t>(matrix->numDimensions()))
        throw EvalError("no variable-size matrix of " + typeText(aType));
    // The elements are laid out for the present sizes, not for the bounds. A size of 0 in one
    // dimension makes the count 0 and leaves no elements.
    std::uint64_t count = 1;
    for (std::size_t dim = 0; dim < aSizes.size(); ++dim) {
        if (aSizes[dim] > matrix->upperBound(static_cast<int>(dim)))
            throw EvalError("a size beyond the bound of " + typeText(aType));
        count *= aSizes[dim];
    }
    Value value;
    value.fType = aType;
    value.fKind = Kind::Matrix;
    value.fElements.assign(count, zero(matrix->base()));
    value.fSizes = std::move(aSizes);
    return value;
}

// Gives a variable its first value and convert its starting shape. Nested parts are built by
// recursion, and a pointer ends it, since what it points to is not built; a struct that points to
// its own type therefore comes to an end.
Value Value::zero(Type* aType) {
    Type* type = bare(aType);
    if (type == nullptr) throw EvalError("no value of an untyped variable");
    if (numericFormat(type)) return numberIn(exact(0), aType);
    if (CG::DynamicMatrixType::isa(type)) {
        auto* matrix = static_cast<CG::DynamicMatrixType*>(type);
        std::vector<std::uint64_t> sizes;
        // A flagged dimension starts at size 0 and another one at its bound. With bounds 3 and 10
        // and only the second flagged, the sizes are 3 and 0, so there are no elements yet.
        for (int dim = 0; dim < matrix->numDimensions(); ++dim)
            sizes.push_back(matrix->dimensionFlag(dim) ? 0 : matrix->upperBound(dim));
        return variableSize(aType, std::move(sizes));
    }
    Value value;
    value.fType = aType;
    if (CG::StaticMatrixType* matrix = staticMatrix(type)) {
        if (matrix->numElements() == CG::MatrixType::kUnknownSize)
            throw EvalError("no value of " + type->toString() + ", whose size is unknown");
        value.fKind = Kind::Matrix;
        value.fElements.assign(matrix->numElements(), zero(matrix->base()));
    } else if (CG::ComplexType::isa(type)) {
        value.fKind = Kind::Complex;
        value.fElements.assign(2, zero(static_cast<CG::ComplexType*>(type)->base()));
    } else if (CG::AggregateType::isa(type)) {
        auto* aggregate = static_cast<CG::AggregateType*>(type);
        value.fKind = Kind::Struct;
        for (int field = 0; field < aggregate->numFields(); ++field)
            value.fElements.push_back(zero(aggregate->fieldType(field)));
    } else if (CG::PointerType::isa(type)) {
        value.fKind = Kind::Pointer;
    } else if (type->typeKind() == CG::TypeKind::String ||
               type->typeKind() == CG::TypeKind::BlockString) {
        value.fKind = Kind::String;
    } else if (CG::FcnType::isa(type)) {
        value.fKind = Kind::Function;
    } else {
        throw EvalError("the evaluator holds no value of " + type->toString());
    }
    return value;
}

// For a fixed-point value this is the stored integer without its scale; asDouble gives the number.
std::int64_t Value::asInt() const {
    if (fKind != Kind::Integer) throw EvalError("an integer was expected, found " + toString());
    return fInt;
}

double Value::asDouble() const { return toDouble(numOf(*this)); }

// Only numbers and pointers have a truth value; a whole matrix, a struct or a text throws. NaN
// counts as true, since it differs from 0.0.
bool Value::isTrue() const {
    switch (fKind) {
    case Kind::Integer:
        return fInt != 0;
    case Kind::Floating:
        return fFloat != 0.0;
    case Kind::Pointer:
        return fAddress != nullptr || fInt != 0;
    default:
        throw EvalError("a condition of " + toString());
    }
}

std::string const& Value::text() const {
    if (fKind != Kind::String) throw EvalError("a text was expected, found " + toString());
    return fText;
}

CG::Fcn* Value::fcn() const {
    if (fKind != Kind::Function) throw EvalError("a function was expected, found " + toString());
    return fFcn;
}

// Null and handles throw here, so a load or store through a null pointer ends in an EvalError.
Address const& Value::address() const {
    if (fKind != Kind::Pointer || fAddress == nullptr)
        throw EvalError("an address was expected, found " + toString());
    return *fAddress;
}

// Gives 0 for null and also for a pointer with an address, so sameContents asks isTrue as well to
// tell them apart.
std::uintptr_t Value::handle() const {
    if (fKind != Kind::Pointer) throw EvalError("a pointer was expected, found " + toString());
    return static_cast<std::uintptr_t>(fInt);
}

Value const& Value::at(std::vector<std::uint64_t> const& aSubscripts) const {
    std::vector<std::int64_t> subscripts(aSubscripts.begin(), aSubscripts.end());
    return fElements[linearIndex(*this, subscripts)];
}

Value& Value::at(std::vector<std::uint64_t> const& aSubscripts) {
    // The object is not const here, so casting away the const that the shared lookup added is
    // defined.
    return const_cast<Value&>(std::as_const(*this).at(aSubscripts));
}

Value const& Value::field(std::string_view aName) const {
    Type* type = bare(fType);
    // The name is copied into a string because a string_view need not end in a null character. The
    // temporary lives until the call is over.
    int index = CG::AggregateType::isa(type) && fKind == Kind::Struct
                    ? static_cast<CG::AggregateType*>(type)->fieldIndex(std::string(aName).c_str())
                    : -1;
    if (index < 0) throw EvalError(toString() + " has no field " + std::string(aName));
    return fElements[static_cast<std::size_t>(index)];
}

Value& Value::field(std::string_view aName) {
    return const_cast<Value&>(std::as_const(*this).field(aName));
}

// Stricter than sameContents: kind, type and sizes have to agree too, so 5 as an int32 differs
// from 5 as an int16. Types are compared by identity once their qualifiers are removed.
bool operator==(Value const& aLeft, Value const& aRight) {
    return aLeft.fKind == aRight.fKind && bare(aLeft.fType) == bare(aRight.fType) &&
           aLeft.fSizes == aRight.fSizes && sameContents(aLeft, aRight);
}

std::string Value::toString() const {
    std::string contents = ValueAccess::contents(*this);
    if (fType == nullptr || fKind == Kind::Void || fKind == Kind::String || fKind == Kind::Function)
        return contents;
    return fType->toString() + " " + contents;
}

std::ostream& operator<<(std::ostream& aOut, Value const& aValue) {
    return aOut << aValue.toString();
}

// The evaluator.

Evaluator::Evaluator(CG::Ctx* aCtx) : fCtx(aCtx) {}

Evaluator::~Evaluator() {
    // A datum that holds its own address (p.self = &p) would outlive the evaluator.
    for (auto& [var, cell] : fGlobals)
        if (cell != nullptr) *cell = Value();
}

// A second handler for the same name replaces the first.
void Evaluator::handle(std::string_view aName, ExternalFcn aFcn) {
    fHandlers[std::string(aName)] = std::move(aFcn);
}

std::vector<Value> Evaluator::call(CG::Fcn* aFcn, std::vector<Value> const& aInputs) {
    // The count starts anew only at an outermost call, so nested calls and recursion draw on one
    // budget of steps.
    if (fFrames.empty()) fSteps = 0;
    bool variadic = CG::FcnType::IsVariadicT(aFcn->type());
    if (aInputs.size() != static_cast<std::size_t>(aFcn->numInputs()) &&
        !(variadic && aInputs.size() > static_cast<std::size_t>(aFcn->numInputs())))
        throw EvalError(std::string(aFcn->name()) + " takes " + std::to_string(aFcn->numInputs()) +
                        " inputs, not " + std::to_string(aInputs.size()));
    // A body wins over the other ways: an intrinsic or library function that has a graph runs it.
    // A function that none of these cases covers needs a handler.
    if (aFcn->cfg() != nullptr) return callBody(aFcn, aInputs);
    if (CG::IntrinsicFcn::isa(aFcn))
        return intrinsic(fCtx, static_cast<CG::IntrinsicFcn*>(aFcn), aInputs);
    if (CG::LibraryFcn::isa(aFcn) && static_cast<CG::LibraryFcn*>(aFcn)->algorithmIntrinsic() ==
                                         CG::AlgorithmIntrinsic::FLIP_MAJORITY)
        return {flipMajority(aInputs.at(0), aFcn->outputType(0))};
    return callExternal(aFcn, aInputs);
}

Value Evaluator::run(CG::Fcn* aFcn, std::vector<Value> const& aInputs) {
    std::vector<Value> outputs = call(aFcn, aInputs);
    return outputs.empty() ? Value() : outputs.front();
}

Value Evaluator::evaluate(CG::Fcn* aFcn, CG::Expr* aExpr) {
    if (fFrames.empty()) fSteps = 0;
    // An empty frame lets the expression use the variables of aFcn, which start at zero on first
    // use. Only globals and statics keep their values from one evaluation to the next.
    fFrames.push_back({aFcn, {}});
    FramePop pop(fFrames);
    return eval(aExpr);
}

Value& Evaluator::global(CG::Var* aVar) {
    // A frame variable has a cell only while its function runs, so it is refused here rather than
    // made as a global.
    if (CG::Fcn* owner = frameOwner(aVar))
        throw EvalError(std::string(aVar->name()) + " lives in the frames of " + owner->name());
    return *cell(aVar);
}

Value& Evaluator::global(std::string_view aName) {
    CG::Var* var = findVarBelow(fCtx->globalScope(), aName);
    if (var == nullptr) throw EvalError("no variable " + std::string(aName));
    return global(var);
}

Value& Evaluator::at(Value const& aPointer) { return location(aPointer.address()); }

std::vector<Value> Evaluator::callBody(CG::Fcn* aFcn, std::vector<Value> const& aInputs) {
    // Each call nests several C++ calls, so the limit turns an endless recursion into an
    // EvalError.
    if (fFrames.size() >= kDepthLimit)
        throw EvalError(std::string("calls of ") + aFcn->name() + " nest deeper than " +
                        std::to_string(kDepthLimit));
    Frame frame{aFcn, {}};
    for (std::size_t index = 0; index < aInputs.size(); ++index) {
        CG::Var* input = aFcn->inputs()[index];
        // Inputs go by value into new cells, converted to the parameter type with wrapping and
        // rounding toward zero. A pointer input keeps its address, so the callee can change the
        // caller's cell through it.
        frame.fCells[input] = std::make_shared<Value>(convert(aInputs[index], input->type(), {}));
    }
    fFrames.push_back(std::move(frame));
    FramePop pop(fFrames);
    runGraph(aFcn);
    std::vector<Value> outputs;
    // The outputs are copied while the frame still exists, as its cells are emptied on return. An
    // output that was not written gets the zero of its type from cell.
    for (CG::Var* output : aFcn->outputs()) outputs.push_back(*cell(output));
    return outputs;
}

std::vector<Value> Evaluator::callExternal(CG::Fcn* aFcn, std::vector<Value> const& aInputs) {
    auto handler = fHandlers.find(aFcn->name());
    if (handler == fHandlers.end())
        throw EvalError(std::string("a call of ") + aFcn->name() +
                        ", which has no body and no handler: register one with handle()");
    Value result = handler->second(aInputs);
    // Recorded after the handler returns and before any conversion, so the record holds the raw
    // answer, and a handler that throws leaves no entry.
    fCalls.push_back({aFcn->name(), aInputs, result});
    int count = aFcn->numOutputs();
    if (count == 0) return {};
    // An array of the workspace is known only to the run time: a handler may answer the number
    // that it holds, which the cast around the call then reads.
    if (count == 1 && isNumber(result) &&
        CG::PointerType::isanPxArrayType(bare(aFcn->outputType(0))))
        return {result};
    if (count == 1) return {convert(result, aFcn->outputType(0), {})};
    // Several outputs have to come as a tuple, which is a struct without a type. A typed struct is
    // refused, even with the right number of fields.
    if (result.kind() != Value::Kind::Struct || result.type() != nullptr ||
        result.elements().size() != static_cast<std::size_t>(count))
        throw EvalError(std::string("the handler of ") + aFcn->name() + " answers " +
                        result.toString() + " rather than a tuple of " + std::to_string(count) +
                        " outputs");
    std::vector<Value> outputs;
    for (int index = 0; index < count; ++index)
        outputs.push_back(convert(result.elements()[static_cast<std::size_t>(index)],
                                  aFcn->outputType(index), {}));
    return outputs;
}

void Evaluator::runGraph(CG::Fcn* aFcn) {
    CG::Stmt* stmt = aFcn->cfg()->start();
    // Holds the index of the in port by which the present statement was reached. stepFor needs it
    // to tell the first entry into a loop from a return to it.
    std::uint32_t arrivedBy = 0;
    for (;;) {
        if (++fSteps > kStepLimit)
            throw EvalError("more than " + std::to_string(kStepLimit) +
                            " statements in one call: a loop that does not end?");
        std::uint32_t port = 0;
        switch (stmt->op()) {
        case Op::START_STMT:
        case Op::MERGE_STMT:
        case Op::JOIN_STMT:
        case Op::COMMENT_STMT:
            break;
        case Op::END_STMT:
            return;
        case Op::EXPR_STMT:
            if (stmt->slot(0) != nullptr) eval(stmt->slot(0));
            break;
        case Op::IF_STMT:
            // Port 0 is taken when the condition holds and port 1 when it does not.
            port = eval(static_cast<CG::IfStmt*>(stmt)->condition()).isTrue() ? 0 : 1;
            break;
        case Op::SWITCH_STMT: {
            auto* choice = static_cast<CG::SwitchStmt*>(stmt);
            std::int64_t value = integerOf(eval(choice->value()));
            // The last port is the default and is not tested for a case value. With three ports,
            // cases 0 and 1 are tried in order, the first match wins, and port 2 is taken when
            // neither matches.
            port = choice->numOutPorts() - 1;
            for (std::uint32_t index = 0; index + 1 < choice->numOutPorts(); ++index)
                if (choice->caseValue(index) == value) {
                    port = index;
                    break;
                }
            break;
        }
        case Op::FOR_ENTRY_STMT:
        case Op::PARALLEL_FOR_ENTRY_STMT:
            // A parallel loop runs like an ordinary one, its rounds one after another.
            stepFor(stmt, arrivedBy);
            break;
        case Op::FOR_EXIT_STMT:
        case Op::PARALLEL_FOR_EXIT_STMT: {
            CG::AbstractForEntryStmt* entry = static_cast<CG::AbstractForExitStmt*>(stmt)->entry();
            if (entry == nullptr) throw EvalError("a loop exit without its entry");
            Value index = load(eval(entry->index()));
            // The end is evaluated again on each pass and is exclusive: with an end of 3, the
            // index values 0, 1 and 2 take port 0, and 3 takes port 1.
            port = relation(Op::LESS_EXPR, index, eval(entry->end())) ? 0 : 1;
            break;
        }
        default:
            unsupported(stmt);
        }
        CG::Edge* edge = stmt->outPort(port)->edge();
        if (edge == nullptr)
            throw EvalError(std::string(stmt->className()) + " port " + std::to_string(port) +
                            " leads nowhere");
        arrivedBy = edge->dst()->index();
        stmt = edge->dstStmt();
    }
}

void Evaluator::stepFor(CG::Stmt* aEntry, std::uint32_t aArrivedBy) {
    auto* entry = static_cast<CG::AbstractForEntryStmt*>(aEntry);
    Value index = eval(entry->index());
    // In port 0 is the way into the loop, where the index gets its start value. Arriving by
    // another port adds the step.
    if (aArrivedBy == 0) {
        store(index, eval(entry->start()), entry);
        return;
    }
    // The sum is computed in the type of the index with the modes of the entry node, and the step
    // is evaluated anew on each pass.
    Value current = load(index);
    store(index,
          binary(fCtx, Op::ADD_EXPR, current, eval(entry->step()), current.type(), modesOf(entry)),
          entry);
}

std::shared_ptr<Value> Evaluator::cell(CG::Var* aVar) {
    CG::Fcn* owner = frameOwner(aVar);
    auto made = [aVar](std::shared_ptr<Value>& aCell) {
        // The map entry exists before its value does and stays null if zero throws, which is why
        // the code that empties cells checks for null.
        if (aCell == nullptr) aCell = std::make_shared<Value>(Value::zero(aVar->type()));
        return aCell;
    };
    if (owner == nullptr) return made(fGlobals[aVar]);
    // Searched from the newest frame back, so a recursive function gets the cells of its present
    // call, while code that runs deeper can still reach a variable of a function further down the
    // stack.
    for (auto frame = fFrames.rbegin(); frame != fFrames.rend(); ++frame)
        if (frame->fFcn == owner) return made(frame->fCells[aVar]);
    throw EvalError(std::string("a use of ") + aVar->name() + " of " + owner->name() +
                    ", which is not running");
}

// Takes one element index per path step, so matrix elements and struct fields are reached alike.
// The reference points into the nested value and can stop being valid when an enclosing value is
// replaced, while the address itself can be walked again.
Value& Evaluator::location(Address const& aAddress) {
    Value* value = aAddress.fCell.get();
    for (std::uint32_t index : aAddress.fPath) {
        if (index >= value->elements().size())
            throw EvalError("an address beyond " + value->toString());
        value = &value->elements()[index];
    }
    return *value;
}

Address Evaluator::offsetAddress(Address aAddress, std::int64_t aOffset) {
    // Offset 0 is allowed for a lone value, so p[0] works for a pointer to a plain variable.
    if (aOffset == 0) return aAddress;
    if (aAddress.fPath.empty())
        throw EvalError("an offset of " + std::to_string(aOffset) + " from a lone value");
    // Pointer arithmetic moves within the matrix that holds the element: an address that ends in
    // index 1 ends in 3 after an offset of 2. The last step is taken off to reach the holder,
    // whose element count gives the bounds. Unlike in C, a position one past the end throws.
    std::uint32_t last = aAddress.fPath.back();
    aAddress.fPath.pop_back();
    Value const& holder = location(aAddress);
    std::int64_t index = static_cast<std::int64_t>(last) + aOffset;
    if (holder.kind() != Value::Kind::Matrix || index < 0 ||
        static_cast<std::uint64_t>(index) >= holder.elements().size())
        throw EvalError("an offset of " + std::to_string(aOffset) + " beyond " + holder.toString());
    aAddress.fPath.push_back(static_cast<std::uint32_t>(index));
    return aAddress;
}

// Returns a copy, so a later store does not change a value that was already read.
Value Evaluator::load(Value const& aPointer) { return location(aPointer.address()); }

// The type that the target has now decides the conversion, and the modes come from the node that
// stores.
void Evaluator::store(Value const& aPointer, Value aValue, CG::Node const* aModes) {
    Value& target = location(aPointer.address());
    target = convert(std::move(aValue), target.type(), modesOf(aModes));
}

Value Evaluator::eval(CG::Expr* aExpr) {
    if (aExpr == nullptr) throw EvalError("an empty operand");
    Type* type = aExpr->type();
    // An operand runs when this is called, so the order of the calls in a case is the order of
    // evaluation, and an operand that is not asked for has no side effects.
    auto operand = [&](std::uint32_t aIndex) { return eval(aExpr->slot(aIndex)); };
    switch (aExpr->op()) {
    case Op::VAR_EXPR: {
        CG::Var* var = static_cast<CG::VarExpr*>(aExpr)->var();
        if (var == nullptr) throw EvalError("a VarExpr without a variable");
        if (type == nullptr) type = CG::TypeFactory(fCtx).pointerType(var->type());
        // A variable stands for its address; its value is read through a DEREF_EXPR.
        return Value::pointer(type, Address{cell(var), {}});
    }
    case Op::CONST_EXPR:
        return constValue(static_cast<CG::ConstExpr*>(aExpr)->value());
    case Op::NULL_EXPR:
        return Value::opaque(type, 0);
    case Op::DEREF_EXPR:
        return load(operand(0));
    case Op::ASSIGN_EXPR:
    case Op::COLON_EQUAL_EXPR: {
        // The address is found before the right operand runs, but store walks its path only
        // afterwards, so a right operand that changes the same cell leaves no stale reference. The
        // result is read back and so shows the conversion: 300 assigned to 8 unsigned bits yields
        // 44 when wrapping.
        Value target = operand(0);
        store(target, operand(1), aExpr);
        return load(target);
    }
    case Op::ADD_ASSIGN_EXPR:
    case Op::MINUS_ASSIGN_EXPR:
    case Op::MULTIPLY_ASSIGN_EXPR:
    case Op::DIVIDE_ASSIGN_EXPR:
    case Op::MODULO_ASSIGN_EXPR:
    case Op::BITWISE_AND_ASSIGN_EXPR:
    case Op::BITWISE_XOR_ASSIGN_EXPR:
    case Op::BITWISE_OR_ASSIGN_EXPR:
    case Op::PRE_INCREMENT_EXPR:
    case Op::POST_INCREMENT_EXPR:
    case Op::PRE_DECREMENT_EXPR:
    case Op::POST_DECREMENT_EXPR:
        return evalUpdate(aExpr);
    case Op::ADD_EXPR:
    case Op::MINUS_EXPR:
    case Op::MULTIPLY_EXPR:
    case Op::DIVISION_EXPR:
    case Op::MODULO_EXPR:
    case Op::BITWISE_AND_EXPR:
    case Op::BITWISE_OR_EXPR:
    case Op::BITWISE_XOR_EXPR:
    case Op::SHIFT_LEFT_EXPR:
    case Op::SHIFT_RIGHT_EXPR:
    case Op::SHIFT_RIGHT_LOGICAL_EXPR:
    case Op::SHIFT_RIGHT_ARITHMETIC_EXPR:
    case Op::EQUAL_EXPR:
    case Op::NOT_EQUAL_EXPR:
    case Op::LESS_EXPR:
    case Op::LESS_OR_EQUAL_EXPR:
    case Op::GREATER_EXPR:
    case Op::GREATER_OR_EQUAL_EXPR: {
        // The two variables fix the order, left before right, which C++ leaves open for the
        // arguments of a call.
        Value left = operand(0);
        Value right = operand(1);
        if (type == nullptr)
            type = isRelational(aExpr->op()) ? CG::TypeFactory(fCtx).boolType() : left.type();
        return binary(fCtx, aExpr->op(), left, right, type, modesOf(aExpr));
    }
    case Op::LOGICAL_AND_EXPR:
    case Op::LOGICAL_OR_EXPR: {
        if (type == nullptr) type = CG::TypeFactory(fCtx).boolType();
        // The left value that settles the matter: true for OR, false for AND.
        bool decided = aExpr->op() == Op::LOGICAL_OR_EXPR;
        // The right operand runs only when the left one leaves the answer open.
        bool result = operand(0).isTrue() == decided ? decided : operand(1).isTrue();
        return Value::integer(type, result ? 1 : 0);
    }
    case Op::LOGICAL_NOT_EXPR:
    case Op::UNARY_MINUS_EXPR:
    case Op::BITWISE_NOT_EXPR: {
        Value value = operand(0);
        if (type == nullptr)
            type = aExpr->op() == Op::LOGICAL_NOT_EXPR ? CG::TypeFactory(fCtx).boolType()
                                                       : value.type();
        return unary(aExpr->op(), value, type, modesOf(aExpr));
    }
    case Op::CAST_EXPR:
        return convert(operand(0), type, modesOf(aExpr));
    case Op::MATRIX_STATIC_EXPAND_EXPR: {
        Value value = operand(0);
        if (value.kind() == Value::Kind::Function) return value;
        return convert(std::move(value), type, modesOf(aExpr));
    }
    case Op::MATRIX_EXPAND_EXPR:
        return convert(operand(0), type, modesOf(aExpr));
    case Op::MATRIX_ANY_EXPR:
    case Op::MATRIX_ALL_EXPR: {
        Value matrix = operand(0);
        std::vector<Value> const& elements = matrix.elements();
        auto isTrue = [](Value const& aElement) { return aElement.isTrue(); };
        // Without elements, any answers false and all answers true, as the standard algorithms do.
        bool result = aExpr->op() == Op::MATRIX_ANY_EXPR
                          ? std::any_of(elements.begin(), elements.end(), isTrue)
                          : std::all_of(elements.begin(), elements.end(), isTrue);
        return Value::integer(type != nullptr ? type : CG::TypeFactory(fCtx).boolType(),
                              result ? 1 : 0);
    }
    case Op::STRIP_EXPR:
        return storedIntegers(operand(0), type);
    case Op::MATRIX_RESHAPE_VAL_EXPR:
        return reshape(operand(0), type);
    case Op::CONDITIONAL_EXPR: {
        Value chosen = operand(0).isTrue() ? operand(1) : operand(2);
        // The branches may differ in type, so a number is brought to the type of the node; other
        // values pass as they are.
        if (numericFormat(type) && isNumber(chosen))
            return numberIn(numOf(chosen), type, modesOf(aExpr));
        return chosen;
    }
    case Op::CALL_EXPR:
    case Op::MULTI_OUTPUT_CALL_EXPR:
        return evalCall(aExpr);
    case Op::MEMBER_REF_EXPR:
    case Op::MEMBER_VAL_EXPR: {
        auto* member = static_cast<CG::StructMemberExpr*>(aExpr);
        bool isRef = aExpr->op() == Op::MEMBER_REF_EXPR;
        Value holder = operand(0);
        // By reference, the operand is an address and the field adds one step to its path, so a
        // store through the result changes the original struct. By value, a copy of the field is
        // returned.
        Value const& aggregate = isRef ? location(holder.address()) : holder;
        auto field = static_cast<std::size_t>(member->fieldIndex());
        if (aggregate.kind() != Value::Kind::Struct || field >= aggregate.elements().size())
            throw EvalError("field " + std::to_string(member->fieldIndex()) + " of " +
                            aggregate.toString());
        if (!isRef) return aggregate.elements()[field];
        Address address = holder.address();
        address.fPath.push_back(static_cast<std::uint32_t>(field));
        return Value::pointer(type, std::move(address));
    }
    case Op::MATRIX_REF_EXPR:
    case Op::MATRIX_VAL_EXPR:
        return evalSubscript(aExpr);
    case Op::MATRIX_DIMS_VAL_EXPR:
    case Op::MATRIX_DIMS_REF_EXPR: {
        bool isRef = aExpr->op() == Op::MATRIX_DIMS_REF_EXPR;
        Value holder = operand(0);
        Value const& matrix = isRef ? location(holder.address()) : holder;
        // A variable-size matrix reports the sizes it has now, not its bounds. This holds for a
        // matrix value; through a reference such a matrix throws in staticMatrix below.
        if (!isRef && matrix.kind() == Value::Kind::Matrix &&
            CG::DynamicMatrixType::isa(bare(matrix.type()))) {
            CG::TypeFactory types(fCtx);
            Type* dimsType = types.vectorType(types.targetUintType(), matrix.sizes().size());
            Value dims = Value::zero(dimsType);
            for (std::size_t dim = 0; dim < matrix.sizes().size(); ++dim)
                dims.elements()[dim] = Value::integer(
                    types.targetUintType(), static_cast<std::int64_t>(matrix.sizes()[dim]));
            return dims;
        }
        CG::StaticMatrixType* shape = staticMatrix(matrix.type());
        if (shape == nullptr) throw EvalError("the dimensions of " + matrix.toString());
        CG::TypeFactory types(fCtx);
        Type* dimsType = types.vectorType(types.targetUintType(),
                                          static_cast<std::uint64_t>(shape->numDimensions()));
        Value dims = Value::zero(dimsType);
        for (int dim = 0; dim < shape->numDimensions(); ++dim)
            dims.elements()[static_cast<std::size_t>(dim)] = Value::integer(
                types.targetUintType(), static_cast<std::int64_t>(shape->dimension(dim)));
        if (!isRef) return dims;
        // The dimensions of a static matrix are no memory of it: a copy to read.
        return Value::pointer(type, Address{std::make_shared<Value>(std::move(dims)), {}});
    }
    case Op::COMPLEX_EXPR: {
        Value result = Value::zero(type);
        if (result.kind() != Value::Kind::Complex)
            throw EvalError("a complex of " + typeText(type));
        Type* base = static_cast<CG::ComplexType*>(bare(type))->base();
        result.elements() = {convert(operand(0), base, {}), convert(operand(1), base, {})};
        return result;
    }
    case Op::COMPLEX_REAL_EXPR:
    case Op::COMPLEX_IMAGINARY_EXPR:
    case Op::COMPLEX_CONJUGATE_EXPR: {
        Value value = operand(0);
        // A real value acts as a complex one without an imaginary part: its real part and its
        // conjugate are the value itself, and its imaginary part is a zero of its type.
        bool complex = value.kind() == Value::Kind::Complex;
        if (aExpr->op() == Op::COMPLEX_REAL_EXPR) return complex ? value.elements()[0] : value;
        if (aExpr->op() == Op::COMPLEX_IMAGINARY_EXPR)
            return complex ? value.elements()[1] : numberIn(exact(0), value.type());
        if (complex)
            value.elements()[1] =
                unary(Op::UNARY_MINUS_EXPR, value.elements()[1], value.elements()[1].type(), {});
        return value;
    }
    default:
        unsupported(aExpr);
    }
}

Value Evaluator::evalUpdate(CG::Expr* aExpr) {
    // The target is evaluated once and its address serves each read and the store, so a side
    // effect in it, as in a[i++] += 1, happens once.
    Value target = eval(aExpr->slot(0));
    Value old = load(target);
    bool isStep = CG::isIncrementOrDecrementKind(aExpr->kind());
    // The step is the number 1 and not one stored unit: for a fixed-point variable at exponent -4
    // it adds 16 to the stored integer.
    Value amount =
        isStep ? Value::integer(CG::TypeFactory(fCtx).sint32Type(), 1) : eval(aExpr->slot(1));
    // The operation is computed into the type of the variable: 3 in an integer plus 1.7 is 4.7,
    // stored as 4 when rounding toward zero.
    store(target, binary(fCtx, updateOp(aExpr->op()), old, amount, old.type(), modesOf(aExpr)),
          aExpr);
    bool post = aExpr->op() == Op::POST_INCREMENT_EXPR || aExpr->op() == Op::POST_DECREMENT_EXPR;
    return post ? old : load(target);
}

Value Evaluator::evalSubscript(CG::Expr* aExpr) {
    auto* sub = static_cast<CG::MatrixSubExpr*>(aExpr);
    Value holder = eval(sub->matrix());
    std::vector<std::int64_t> subscripts;
    // The matrix is evaluated before its subscripts, and these run from the first dimension to the
    // last. A fractional subscript throws in integerOf.
    for (std::uint32_t dim = 0; dim < sub->numDimensions(); ++dim)
        subscripts.push_back(integerOf(eval(sub->subscript(dim))));
    if (aExpr->op() == Op::MATRIX_VAL_EXPR)
        return holder.elements().at(linearIndex(holder, subscripts));
    Address address = holder.address();
    // The operand may point to an element rather than to a whole matrix, as p = &a[1] does. Then
    // p[2] is an offset from that element and leads to a[3].
    if (location(address).kind() != Value::Kind::Matrix && subscripts.size() == 1)
        return Value::pointer(aExpr->type(), offsetAddress(std::move(address), subscripts[0]));
    std::uint64_t index = linearIndex(location(address), subscripts);
    address.fPath.push_back(static_cast<std::uint32_t>(index));
    return Value::pointer(aExpr->type(), std::move(address));
}

Value Evaluator::evalCall(CG::Expr* aCall) {
    auto* node = static_cast<CG::AbstractCallExpr*>(aCall);
    CG::Fcn* fcn = node->calleeFcnOrNull();
    if (fcn == nullptr) throw EvalError("a call of something that is no function");
    std::vector<Value> inputs;
    for (std::uint32_t index = 0; index < node->numInputs(); ++index)
        inputs.push_back(eval(node->input(index)));
    std::vector<Value> outputs = call(fcn, inputs);
    bool multi = aCall->op() == Op::MULTI_OUTPUT_CALL_EXPR;
    // A plain call answers its first output; output slots take the ones after it.
    std::size_t firstThroughSlot = multi ? 0 : 1;
    // With two inputs, the output slots start at slot 3. In a plain call slot 3 takes output 1, as
    // output 0 is the answer of the call; in a multi-output call it takes output 0.
    std::uint32_t firstSlot = 1 + node->numInputs();
    for (std::uint32_t slot = firstSlot; slot < node->numSlots(); ++slot) {
        std::size_t output = firstThroughSlot + (slot - firstSlot);
        // An empty slot drops its output but still counts as a position, so the slots after it
        // keep their outputs.
        if (node->slot(slot) == nullptr) continue;
        if (output >= outputs.size())
            throw EvalError(std::string("more output slots than ") + fcn->name() + " has outputs");
        // The place for an output is evaluated after the call, so it sees what the callee changed.
        store(eval(node->slot(slot)), outputs[output], aCall);
    }
    if (multi || outputs.empty()) return Value();
    return outputs.front();
}

} // namespace QvTest
