/*
 * Runs two probe transforms through the dictionary, its factories and apply, then compares a
 * shared journal with the expected sequence of steps. The probes write their entry before anything
 * that can throw, so the journal also shows where a failing run stopped. A static failure mode
 * picks the exception and its place: the function named boom, or finalize. Journal and mode
 * outlive a single test, so the fixture resets both before each one. The last test looks at
 * FallbackException by itself.
 */
#include "framework/FrameworkTestSupport.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace QV::xform {

/// Records each function it sees; fails in the one named "boom" with the exception it is told.
/// A type error that a test can throw.
class TestTypeException : public ITypeException {
public:
    std::unique_ptr<foundation::core::except::IInternalException> clone() const override {
        // Copying the object itself keeps the concrete type behind the base pointer, so a clone
        // can later be rethrown as what it was.
        return std::make_unique<TestTypeException>(*this);
    }
    // Throws a copy under its concrete type, so a handler for TestTypeException matches even when
    // the call came through the base class.
    [[noreturn]] void rethrow() const override { throw TestTypeException(*this); }
    CG::Node* node() const override { return nullptr; }
    resource_core::BaseMsgID const& messageId() const override { return fMessage; }

private:
    // The type error test reads the identifier "Test" back to tell that its own exception reached
    // the caller.
    resource_core::BaseMsgID fMessage{"Quorvel:TypeChecking", "Test", 0};
};

class RecordingFcnTransform : public FcnTransform<RecordingFcnTransform> {
public:
    enum class Failure { None, Fallback, Type, Other, InFinalize };
    // Static because a factory creates the transform: the tests set the mode first and never hold
    // the object that will read it.
    static inline Failure sFailure = Failure::None;

    using FcnTransform::FcnTransform;
    void processFcn(CG::Fcn* aFcn) const override {
        test::journal().push_back(name() + ":" + aFcn->name());
        // The next member was read before: a function appended after the last one is not visited.
        if (std::string_view(aFcn->name()) == "h") CG::FcnBuilder(aFcn->scope(), "late").create();
        // The functions before boom are recorded normally, and h comes after it, so a missing h
        // entry shows that the walk stopped at the failure.
        if (std::string_view(aFcn->name()) != "boom") return;
        if (sFailure == Failure::Fallback) throw FallbackException();
        if (sFailure == Failure::Other) throw std::runtime_error("other");
        if (sFailure == Failure::Type) throw TestTypeException();
    }
    void finalize() const override {
        // Recorded before the throw, so a finalize that fails still leaves its entry.
        test::journal().push_back("finalize " + name());
        if (sFailure == Failure::InFinalize) throw FallbackException();
    }
};

class RecordingScopeTransform : public ScopeTransform<RecordingScopeTransform> {
public:
    using ScopeTransform::ScopeTransform;
    void processScope(CG::Scope* aScope) const override {
        // A null scope does reach processScope and is recorded as such, whereas the function probe
        // gets no processFcn call for a null scope.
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
        // A mode left over from another test would make boom throw in tests that expect a full
        // run.
        RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::None;
    }

    /// A scope of f, a prototype p, a variable, a constant, g, boom and h.
    CG::Scope* scopeWithFunctions() {
        CG::Scope* scope = ctx.globalScope()->createChild("chart");
        CG::FcnBuilder(scope, "f").create();
        // The constant, the prototype and the variable stand between the functions, so a walk that
        // failed to skip them would show it in the middle of the journal.
        CG::ConstFactory(&ctx, scope).signedInt32Const(3);
        CG::FcnBuilder prototype(scope, "p");
        prototype.setIsPrototype(true);
        prototype.create();
        CG::VarFactory(&ctx, scope).createVar("v", CG::TypeFactory(&ctx).sint32Type());
        for (char const* name : {"g", "boom", "h"}) CG::FcnBuilder(scope, name).create();
        return scope;
    }

