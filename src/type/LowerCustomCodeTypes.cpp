/*
 * Replaces tagged types throughout a scope. processScope creates a type lowering for the scope and
 * hands it to the scope lowering, which obtains replacements through lowerType. The type lowering
 * records whether it supplied a builder, and processScope reads that record after lowering to
 * decide on the callback.
 */
#include "type/LowerCustomCodeTypes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeBuilder.hpp"
#include "foundation/MemPool.hpp"
#include "framework/Dictionary.hpp"
#include "tag/CustomTypeTag.hpp"

#include <utility>

QV_XFORM_REGISTER(LowerCustomCodeTypes)

namespace QV::xform {

namespace {

/// The type that the tag of aObject names, when it has a tag that asks for replacement.
CG::Type* replacementOf(CG::Ctx const* aCtx, CG::CG_Obj const* aObject) {
    auto* found = static_cast<tag::CustomTypeTag*>(
        CG::GenericTag::getTagIfReg(aCtx, aObject, tag::CustomTypeTag::category()));
    // A missing tag and a tag that asks for no replacement give the same null, so lowerType treats
    // both types as untagged.
    if (found == nullptr || !found->getIsTagAReplacementType()) return nullptr;
    return found->getType();
}

template <class T>
T* asClassOf(CG::Type* aType) {
    // A replacement of another class gives null instead of a wrongly cast pointer.
    return T::isa(aType) ? static_cast<T*>(aType) : nullptr;
}

} // namespace

LowerCustomCodeTypes::LowerCustomCodeTypes(Services const* aServices, cdr::CtxCoder const*,
                                           std::function<void()> aOnChange)
    : ScopeTransform(aServices, nullptr), fOnChange(std::move(aOnChange)) {}

void LowerCustomCodeTypes::processScope(CG::Scope* aScope) const {
    if (aScope == nullptr) return;
    CG::Ctx* ctx = aScope->ctx();
    // Tagging registers the category, so a context without it has no tagged type.
    if (!CG::GenericTag::categoryIsRegistered(ctx, tag::CustomTypeTag::category())) return;
    ReplaceCustomCodeTypes lowering(ctx);
    CG::TypedScopeLowering scopeLowering(ctx, ctx->pool(), aScope, &lowering, nullptr,
                                         CG::defaultPrunedSymbolsPredicate());
    scopeLowering.lower();
    // The callback is optional, and calling an empty std::function would throw, so it is tested
    // first. The lowering is new for each scope, so changes in an earlier scope do not count here.
    if (fOnChange && lowering.changed()) fOnChange();
}

ReplaceCustomCodeTypes::ReplaceCustomCodeTypes(CG::Ctx* aCtx)
    : TypeLowering(aCtx, nullptr, LoweredTypesMap::internal(), AllowLoweringLoweredTypes(true)) {}

CG::TypeBuilder* ReplaceCustomCodeTypes::lowerType(CG::Type* aType) {
    CG::Type* replacement = replacementOf(ctx(), aType);
    if (replacement == nullptr) return nullptr;
    CG::TypeBuilder* builder = nullptr;
    // The kind of the tagged type, not of its replacement, picks the case. For int16 -> int32 the
    // default applies and the existing int32 is wrapped as it is.
    switch (aType->typeKind()) {
    case CG::TypeKind::DynamicMatrix:
        builder = lower(asClassOf<CG::DynamicMatrixType>(replacement));
        break;
    case CG::TypeKind::StaticMatrix:
        builder = lower(asClassOf<CG::StaticMatrixType>(replacement));
        break;
    case CG::TypeKind::Struct:
        builder = lower(asClassOf<CG::StructType>(replacement));
        break;
    case CG::TypeKind::Class:
        builder = lower(asClassOf<CG::ClassType>(replacement));
        break;
    case CG::TypeKind::Union:
        builder = lower(asClassOf<CG::UnionType>(replacement));
        break;
    default:
        builder = pool()->make<CG::ExistingTypeBuilder>(replacement);
        break;
    }
    // Only a builder that was really obtained counts as a change; a null one leaves the flag as it
    // was.
    if (builder != nullptr) fChanged = true;
    return builder;
}

} // namespace QV::xform
