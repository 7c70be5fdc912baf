/*
 * Builds the types of a context and interns the structural ones, so that two requests with equal
 * parameters give the same pointer and such types can be compared by address. TypeFactory is a
 * thin handle that holds just the context and forwards to the context's one TypeTable, so
 * factories on one context share their types. The table looks a key up, allocates from the
 * context's pool on a miss and stores the result in the slot. Named types (structs, unions,
 * classes, enums, named unknowns) skip the lookup and are new on each call. Qualified types are
 * separate objects linked back to their unqualified base.
 */
#include "cg_ir/type/TypeFactory.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeTable.hpp"
#include "fixpt/DataType.hpp"

#include <string>

namespace CG {

namespace {

// Widths without a builtin id give None, and that includes 64: a 64-bit integer has a fast slot in
// standardIndex but no id here.
BuiltinId integerId(int aBits, bool aSigned) {
    switch (aBits) {
    case 8:
        return aSigned ? BuiltinId::Int8 : BuiltinId::UInt8;
    case 16:
        return aSigned ? BuiltinId::Int16 : BuiltinId::UInt16;
    case 32:
        return aSigned ? BuiltinId::Int32 : BuiltinId::UInt32;
    default:
        return BuiltinId::None;
    }
}

// Gives the column of fStandardInts for a common width, or -1 to send the caller to the map. For
// example 32 gives 2 and 12 gives -1.
int standardIndex(int aBits) {
    switch (aBits) {
    case 8:
        return 0;
    case 16:
        return 1;
    case 32:
        return 2;
    case 64:
        return 3;
    default:
        return -1;
    }
}

} // namespace

// Fills the entries that plain() later reads. It allocates through the context, so the context's
// pool must be usable before its type table is constructed.
TypeTable::TypeTable(Ctx* aCtx) : fCtx(aCtx) {
    struct Plain {
        TypeKind fKind;
        BuiltinId fId;
        char const* fName;
    };
    for (Plain const& plain : {Plain{TypeKind::String, BuiltinId::String, "string"},
                               Plain{TypeKind::Unknown, BuiltinId::None, "unknown"},
                               Plain{TypeKind::BlockString, BuiltinId::None, "blockstring"},
                               Plain{TypeKind::Void, BuiltinId::None, "void"}})
        fPlain[static_cast<unsigned>(plain.fKind)] =
            make<PlainType>(fCtx, plain.fKind, plain.fId, plain.fName);
    fPlain[static_cast<unsigned>(TypeKind::Untyped)] =
        make<UntypedType>(fCtx, TypeKind::Untyped, BuiltinId::None, "untyped");
    fPlain[static_cast<unsigned>(TypeKind::Error)] =
        make<ErrorType>(fCtx, TypeKind::Error, BuiltinId::None, "error");
    fPlain[static_cast<unsigned>(TypeKind::Inferred)] = make<InferredType>(fCtx, "inferred");
    // The trailing arguments of the scalar types are width in bits and signedness: boolean is 8
    // bits and unsigned, while char is 8 bits and signed.
    fPlain[static_cast<unsigned>(TypeKind::Boolean)] =
        make<ScalarType>(fCtx, TypeKind::Boolean, BuiltinId::Boolean, "boolean", 8, false);
    fPlain[static_cast<unsigned>(TypeKind::Char)] =
        make<ScalarType>(fCtx, TypeKind::Char, BuiltinId::Char, "char", 8, true);
    fPlain[static_cast<unsigned>(TypeKind::Double)] =
        make<ScalarType>(fCtx, TypeKind::Double, BuiltinId::Double, "double", 64, true);
    fPlain[static_cast<unsigned>(TypeKind::Single)] =
        make<ScalarType>(fCtx, TypeKind::Single, BuiltinId::Single, "single", 32, true);
}

// Storage comes from the context's pool and nothing here deletes a type, so a type must not be
// used after that pool is gone. This does no lookup; keeping types unique is up to the caller.
template <class T, class... Args>
T* TypeTable::make(Args&&... aArgs) {
    return fCtx->pool()->make<T>(std::forward<Args>(aArgs)...);
}

// Makes a type that is not entered in any map, for types whose identity is the object itself. Two
// calls with equal arguments give two different types.
template <class T, class... Args>
T* TypeTable::declare(Args&&... aArgs) {
    return make<T>(std::forward<Args>(aArgs)...);
}

// Meant for the kinds stored by the constructor. Kinds that need parameters, such as integers,
// fixed-point types and matrices, have lookups of their own.
Type* TypeTable::plain(TypeKind aKind) const { return fPlain.at(static_cast<unsigned>(aKind)); }

IntegerType* TypeTable::integer(int aBits, bool aSigned) {
    CG_ASSERT(aBits > 0);
    int index = standardIndex(aBits);
    // Common widths use a direct array slot and the rest a map entry, which operator[] creates as
    // null when absent. Either way the code below sees one slot to test and fill. Signed 16 bits
    // uses fStandardInts[1][1]; unsigned 12 bits uses fInts[{12, false}] and is named "uint12".
    IntegerType** slot =
        index >= 0 ? &fStandardInts[aSigned ? 1 : 0][index] : &fInts[{aBits, aSigned}];
    if (*slot == nullptr) {
        std::string name = (aSigned ? "int" : "uint") + std::to_string(aBits);
        *slot = make<IntegerType>(fCtx, integerId(aBits, aSigned), fCtx->cgString(name), aBits,
                                  aSigned);
    }
    return *slot;
}

FixptType* TypeTable::fixpt(bool aSigned, int aWordLength, int aExponent, double aSlope,
                            double aBias) {
    CG_ASSERT(aWordLength > 0);
    CG_ASSERT(aSlope > 0.0);
    // The fixed-point forms of integers are what typing asks for most: found without a search.
    bool integer = aExponent == 0 && aSlope == 1.0 && aBias == 0.0 &&
                   aWordLength < static_cast<int>(kIntegerFixpts);
    if (integer) {
        // The index is in range because the word length was asserted positive and tested against
        // kIntegerFixpts above.
        FixptType* known = fIntegerFixpts[aSigned ? 1 : 0][static_cast<std::size_t>(aWordLength)];
        if (known != nullptr) return known;
    }
    FixptType*& slot = fFixpts[{aSigned, aWordLength, aExponent, aSlope, aBias}];
    if (slot == nullptr)
        slot = make<FixptType>(
            fCtx, fCtx->cgString(fixptStdName(aSigned, aWordLength, aExponent, aSlope, aBias)),
            aSigned, aWordLength, aExponent, aSlope, aBias);
    // The array only mirrors the map, which still holds the entry, so both paths give the same
    // pointer. The first request for signed 16 bits with exponent 0 goes through the map and is
    // recorded here; the next one returns early.
    if (integer) fIntegerFixpts[aSigned ? 1 : 0][static_cast<std::size_t>(aWordLength)] = slot;
    return slot;
}

// The base is keyed by address, so a qualified base and its unqualified form give two different
// complex types.
ComplexType* TypeTable::complex(Type* aBase) {
    CG_ASSERT(aBase != nullptr);
    ComplexType*& slot = fComplex[aBase];
    if (slot == nullptr) slot = make<ComplexType>(fCtx, fCtx->cgString("complex"), aBase);
    return slot;
}

StaticMatrixType* TypeTable::staticMatrix(Type* aBase, std::vector<std::uint64_t> const& aDims,
                                          bool aColumnMajor, std::vector<bool> aFlags,
                                          std::vector<SymbolicSize*> aSymbols) {
    CG_ASSERT(aBase != nullptr && aFlags.size() <= aDims.size() && aSymbols.size() <= aDims.size());
    // The key holds every flag and symbol, so that a type given them explicitly as false and null
    // is the one made without them.
    aFlags.resize(aDims.size(), false);
    // Short lists are padded at the end: with dimensions {3, 4}, flags {true} become {true, false}
    // and an empty symbol list becomes two nulls. The assertion above comes first because resize
    // would silently cut a list that is too long.
    aSymbols.resize(aDims.size(), nullptr);
    StaticMatrixType*& slot = fStaticMatrices[{aBase, aDims, aFlags, aSymbols, aColumnMajor}];
    if (slot == nullptr)
        slot = make<StaticMatrixType>(fCtx, fCtx->cgString("matrix"), aBase, aDims, aColumnMajor,
                                      aFlags, aSymbols);
    return slot;
}

// Unlike a static matrix, the flags must be given for every bound; only the symbolic sizes may be
// left short and are padded with null.
DynamicMatrixType* TypeTable::dynamicMatrix(Type* aBase, std::vector<std::uint64_t> const& aBounds,
                                            std::vector<bool> aFlags, bool aColumnMajor,
                                            std::vector<SymbolicSize*> aSymbols) {
    CG_ASSERT(aBase != nullptr && aBounds.size() == aFlags.size() &&
              aSymbols.size() <= aBounds.size());
    aSymbols.resize(aBounds.size(), nullptr);
    DynamicMatrixType*& slot = fDynamicMatrices[{aBase, aBounds, aFlags, aSymbols, aColumnMajor}];
    if (slot == nullptr)
        slot = make<DynamicMatrixType>(fCtx, fCtx->cgString("matrix"), aBase, aBounds, aFlags,
                                       aColumnMajor, aSymbols);
    return slot;
}

PointerType* TypeTable::pointer(Type* aPointee) {
    CG_ASSERT(aPointee != nullptr);
    // The pointer type is cached in the pointee itself, so no map is searched. A qualified copy is
    // a separate object with its own cache field, which keeps a pointer to a read-only type apart
    // from a pointer to the plain one.
    PointerType*& slot = aPointee->fPointerTo;
    if (slot == nullptr) slot = make<PointerType>(fCtx, fCtx->cgString("pointer"), aPointee);
    return slot;
}

// These pointers have a null pointee, so there is no object to cache them in and they are found by
// name instead. Code that follows pointee() must allow for null.
PointerType* TypeTable::opaquePointer(char const* aName) {
    auto it = fOpaquePointers.find(aName);
    if (it != fOpaquePointers.end()) return it->second;
    PointerType* type = make<PointerType>(fCtx, fCtx->cgString(aName), nullptr);
    fOpaquePointers.emplace(aName, type);
    return type;
}

// Order matters in both lists, and a variadic function type is distinct from one with the same
// inputs and outputs that is not variadic.
FcnType* TypeTable::fcn(std::vector<Type*> const& aInputs, std::vector<Type*> const& aOutputs,
                        bool aVariadic) {
    FcnType*& slot = fFcns[{aInputs, aOutputs, aVariadic}];
    if (slot == nullptr)
        slot = make<FcnType>(fCtx, fCtx->cgString("fcn"), aInputs, aOutputs, aVariadic);
    return slot;
}

// The given qualifiers replace those on aType rather than adding to them, since the work starts
// from the unqualified base. Passing 0 therefore strips them all. Qualifiers share one byte with
// the kind, so they must not touch the bits of kTypeKindMask.
Type* TypeTable::qualified(Type* aType, std::uint8_t aQualifiers) {
    CG_ASSERT(aType != nullptr && (aQualifiers & kTypeKindMask) == 0);
    Type* base = aType->unqualified();
    if (aQualifiers == 0) return base;
    Type*& slot = fQualified[{base, aQualifiers}];
    if (slot != nullptr) return slot;
    // A qualified type is an object of the same class whose queries read the unqualified one.
    Type* copy = nullptr;
    switch (base->typeKind()) {
    case TypeKind::SignedInteger:
    case TypeKind::UnsignedInteger: {
        auto* integer = static_cast<IntegerType*>(base);
        copy = make<IntegerType>(fCtx, integer->builtinId(), integer->name(), integer->numBits(),
                                 integer->isSigned());
        break;
    }
    case TypeKind::Fixpt: {
        auto* fixed = static_cast<FixptType*>(base);
        copy = make<FixptType>(fCtx, fixed->name(), fixed->isSigned(), fixed->wordLength(),
                               fixed->exponent(), fixed->slopeAdjustmentFactor(), fixed->bias());
        break;
    }
    case TypeKind::Boolean:
    case TypeKind::Char:
    case TypeKind::Double:
    case TypeKind::Single: {
        auto* scalar = static_cast<ScalarType*>(base);
        copy = make<ScalarType>(fCtx, scalar->typeKind(), scalar->builtinId(), scalar->name(),
                                scalar->numBits(), scalar->isSigned());
        break;
    }
    case TypeKind::Complex:
        copy = make<ComplexType>(fCtx, base->name(), static_cast<ComplexType*>(base)->base());
        break;
    case TypeKind::StaticMatrix: {
        auto* matrix = static_cast<StaticMatrixType*>(base);
        copy = make<StaticMatrixType>(fCtx, base->name(), matrix->base(), matrix->dimensions(),
                                      matrix->isColumnMajor(), matrix->dimensionFlags(),
                                      matrix->dimensionSymbolicSizes());
        break;
    }
    case TypeKind::DynamicMatrix: {
        auto* matrix = static_cast<DynamicMatrixType*>(base);
        copy = make<DynamicMatrixType>(fCtx, base->name(), matrix->base(), matrix->dimensions(),
                                       matrix->dimensionFlags(), matrix->isColumnMajor(),
                                       matrix->dimensionSymbolicSizes());
        break;
    }
    case TypeKind::Pointer:
        copy = make<PointerType>(fCtx, base->name(), static_cast<PointerType*>(base)->pointee());
        break;
    case TypeKind::Enum:
        copy = make<EnumType>(fCtx, base->name(), static_cast<EnumType*>(base)->getBaseType());
        break;
    // Just the name is passed on for structs, unions and classes; whatever else describes them has
    // to be reached through the unqualified type.
    case TypeKind::Struct:
        copy = make<StructType>(fCtx, base->name());
        break;
    case TypeKind::Union:
        copy = make<UnionType>(fCtx, base->name());
        break;
    case TypeKind::Class:
        copy = make<ClassType>(fCtx, base->name());
        break;
    case TypeKind::Fcn:
    case TypeKind::VarargFcn: {
        auto* fcnType = static_cast<FcnType*>(base);
        copy = make<FcnType>(fCtx, base->name(), fcnType->inputs(), fcnType->outputs(),
                             FcnType::IsVariadicT(fcnType));
        break;
    }
    case TypeKind::Inferred:
        copy = make<InferredType>(fCtx, base->name());
        break;
    case TypeKind::Untyped:
        copy = make<UntypedType>(fCtx, base->typeKind(), base->builtinId(), base->name());
        break;
    case TypeKind::Error:
        copy = make<ErrorType>(fCtx, base->typeKind(), base->builtinId(), base->name());
        break;
    // Covers the kinds built as PlainType, such as string and void. A new kind with its own class
    // needs a case above, or its qualified form would be a PlainType and a static_cast to that
    // class would be invalid.
    default:
        copy = make<PlainType>(fCtx, base->typeKind(), base->builtinId(), base->name());
        break;
    }
    copy->fKindByte = static_cast<std::uint8_t>(base->kindByte() | aQualifiers);
    // The id is copied explicitly because several constructors above do not take one, and a
    // pointer type may have been given its id after it was made, as pxArrayType does.
    copy->fBuiltinId = base->builtinId();
    copy->fUnqualified = base;
    // The scope is copied once, at this moment. A scope set on the base later does not reach a
    // qualified copy that already exists, so set it before qualifying the type.
    copy->fScope = base->scope();
    slot = copy;
    return copy;
}

TypeFactory::TypeFactory(Ctx* aCtx) : fCtx(aCtx) {}

TypeTable& TypeFactory::table() const { return fCtx->typeTable(); }

Type* TypeFactory::boolType() const { return table().plain(TypeKind::Boolean); }
Type* TypeFactory::charType() const { return table().plain(TypeKind::Char); }
Type* TypeFactory::doubleType() const { return table().plain(TypeKind::Double); }
Type* TypeFactory::singleType() const { return table().plain(TypeKind::Single); }
Type* TypeFactory::stringType() const { return table().plain(TypeKind::String); }
Type* TypeFactory::blockStringType() const { return table().plain(TypeKind::BlockString); }
Type* TypeFactory::voidType() const { return table().plain(TypeKind::Void); }
Type* TypeFactory::untypedType() const { return table().plain(TypeKind::Untyped); }
Type* TypeFactory::errorType() const { return table().plain(TypeKind::Error); }
Type* TypeFactory::unknownType() const { return table().plain(TypeKind::Unknown); }
Type* TypeFactory::inferredType() const { return table().plain(TypeKind::Inferred); }

// Gives a fresh type per call, equal neither to unknownType() nor to an earlier one of the same
// name. Test for such types by kind, not by pointer.
Type* TypeFactory::namedUnknownType(std::string_view aName) const {
    return table().declare<PlainType>(fCtx, TypeKind::Unknown, BuiltinId::None,
                                      fCtx->cgString(aName));
}

Type* TypeFactory::customInferredType(std::string_view aName) const {
    return table().declare<InferredType>(fCtx, fCtx->cgString(aName));
}

IntegerType* TypeFactory::intType(int aBits, bool aSigned) const {
    return table().integer(aBits, aSigned);
}
// The width comes from the context's target description, and the result is the same object as
// intType gives for that width.
IntegerType* TypeFactory::targetIntType() const { return intType(fCtx->target().fInt, true); }
IntegerType* TypeFactory::targetUintType() const { return intType(fCtx->target().fInt, false); }

FixptType* TypeFactory::fixptType(bool aSigned, int aWordLength, int aExponent) const {
    return table().fixpt(aSigned, aWordLength, aExponent, 1.0, 0.0);
}

// The slope comes before the exponent here but after it in TypeTable::fixpt, and numeric
// conversions would hide a swap. The last two parameters are ignored: the type's name is derived
// from its numeric parameters.
FixptType* TypeFactory::fixptType(bool aSigned, int aWordLength, double aSlopeAdjustmentFactor,
                                  int aExponent, double aBias, bool, char const*) const {
    return table().fixpt(aSigned, aWordLength, aExponent, aSlopeAdjustmentFactor, aBias);
}

FixptType* TypeFactory::fixptType(FXP::DataType const* aType, char* aName) const {
    CG_ASSERT(aType != nullptr && aType->isFixed());
    return fixptType(aType->isSigned(), aType->wordLength(), aType->slopeAdjustmentFactor(),
                     aType->exponent(), aType->bias(), false, aName);
}

ComplexType* TypeFactory::complexType(Type* aBase) const { return table().complex(aBase); }

StaticMatrixType* TypeFactory::matrixType(Type* aBase, std::vector<std::uint64_t> const& aDims,
                                          bool aColumnMajor) const {
    return table().staticMatrix(aBase, aDims, aColumnMajor);
}

// Replaces fixed-point types by integers of the same size and signedness, going down through
// complex and matrix types. A signed fixed-point type with numBits 16 and exponent -8 becomes
// int16, and a complex of it becomes a complex of int16. Null gives null.
Type* TypeFactory::containerType(Type* aType) const {
    if (aType == nullptr) return nullptr;
    // Kinds are tested on the unqualified type, so a rebuilt result carries no outer qualifiers.
    // Types of other kinds are returned as given, qualifiers included.
    Type* type = aType->unqualified();
    if (type == nullptr) return aType;
    if (FixptType::isa(type)) {
        auto* fixpt = static_cast<FixptType*>(type);
        return intType(fixpt->numBits(), fixpt->isSigned());
    }
    if (ComplexType::isa(type))
        return complexType(containerType(static_cast<ComplexType*>(type)->base()));
    if (DynamicMatrixType::isa(type)) {
        auto* matrix = static_cast<DynamicMatrixType*>(type);
        return dynamicMatrixType(containerType(matrix->base()), matrix->dimensions(),
                                 matrix->dimensionFlags(), matrix->isColumnMajor());
    }
    if (StaticMatrixType::isa(type)) {
        auto* matrix = static_cast<StaticMatrixType*>(type);
        return matrixType(containerType(matrix->base()), matrix->dimensions(),
                          matrix->isColumnMajor());
    }
    return aType;
}

DynamicMatrixType* TypeFactory::dynamicMatrixType(Type* aBase,
                                                  std::vector<std::uint64_t> const& aBounds,
                                                  std::vector<bool> const& aFlags,
                                                  bool aColumnMajor) const {
    return table().dynamicMatrix(aBase, aBounds, aFlags, aColumnMajor);
}

PointerType* TypeFactory::pointerType(Type* aPointee) const { return table().pointer(aPointee); }

PointerType* TypeFactory::opaquePointerType(std::string_view aName) const {
    return table().opaquePointer(fCtx->cgString(aName));
}

PointerType* TypeFactory::pxArrayType() const {
    PointerType* type = opaquePointerType("pxArray");
    // The type is shared by name, so the id shows to all holders of this pointer type; repeated
    // calls write the same value to the same object.
    type->fBuiltinId = BuiltinId::PxArray;
    return type;
}

FcnType* TypeFactory::fcnType(std::vector<Type*> const& aInputs, std::vector<Type*> const& aOutputs,
                              bool aVariadic) const {
    return table().fcn(aInputs, aOutputs, aVariadic);
}

FcnTypeBuilder::FcnTypeBuilder(Scope* aScope, MemPool* aPool) : fScope(aScope) {
    CG_ASSERT(aScope != nullptr);
    // The pool is only checked, not kept: the type is allocated from the context's pool by the
    // table.
    CG_ASSERT(aPool == aScope->ctx()->pool());
}

// Call order is parameter order. Only the variable's type at this moment is recorded, so a later
// change of its type is not seen.
void FcnTypeBuilder::addInput(Var const* aVar) {
    CG_ASSERT(aVar != nullptr);
    fInputs.push_back(aVar->type());
}

// The function type has no outputs. Nothing is consumed, so create may be called again, and with
// the same inputs it returns the same interned type.
FcnType* FcnTypeBuilder::create() const { return TypeFactory(fScope->ctx()).fcnType(fInputs, {}); }

namespace {

// Makes a new named type and, when a scope is given, appends a declaration for it there and
// records the scope on the type. With a null scope the type stays undeclared. Setting the scope
// before returning lets qualified copies made later pick it up.
template <class T>
T* declareIn(TypeTable& aTable, Ctx* aCtx, std::string_view aName, Scope* aScope) {
    T* type = aTable.declare<T>(aCtx, aCtx->cgString(aName));
    if (aScope != nullptr) {
        aScope->append(aCtx->pool()->make<TypeDecl>(aCtx, type->name(), type));
        TypeTable::setScope(type, aScope);
    }
    return type;
}

} // namespace

StructType* TypeFactory::structType(std::string_view aName, Scope* aScope) const {
    return declareIn<StructType>(table(), fCtx, aName, aScope);
}
UnionType* TypeFactory::unionType(std::string_view aName, Scope* aScope) const {
    return declareIn<UnionType>(table(), fCtx, aName, aScope);
}
ClassType* TypeFactory::classType(std::string_view aName, Scope* aScope) const {
    return declareIn<ClassType>(table(), fCtx, aName, aScope);
}

// Follows the same steps as declareIn, written out because an enum's constructor also needs its
// base type.
EnumType* TypeFactory::enumType(std::string_view aName, Scope* aScope, Type* aBase) const {
    EnumType* type = table().declare<EnumType>(fCtx, fCtx->cgString(aName), aBase);
    if (aScope != nullptr) {
        aScope->append(fCtx->pool()->make<TypeDecl>(fCtx, type->name(), type));
        TypeTable::setScope(type, aScope);
    }
    return type;
}

// Adds the read-only bit to the qualifiers already present, as the table would otherwise drop
// them. Applying it twice gives the same type. aType must not be null, since its qualifiers are
// read first.
Type* TypeFactory::makeReadOnly(Type* aType) const {
    return table().qualified(aType,
                             static_cast<std::uint8_t>(aType->qualifiers() | kReadOnlyQualifier));
}

// Sets exactly the given qualifiers; to add one, combine it with the type's current qualifiers as
// makeReadOnly does.
Type* TypeFactory::qualified(Type* aType, std::uint8_t aQualifiers) const {
    return table().qualified(aType, aQualifiers);
}

} // namespace CG
