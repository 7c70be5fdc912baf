#pragma once
// The IR's intrinsic functions, known by an id and specialised on their operand types, and its
// library functions, known by an algorithm-intrinsic id. Both are made on first lookup and
// interned per context, so that one lookup answers one function.

#include "cg_ir/base/Node.hpp"
#include "cg_ir/symbol/Fcn.hpp"

#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

namespace CG {

class Ctx;
class Scope;
class Type;

/// The ids of the IR's intrinsic functions.
class Intrinsic {
public:
    enum Id : std::int32_t {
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
        /// Every other name.
        OTHER = 76,
    };

    /// The id of the intrinsic of that name; OTHER for a name that is not one of the math
    /// intrinsics.
    static Id fromName(std::string_view aName);
    /// The name of an intrinsic; null for OTHER and for ids without a function.
    static char const* name(Id aId);
};

/// The ids of the IR's library functions.
enum class AlgorithmIntrinsic : std::int32_t {
    /// The random-number function.
    RAND = 55,
    /// The cast that reads the bits of a value as another type.
    REINTERPRET_CAST = 182,
    /// The copy of a matrix value in the other layout: row-major for column-major and back.
    FLIP_MAJORITY = 183,
};

/// An intrinsic function: a prototype of kind FcnKind::Intrinsic whose intrinsicId is its id.
/// Intrinsic functions are made by lookup alone.
class IntrinsicFcn : public Fcn {
public:
    IntrinsicFcn(Ctx* aCtx, char const* aName, Type* aType, Scope* aIoScope, Scope* aLocalScope,
                 MathModes aModes)
        : Fcn(aCtx, aName, aType, aIoScope, aLocalScope), fModes(aModes) {}

    Intrinsic::Id intrinsic() const { return static_cast<Intrinsic::Id>(intrinsicId()); }
    /// The overflow and rounding that the function computes with.
    MathModes mathModes() const { return fModes; }

    /// The intrinsic aId on those input and output types under aModes, or null when the
    /// intrinsic does not take them: the floating functions take one double or single and
    /// answer it; abs takes any numeric type but an inferred one, labs an integer; min, max and
    /// rem two numeric values of one type; atan2, fmod and pow two floating values of one type;
    /// ldexp a floating value and an integer.
    static IntrinsicFcn* lookup(Ctx* aCtx, Intrinsic::Id aId, std::vector<Type*> const& aInputs,
                                std::vector<Type*> const& aOutputs, MathModes aModes);

    static bool isa(Symbol const* aSymbol) {
        return Fcn::isa(aSymbol) &&
               static_cast<Fcn const*>(aSymbol)->fcnKind() == FcnKind::Intrinsic;
    }

private:
    MathModes fModes;
};

/// A library function: a prototype of kind FcnKind::Library whose intrinsicId is its algorithm
/// intrinsic.
class LibraryFcn : public Fcn {
public:
    using Fcn::Fcn;

    AlgorithmIntrinsic algorithmIntrinsic() const {
        return static_cast<AlgorithmIntrinsic>(intrinsicId());
    }

    /// The library function aId for aType, or null when it does not apply to aType: RAND takes
    /// nothing and answers an integer of aType; REINTERPRET_CAST takes a value of any type and
    /// answers its bits as aType.
    static LibraryFcn* lookup(Ctx* aCtx, AlgorithmIntrinsic aId, Type* aType);
    /// The conversion aId that takes a value of aFrom and answers aTo: REINTERPRET_CAST or
    /// FLIP_MAJORITY. Null when either type is null.
    static LibraryFcn* lookupConversion(Ctx* aCtx, AlgorithmIntrinsic aId, Type* aFrom, Type* aTo);

    static bool isa(Symbol const* aSymbol) {
        return Fcn::isa(aSymbol) && static_cast<Fcn const*>(aSymbol)->fcnKind() == FcnKind::Library;
    }
};

/// The intrinsic and library functions made so far in one context, in a scope of their own.
class IntrinsicTable {
public:
    explicit IntrinsicTable(Ctx* aCtx) : fCtx(aCtx) {}

    IntrinsicFcn* intrinsic(Intrinsic::Id aId, std::vector<Type*> const& aInputs,
                            std::vector<Type*> const& aOutputs, MathModes aModes);
    LibraryFcn* library(AlgorithmIntrinsic aId, Type* aType);
    LibraryFcn* conversion(AlgorithmIntrinsic aId, Type* aFrom, Type* aTo);

private:
    Scope* scope();
    template <class F, class... Extra>
    F* declare(char const* aName, std::vector<Type*> const& aInputs,
               std::vector<Type*> const& aOutputs, Extra... aExtra);

    Ctx* fCtx;
    Scope* fScope = nullptr;
    std::map<std::tuple<std::int32_t, std::vector<Type*>, std::vector<Type*>, std::uint8_t,
                        std::uint8_t>,
             IntrinsicFcn*>
        fIntrinsics;
    std::map<std::pair<std::int32_t, Type*>, LibraryFcn*> fLibrary;
    std::map<std::tuple<std::int32_t, Type*, Type*>, LibraryFcn*> fConversions;
};

} // namespace CG
