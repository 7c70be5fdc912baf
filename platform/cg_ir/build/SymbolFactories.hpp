#pragma once
// Makers of variables, constants and functions. A factory given a scope appends what it makes to
// that scope; one given none leaves it free.

#include <cstdint>
#include <string_view>
#include <vector>

namespace FXP {
class DataValue;
struct MathMode;
} // namespace FXP

namespace CG {

class ComplexConst;
class Const;
class Ctx;
class EnumConst;
class EnumType;
class Fcn;
class FixptType;
class QuasiNumericConst;
class Scope;
class StaticMatrixConst;
class StringConst;
class Type;
class Var;

class VarFactory {
public:
    VarFactory(Ctx* aCtx, Scope* aScope) : fCtx(aCtx), fScope(aScope) {}
    /// A variable of that name and type at the end of the scope; repeated names are fine.
    Var* createVar(std::string_view aName, Type* aType) const;
    /// A variable of the kernel: state of the scope that lasts from one call to the next.
    Var* createVarKernel(Type* aType, std::string_view aName) const;

private:
    Ctx* fCtx;
    Scope* fScope;
};

class ConstFactory {
public:
    ConstFactory(Ctx* aCtx, Scope* aScope) : fCtx(aCtx), fScope(aScope) {}

    /// Wraps on overflow and rounds toward zero: the IR's mode for constants made from numbers.
    static FXP::MathMode const& defaultMathMode();

    QuasiNumericConst* boolConst(bool aValue, char const* aText = nullptr) const;
    QuasiNumericConst* charConst(char aValue, char const* aText = nullptr) const;
    QuasiNumericConst* intConst(Type* aIntegerType, std::int64_t aValue,
                                char const* aText = nullptr) const;
    QuasiNumericConst* unsignedInt8Const(std::uint64_t aValue, char const* aText = nullptr) const;
    QuasiNumericConst* unsignedInt32Const(std::uint64_t aValue, char const* aText = nullptr) const;
    QuasiNumericConst* signedInt32Const(std::int64_t aValue, char const* aText = nullptr) const;
    /// An index of the target's integer type.
    QuasiNumericConst* indexConst(std::int64_t aValue) const;
    QuasiNumericConst* doubleConst(double aValue, char const* aText = nullptr) const;
    QuasiNumericConst* singleConst(double aValue, char const* aText = nullptr) const;
    /// The single-precision form of another numeric constant.
    QuasiNumericConst* singleConst(QuasiNumericConst const* aFrom, FXP::MathMode const& aMode,
                                   char const* aText = nullptr) const;
    QuasiNumericConst* fixptConst(FixptType* aType, double aValue, FXP::MathMode const& aMode,
                                  char const* aText = nullptr) const;
    /// A constant of any quasi-numeric type from a number.
    QuasiNumericConst* numericConst(Type* aType, double aValue, char const* aText = nullptr) const;
    QuasiNumericConst* valueConst(Type* aType, FXP::DataValue const& aValue,
                                  char const* aText = nullptr) const;
    StringConst* stringConst(std::string_view aText) const;
    /// The elements are constants of the matrix type's element type, in its storage order.
    StaticMatrixConst* staticMatrixConst(Type* aMatrixType, std::vector<Const*> aElements) const;
    /// The member of the enumeration with that value; the name is the member's when null.
    EnumConst* enumConst(EnumType* aType, std::int64_t aValue, char const* aName = nullptr) const;
    ComplexConst* complexConst(Type* aComplexType, QuasiNumericConst* aReal,
                               QuasiNumericConst* aImag) const;
    /// A prototype of an external function of one result and two inputs, named as given, at the
    /// end of the factory's scope.
    Fcn* externFcn_1_2(std::string_view aName, Type* aResultType, std::string_view aResultName,
                       Type* aInput1Type, std::string_view aInput1Name, Type* aInput2Type,
                       std::string_view aInput2Name) const;

private:
    QuasiNumericConst* finish(QuasiNumericConst* aConst, char const* aText) const;
    Ctx* fCtx;
    Scope* fScope;
};

/// The int32 constant of a whole number given as a double.
QuasiNumericConst* cg_create_integer_from_double(Ctx* aCtx, double aValue);
/// The string constant of a text, appended to aScope unless that is null.
StringConst* cg_const_create_from_char(Ctx* aCtx, char const* aText, Scope* aScope);

/// Builds a function in a scope: its parameters, then the function with a body or as a prototype.
class FcnBuilder {
public:
    FcnBuilder(Scope* aScope, std::string_view aName);

    Var* createInput(std::string_view aName, Type* aType);
    Var* createOutput(std::string_view aName, Type* aType);
    /// A function without a body: a prototype of something defined elsewhere.
    void setIsPrototype(bool aPrototype) { fPrototype = aPrototype; }
    /// The function, appended to the scope, with an empty body unless it is a prototype.
    Fcn* create();

private:
    Scope* fScope;
    Fcn* fFcn;
    bool fPrototype = false;
};

} // namespace CG

namespace CG {

/// A function builder that reads as a list: kind, then each input (readOnly applies to the input
/// just added), then outputs, then create.
class FcnBuilderEz {
public:
    FcnBuilderEz(Scope* aScope, std::string_view aName);

    FcnBuilderEz& kind(int aKind);
    FcnBuilderEz& input(std::string_view aName, Type* aType);
    FcnBuilderEz& readOnly();
    FcnBuilderEz& output(std::string_view aName, Type* aType);
    /// The function in the scope; a prototype when its kind is an external prototype's.
    Fcn* create();

private:
    FcnBuilder fBuilder;
    Var* fLastInput = nullptr;
    int fKind = 0;
};

} // namespace CG
