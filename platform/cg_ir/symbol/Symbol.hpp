#pragma once
// Symbols: the named members of scopes. Variables and constants (functions among them) are
// symbols; a scope keeps them in insertion order.

#include "cg_ir/base/CG_Obj.hpp"

#include <cstdint>

namespace CG {

class Ctx;
class Scope;
class Type;

enum class SymbolKind : std::uint8_t {
    TypeDecl = 1,
    Const = 2,
    Var = 3,
};

class Symbol : public CG_Obj {
public:
    Symbol(Symbol const&) = delete;
    Symbol& operator=(Symbol const&) = delete;

    SymbolKind symbolKind() const { return fSymbolKind; }
    char const* name() const { return fName; }
    Ctx* ctx() const { return fCtx; }
    /// The scope that holds the symbol; null once removed, or for a symbol made without one.
    Scope* scope() const { return fScope; }
    Symbol* next() const { return fNext; }
    Symbol* prev() const { return fPrev; }
    /// The next member of the scope with the same name, in member order; null after the last.
    Symbol* nextSameName() const { return fNextSameName; }

    /// Declared elsewhere and only referred to here.
    bool isImported() const { return fImported; }
    void setIsImported(bool aImported) { fImported = aImported; }

    /// Every symbol is one: a walk for Symbol yields all members.
    static bool isa(Symbol const* aSymbol) { return aSymbol != nullptr; }

protected:
    Symbol(Ctx* aCtx, SymbolKind aKind, char const* aName)
        : fCtx(aCtx), fName(aName), fSymbolKind(aKind) {}

private:
    friend class Scope;

    Ctx* fCtx;
    char const* fName;
    Scope* fScope = nullptr;
    Symbol* fPrev = nullptr;
    Symbol* fNext = nullptr;
    /// The next member of the same scope with the same name, for the index.
    Symbol* fNextSameName = nullptr;
    SymbolKind fSymbolKind;
    bool fImported = false;
};

/// A declared type as a member of a scope (structures, enumerations).
class TypeDecl : public Symbol {
public:
    TypeDecl(Ctx* aCtx, char const* aName, Type* aType)
        : Symbol(aCtx, SymbolKind::TypeDecl, aName), fType(aType) {}
    Type* type() const { return fType; }
    /// Makes the declaration name aType, a type of the same name that takes the declared one's
    /// place; the declaration keeps its place in the scope.
    void setType(Type* aType) { fType = aType; }
    static bool isa(Symbol const* aSymbol) {
        return aSymbol != nullptr && aSymbol->symbolKind() == SymbolKind::TypeDecl;
    }

private:
    Type* fType;
};

} // namespace CG
