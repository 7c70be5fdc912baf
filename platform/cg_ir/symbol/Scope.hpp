#pragma once
// A scope keeps its members in insertion order and finds them by name through an index. It
// accepts members during a walk over it and repeated names; a lookup answers the first.

#include "cg_ir/base/CG_Obj.hpp"
#include "cg_ir/symbol/Symbol.hpp"
#include "cg_ir/util_prim/hash/StringMap.hpp"

#include <string_view>

namespace CG {

class Ctx;
class Fcn;
class Var;

class Scope : public CG_Obj {
public:
    Scope(Ctx* aCtx, char const* aName, Scope* aParent);
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

    Ctx* ctx() const { return fCtx; }
    char const* name() const { return fName; }
    Scope* parent() const { return fParent; }
    Scope* firstChild() const { return fFirstChild; }
    Scope* nextSibling() const { return fNextSibling; }
    /// The outermost scope above this one.
    Scope* root();
    /// A new scope nested in this one, after its other children.
    Scope* createChild(std::string_view aName);
    /// The function whose input/output or local scope this is, if any.
    Fcn* owner() const { return fOwner; }
    void setOwner(Fcn* aOwner) { fOwner = aOwner; }

    Symbol* first() const { return fFirst; }
    Symbol* last() const { return fLast; }
    std::size_t size() const { return fSize; }
    bool hasNoSymbolsShallow() const { return fFirst == nullptr; }

    /// Makes room in the name index for that many members more, so that adding them does not
    /// rebuild it.
    void reserve(std::size_t aCount) { fIndex.reserve(fIndex.size() + aCount); }
    /// Adds a symbol at the end; it must not be a member of a scope yet.
    void append(Symbol* aSymbol);
    /// Takes a member out; its neighbours and the index stay consistent.
    void remove(Symbol* aSymbol);
    /// The first member of that name, or null.
    Symbol* findByName(std::string_view aName) const;
    /// The first member of that name and kind, or null.
    Symbol* findByName(std::string_view aName, SymbolKind aKind) const;
    /// The first variable of that name, or null.
    Var* findVar(std::string_view aName) const;

    class Iterator {
    public:
        explicit Iterator(Symbol* aSymbol) : fSymbol(aSymbol) {}
        Symbol* operator*() const { return fSymbol; }
        Iterator& operator++() {
            fSymbol = fSymbol->next();
            return *this;
        }
        bool operator==(Iterator const&) const = default;

    private:
        Symbol* fSymbol;
    };
    /// Members in order. The successor is read when advancing, so members appended meanwhile are
    /// seen; remove only members that have been passed.
    Iterator begin() const { return Iterator(fFirst); }
    Iterator end() const { return Iterator(nullptr); }

private:
    Ctx* fCtx;
    char const* fName;
    Scope* fParent;
    Scope* fFirstChild = nullptr;
    Scope* fLastChild = nullptr;
    Scope* fNextSibling = nullptr;
    Fcn* fOwner = nullptr;
    Symbol* fFirst = nullptr;
    Symbol* fLast = nullptr;
    std::size_t fSize = 0;
    /// The first and the last member of each name; the others chain between them.
    struct SameName {
        Symbol* fFirst;
        Symbol* fLast;
    };
    StringMap<SameName> fIndex;
};

} // namespace CG
