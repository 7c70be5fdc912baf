/*
 * Stores a replacement type and a flag on an IR object through the context's generic tags. Tagging
 * registers the category on demand, whereas removal only asks whether it is registered, so
 * removing never adds it to a context.
 */
#include "tag/CustomTypeTag.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"

#include <cstdio>

namespace QV::xform::tag {

namespace {

char const* orEmpty(char const* aText) { return aText != nullptr ? aText : ""; }

} // namespace

CG::TagCategory CustomTypeTag::category() { return GenericTagCategory::category(); }

void CustomTypeTag::registerCategory(CG::Ctx* aCtx) { GenericTagCategory::registerCategory(aCtx); }

CustomTypeTag* CustomTypeTag::tag(CG::Ctx* aCtx, CG::CG_Obj* aObj, CG::Type* aType) {
    registerCategory(aCtx);
    auto* found =
        static_cast<CustomTypeTag*>(CG::GenericTag::getOrCreateTag(aCtx, aObj, category()));
    found->fType = aType;
    return found;
}

bool CustomTypeTag::removeTag(CG::Ctx* aCtx, CG::CG_Obj const* aObj) {
    if (!categoryIsRegistered(aCtx, category())) return false;
    return CG::GenericTag::clearTag(aCtx, aObj, category());
}

std::unique_ptr<CG::GenericTag> CustomTypeTag::clone() const {
    auto copy = std::make_unique<CustomTypeTag>();
    copy->fType = fType;
    // The default constructor sets this flag to true, so without this line the clone of a tag that
    // declines replacement would ask for it.
    copy->fIsTagAReplacementType = fIsTagAReplacementType;
    return copy;
}

std::string CustomTypeTag::toPrettyPrintString() const {
    std::string text = "Custom code DK type tag: ";
    // Only the address goes through this fixed buffer; scope and type names of any length are
    // appended to the string directly.
    char buffer[64];
    if (fType != nullptr) {
        char const* scope = fType->scope() != nullptr ? fType->scope()->name() : nullptr;
        text += orEmpty(scope);
        text += "::";
        text += orEmpty(fType->name());
        text += ' ';
    }
    std::snprintf(buffer, sizeof buffer, "Address: %p <br>", static_cast<void*>(fType));
    return text + buffer;
}

} // namespace QV::xform::tag
