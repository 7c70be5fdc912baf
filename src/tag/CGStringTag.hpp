#pragma once
// A string that lowering attaches to IR nodes for the caller's later stages. The tag is copied
// with its node (onto clones, and by propagateTags); the string itself is never copied or freed.

#include "cg_ir/base/Tag.hpp"
#include "qv_xform_export.hpp"

#include <memory>
#include <string>

namespace CG {
class Ctx;
class Node;
} // namespace CG

namespace QV::xform::tag {

class QV_XFORM_EXPORT CGStringTag
    : public CG::GenericTagCategory<CGStringTag, CG::BehaviorOnDerivedFrom::Copy> {
public:
    /// No string.
    CGStringTag() = default;
    explicit CGStringTag(char* aString) : fString(aString) {}

    static CG::TagCategory category();
    /// Makes the category known to the context unless it is already; the transforms that tag
    /// nodes do this when they are made.
    static void registerCategory(CG::Ctx* aCtx);

    /// Gets or makes the node's tag and stores aString in it, in place of an earlier string. The
    /// category must be registered in the node's context.
    static CGStringTag* setCGStringTag(CG::Node* aNode, char* aString);

    /// The string; null when none was set.
    char* getString() const { return fString; }

    std::unique_ptr<CG::GenericTag> clone() const override;
    /// "CGStringTag: <string><br />"; without a string, an empty one.
    std::string toPrettyPrintString() const;

private:
    char* fString = nullptr;
};

} // namespace QV::xform::tag
