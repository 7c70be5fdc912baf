#pragma once
// The walk over the members of class T of a scope and of every scope nested in it: scopes in
// pre-order (a scope before its children, children in their order), each scope's members in its
// member order. The walk never leaves the subtree of the scope it started on.
//
// The member after the current one is fetched before the current one is yielded, so the caller may
// work on the current member, even take it out of its scope, and the walk goes on after it.

#include "cg_ir/iterator/WalkCursor.hpp"
#include "cg_ir/symbol/Scope.hpp"

namespace CG {

template <class T>
class ScopeTreeIterator {
public:
    explicit ScopeTreeIterator(Scope* aRoot)
        : fNext(aRoot != nullptr ? aRoot->first() : nullptr), fScope(aRoot), fRoot(aRoot) {
        findNext();
    }

    T* current() const { return fCurrent; }
    void advance() { findNext(); }

    /// The scope that follows aScope in the walk, or null at the end; with aSkipChildren the
    /// scopes nested in aScope are passed over.
    Scope* nextScope(Scope* aScope, bool aSkipChildren) const {
        Scope* scope = aScope;
        bool skipChildren = aSkipChildren;
        for (;;) {
            if (!skipChildren && scope->firstChild() != nullptr) return scope->firstChild();
            if (scope->nextSibling() != nullptr)
                return scope == fRoot ? nullptr : scope->nextSibling();
            if (scope == fRoot || scope->parent() == nullptr || scope->parent() == fRoot)
                return nullptr;
            // The last child is done: go on after its parent, whose children are all walked.
            scope = scope->parent();
            skipChildren = true;
        }
    }

    WalkCursor<ScopeTreeIterator> begin() { return WalkCursor<ScopeTreeIterator>(this); }
    std::nullptr_t end() const { return nullptr; }

private:
    void findNext() {
        fCurrent = nullptr;
        while (fScope != nullptr) {
            while (Symbol* symbol = fNext) {
                fNext = symbol->next();
                if (T::isa(symbol)) {
                    fCurrent = static_cast<T*>(symbol);
                    return;
                }
            }
            fScope = nextScope(fScope, false);
            if (fScope != nullptr) fNext = fScope->first();
        }
    }

    T* fCurrent = nullptr;
    Symbol* fNext;
    Scope* fScope;
    Scope* fRoot;
};

} // namespace CG
