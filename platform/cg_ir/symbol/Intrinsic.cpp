/*
 * Hands out one function object per combination of id, types and, for intrinsics, math modes. The
 * static lookups answer null for types they refuse and pass the rest to the context's
 * IntrinsicTable, which searches a map and on a miss has declare build the prototype, then stamps
 * its kind and id. Types are matched with each other and in the map keys by pointer.
 */
#include "cg_ir/symbol/Intrinsic.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"

#include <string>
#include <utility>

namespace CG {

namespace {

// Serves both directions of the name mapping. An id that takes() accepts must have an entry here,
// because declare builds strings from the name and name() answers null for a missing id.
constexpr std::pair<std::string_view, Intrinsic::Id> kNames[] = {
    {"sin", Intrinsic::SIN},     {"cos", Intrinsic::COS},     {"tan", Intrinsic::TAN},
    {"asin", Intrinsic::ASIN},   {"acos", Intrinsic::ACOS},   {"atan", Intrinsic::ATAN},
    {"sinh", Intrinsic::SINH},   {"cosh", Intrinsic::COSH},   {"tanh", Intrinsic::TANH},
    {"exp", Intrinsic::EXP},     {"log", Intrinsic::LOG},     {"log10", Intrinsic::LOG10},
    {"sqrt", Intrinsic::SQRT},   {"ceil", Intrinsic::CEIL},   {"abs", Intrinsic::ABS},
    {"min", Intrinsic::MIN},     {"max", Intrinsic::MAX},     {"rem", Intrinsic::REM},
    {"floor", Intrinsic::FLOOR}, {"atan2", Intrinsic::ATAN2}, {"fmod", Intrinsic::FMOD},
    {"pow", Intrinsic::POW},     {"ldexp", Intrinsic::LDEXP}, {"labs", Intrinsic::LABS},
};

bool isNumeric(Type const* aType) {
    return QuasiNumericType::isa(aType) && aType->kind() >= 16 && aType->kind() != 19;
}

/// Whether intrinsic aId takes those types.
bool takes(Intrinsic::Id aId, std::vector<Type*> const& aIn, std::vector<Type*> const& aOut) {
    // Null types are refused first, as the cases below inspect the types without a check of their
    // own.
    if (aOut.size() != 1 || aOut[0] == nullptr) return false;
    for (Type* type : aIn)
        if (type == nullptr) return false;
    Type* result = aOut[0];
    switch (aId) {
    case Intrinsic::SIN:
    case Intrinsic::COS:
    case Intrinsic::TAN:
    case Intrinsic::ASIN:
    case Intrinsic::ACOS:
    case Intrinsic::ATAN:
    case Intrinsic::SINH:
    case Intrinsic::COSH:
    case Intrinsic::TANH:
    case Intrinsic::EXP:
    case Intrinsic::LOG:
    case Intrinsic::LOG10:
    case Intrinsic::SQRT:
    case Intrinsic::CEIL:
    case Intrinsic::FLOOR:
        return aIn.size() == 1 && TypeTools::isFloatType(aIn[0]) && result == aIn[0];
    case Intrinsic::ABS:
        return aIn.size() == 1 && isNumeric(aIn[0]) && result == aIn[0];
    case Intrinsic::LABS:
        return aIn.size() == 1 && IntegerType::isa(aIn[0]) && result == aIn[0];
    case Intrinsic::MIN:
    case Intrinsic::MAX:
    case Intrinsic::REM:
        return aIn.size() == 2 && isNumeric(aIn[0]) && aIn[1] == aIn[0] && result == aIn[0];
    case Intrinsic::ATAN2:
    case Intrinsic::FMOD:
    case Intrinsic::POW:
        return aIn.size() == 2 && TypeTools::isFloatType(aIn[0]) && aIn[1] == aIn[0] &&
               result == aIn[0];
    case Intrinsic::LDEXP:
        // The one case whose second operand may differ in type from the result.
        return aIn.size() == 2 && TypeTools::isFloatType(aIn[0]) && IntegerType::isa(aIn[1]) &&
               result == aIn[0];
    default:
        return false;
    }
}

} // namespace

Intrinsic::Id Intrinsic::fromName(std::string_view aName) {
    // The match is exact and case-sensitive: "Sin" yields OTHER, which takes() refuses, so a
    // lookup with that id answers null.
    for (auto const& [name, id] : kNames)
        if (name == aName) return id;
    return OTHER;
}

char const* Intrinsic::name(Id aId) {
    // data() is null-terminated here because each entry views a whole string literal.
    for (auto const& [name, id] : kNames)
        if (id == aId) return name.data();
    return nullptr;
}

IntrinsicFcn* IntrinsicFcn::lookup(Ctx* aCtx, Intrinsic::Id aId, std::vector<Type*> const& aInputs,
                                   std::vector<Type*> const& aOutputs, MathModes aModes) {
    if (!takes(aId, aInputs, aOutputs)) return nullptr;
    return aCtx->intrinsicTable().intrinsic(aId, aInputs, aOutputs, aModes);
}

LibraryFcn* LibraryFcn::lookup(Ctx* aCtx, AlgorithmIntrinsic aId, Type* aType) {
    if (aType == nullptr) return nullptr;
    if (aId == AlgorithmIntrinsic::RAND && !IntegerType::isa(aType)) return nullptr;
    return aCtx->intrinsicTable().library(aId, aType);
}

LibraryFcn* LibraryFcn::lookupConversion(Ctx* aCtx, AlgorithmIntrinsic aId, Type* aFrom,
                                         Type* aTo) {
    // A wrong id is a caller's error and asserts, whereas a null type is answered with null.
    CG_ASSERT(aId == AlgorithmIntrinsic::REINTERPRET_CAST ||
              aId == AlgorithmIntrinsic::FLIP_MAJORITY);
    if (aFrom == nullptr || aTo == nullptr) return nullptr;
    return aCtx->intrinsicTable().conversion(aId, aFrom, aTo);
}

Scope* IntrinsicTable::scope() {
    if (fScope == nullptr) fScope = fCtx->globalScope()->createChild("intrinsics");
    return fScope;
}

// Builds the prototype in the table's scope, with child scopes for its parameters and locals. The
// type starts without inputs or outputs and grows with each parameter, so atan2 on two doubles
// ends with u1, u2 and y1 in its scope. aExtra goes to the constructor after the scopes, which is
// how IntrinsicFcn gets its modes.
template <class F, class... Extra>
F* IntrinsicTable::declare(char const* aName, std::vector<Type*> const& aInputs,
                           std::vector<Type*> const& aOutputs, Extra... aExtra) {
    Scope* holder = scope();
    Scope* io = holder->createChild(std::string(aName) + ".io");
    Scope* locals = holder->createChild(std::string(aName) + ".locals");
    F* fcn = fCtx->pool()->make<F>(fCtx, fCtx->cgString(aName), TypeFactory(fCtx).fcnType({}, {}),
                                   io, locals, aExtra...);
    for (std::size_t i = 0; i < aInputs.size(); ++i)
        fcn->addInput(("u" + std::to_string(i + 1)).c_str(), aInputs[i]);
    for (std::size_t i = 0; i < aOutputs.size(); ++i)
        fcn->addOutput(("y" + std::to_string(i + 1)).c_str(), aOutputs[i]);
    fcn->setPure(true);
    fcn->setReadOnlyInputs(true);
    // Specialisations share a name, for example sin on single and on double, and a search of this
    // scope by name answers the first made; the maps are what tell them apart.
    holder->append(fcn);
    return fcn;
}

IntrinsicFcn* IntrinsicTable::intrinsic(Intrinsic::Id aId, std::vector<Type*> const& aInputs,
                                        std::vector<Type*> const& aOutputs, MathModes aModes) {
    // Indexing inserts a null slot on a miss, and the reference lets the new function be stored
    // without a second search. The modes are part of the key because a function carries one
    // fModes: another rounding needs another function.
    IntrinsicFcn*& slot = fIntrinsics[{aId, aInputs, aOutputs, aModes.fOverflow, aModes.fRounding}];
    if (slot == nullptr) {
        slot = declare<IntrinsicFcn>(Intrinsic::name(aId), aInputs, aOutputs, aModes);
        // A new Fcn is Ordinary with id -1, so IntrinsicFcn::isa and intrinsic() depend on these
        // two calls.
        slot->setFcnKind(FcnKind::Intrinsic);
        slot->setIntrinsicId(aId);
    }
    return slot;
}

LibraryFcn* IntrinsicTable::library(AlgorithmIntrinsic aId, Type* aType) {
    // The result type suffices as key beside the id, since the id fixes the input: none for RAND,
    // the untyped type for the cast.
    LibraryFcn*& slot = fLibrary[{static_cast<std::int32_t>(aId), aType}];
    if (slot == nullptr) {
        TypeFactory types(fCtx);
        if (aId == AlgorithmIntrinsic::RAND)
            slot = declare<LibraryFcn>("rand", {}, {aType});
        else
            slot = declare<LibraryFcn>("reinterpret_cast", {types.untypedType()}, {aType});
        slot->setFcnKind(FcnKind::Library);
        slot->setIntrinsicId(static_cast<int>(aId));
    }
    return slot;
}

LibraryFcn* IntrinsicTable::conversion(AlgorithmIntrinsic aId, Type* aFrom, Type* aTo) {
    // Unlike in fLibrary, the source type is part of the key, so casts from A to C and from B to C
    // are two functions.
    LibraryFcn*& slot = fConversions[{static_cast<std::int32_t>(aId), aFrom, aTo}];
    if (slot == nullptr) {
        char const* name =
            aId == AlgorithmIntrinsic::FLIP_MAJORITY ? "flip_majority" : "reinterpret_cast";
        slot = declare<LibraryFcn>(name, {aFrom}, {aTo});
        slot->setFcnKind(FcnKind::Library);
        slot->setIntrinsicId(static_cast<int>(aId));
        slot->setPure(true);
    }
    return slot;
}

} // namespace CG
