#pragma once
// The IR context: the arena that every node, symbol and type of one compilation lives in, the
// interned strings and types, the tags and the target's word lengths.

#include "cg_ir/base/Tag.hpp"
#include "cg_ir/util_prim/hash/StringMap.hpp"
#include "fixpt/HWIntegerWordLengths.hpp"
#include "foundation/MemPool.hpp"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <source_location>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace CG {

class Node;
class Scope;
class IntrinsicTable;
class NumericSize;
class Size64;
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
    /// The target's right shift of a signed value copies the sign bit.
    bool fShiftRightIsArithmetic = true;
};

/// Whether the generated code is prepared for formal verification, and which modelling-guideline
/// checks the verification makes of it.
class TessivAnalysisOptions {
public:
    bool isEnabled() const { return fEnabled; }
    void setEnabled(bool aEnabled) { fEnabled = aEnabled; }
    /// A remainder's denominator is not zero.
    bool isHidk_0002Check() const { return fHidk0002; }
    void setHidk_0002Check(bool aOn) { fHidk0002 = aOn; }
    /// A square root's argument is not negative.
    bool isHidk_0003Check() const { return fHidk0003; }
    void setHidk_0003Check(bool aOn) { fHidk0003 = aOn; }
    /// A logarithm's argument is positive.
    bool isHidk_0004Check() const { return fHidk0004; }
    void setHidk_0004Check(bool aOn) { fHidk0004 = aOn; }

private:
    bool fEnabled = false;
    bool fHidk0002 = false;
    bool fHidk0003 = false;
    bool fHidk0004 = false;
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
    /// The interned narrow (UTF-8) copy of a UTF-16 string.
    char const* cgString(std::u16string_view aText);

    TargetWordLengths const& target() const { return fTarget; }
    /// The target's integer word lengths, as the fixed-point rules take them.
    boost::shared_ptr<HWIntegerWordLengths> const& hwIntegerWordLengths() const {
        return fWordLengths;
    }
    bool isShiftRightArithmetic() const { return fTarget.fShiftRightIsArithmetic; }
    TessivAnalysisOptions& tessivAnalysisOptions() { return fTessiv; }
    TessivAnalysisOptions const& tessivAnalysisOptions() const { return fTessiv; }
    TagStore& tags() { return fTags; }
    TagStore const& tags() const { return fTags; }
    TypeTable& typeTable() { return *fTypes; }
    /// The intrinsic and library functions looked up so far.
    IntrinsicTable& intrinsicTable();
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
    /// The numeric size of that value, made on first use.
    NumericSize* numericSize(Size64 aValue);
    /// The product of symbolic factors, one object per text ("N*M*3"), made on first use.
    SymbolicSize* sizeProduct(std::string_view aText, std::vector<SymbolicSize*> aFactors);

    /// Nodes made in this context so far; every node's number is unique within it.
    std::uint32_t nextSequenceId() { return ++fSequence; }

    /// The number of a place in the library that makes nodes: one place, one number, so that a
    /// node keeps four bytes rather than the place itself.
    std::uint32_t originId(std::source_location aOrigin) {
        auto key = std::bit_cast<void const*>(aOrigin);
        OriginEntry& entry = fOriginCache[std::bit_cast<std::uintptr_t>(key) / 16 % kOriginCache];
        if (entry.fKey == key) return entry.fId;
        return newOriginId(aOrigin);
    }
    /// The place of a number that originId answered.
    std::source_location const& origin(std::uint32_t aId) const { return fOrigins[aId]; }

private:
    MemPool fPool;
    TargetWordLengths fTarget;
    boost::shared_ptr<HWIntegerWordLengths> fWordLengths;
    TessivAnalysisOptions fTessiv;
    TagStore fTags;
    StringMap<NoValue> fStrings;
    /// The string that cgString answered last; its copy is the one in fStrings.
    std::string_view fLastString;
    std::unordered_map<std::string_view, SymbolicSize*> fSymbolicSizes;
    std::unordered_map<std::uint64_t, NumericSize*> fNumericSizes;
    std::unordered_map<std::string_view, SymbolicSize*> fSizeProducts;
    std::unique_ptr<TypeTable> fTypes;
    std::unique_ptr<IntrinsicTable> fIntrinsics;
    Scope* fGlobalScope = nullptr;
    std::unique_ptr<TypeChecker> fDefaultChecker;
    SourceLocation fLocation;
    bool fHasLocation = false;
    std::uint32_t fSequence = 0;

    // A place is known by the address of its record, which the compiler keeps for it.
    static_assert(sizeof(std::source_location) == sizeof(void const*) &&
                  std::is_trivially_copyable_v<std::source_location>);
    struct OriginEntry {
        void const* fKey = nullptr;
        std::uint32_t fId = 0;
    };
    static constexpr std::size_t kOriginCache = 64;
    std::uint32_t newOriginId(std::source_location aOrigin);
    /// Number 0 is the empty place; a deque, so that origin() answers stay valid.
    std::deque<std::source_location> fOrigins{std::source_location{}};
    std::unordered_map<void const*, std::uint32_t> fOriginIds;
    std::array<OriginEntry, kOriginCache> fOriginCache{};
};

/// A scratch pool for the work of one scope of a context, released with the scope.
class ScopedPool {
public:
    explicit ScopedPool(Ctx* aCtx) : fCtx(aCtx) {}
    ScopedPool(ScopedPool const&) = delete;
    ScopedPool& operator=(ScopedPool const&) = delete;

    MemPool* pool() { return &fPool; }
    Ctx* ctx() const { return fCtx; }

private:
    Ctx* fCtx;
    MemPool fPool;
};

/// While open, the nodes that the context makes carry the source location of the node it was
/// opened on (none when that node has none); closing restores what held before.
class TagCreatorSourceLocationPropagator {
public:
    explicit TagCreatorSourceLocationPropagator(Node const* aNode);
    TagCreatorSourceLocationPropagator(TagCreatorSourceLocationPropagator const&) = delete;
    TagCreatorSourceLocationPropagator&
    operator=(TagCreatorSourceLocationPropagator const&) = delete;
    ~TagCreatorSourceLocationPropagator();

private:
    Ctx* fCtx;
    bool fHadLocation;
    SourceLocation fPrevious;
};

/// Gives aTo the source location of aFrom, and no other tag; a node without one takes nothing.
void propagateSourceLocationsOnly(Node* aTo, Node const* aFrom);

/// The width in bits of the integer that the embedded target computes in: its int.
int getEmbeddedTargetNominalInteger(Ctx const* aCtx);

} // namespace CG
