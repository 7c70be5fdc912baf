#pragma once
// The IR context: the arena that every node, symbol and type of one compilation lives in, the
// interned strings and types, the tags and the target's word lengths.

#include "cg_ir/base/Tag.hpp"
#include "foundation/MemPool.hpp"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace CG {

class Scope;
class SymbolicSize;
class TypeChecker;
class TypeTable;

/// Word lengths of the target, in bits.
struct TargetWordLengths {
    int fChar = 8;
    int fShort = 16;
    int fInt = 32;
    int fLong = 64;
    int fLongLong = 64;
    int fPointer = 64;
};

/// Whether the generated code is prepared for formal verification.
class TessivAnalysisOptions {
public:
    bool isEnabled() const { return fEnabled; }
    void setEnabled(bool aEnabled) { fEnabled = aEnabled; }

private:
    bool fEnabled = false;
};

class Ctx {
public:
    explicit Ctx(TargetWordLengths aTarget = {});
    Ctx(Ctx const&) = delete;
    Ctx& operator=(Ctx const&) = delete;
    ~Ctx();

    MemPool* pool() { return &fPool; }
    /// The interned copy of a string; equal strings give one pointer, which lives as long as the
    /// context.
    char const* cgString(std::string_view aText);

    TargetWordLengths const& target() const { return fTarget; }
    TessivAnalysisOptions& tessivAnalysisOptions() { return fTessiv; }
    TessivAnalysisOptions const& tessivAnalysisOptions() const { return fTessiv; }
    TagStore& tags() { return fTags; }
    TagStore const& tags() const { return fTags; }
    TypeTable& typeTable() { return *fTypes; }
    /// The scope that holds everything else.
    Scope* globalScope() { return fGlobalScope; }
    /// The type checker that a null type checker stands for.
    TypeChecker* defaultTypeChecker() { return fDefaultChecker.get(); }

    /// The source location that new nodes take, while a propagator is open.
    SourceLocation const* currentSourceLocation() const {
        return fHasLocation ? &fLocation : nullptr;
    }
    void setCurrentSourceLocation(SourceLocation const* aLocation);

    /// The symbolic size of that name, made on first use.
    SymbolicSize* symbolicSize(std::string_view aName);

    /// Nodes made in this context so far; every node's number is unique within it.
    std::uint32_t nextSequenceId() { return ++fSequence; }

private:
    MemPool fPool;
    TargetWordLengths fTarget;
    TessivAnalysisOptions fTessiv;
    TagStore fTags;
    std::unordered_set<std::string_view> fStrings;
    std::unordered_map<std::string_view, SymbolicSize*> fSymbolicSizes;
    std::unique_ptr<TypeTable> fTypes;
    Scope* fGlobalScope = nullptr;
    std::unique_ptr<TypeChecker> fDefaultChecker;
    SourceLocation fLocation;
    bool fHasLocation = false;
    std::uint32_t fSequence = 0;
};

} // namespace CG
