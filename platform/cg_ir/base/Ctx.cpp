/*
 * Keeps one shared object per distinct string or size and one number per code place, so that the
 * IR can compare pointers or small integers. The size maps build on cgString: their keys are views
 * of its pool copies. SymbolicSizeFactory::product folds its factors before it asks the context
 * for a shared product. The current source location is a single slot that propagators save,
 * overwrite and restore, so they must close in reverse order of opening.
 */
#include "cg_ir/base/Ctx.hpp"

#include "cg_ir/base/Node.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTable.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Utf.hpp"

#include <cstring>
#include <string>

namespace CG {

// Members are built in the order the class declares them: the type table receives a context whose
// pool, tags and strings exist already, but whose default checker and global scope do not.
Ctx::Ctx(TargetWordLengths aTarget)
    : fTarget(aTarget),
      fWordLengths(boost::make_shared<HWIntegerWordLengths>(
          aTarget.fChar, aTarget.fShort, aTarget.fInt, aTarget.fLong, aTarget.fLongLong)),
      fTypes(std::make_unique<TypeTable>(this)),
      fDefaultChecker(std::make_unique<CoreDomainTypeChecker>(this)) {
    fTags.registerCategory(TagSourceLocation::category(), {nullptr, BehaviorOnDerivedFrom::Copy});
    fGlobalScope = fPool.make<Scope>(this, cgString("global"), nullptr);
}

Ctx::~Ctx() = default;

// Slow path of originId, taken when the cache slot holds another place. Number 0 belongs to the
// empty place, so the first real place gets 1; a place seen before keeps its number.
std::uint32_t Ctx::newOriginId(std::source_location aOrigin) {
    auto key = std::bit_cast<void const*>(aOrigin);
    if (key == nullptr) return 0;
    auto [at, added] = fOriginIds.try_emplace(key, static_cast<std::uint32_t>(fOrigins.size()));
    if (added) fOrigins.push_back(aOrigin);
    // A slot remembers only one place: a record at address 0x1230 goes to slot 0x123 % 64 = 35 and
    // pushes out what was there.
    fOriginCache[std::bit_cast<std::uintptr_t>(key) / 16 % kOriginCache] = {key, at->second};
    return at->second;
}

char const* Ctx::cgString(std::string_view aText) {
    // A name is often asked for twice in a row, as by the declarations of one symbol; the last
    // answer spares the lookup in a large table.
    if (fLastString.data() != nullptr && aText == fLastString) return fLastString.data();
    if (StringMap<NoValue>::Entry const* known = fStrings.find(aText)) {
        fLastString = known->key();
        return fLastString.data();
    }
    auto* copy = static_cast<char*>(fPool.allocate(aText.size() + 1, 1));
    std::memcpy(copy, aText.data(), aText.size());
    copy[aText.size()] = '\0';
    // The key must view the pool's copy, since the caller's text may be gone after the call.
    fStrings.tryEmplace(std::string_view(copy, aText.size()), NoValue{});
    fLastString = std::string_view(copy, aText.size());
    return copy;
}

SymbolicSize* Ctx::symbolicSize(std::string_view aName) {
    char const* name = cgString(aName);
    SymbolicSize*& size = fSymbolicSizes[name];
    if (size == nullptr) size = fPool.make<SymbolicSize>(this, name);
    return size;
}

NumericSize* Ctx::numericSize(Size64 aValue) {
    // Unknown sizes share one entry, under UnknownSizeValue, and are named "?".
    std::uint64_t key = aValue.isKnown() ? aValue.toUint64() : Size64::UnknownSizeValue;
    NumericSize*& size = fNumericSizes[key];
    if (size == nullptr)
        size = fPool.make<NumericSize>(
            this, cgString(aValue.isKnown() ? std::to_string(key) : std::string("?")), aValue);
    return size;
}

// The text alone identifies a product: aFactors is dropped when the text is known, so equal texts
// must mean equal factors.
SymbolicSize* Ctx::sizeProduct(std::string_view aText, std::vector<SymbolicSize*> aFactors) {
    char const* name = cgString(aText);
    SymbolicSize*& size = fSizeProducts[name];
    if (size == nullptr)
        size = fPool.make<SymbolicSizeOperator>(this, name, kProductSize, std::move(aFactors));
    return size;
}

char const* Ctx::cgString(std::u16string_view aText) {
    return cgString(foundation::utf16ToUtf8(aText));
}

IntrinsicTable& Ctx::intrinsicTable() {
    if (fIntrinsics == nullptr) fIntrinsics = std::make_unique<IntrinsicTable>(this);
    return *fIntrinsics;
}

int getEmbeddedTargetNominalInteger(Ctx const* aCtx) { return aCtx->target().fInt; }

SymbolicSize* SymbolicSizeFactory::idSize(std::string_view aName) const {
    return fCtx->symbolicSize(aName);
}

NumericSize* SymbolicSizeFactory::size64(Size64 aValue) const { return fCtx->numericSize(aValue); }

SymbolicSizeExpr* SymbolicSize::toExpr(Cfg* aCfg, Type* aType) {
    CG_ASSERT(aCfg != nullptr && aCfg->ctx() == fCtx);
    Type* type = aType != nullptr ? aType : TypeFactory(fCtx).targetIntType();
    auto* expr = static_cast<SymbolicSizeExpr*>(
        NodeFactory(aCfg, nullptr).expr(Op::SYMBOLIC_SIZE_EXPR, {}, type));
    expr->setSize(this);
    return expr;
}

// Known factors collapse into one number placed last: N, 3, M, 4 gives "N*M*12". The order of
// symbolic factors counts, so M, N gives another object. An empty list gives 1.
SymbolicSize* SymbolicSizeFactory::product(std::vector<SymbolicSize*> const& aFactors) const {
    std::vector<SymbolicSize*> symbolic;
    std::uint64_t known = 1;
    // A product that does not fit below the all-ones value of an unknown size is unknown, unless a
    // factor of 0 makes it 0 after all; a wrapped product may itself be 0, so a zero is noted
    // apart.
    bool overflows = false;
    bool hasZero = false;
    for (SymbolicSize* factor : aFactors) {
        CG_ASSERT(factor != nullptr);
        if (factor->isSymbolic()) {
            symbolic.push_back(factor);
            continue;
        }
        Size64 value = static_cast<NumericSize*>(factor)->value();
        // An unknown factor decides at once, even when another factor is 0.
        if (!value.isKnown()) return size64(Size64::unknown());
        hasZero = hasZero || value.toUint64() == 0;
        overflows = __builtin_mul_overflow(known, value.toUint64(), &known) || overflows;
    }
    // With factors 2^32, 2^32 and 0 the product overflows, yet the answer is 0; without the third
    // factor it is unknown, although known has wrapped to 0.
    if (hasZero) return size64(Size64(0));
    if (overflows || known == Size64::UnknownSizeValue) return size64(Size64::unknown());
    if (symbolic.empty()) return size64(Size64(known));
    if (known != 1) symbolic.push_back(size64(Size64(known)));
    // N times 1 ends here as N itself, without a product object.
    if (symbolic.size() == 1) return symbolic.front();
    std::string text;
    for (SymbolicSize* factor : symbolic) {
        if (!text.empty()) text += '*';
        text += factor->getName();
    }
    return fCtx->sizeProduct(text, std::move(symbolic));
}

void Ctx::setCurrentSourceLocation(SourceLocation const* aLocation) {
    fHasLocation = aLocation != nullptr;
    if (aLocation != nullptr) fLocation = *aLocation;
}

TagCreatorSourceLocationPropagator::TagCreatorSourceLocationPropagator(Node const* aNode)
    : fCtx(aNode->ctx()) {
    SourceLocation const* previous = fCtx->currentSourceLocation();
    fHadLocation = previous != nullptr;
    // A copy is needed, because previous points at the context's own fLocation, which the next
    // call overwrites.
    if (previous != nullptr) fPrevious = *previous;
    fCtx->setCurrentSourceLocation(aNode->getLocation());
}

TagCreatorSourceLocationPropagator::~TagCreatorSourceLocationPropagator() {
    fCtx->setCurrentSourceLocation(fHadLocation ? &fPrevious : nullptr);
}

void propagateSourceLocationsOnly(Node* aTo, Node const* aFrom) {
    SourceLocation const* location = aFrom->getLocation();
    if (location == nullptr || aTo->cfg() == nullptr) return;
    aTo->ctx()->tags().set(aTo, TagSourceLocation::category(),
                           std::make_unique<TagSourceLocation>(*location));
}

} // namespace CG
