/*
 * Keeps the tags of a context's objects in its TagStore, which maps each category to a prototype
 * and a copy behavior and each tagged object to a list of tags. The static GenericTag functions
 * hold no state and pass their work to the store of the context they are given. A category has to
 * be registered before a tag of it is set or created, which assertions check. Copying tags between
 * objects goes through clone, so no two objects share a tag.
 */
#include "cg_ir/base/Tag.hpp"

#include "cg_ir/base/CG_Obj.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "foundation/Assert.hpp"

#include <functional>
#include <string_view>

namespace CG {

// Hashes the characters of the type name rather than its pointer, so equal names give the same
// category.
TagCategory GenericTag::getHashedCategory(std::type_info const& aTagClass) {
    return std::hash<std::string_view>{}(aTagClass.name());
}

bool GenericTag::categoryIsRegistered(Ctx const* aCtx, TagCategory aCategory) {
    return aCtx->tags().isRegistered(aCategory);
}

// The store keeps the prototype's pointer, not a copy, so the prototype must outlive its use here.
// A second registration of a category changes nothing, because emplace keeps the first.
void GenericTag::registerCategory(Ctx* aCtx, TagCategory aCategory, GenericTag const* aPrototype,
                                  BehaviorOnDerivedFrom aBehavior) {
    aCtx->tags().registerCategory(aCategory, {aPrototype, aBehavior});
}

GenericTag* GenericTag::getOrCreateTag(Ctx* aCtx, CG_Obj const* aObject, TagCategory aCategory) {
    TagStore& store = aCtx->tags();
    TagStore::Registration const* registration = store.registration(aCategory);
    CG_ASSERT(registration != nullptr);
    if (GenericTag* tag = store.find(aObject, aCategory)) return tag;
    // Checked only when a tag must be made: a category with a null prototype can still hold tags
    // given through TagStore::set.
    CG_ASSERT(registration->fPrototype != nullptr);
    return store.set(aObject, aCategory, registration->fPrototype->clone());
}

GenericTag* GenericTag::getTag(Ctx const* aCtx, CG_Obj const* aObject, TagCategory aCategory) {
    return aCtx->tags().find(aObject, aCategory);
}

GenericTag* GenericTag::getTagIfReg(Ctx const* aCtx, CG_Obj const* aObject, TagCategory aCategory) {
    if (!categoryIsRegistered(aCtx, aCategory)) return nullptr;
    return getTag(aCtx, aObject, aCategory);
}

bool GenericTag::clearTag(Ctx* aCtx, CG_Obj const* aObject, TagCategory aCategory) {
    return aCtx->tags().erase(aObject, aCategory);
}

TagCategory TagSourceLocation::category() {
    return GenericTagCategory<TagSourceLocation, BehaviorOnDerivedFrom::Copy>::category();
}

TagStore::Registration const* TagStore::registration(TagCategory aCategory) const {
    auto it = fCategories.find(aCategory);
    return it != fCategories.end() ? &it->second : nullptr;
}

GenericTag* TagStore::find(CG_Obj const* aObject, TagCategory aCategory) const {
    auto it = fTags.find(aObject);
    if (it == fTags.end()) return nullptr;
    for (Entry const& entry : it->second)
        if (entry.fCategory == aCategory) return entry.fTag.get();
    return nullptr;
}

bool TagStore::erase(CG_Obj const* aObject, TagCategory aCategory) {
    auto it = fTags.find(aObject);
    if (it == fTags.end()) return false;
    std::vector<Entry>& entries = it->second;
    bool erased = std::erase_if(entries, [aCategory](Entry const& aEntry) {
                      return aEntry.fCategory == aCategory;
                  }) != 0;
    // Drops the empty list so that an object without tags has no map entry.
    if (entries.empty()) fTags.erase(it);
    return erased;
}

GenericTag* TagStore::set(CG_Obj const* aObject, TagCategory aCategory,
                          std::unique_ptr<GenericTag> aTag) {
    CG_ASSERT(isRegistered(aCategory));
    std::vector<Entry>& entries = fTags[aObject];
    // An object has at most one tag per category; replacing it destroys the old tag, and pointers
    // to that one end here.
    for (Entry& entry : entries)
        if (entry.fCategory == aCategory) {
            entry.fTag = std::move(aTag);
            return entry.fTag.get();
        }
    entries.push_back({aCategory, std::move(aTag)});
    return entries.back().fTag.get();
}

std::vector<TagStore::Entry> const* TagStore::tagsOf(CG_Obj const* aObject) const {
    auto it = fTags.find(aObject);
    return it != fTags.end() ? &it->second : nullptr;
}

void TagStore::copy(CG_Obj const* aFrom, CG_Obj const* aTo) {
    if (aFrom == aTo) return;
    auto it = fTags.find(aFrom);
    if (it == fTags.end()) return;
    // Clones are gathered first because set may add an entry for aTo, and a rehash of fTags would
    // invalidate the iterator.
    std::vector<std::pair<TagCategory, std::unique_ptr<GenericTag>>> copies;
    for (Entry const& entry : it->second) {
        Registration const* how = registration(entry.fCategory);
        if (how != nullptr && how->fBehavior == BehaviorOnDerivedFrom::Drop) continue;
        copies.emplace_back(entry.fCategory, entry.fTag->clone());
    }
    // Tags of aTo in categories that were not copied stay as they are.
    for (auto& [category, tag] : copies) set(aTo, category, std::move(tag));
}

void CG_Obj::propagateTags(CG_Obj const* aFrom, Ctx* aCtx) { aCtx->tags().copy(aFrom, this); }

} // namespace CG
