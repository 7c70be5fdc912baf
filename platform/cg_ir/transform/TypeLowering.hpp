#pragma once
// Type lowering: putting other types in place of some types of a scope. A TypeLowering decides,
// type by type, what replaces a type (its lowerType hook); a TypedScopeLowering puts the result
// everywhere the scope uses a type: variables, constants, function signatures, the types of
// expressions, and inside other types.
//
// Types are interned, so a type that contains a replaced type is rebuilt through the type table:
// a pointer to a replaced type becomes the pointer to its replacement, a matrix of one the same
// matrix of the replacement, a function type taking one the function type taking the replacement,
// a qualified one the replacement with the same qualifiers.
// An aggregate is distinct by declaration: one with a field whose type changes is declared anew,
// under its name and in its scope, with every field lowered; one whose fields keep their types is
// kept. The scope's declaration of the name then names the new aggregate, in the same place, so
// the scope still has one declaration per name; the new aggregate keeps the old one's imported
// flag and tags. Aggregates that point to themselves, directly or through others, are declared anew
// together, so that the new ones point to one another.
//
// Each type is lowered once per TypeLowering and the result is remembered, so lowering a scope
// costs in proportion to its symbols, its nodes and the types that they reach.

#include "cg_ir/type/TypeBuilder.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace CG {

class ClassType;
class Const;
class ConstExpr;
class Cfg;
class Ctx;
class DynamicMatrixType;
class FcnType;
class MemPool;
class Scope;
class StaticMatrixType;
class StructType;
class Symbol;
class Type;
class UnionType;

/// A bool that only converts to and from a bool explicitly, told apart from other flags by Tag.
template <class Tag>
class TypeSafeBool {
public:
    constexpr explicit TypeSafeBool(bool aValue) : fValue(aValue) {}
    constexpr explicit operator bool() const { return fValue; }

private:
    bool fValue;
};

class TypeLowering {
public:
    struct AllowLoweringLoweredTypesTag;
    /// Whether what a lowering yields for a type is lowered in turn: the element type of a
    /// replacement matrix, the fields of a replacement aggregate. When false, a replacement is
    /// used as it stands.
    using AllowLoweringLoweredTypes = TypeSafeBool<AllowLoweringLoweredTypesTag>;

    /// What a lowering made of each type that it met.
    class LoweredTypesMap {
    public:
        /// A fresh, empty map for a lowering to own: hand it to the constructor.
        static LoweredTypesMap* internal();
        LoweredTypesMap() = default;

        /// The lowered form of aType, or null when it was not lowered yet.
        Type* find(Type const* aType) const;
        void insert(Type const* aType, Type* aLowered) { fLowered[aType] = aLowered; }
        std::size_t size() const { return fLowered.size(); }
        /// Made by internal(), so owned by the lowering that it is given to.
        bool isInternal() const { return fInternal; }

    private:
        std::unordered_map<Type const*, Type*> fLowered;
        bool fInternal = false;
    };

    /// A null pool means the context's. An internal map passes to the lowering, which frees it,
    /// and so does the fresh one that a null map stands for; any other stays the caller's.
    TypeLowering(Ctx* aCtx, MemPool* aPool, LoweredTypesMap* aMap,
                 AllowLoweringLoweredTypes aAllowLoweringLoweredTypes);
    TypeLowering(TypeLowering const&) = delete;
    TypeLowering& operator=(TypeLowering const&) = delete;
    virtual ~TypeLowering();

    /// The builder of what replaces aType, or null to keep it, apart from the types inside it,
    /// which are lowered in any case. Asked once per type.
    virtual TypeBuilder* lowerType(Type* aType) = 0;
    /// The type that input aIndex of a rebuilt function type takes, given the input's lowered
    /// type; by default that type. Asked only for function types that are rebuilt because some
    /// component changed.
    virtual Type* lowerFunctionTypeInput(FcnType* aFcnType, std::uint32_t aIndex,
                                         Type* aLoweredInput);

    /// Builders of the replacement of a type by a type of that class, with the types inside it
    /// lowered in turn: the element type of a matrix, the fields of an aggregate (a replacement
    /// aggregate whose fields all keep their types is used as it is). Allocated from pool(). A
    /// null replacement gives a null builder: the type is then kept, with its own insides lowered.
    TypeBuilder* lower(DynamicMatrixType* aReplacement);
    TypeBuilder* lower(StaticMatrixType* aReplacement);
    TypeBuilder* lower(StructType* aReplacement);
    TypeBuilder* lower(ClassType* aReplacement);
    TypeBuilder* lower(UnionType* aReplacement);

    /// The lowered form of aType: its replacement, or aType rebuilt from its lowered insides, or
    /// aType itself. Null stays null.
    Type* lowered(Type* aType);
    /// aType rebuilt from its lowered insides, ignoring its own replacement (aType itself when
    /// nothing inside changes).
    Type* rebuilt(Type* aType);

    Ctx* ctx() const { return fCtx; }
    /// Where builders and other data of the lowering live.
    MemPool* pool() const;

private:
    class Run;
    Type* runFrom(Type* aType, bool aOwnReplacement);

    Ctx* fCtx;
    MemPool* fPool;
    LoweredTypesMap* fMap;
    std::unique_ptr<LoweredTypesMap> fOwnedMap;
    /// aType rebuilt from its lowered insides, for every type that some run settled.
    std::unordered_map<Type const*, Type*> fRebuilt;
    bool fAllowLoweringLoweredTypes;
    bool fRunning = false;
};

/// Puts other constants in place of constants whose type a lowering changes.
class ValueLowering {
public:
    virtual ~ValueLowering() = default;
    /// The constant that replaces aValue in expressions, now that its type lowers to aLoweredType;
    /// null keeps aValue and gives it the lowered type.
    virtual Const* lowerValue(Const* aValue, Type* aLoweredType) = 0;
};

/// Answers true for a symbol that a scope lowering leaves as it is: a variable or constant keeps
/// its type, and a function keeps its signature, its parameters, its locals and its body.
using PrunedSymbolsPredicate = std::function<bool(Symbol const*)>;

/// Prunes nothing.
PrunedSymbolsPredicate const& defaultPrunedSymbolsPredicate();

/// Lowers the types of a scope and of every scope nested in it, with one type lowering.
class TypedScopeLowering {
public:
    /// A null value lowering gives every constant its lowered type. A null pool means the
    /// context's.
    TypedScopeLowering(Ctx* aCtx, MemPool* aPool, Scope* aScope, TypeLowering* aTypeLowering,
                       ValueLowering* aValueLowering, PrunedSymbolsPredicate const& aPruned);

    /// Gives every variable and constant of the scope tree its lowered type, every function its
    /// lowered function type, and every node of every function body its lowered type (and a
    /// sizeof its lowered operand type). Constants that expressions read are lowered too, each
    /// once.
    void lower();

private:
    void lowerGraph(Cfg* aCfg);
    /// What an expression reading aValue reads once the value is lowered.
    Const* lowerConst(Const* aValue);

    Ctx* fCtx;
    MemPool* fPool;
    Scope* fScope;
    TypeLowering* fTypeLowering;
    ValueLowering* fValueLowering;
    PrunedSymbolsPredicate fPruned;
    std::unordered_map<Const const*, Const*> fLoweredConsts;
};

} // namespace CG
