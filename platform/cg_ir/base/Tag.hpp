#pragma once
// Tags: data that later stages attach to IR objects. A tag belongs to a category, which a context
// must know before its objects carry tags of it. The tags live in the context, beside the
// objects, so that an untagged object costs nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CG {

class CG_Obj;
class Ctx;

using TagCategory = std::size_t;

/// What a tag does when it is copied onto another object (propagateTags): 0 copies it.
enum class BehaviorOnDerivedFrom : std::uint8_t { Copy = 0, Drop = 1 };

class GenericTag {
public:
    virtual ~GenericTag() = default;
    /// A copy for another object.
    virtual std::unique_ptr<GenericTag> clone() const = 0;

    /// The process-wide category of a tag class, hashed from its type name.
    static TagCategory getHashedCategory(std::type_info const& aTagClass);
    static bool categoryIsRegistered(Ctx const* aCtx, TagCategory aCategory);
    /// Makes the category known to the context; aPrototype serves to make new tags of it.
    static void registerCategory(Ctx* aCtx, TagCategory aCategory, GenericTag const* aPrototype,
                                 BehaviorOnDerivedFrom aBehavior);
    /// The object's tag of that category, made from the prototype when it has none.
    static GenericTag* getOrCreateTag(Ctx* aCtx, CG_Obj const* aObject, TagCategory aCategory);
    /// The object's tag of that category, or null.
    static GenericTag* getTag(Ctx const* aCtx, CG_Obj const* aObject, TagCategory aCategory);
    /// getTag, answering null as well when the context does not know the category.
    static GenericTag* getTagIfReg(Ctx const* aCtx, CG_Obj const* aObject, TagCategory aCategory);
    /// Takes the object's tag of that category away; false when it had none.
    static bool clearTag(Ctx* aCtx, CG_Obj const* aObject, TagCategory aCategory);
};

/// The typed category handle of a tag class, and the base that ties a tag class to it.
template <class TagClass, BehaviorOnDerivedFrom Behavior>
class GenericTagCategory : public GenericTag {
public:
    static TagCategory category() {
        static TagCategory const sCategory = GenericTag::getHashedCategory(typeid(TagClass));
        return sCategory;
    }

    using GenericTag::registerCategory;
    /// Makes the category known to the context unless it is already. Its prototype is one default
    /// TagClass for the whole process, made on first use.
    static void registerCategory(Ctx* aCtx) {
        if (categoryIsRegistered(aCtx, category())) return;
        static TagClass const sPrototype;
        GenericTag::registerCategory(aCtx, category(), &sPrototype, Behavior);
    }
};

/// Where a node came from in the chart: the chart object and a span of its text.
struct SourceLocation {
    std::uint32_t fObjectId = 0;
    std::uint32_t fOffset = 0;
    std::uint32_t fLength = 0;
    /// What kind of text the span lies in; the chart coder names the values.
    std::uint32_t fKind = 0;
    std::uint32_t locationKind() const { return fKind; }
    bool operator==(SourceLocation const&) const = default;
};

/// The source-location tag, whose category every context knows.
class TagSourceLocation : public GenericTag {
public:
    explicit TagSourceLocation(SourceLocation aLocation = {}) : fLocation(aLocation) {}
    std::unique_ptr<GenericTag> clone() const override {
        return std::make_unique<TagSourceLocation>(fLocation);
    }
    SourceLocation const& location() const { return fLocation; }
    static TagCategory category();

private:
    SourceLocation fLocation;
};

/// The tags of one context.
class TagStore {
public:
    struct Registration {
        GenericTag const* fPrototype;
        BehaviorOnDerivedFrom fBehavior;
    };
    struct Entry {
        TagCategory fCategory;
        std::unique_ptr<GenericTag> fTag;
    };

    bool isRegistered(TagCategory aCategory) const { return fCategories.count(aCategory) != 0; }
    void registerCategory(TagCategory aCategory, Registration aRegistration) {
        fCategories.emplace(aCategory, aRegistration);
    }
    Registration const* registration(TagCategory aCategory) const;

    GenericTag* find(CG_Obj const* aObject, TagCategory aCategory) const;
    /// Drops the object's tag of that category; false when it had none.
    bool erase(CG_Obj const* aObject, TagCategory aCategory);
    /// Stores aTag as the object's tag of that category, replacing an earlier one.
    GenericTag* set(CG_Obj const* aObject, TagCategory aCategory, std::unique_ptr<GenericTag> aTag);
    std::vector<Entry> const* tagsOf(CG_Obj const* aObject) const;
    /// Copies the tags of aFrom that their categories let through onto aTo.
    void copy(CG_Obj const* aFrom, CG_Obj const* aTo);

private:
    std::unordered_map<TagCategory, Registration> fCategories;
    std::unordered_map<CG_Obj const*, std::vector<Entry>> fTags;
};

} // namespace CG
