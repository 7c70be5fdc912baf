/*
 * Tests the tag that links an IR object to another type. Unlike a category that must be registered
 * beforehand, this one is registered by the first call of tag. Tagging an object again reuses its
 * tag and changes only the type, while removal takes the tag away and leaves the category
 * registered. The flag that marks the type as a replacement starts as true and survives retagging,
 * cloning and printing apart from the type.
 */
#include "tag/CustomTypeTag.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using QV::xform::tag::CustomTypeTag;

// Gives null for an object that carries no such tag, as after a removal.
CustomTypeTag* customTagOf(CG::Ctx* aCtx, CG::CG_Obj const* aObj) {
    return static_cast<CustomTypeTag*>(
        CG::GenericTag::getTag(aCtx, aObj, CustomTypeTag::category()));
}

TEST(CustomTypeTag, TaggingRegistersTheCategoryFirstAndANewTagAsksForReplacement) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Type* written = types.structType("cc_struct", ctx.globalScope());
    CG::Type* replacement = types.structType("dk_struct", ctx.globalScope());
    // Makes sure that the registration seen below comes from tag itself and not from setting up
    // the types.
    ASSERT_FALSE(CG::GenericTag::categoryIsRegistered(&ctx, CustomTypeTag::category()));

    CustomTypeTag* tag = CustomTypeTag::tag(written, replacement);
    EXPECT_TRUE(CG::GenericTag::categoryIsRegistered(&ctx, CustomTypeTag::category()));
    EXPECT_EQ(customTagOf(&ctx, written), tag);
    EXPECT_EQ(tag->getType(), replacement);
    EXPECT_TRUE(tag->getIsTagAReplacementType());

    // Any IR object that knows its context takes a tag.
    CG::Var* var = CG::VarFactory(&ctx, ctx.globalScope()).createVar("v", written);
    EXPECT_EQ(CustomTypeTag::tag(var, replacement)->getType(), replacement);
    // Tagging the variable, whose type is the tagged struct, must leave the struct's own tag in
    // place.
    EXPECT_EQ(customTagOf(&ctx, written), tag);
}

TEST(CustomTypeTag, TaggingAgainKeepsTheTagAndItsFlagAndTakesTheNewType) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Type* written = types.structType("cc_struct", ctx.globalScope());
    CustomTypeTag* tag = CustomTypeTag::tag(written, types.doubleType());
    // Set against the default of a new tag, so a second call that reset the flag would be noticed.
    tag->setIsTagAReplacementType(false);
    // The same pointer comes back, so holders of the earlier pointer see the new type too.
    EXPECT_EQ(CustomTypeTag::tag(written, types.boolType()), tag);
    EXPECT_EQ(tag->getType(), types.boolType());
    EXPECT_FALSE(tag->getIsTagAReplacementType());

    auto copy = tag->clone();
    auto const* copied = static_cast<CustomTypeTag const*>(copy.get());
    EXPECT_EQ(copied->getType(), types.boolType());
    EXPECT_FALSE(copied->getIsTagAReplacementType());

    CG::Type* derived = types.structType("cc_struct2", ctx.globalScope());
    // Propagation gives the derived type a tag with the current type, the boolean, not the double
    // that was set first.
    derived->propagateTags(written, &ctx);
    ASSERT_NE(customTagOf(&ctx, derived), nullptr);
    EXPECT_EQ(customTagOf(&ctx, derived)->getType(), types.boolType());
}

TEST(CustomTypeTag, RemovingAnswersWhetherATagWentAndChangesNothingInAContextWithoutTheCategory) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Type* written = types.structType("cc_struct", ctx.globalScope());
    // Asking for a removal must not register the category as a side effect, in contrast to
    // tagging.
    EXPECT_FALSE(CustomTypeTag::removeTag(written));
    EXPECT_FALSE(CG::GenericTag::categoryIsRegistered(&ctx, CustomTypeTag::category()));

    CustomTypeTag::tag(written, types.doubleType());
    CG::Type* untagged = types.structType("other", ctx.globalScope());
    // The category is known by now, so false here stems from the object having no tag.
    EXPECT_FALSE(CustomTypeTag::removeTag(untagged));
    EXPECT_TRUE(CustomTypeTag::removeTag(written));
    EXPECT_EQ(customTagOf(&ctx, written), nullptr);
    // The first removal took the tag, so a second one finds nothing and answers false.
    EXPECT_FALSE(CustomTypeTag::removeTag(written));
    EXPECT_TRUE(CG::GenericTag::categoryIsRegistered(&ctx, CustomTypeTag::category()));
}

// The text of %p is left to the implementation, above all for null, so the expected address is
// printed with the same format instead of being spelled out. The buffer holds the usual 64-bit
// form: "0x", sixteen digits and the terminator make 19 characters.
std::string addressText(void const* aAddress) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", aAddress);
    return text;
}

TEST(CustomTypeTag, PrintsTheTypesScopeNameAndAddressAndOnlyTheAddressWithoutAType) {
    CG::Ctx ctx;
    // A child scope is needed to see the qualification: the name must print as chart::dk_struct.
    CG::Scope* chart = ctx.globalScope()->createChild("chart");
    // The factory is a temporary; the type remains usable after it is gone.
    CG::Type* replacement = CG::TypeFactory(&ctx).structType("dk_struct", chart);
    CG::Type* written = CG::TypeFactory(&ctx).structType("cc_struct", chart);
    CustomTypeTag* tag = CustomTypeTag::tag(written, replacement);
    EXPECT_EQ(tag->toPrettyPrintString(), "Custom code DK type tag: chart::dk_struct Address: " +
                                              addressText(replacement) + " <br>");
    // Without a type the scope and name drop out and the null address remains.
    EXPECT_EQ(CustomTypeTag().toPrettyPrintString(),
              "Custom code DK type tag: Address: " + addressText(nullptr) + " <br>");
}

} // namespace
