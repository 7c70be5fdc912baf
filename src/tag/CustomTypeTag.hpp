#pragma once
// A replacement type that the caller attaches to an IR object, usually a type: the custom-code
// type lowering puts the replacement wherever the tagged type is used, unless the tag says that it
// asks for no replacement.
//
// Tagging registers the category in the object's context first, so a context in which nothing
// was ever tagged does not know the category at all.

#include "cg_ir/base/Tag.hpp"
#include "qv_xform_export.hpp"

#include <concepts>
#include <memory>
#include <string>

namespace CG {
class CG_Obj;
class Ctx;
class Type;
} // namespace CG

namespace QV::xform::tag {

/// An IR object that knows its context: a node, symbol, scope or type.
template <class Obj>
concept IrObjectWithCtx = std::derived_from<Obj, CG::CG_Obj> && requires(Obj const* aObj) {
    { aObj->ctx() } -> std::convertible_to<CG::Ctx*>;
};

class QV_XFORM_EXPORT CustomTypeTag
    : public CG::GenericTagCategory<CustomTypeTag, CG::BehaviorOnDerivedFrom::Copy> {
public:
    /// No type; asks for replacement.
    CustomTypeTag() = default;

    static CG::TagCategory category();
    /// Makes the category known to the context unless it is already.
    static void registerCategory(CG::Ctx* aCtx);

    /// Gets or makes the object's tag, after registering the category in its context when needed,
    /// and stores aType in it. A new tag asks for replacement; an existing one keeps its flag.
    template <IrObjectWithCtx Obj>
    static CustomTypeTag* tag(Obj* aObj, CG::Type* aType) {
        return tag(aObj->ctx(), aObj, aType);
    }
    static CustomTypeTag* tag(CG::Ctx* aCtx, CG::CG_Obj* aObj, CG::Type* aType);

    /// Takes the object's tag away; false when it had none or its context does not know the
    /// category.
    template <IrObjectWithCtx Obj>
    static bool removeTag(Obj const* aObj) {
        return removeTag(aObj->ctx(), aObj);
    }
    static bool removeTag(CG::Ctx* aCtx, CG::CG_Obj const* aObj);

    /// The replacement type; null when none was set.
    CG::Type* getType() const { return fType; }
    /// Whether the tagged type is to be replaced.
    bool getIsTagAReplacementType() const { return fIsTagAReplacementType; }
    void setIsTagAReplacementType(bool aReplace) { fIsTagAReplacementType = aReplace; }

    std::unique_ptr<CG::GenericTag> clone() const override;
    /// "Custom code DK type tag: ", then "<scope>::<type> " when a type is set, then
    /// "Address: <the type's address> <br>".
    std::string toPrettyPrintString() const;

private:
    CG::Type* fType = nullptr;
    bool fIsTagAReplacementType = true;
};

} // namespace QV::xform::tag
