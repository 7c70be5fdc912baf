/*
 * Threads two linked structures through the symbols themselves: a doubly linked list of members in
 * insertion order, and for each name a one-way chain whose two ends the index holds. append and
 * remove update both together, while lookups enter through the index and follow the chain. Child
 * scopes form a separate list in creation order.
 */
#include "cg_ir/symbol/Scope.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Assert.hpp"

namespace CG {

Scope::Scope(Ctx* aCtx, char const* aName, Scope* aParent)
    : fCtx(aCtx), fName(aName), fParent(aParent) {}

Scope* Scope::root() {
    Scope* scope = this;
    while (scope->fParent != nullptr) scope = scope->fParent;
    return scope;
}

Scope* Scope::createChild(std::string_view aName) {
    Scope* child = fCtx->pool()->make<Scope>(fCtx, fCtx->cgString(aName), this);
    if (fLastChild != nullptr)
        fLastChild->fNextSibling = child;
    else
        fFirstChild = child;
    fLastChild = child;
    return child;
}

void Scope::append(Symbol* aSymbol) {
    CG_ASSERT(aSymbol != nullptr && aSymbol->fScope == nullptr);
    aSymbol->fScope = this;
    aSymbol->fPrev = fLast;
    // fNextSameName needs no reset here: it is null from construction or from remove.
    aSymbol->fNext = nullptr;
    if (fLast != nullptr)
        fLast->fNext = aSymbol;
    else
        fFirst = aSymbol;
    fLast = aSymbol;
    ++fSize;
    // Unnamed symbols live in the member list only; remove skips the index for them likewise.
    if (aSymbol->name() == nullptr) return;
    auto [entry, inserted] = fIndex.tryEmplace(aSymbol->name(), SameName{aSymbol, aSymbol});
    if (!inserted) {
        // Later members of a repeated name queue behind the first, so a lookup answers the first.
        entry->value().fLast->fNextSameName = aSymbol;
        entry->value().fLast = aSymbol;
    }
}

void Scope::remove(Symbol* aSymbol) {
    CG_ASSERT(aSymbol != nullptr && aSymbol->fScope == this);
    (aSymbol->fPrev != nullptr ? aSymbol->fPrev->fNext : fFirst) = aSymbol->fNext;
    (aSymbol->fNext != nullptr ? aSymbol->fNext->fPrev : fLast) = aSymbol->fPrev;
    if (aSymbol->name() != nullptr) {
        StringMap<SameName>::Entry* entry = fIndex.find(aSymbol->name());
        CG_ASSERT(entry != nullptr);
        SameName& same = entry->value();
        if (same.fFirst == aSymbol) {
            if (aSymbol->fNextSameName != nullptr)
                same.fFirst = aSymbol->fNextSameName;
            else
                fIndex.erase(aSymbol->name());
        } else {
            // The chain has no back links, so the predecessor is found by walking. In a chain a,
            // b, c, removing c stops at b, clears b's link and makes b the last; otherwise the
            // next append of that name would link onto c.
            Symbol* before = same.fFirst;
            while (before->fNextSameName != aSymbol) before = before->fNextSameName;
            before->fNextSameName = aSymbol->fNextSameName;
            if (same.fLast == aSymbol) same.fLast = before;
        }
    }
    aSymbol->fScope = nullptr;
    // Cleared last, as the unlinking above reads them. The symbol can now be appended again, but
    // an iterator still standing on it finds no successor and ends its walk.
    aSymbol->fPrev = aSymbol->fNext = aSymbol->fNextSameName = nullptr;
    --fSize;
}

Symbol* Scope::findByName(std::string_view aName) const {
    StringMap<SameName>::Entry const* entry = fIndex.find(aName);
    return entry != nullptr ? entry->value().fFirst : nullptr;
}

Symbol* Scope::findByName(std::string_view aName, SymbolKind aKind) const {
    for (Symbol* symbol = findByName(aName); symbol != nullptr; symbol = symbol->fNextSameName)
        if (symbol->symbolKind() == aKind) return symbol;
    return nullptr;
}

Var* Scope::findVar(std::string_view aName) const {
    // The cast holds because the kind filter lets only variables through; null stays null.
    return static_cast<Var*>(findByName(aName, SymbolKind::Var));
}

} // namespace CG
