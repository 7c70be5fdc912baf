/*
 * Keeps a borrowed string on an IR node as a generic tag: setting it again overwrites the pointer
 * in the node's existing tag, and clones share that pointer, so the characters must outlive every
 * tag that is still read.
 */
#include "tag/CGStringTag.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Node.hpp"

namespace QV::xform::tag {

CG::TagCategory CGStringTag::category() { return GenericTagCategory::category(); }

void CGStringTag::registerCategory(CG::Ctx* aCtx) { GenericTagCategory::registerCategory(aCtx); }

CGStringTag* CGStringTag::setCGStringTag(CG::Node* aNode, char* aString) {
    // The downcast relies on this category holding only CGStringTag objects.
    auto* found =
        static_cast<CGStringTag*>(CG::GenericTag::getOrCreateTag(aNode->ctx(), aNode, category()));
    found->fString = aString;
    return found;
}

std::unique_ptr<CG::GenericTag> CGStringTag::clone() const {
    return std::make_unique<CGStringTag>(fString);
}

std::string CGStringTag::toPrettyPrintString() const {
    return std::string("CGStringTag: ") + (fString != nullptr ? fString : "") + "<br />";
}

} // namespace QV::xform::tag