    // Looks the transform up by name and runs it once on a new instance. Exceptions pass through
    // to the test.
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
    // Neither p, which has no body, nor "late", which h appends during its own visit, is in the
    // list. The begin and end entries are not written by the probe.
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
    // The end follows boom directly: h is not visited and finalize is skipped, yet the step is
    // still closed.
    EXPECT_THAT(journal(), ElementsAre("begin RecordingFcnTransform", "RecordingFcnTransform:f",
                                       "RecordingFcnTransform:g", "RecordingFcnTransform:boom",
                                       "end RecordingFcnTransform"));
}

TEST_F(TransformBase, TypeErrorsEndTheStepAndTheCallerGetsWhatWasThrown) {
    RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::Type;
    try {
        applyFcnTransform(scopeWithFunctions());
        // Reached only if apply returns normally, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "nothing thrown";
    } catch (QV::xform::TestTypeException const& error) {
        EXPECT_EQ(error.messageId().identifier(), "Test");
    }
    EXPECT_EQ(journal().back(), "end RecordingFcnTransform");
    // The last entry alone would not reveal a finalize that ran before the end, hence the count
    // over the whole journal.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "finalize RecordingFcnTransform"), 0);
}

TEST_F(TransformBase, FinalizeIsOutsideTheGuard) {
    RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::InFinalize;
    EXPECT_THROW(applyFcnTransform(scopeWithFunctions()), FallbackException);
    // The same FallbackException that gets an end entry when processFcn throws it gets none here,
    // so finalize stays the last entry.
    EXPECT_EQ(journal().back(), "finalize RecordingFcnTransform");
}

TEST_F(TransformBase, OtherExceptionsLeaveWithoutTheEnd) {
    RecordingFcnTransform::sFailure = RecordingFcnTransform::Failure::Other;
    EXPECT_THROW(applyFcnTransform(scopeWithFunctions()), std::runtime_error);
    // A std::runtime_error is not among the exceptions for which the end is announced, so the
    // journal stops at the function that threw.
    EXPECT_EQ(journal().back(), "RecordingFcnTransform:boom");

    // The second half compares the complete journal, so the entries of the first run have to go.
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
    // Offers a different class under a name already taken. The result is the key of the existing
    // factory, and that factory stays, so other tests still get the function probe under this
    // name.
    std::string const* again =
        dictionary.put<QV::xform::RecordingScopeTransform>("RecordingFcnTransform");
    EXPECT_EQ(dictionary.get("RecordingFcnTransform"), first);
    EXPECT_EQ(again, &first->getName());
    // Compares addresses, not text: the transform hands out the very string its factory holds.
    EXPECT_EQ(&first->create(&services, nullptr)->name(), &first->getName());
    EXPECT_FALSE(first->skip(nullptr, nullptr));
    // Names match exactly: a lower-case first letter or a trailing space is enough to miss.
    // contains answers false where get throws.
    for (char const* other : {"recordingFcnTransform", "RecordingFcnTransform ", ""}) {
        EXPECT_FALSE(dictionary.contains(other)) << other;
        EXPECT_THROW(dictionary.get(other), QV::xform::UnknownTransformError) << other;
    }
}

} // namespace

namespace {

TEST(FallbackException, CarriesNoTextOfItsOwnAndTheErrorInformationOfItsFamily) {
    FallbackException fallback;
    EXPECT_EQ(fallback.ToUstringImpl(), u"std::exception");
    EXPECT_STREQ(fallback.what(), "");
    std::unique_ptr<foundation::core::except::IInternalException> copy = fallback.clone();
    // Rethrowing through the base pointer must bring back the derived type, or handlers for
    // FallbackException would miss a cloned one.
    EXPECT_THROW(copy->rethrow(), FallbackException);
    try {
        throw FallbackException();
    } catch (boost::exception const& error) {
        // A plain throw attaches no source position, unlike BOOST_THROW_EXCEPTION, so the lookup
        // yields a null pointer.
        EXPECT_EQ(boost::get_error_info<boost::throw_line>(error), nullptr);
    }
}

} // namespace
