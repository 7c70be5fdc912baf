/*
 * Tests the tag that attaches a C string to an IR node. The category has to be registered in a
 * context before a node of that context can be tagged; after that a node holds at most one such
 * tag, and setting again changes the string in place. Strings are compared by address throughout,
 * which shows that a tag keeps the caller's pointer and that copies share it.
 */
#include "tag/CGStringTag.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "tag/CustomTypeTag.hpp"

#include <gtest/gtest.h>

namespace {

using QV::xform::tag::CGStringTag;

// The lookup by category is what justifies the unchecked cast.
CGStringTag* stringTagOf(CG::Node* aNode) {
    return static_cast<CGStringTag*>(
        CG::GenericTag::getTag(aNode->ctx(), aNode, CGStringTag::category()));
}

/// A function with one local y, for nodes to tag.
struct Fixture {
    // The order of the members matters: each initializer uses the ones above it, and destruction
    // in reverse order lets the context go last.
    CG::Ctx ctx;
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f{fcn, nullptr};
    CG::Var* y = f.localV("y", f.sint32T());
};

TEST(CGStringTag, TheCategoryIsRegisteredOncePerContextWithOnePrototypeForAll) {
    CG::Ctx first;
    CG::Ctx second;
    EXPECT_FALSE(CG::GenericTag::categoryIsRegistered(&first, CGStringTag::category()));
    CGStringTag::registerCategory(&first);
    CG::TagStore::Registration const* registration =
        first.tags().registration(CGStringTag::category());
    ASSERT_NE(registration, nullptr);
    // The prototype is compared by address below: registering again must keep it, and the second
    // context must be given the very same object.
    CG::GenericTag const* prototype = registration->fPrototype;
    EXPECT_EQ(registration->fBehavior, CG::BehaviorOnDerivedFrom::Copy);
    EXPECT_EQ(static_cast<CGStringTag const*>(prototype)->getString(), nullptr);

    CGStringTag::registerCategory(&first);
    EXPECT_EQ(first.tags().registration(CGStringTag::category())->fPrototype, prototype);
    // Registering in one context must not show in another.
    EXPECT_FALSE(CG::GenericTag::categoryIsRegistered(&second, CGStringTag::category()));
    CGStringTag::registerCategory(&second);
    EXPECT_EQ(second.tags().registration(CGStringTag::category())->fPrototype, prototype);

    EXPECT_NE(CGStringTag::category(), QV::xform::tag::CustomTypeTag::category());
    EXPECT_NE(CGStringTag::category(), CG::TagSourceLocation::category());
}

TEST(CGStringTag, SettingTwiceLeavesOneTagWithTheSecondStringAndNeedsTheCategory) {
    Fixture x;
    CG::Expr* value = x.f.sint32E(1);
    // The missing category is what fails here, and the failed call must leave no tag entry behind
    // for the node.
    EXPECT_THROW(CGStringTag::setCGStringTag(value, nullptr), foundation::AssertionFailure);
    EXPECT_EQ(x.ctx.tags().tagsOf(value), nullptr);

    CGStringTag::registerCategory(&x.ctx);
    // EXPECT_EQ on char pointers compares addresses, not text, so these checks hold only if the
    // tag stores the pointer it was given. The array therefore has to live as long as the string
    // is read.
    char first[] = "first";
    char second[] = "second";
    CGStringTag* tag = CGStringTag::setCGStringTag(value, first);
    EXPECT_EQ(tag->getString(), first);
    EXPECT_EQ(CGStringTag::setCGStringTag(value, second), tag);
    EXPECT_EQ(stringTagOf(value), tag);
    EXPECT_EQ(tag->getString(), second);
    ASSERT_NE(x.ctx.tags().tagsOf(value), nullptr);
    EXPECT_EQ(x.ctx.tags().tagsOf(value)->size(), 1u);
}

TEST(CGStringTag, CopiesOfANodeCarryTheSameString) {
    Fixture x;
    CGStringTag::registerCategory(&x.ctx);
    char name[] = "y_init";
    CG::Expr* value = x.f.addE(x.f.derefE(x.y), x.f.sint32E(1));
    CGStringTag* original = CGStringTag::setCGStringTag(value, name);

    // Two ways for a tag to spread: cloning the tagged node, and propagating its tags to an
    // unrelated one. Both must make a separate tag object that points to the same characters.
    CG::Expr* clone = value->cloneDeep();
    CG::Expr* other = x.f.sint32E(2);
    other->propagateTags(value, &x.ctx);
    for (CG::Expr* copy : {clone, other}) {
        CGStringTag* tag = stringTagOf(copy);
        ASSERT_NE(tag, nullptr);
        EXPECT_NE(tag, original);
        EXPECT_EQ(tag->getString(), name);
    }
    auto copy = original->clone();
    EXPECT_EQ(static_cast<CGStringTag*>(copy.get())->getString(), name);
}

TEST(CGStringTag, PrintsItsStringAndAnEmptyOneWithoutAString) {
    char name[] = "y_init";
    EXPECT_EQ(CGStringTag(name).toPrettyPrintString(), "CGStringTag: y_init<br />");
    // A null string has to print as empty text, not be read.
    EXPECT_EQ(CGStringTag().toPrettyPrintString(), "CGStringTag: <br />");
}

} // namespace
