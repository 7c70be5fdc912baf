#pragma once
// Constants: numeric values, strings, matrices of values, and functions.

#include "cg_ir/symbol/Symbol.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace FXP {
class DataValue;
}

namespace CG {

class MemPool;
class QuasiNumericType;
class Type;

/// Flags of a constant.
enum ConstFlag : std::uint32_t {
    /// The constant carries the literal text it was written with.
    kLiteralTextFlag = 0x8000,
};

class Const : public Symbol {
public:
    enum class Form : std::uint8_t { QuasiNumeric, String, Matrix, Function, Enum, Complex };

    Type* type() const { return fType; }
    void setType(Type* aType) { fType = aType; }
    /// The memory pool that the constant and what is made for it live in: its context's.
    MemPool* pool() const;
    Form form() const { return fForm; }
    std::uint32_t flags() const { return fFlags; }
    void overwriteAllFlags(std::uint32_t aFlags) { fFlags = aFlags; }
    /// The literal text (flag 0x8000), or null.
    char const* literalText() const { return fLiteralText; }
    void setLiteralText(char const* aText);

    static bool isa(Symbol const* aSymbol) {
        return aSymbol != nullptr && aSymbol->symbolKind() == SymbolKind::Const;
    }

protected:
    Const(Ctx* aCtx, char const* aName, Type* aType, Form aForm)
        : Symbol(aCtx, SymbolKind::Const, aName), fType(aType), fForm(aForm) {}

private:
    Type* fType;
    char const* fLiteralText = nullptr;
    std::uint32_t fFlags = 0;
    Form fForm;
};

/// A constant of a quasi-numeric type: boolean, char, integer, fixed point, single or double.
class QuasiNumericConst : public Const {
public:
    QuasiNumericConst(Ctx* aCtx, Type* aType, FXP::DataValue const& aValue);

    FXP::DataValue const& fxpValue() const { return *fValue; }
    /// The value as text: "3", "-2", "2.5", "true".
    std::string toString() const;
    double toDouble() const;
    bool isZero() const;
    /// The value as a signed integer; the value must be an integer that fits.
    std::int64_t toInt() const;
    bool fitsInDouble() const;
    /// Whether a value of aType holds the value exactly; aType must have a range.
    bool fitsIn(QuasiNumericType const* aType) const;
    /// Whether an unsigned 32-bit host integer holds the value exactly.
    bool fitsInHostUnsignedInt() const;
    /// The value as an unsigned 32-bit host integer; it must fit.
    std::uint32_t toHostUnsignedInt() const;

    static bool isa(Symbol const* aSymbol) {
        return Const::isa(aSymbol) &&
               static_cast<Const const*>(aSymbol)->form() == Form::QuasiNumeric;
    }

private:
    FXP::DataValue* fValue;
};

/// A constant of a numeric type (kinds 16 to 23). Every quasi-numeric constant is made as one, so
/// that a constant whose type is settled later can be viewed as numeric without a new object.
class NumericConst : public QuasiNumericConst {
public:
    using QuasiNumericConst::QuasiNumericConst;

    static bool isa(Symbol const* aSymbol);
};

class StringConst : public Const {
public:
    StringConst(Ctx* aCtx, Type* aType, char const* aText)
        : Const(aCtx, nullptr, aType, Form::String), fText(aText) {}
    char const* toString() const { return fText; }
    static bool isa(Symbol const* aSymbol) {
        return Const::isa(aSymbol) && static_cast<Const const*>(aSymbol)->form() == Form::String;
    }
    /// The constant as a string constant; null passes, any other constant fails.
    static StringConst* cast(Const* aConst);

private:
    char const* fText;
};

/// A constant of a static matrix type: one constant of the element type per element, in the
/// matrix type's storage order.
class StaticMatrixConst : public Const {
public:
    StaticMatrixConst(Ctx* aCtx, Type* aType, std::vector<Const*> aElements)
        : Const(aCtx, nullptr, aType, Form::Matrix), fElements(std::move(aElements)) {}
    std::span<Const* const> elements() const { return fElements; }
    static bool isa(Symbol const* aSymbol) {
        return Const::isa(aSymbol) && static_cast<Const const*>(aSymbol)->form() == Form::Matrix;
    }

private:
    std::vector<Const*> fElements;
};

/// A member of an enumeration, by its value.
class EnumConst : public Const {
public:
    EnumConst(Ctx* aCtx, char const* aName, Type* aType, std::int64_t aValue)
        : Const(aCtx, aName, aType, Form::Enum), fValue(aValue) {}
    std::int64_t value() const { return fValue; }
    static bool isa(Symbol const* aSymbol) {
        return Const::isa(aSymbol) && static_cast<Const const*>(aSymbol)->form() == Form::Enum;
    }

private:
    std::int64_t fValue;
};

/// A complex constant: its real and imaginary parts, constants of the base type.
class ComplexConst : public Const {
public:
    ComplexConst(Ctx* aCtx, Type* aType, QuasiNumericConst* aReal, QuasiNumericConst* aImag)
        : Const(aCtx, nullptr, aType, Form::Complex), fReal(aReal), fImag(aImag) {}
    QuasiNumericConst* real() const { return fReal; }
    QuasiNumericConst* imag() const { return fImag; }
    static bool isa(Symbol const* aSymbol) {
        return Const::isa(aSymbol) && static_cast<Const const*>(aSymbol)->form() == Form::Complex;
    }

private:
    QuasiNumericConst* fReal;
    QuasiNumericConst* fImag;
};

/// True when the constant is a function.
bool cg_const_is_function(Const const* aConst);

namespace ConstTools {
/// The text of a matrix of characters: its elements in storage order, up to the first NUL.
std::string charMatrixToString(StaticMatrixConst const* aConst);
} // namespace ConstTools

} // namespace CG
