#include "framework/FrameworkTestSupport.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace QV::xform {

/// Records each function it sees; fails in the one named "boom" with the exception it is told.
class RecordingFcnTransform : public FcnTransform<RecordingFcnTransform> {
public:
    enum class Failure { None, Fallback, Other };
    static inline Failure sFailure = Failure::None;

    using FcnTransform::FcnTransform;
    void processFcn(CG::Fcn* aFcn) const override {
        test::journal().push_back(name() + ":" + aFcn->name());
        if (std::string_view(aFcn->name()) != "boom") return;
        if (sFailure == Failure::Fallback) throw FallbackException();
        if (sFailure == Failure::Other) throw std::runtime_error("other");
    }
    void finalize() const override { test::journal().push_back("finalize " + name()); }
};

class RecordingScopeTransform : public ScopeTransform<RecordingScopeTransform> {
public:
    using ScopeTransform::ScopeTransform;
    void processScope(CG::Scope* aScope) const override {
        test::journal().push_back(name() + (aScope == nullptr ? ":null" : ":scope"));
        if (aScope == nullptr) throw std::runtime_error("no scope");
    }
};

} // namespace QV::xform

QV_XFORM_REGISTER(RecordingFcnTransform)
QV_XFORM_REGISTER(RecordingScopeTransform)

namespace {

using QV::xform::RecordingFcnTransform;
using QV::xform::test::journal;
using testing::ElementsAre;

struct TransformBase : testing::Test {
    void SetUp() override {
        journal().clear();
        RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::None;
    }

    /// A scope of f, a prototype p, a variable, g, boom and h.
    CG::Scope* scopeWithFunctions() {
        CG::Scope* scope = ctx.globalScope()->createChild("chart");
        CG::FcnBuilder(scope, "f").create();
        CG::FcnBuilder prototype(scope, "p");
        prototype.setIsPrototype(true);
        prototype.create();
        CG::VarFactory(&ctx, scope).createVar("v", CG::TypeFactory(&ctx).sint32Type());
        for (char const* name : {"g", "boom", "h"}) CG::FcnBuilder(scope, name).create();
        return scope;
    }

    void applyFcnTransform(CG::Scope* aScope) {
        QV::xform::Dictionary::get()
            .get("RecordingFcnTransform")
            ->create(&services, nullptr)
            ->apply(aScope);
    }

    CG::Ctx ctx;
    QV::xform::test::RecordingServices services;
};

TEST_F(TransformBase, FcnTransformSeesFunctionsWithGraphsInOrderThenFinalizes) {
    applyFcnTransform(scopeWithFunctions());
    EXPECT_THAT(journal(), ElementsAre("begin RecordingFcnTransform", "RecordingFcnTransform:f",
                                       "RecordingFcnTransform:g", "RecordingFcnTransform:boom",
                                       "RecordingFcnTransform:h", "finalize RecordingFcnTransform",
                                       "end RecordingFcnTransform"));
}

TEST_F(TransformBase, NullScopeStillFinalizesAndAnnouncesBoth) {
    applyFcnTransform(nullptr);
    EXPECT_THAT(journal(),
                ElementsAre("begin RecordingFcnTransform", "finalize RecordingFcnTransform",
                            "end RecordingFcnTransform"));
}

TEST_F(TransformBase, FallbackEndsTheStepWithTheEndAnnouncedAndNoFinalize) {
    RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::Fallback;
    EXPECT_THROW(applyFcnTransform(scopeWithFunctions()), FallbackException);
    EXPECT_THAT(journal(), ElementsAre("begin RecordingFcnTransform", "RecordingFcnTransform:f",
                                       "RecordingFcnTransform:g", "RecordingFcnTransform:boom",
                                       "end RecordingFcnTransform"));
}

TEST_F(TransformBase, OtherExceptionsLeaveWithoutTheEnd) {
    RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::Other;
    EXPECT_THROW(applyFcnTransform(scopeWithFunctions()), std::runtime_error);
    EXPECT_EQ(journal().back(), "RecordingFcnTransform:boom");

    journal().clear();
    auto transform =
        QV::xform::Dictionary::get().get("RecordingScopeTransform")->create(&services, nullptr);
    EXPECT_THROW(transform->apply(nullptr), std::runtime_error);
    EXPECT_THAT(journal(),
                ElementsAre("begin RecordingScopeTransform", "RecordingScopeTransform:null"));
}

TEST_F(TransformBase, RegistryKeepsTheFirstFactoryAndTheNameIsItsKey) {
    auto& dictionary = QV::xform::Dictionary::getMutable();
    EXPECT_EQ(&dictionary, &QV::xform::Dictionary::get());
    QV::xform::AbstractTransformFactory* first = dictionary.get("RecordingFcnTransform");
    std::string const* again =
        dictionary.put<QV::xform::RecordingScopeTransform>("RecordingFcnTransform");
    EXPECT_EQ(dictionary.get("RecordingFcnTransform"), first);
    EXPECT_EQ(again, &first->getName());
    EXPECT_EQ(&first->create(&services, nullptr)->name(), &first->getName());
    EXPECT_FALSE(first->skip(nullptr, nullptr));
    for (char const* other : {"recordingFcnTransform", "RecordingFcnTransform ", ""}) {
        EXPECT_FALSE(dictionary.contains(other)) << other;
        EXPECT_THROW(dictionary.get(other), QV::xform::UnknownTransformError) << other;
    }
}

} // namespace
