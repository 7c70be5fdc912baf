/*
 * Checks how the ContinuousTime transform gives a chart's state variables two shadow copies and
 * the functions that store and restore them. ShadowRig declares variables and storage functions in
 * one scope, reads function bodies from text, applies the transform to that scope and renders the
 * result as text again. A body has to be read and an initializer recorded before run(), because
 * the transform asserts without one. Most tests compare rendered bodies, and the last two execute
 * the transformed code in an evaluator to see the values and the order of calls.
 */
#include "instrument/ContinuousTime.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using enum QV::cdr::CdrVarTypeEnum;

/// A state kind whose shadows take a role of their own, and another state kind.
constexpr int kContinuousKind = CDR_VAR_CONTINUOUS_STATE;
constexpr int kStateKind = CDR_VAR_CHART_LOCAL;
/// A kind that holds no state.
constexpr int kOutputKind = CDR_VAR_CHART_OUTPUT;

/// A variable of the chart's scope: its name, the kind that the coder context knows (none when
/// empty) and whether it holds an address.
struct ChartVar {
    char const* fName;
    // Leaving this out of the braces makes the variable state; an explicit std::nullopt makes the
    // rig skip setVarInfo for it.
    std::optional<int> fKind = kStateKind;
    bool fPointer = false;
};

/// What the chart model says of the chart.
struct ChartFlags {
    // The defaults describe a chart that the transform runs for, so a test names flags only to
    // turn it away.
    bool fContinuous = true;
    bool fSuppressed = false;
};

/// A chart whose scope is the context's global scope, so that functions read from text name its
/// variables and call its storage functions: "@init" and "@free", and two whose names only begin
/// like theirs. Every storage function takes any inputs and answers an int32.
class ShadowRig {
public:
    explicit ShadowRig(std::vector<ChartVar> const& aVars, ChartFlags aFlags = {})
        : fTypes(&fCtx), fCoder(&fCtx, {}), fChart(new QV::ir::Chart::Impl()), fChartCoder(fChart),
          fReader(&fCtx) {
        // The flags live on the chart model, not on the coder, and are what the factory's skip()
        // answers by in the first test.
        fChart->isContinuousTime = aFlags.fContinuous;
        fChart->isContinuousTimeSuppressed = aFlags.fSuppressed;
        fCoder.setChartCoder(&fChartCoder);
        CG::Type* int32 = fTypes.sint32Type();
        for (char const* name : {"@init", "@free", "@initialize", "@freeze"}) {
            CG::Fcn* fcn = CG::FcnBuilderEz(scope(), name)
                               .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                               .output("y", int32)
                               .create();
            // Replaces the type that the builder gave, so that one prototype serves the calls with
            // one, two and three arguments in the rows below.
            fcn->setType(fTypes.fcnType({}, {int32}, true));
        }
        // Variables join the scope in the order of aVars, which the generated functions then
        // follow when they copy state.
        CG::VarFactory vars(&fCtx, scope());
        for (ChartVar const& var : aVars) {
            CG::Var* made =
                vars.createVar(var.fName, var.fPointer ? fTypes.pointerType(int32) : int32);
            if (var.fKind) fCoder.setVarInfo(made, {*var.fKind});
        }
    }

    CG::Scope* scope() { return fCtx.globalScope(); }

    /// A function of the scope with that body.
    CG::Fcn* function(std::string_view aBody, std::string_view aName = "step") {
        // The function lands in the global scope, where fcn() and body() find it by name, so a
        // test with several functions gives them different names.
        return fReader.readFcn("", aBody, aName);
    }
    /// The chart's initializer, with that body.
    CG::Fcn* initializer(std::string_view aBody) {
        CG::Fcn* fcn = function(aBody, "init");
        // Records the function in the chart coder's table. The test that omits this step expects
        // the transform to assert.
        fChartCoder.fcns().fInitializer = fcn;
        return fcn;
    }

    // Applies the transform directly, without asking the factory's skip() first, so the chart
    // flags are not consulted here.
    void run() { QV::xform::ContinuousTime(&fServices, &fCoder).apply(scope()); }

    // Answers null when the scope has no such variable; the tests use that to show that no shadow
    // was made.
    CG::Var* var(std::string_view aName) { return scope()->findVar(aName); }
    CG::Fcn* fcn(std::string_view aName) {
        // Functions are looked up under the Const symbol kind. A symbol found there that is not a
        // function answers null, which guards the cast.
        CG::Symbol* found = scope()->findByName(aName, CG::SymbolKind::Const);
        return CG::Fcn::isa(found) ? static_cast<CG::Fcn*>(found) : nullptr;
    }
    std::string body(std::string_view aFcn) {
        CG::Fcn* found = fcn(aFcn);
        // A missing function is recorded as a failure here and then reads as an empty body, so a
        // test that expects an empty body cannot pass because the function was never made.
        EXPECT_NE(found, nullptr) << aFcn;
        return found != nullptr ? QvTest::bodyText(found->cfg()) : std::string();
    }

    // The order of these members matters: fTypes, fCoder and fReader are built from the address of
    // fCtx, and fChartCoder from fChart, so the context and the chart have to be constructed first
    // and destroyed later.
    CG::Ctx fCtx;
    CG::TypeFactory fTypes;
    QV::cdr::CtxCoder fCoder;
    QV::ir::Chart fChart;
    QV::cdr::ChartCoder fChartCoder;
    host::HostServices fServices;
    QvTest::IrReader fReader;
};

/// x and y hold state, n does not, p is a pointer of a state kind.
std::vector<ChartVar> const kVars = {{"x"}, {"y"}, {"n", kOutputKind}, {"p", kStateKind, true}};

TEST(ContinuousTime, RunsOnlyForAChartThatIsContinuousTimeAndNotSuppressed) {
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("ContinuousTime");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getName(), "ContinuousTime");
    struct Row {
        ChartFlags fFlags;
        bool fSkipped;
    };
    Row const rows[] = {
        {{.fContinuous = true, .fSuppressed = false}, false},
        {{.fContinuous = false, .fSuppressed = false}, true},
        {{.fContinuous = true, .fSuppressed = true}, true},
        {{.fContinuous = false, .fSuppressed = true}, true},
    };
    for (Row const& row : rows) {
        // No variables and no initializer are needed, because skip() is asked but the transform is
        // not applied.
        ShadowRig rig({}, row.fFlags);
        EXPECT_EQ(factory->skip(&rig.fServices, &rig.fCoder), row.fSkipped)
            << row.fFlags.fContinuous << row.fFlags.fSuppressed;
    }
    ShadowRig rig({});
    // With no chart coder there is no chart whose flags could be read, and the factory has to skip
    // rather than fail.
    rig.fCoder.setChartCoder(nullptr);
    EXPECT_TRUE(factory->skip(&rig.fServices, &rig.fCoder));
}

TEST(ContinuousTime, WithoutStateTheFunctionsAreEmptyAndTheInitializerStillStoresTwice) {
    ShadowRig rig({{"n", kOutputKind}});
    rig.initializer("n = 1;");
    // Counted after the initializer has joined the scope, so the difference below is what the
    // transform alone added.
    std::size_t const members = rig.scope()->size();
    // Takes the route through the dictionary and the abstract interface, which run() bypasses.
    std::unique_ptr<QV::xform::AbstractTransform> transform =
        QV::xform::Dictionary::get().get("ContinuousTime")->create(&rig.fServices, &rig.fCoder);
    EXPECT_EQ(transform->name(), "ContinuousTime");
    transform->apply(rig.scope());

    // Three functions and nothing else join the scope.
    EXPECT_EQ(rig.scope()->size(), members + 3);
    for (char const* name :
         {"store_current_config", "restore_last_major_step", "restore_before_last_major_step"}) {
        CG::Fcn* fcn = rig.fcn(name);
        ASSERT_NE(fcn, nullptr) << name;
        EXPECT_EQ(rig.body(name), "") << name;
        EXPECT_EQ(fcn->flags() & QV::xform::ContinuousTime::kGeneratedFcnFlag,
                  QV::xform::ContinuousTime::kGeneratedFcnFlag)
            << name;
        EXPECT_EQ(fcn->numInputs() + fcn->numOutputs(), 0) << name;
        // The generated functions are marked by flag bits alone; the coder holds no information
        // record for them.
        EXPECT_EQ(rig.fCoder.getFcnInfo(fcn), nullptr) << name;
    }
    // The calls go to the end, after the initial values are set. Two are needed because one store
    // fills only the first shadow with the current state; the second moves that value on, so both
    // restore functions have a valid step to return to from the start.
    EXPECT_EQ(rig.body("init"), "n = 1; store_current_config(); store_current_config();");
    EXPECT_EQ(QvTest::verifyFcn(rig.fcn("init")), std::vector<std::string>{});
}

TEST(ContinuousTime, EveryStateVariableGetsTwoKernelShadowsUnderTheRoleOfItsKind) {
    struct Row {
        int fKind;
        int fRole;
    };
    Row const rows[] = {{kContinuousKind, CDR_VAR_CONTINUOUS_STATE_SHADOW},
                        {kStateKind, CDR_VAR_STATE_SHADOW},
                        {CDR_VAR_CT_DATA, CDR_VAR_STATE_SHADOW},
                        {94, CDR_VAR_STATE_SHADOW}};
    for (Row const& row : rows) {
        ShadowRig rig({{"x", row.fKind}});
        // An empty body is enough: the transform needs an initializer to exist, not to do
        // anything.
        rig.initializer("");
        rig.run();
        CG::Var* x = rig.var("x");
        for (char const* name : {"x_shadow1", "x_shadow2"}) {
            CG::Var* shadow = rig.var(name);
            ASSERT_NE(shadow, nullptr) << name << " of kind " << row.fKind;
            EXPECT_EQ(shadow->type(), x->type()) << name;
            EXPECT_TRUE(shadow->isStatic()) << name;
            QV::cdr::VarInfo const* info = rig.fCoder.getVarInfo(shadow);
            ASSERT_NE(info, nullptr) << name;
            // The role depends on the kind of the shadowed variable: the continuous kind has its
            // own, while the other three rows share the plain state role.
            EXPECT_EQ(info->getVarType(), row.fRole) << name << " of kind " << row.fKind;
            // A shadow is not tied to an object of the chart model, unlike a variable that stands
            // for a datum.
            EXPECT_FALSE(info->getObject()) << name;
        }
        // The first shadow is made first.
        EXPECT_EQ(rig.var("x_shadow1")->next(), rig.var("x_shadow2"));
    }
}

TEST(ContinuousTime, WhatHoldsNoStateGetsNoShadowsAndNoCopiedCalls) {
    // Three separate reasons to be left out: n is of a kind without state, p has a state kind but
    // holds an address, and u has no kind known to the coder.
    ShadowRig rig({{"n", kOutputKind}, {"p", kStateKind, true}, {"u", std::nullopt}});
    rig.initializer("");
    // These are real storage calls, so if no copies appear, it is because of the variables and not
    // the function names.
    char const* body = "@init(&n); @init(&p); @free(&u);";
    rig.function(body);
    rig.run();
    for (char const* name : {"n_shadow1", "p_shadow1", "u_shadow1"})
        EXPECT_EQ(rig.var(name), nullptr) << name;
    EXPECT_EQ(rig.body("step"), body);
    EXPECT_EQ(rig.body("store_current_config"), "");
}

// A copy is the original call with the deciding variable exchanged for a shadow and all else kept.
// In the call with &x, &y and x + 1 the first variable is x, so both uses of x change and y stays,
// although y is state too.
TEST(ContinuousTime, StorageCallsOfAStateVariableAreRepeatedForBothShadows) {
    struct Row {
        char const* fBefore;
        // Null means that the body must come out unchanged.
        char const* fAfter;
    };
    Row const rows[] = {
        {"@init(&x); n = 1;", "@init(&x); @init(&x_shadow1); @init(&x_shadow2); n = 1;"},
        {"@free(&x);", "@free(&x); @free(&x_shadow1); @free(&x_shadow2);"},
        // Only the exact names are storage calls.
        {"@initialize(&x); @freeze(&x);", nullptr},
        // The first variable decides, and every occurrence of it is replaced.
        {"@init(&n, &x);", nullptr},
        {"@init(1);", nullptr},
        {"@init(&x, &y, x + 1);", "@init(&x, &y, x + 1); @init(&x_shadow1, &y, x_shadow1 + 1); "
                                  "@init(&x_shadow2, &y, x_shadow2 + 1);"},
        // The copies are the call alone, directly after the statement that holds it: those of
        // a later call of the statement come before those of an earlier one.
        {"n = @init(&x) + @free(&y);",
         "n = @init(&x) + @free(&y); @free(&y_shadow1); @free(&y_shadow2); @init(&x_shadow1); "
         "@init(&x_shadow2);"},
        {"if (n > 0) { @init(&x); } n = 2;",
         "if (n > 0) { @init(&x); @init(&x_shadow1); @init(&x_shadow2); } n = 2;"},
        // A statement that branches repeats the call on every way out.
        {"if (@init(&x) > 0) { n = 1; } else { n = 2; }",
         "if (@init(&x) > 0) { @init(&x_shadow1); @init(&x_shadow2); n = 1; } else { "
         "@init(&x_shadow1); @init(&x_shadow2); n = 2; }"},
        {"if (@free(&y) > 0) { n = 1; }",
         "if (@free(&y) > 0) { @free(&y_shadow1); @free(&y_shadow2); n = 1; } else { "
         "@free(&y_shadow1); @free(&y_shadow2); }"},
    };
    for (Row const& row : rows) {
        // A new rig for each row, since the transform adds shadows and functions to the scope and
        // a second run would meet those of the first.
        ShadowRig rig(kVars);
        rig.initializer("");
        CG::Fcn* step = rig.function(row.fBefore);
        rig.run();
        EXPECT_EQ(rig.body("step"), row.fAfter != nullptr ? row.fAfter : row.fBefore)
            << row.fBefore;
        // Text alone could hide a damaged control flow graph, above all in the branching rows,
        // where statements are placed on both ways out and an else part appears that the source
        // did not have.
        EXPECT_EQ(QvTest::verifyFcn(step), std::vector<std::string>{}) << row.fBefore;
    }
}

TEST(ContinuousTime, StorageCallsAreRepeatedInEveryFunctionOfTheScope) {
    ShadowRig rig(kVars);
    rig.initializer("@init(&x); n = 0;");
    rig.function("@free(&y);", "step");
    rig.function("@free(&x);", "terminate");
    rig.run();
    // The copied storage calls stand before the two stores, so a shadow is set up before the first
    // value is written to it.
    EXPECT_EQ(rig.body("init"), "@init(&x); @init(&x_shadow1); @init(&x_shadow2); n = 0; "
                                "store_current_config(); store_current_config();");
    EXPECT_EQ(rig.body("step"), "@free(&y); @free(&y_shadow1); @free(&y_shadow2);");
    EXPECT_EQ(rig.body("terminate"), "@free(&x); @free(&x_shadow1); @free(&x_shadow2);");
}

TEST(ContinuousTime, TheGeneratedFunctionsMoveTheStateInTheOrderOfTheScope) {
    ShadowRig rig({{"b"}, {"n", kOutputKind}, {"a", kContinuousKind}});
    rig.initializer("");
    rig.run();
    // The older shadow is written first. With a = 3, a_shadow1 = 2 and a_shadow2 = 1, a store
    // gives a_shadow2 = 2 and then a_shadow1 = 3; in the opposite order both would be 3 and the
    // earlier step would be lost. The output n, which lies between b and a in the scope, leaves no
    // trace.
    EXPECT_EQ(rig.body("store_current_config"),
              "b_shadow2 = b_shadow1; b_shadow1 = b; a_shadow2 = a_shadow1; a_shadow1 = a;");
    EXPECT_EQ(rig.body("restore_last_major_step"), "b = b_shadow1; a = a_shadow1;");
    EXPECT_EQ(rig.body("restore_before_last_major_step"), "b = b_shadow2; a = a_shadow2;");
    for (char const* name :
         {"store_current_config", "restore_last_major_step", "restore_before_last_major_step"})
        EXPECT_EQ(QvTest::verifyFcn(rig.fcn(name)), std::vector<std::string>{}) << name;
}

TEST(ContinuousTime, WithoutAnInitializerTheTransformFails) {
    // The variables are there but initializer() is not called, so the two stores have nowhere to
    // go.
    ShadowRig rig(kVars);
    EXPECT_THROW(rig.run(), foundation::AssertionFailure);
}

TEST(ContinuousTime, WithoutACoderContextTheScopeIsLeftAsItIs) {
    ShadowRig rig(kVars);
    rig.initializer("@init(&x);");
    std::size_t const members = rig.scope()->size();
    // Constructed by hand because run() passes the rig's coder. With a null coder the transform
    // returns quietly and does not even add the stores to the initializer.
    QV::xform::ContinuousTime(&rig.fServices, nullptr).apply(rig.scope());
    EXPECT_EQ(rig.scope()->size(), members);
    EXPECT_EQ(rig.body("init"), "@init(&x);");
}

/// The integer values of the variables, by name.
std::vector<std::int64_t> values(QvTest::Evaluator& aRun,
                                 std::initializer_list<char const*> aNames) {
    std::vector<std::int64_t> result;
    for (char const* name : aNames) result.push_back(aRun.global(name).asInt());
    return result;
}

TEST(ContinuousTime, TheShadowsHoldTheLastTwoStoredStepsAndBringThemBack) {
    ShadowRig rig({{"a", kContinuousKind}, {"b"}, {"n", kOutputKind}});
    CG::Fcn* init = rig.initializer("a = 1; b = 10; n = 5;");
    CG::Fcn* step = rig.function("a = a + 1; b = b * 2; n = n + 1;");
    rig.run();
    // One evaluator serves the whole test, so the globals keep their values from call to call as
    // they would in a running chart.
    QvTest::Evaluator run(&rig.fCtx);
    auto call = [&](char const* aName) { run.call(rig.fcn(aName)); };
    auto state = [&] { return values(run, {"a", "b", "n"}); };
    auto shadows = [&] {
        return values(run, {"a_shadow1", "a_shadow2", "b_shadow1", "b_shadow2"});
    };
    using Values = std::vector<std::int64_t>;

    // The initializer ends with the two inserted stores, which is why both shadows already hold 1
    // and 10 before any step.
    run.call(init);
    EXPECT_EQ(shadows(), (Values{1, 1, 10, 10}));
    // Major steps are stored; the last step is a minor one.
    run.call(step);
    // After this step a is 2 and b is 20, so the store leaves 2 and 1 in the shadows of a, and 20
    // and 10 in those of b.
    call("store_current_config");
    run.call(step);
    call("store_current_config");
    // Not followed by a store, so the state runs ahead of the shadows: a is 4 while a_shadow1
    // stays 3.
    run.call(step);
    EXPECT_EQ(state(), (Values{4, 80, 8}));
    EXPECT_EQ(shadows(), (Values{3, 2, 40, 20}));

    // Takes back the unstored step for a and b. The output n keeps 8, since it has no shadow.
    call("restore_last_major_step");
    EXPECT_EQ(state(), (Values{3, 40, 8}));
    // Moves the state away from the shadows again, to a = 4, b = 80 and n = 9, so that the next
    // restore has something to undo.
    run.call(step);
    call("restore_before_last_major_step");
    // Only state comes back, and restoring leaves the shadows as they were.
    EXPECT_EQ(state(), (Values{2, 20, 9}));
    EXPECT_EQ(shadows(), (Values{3, 2, 40, 20}));
}

TEST(ContinuousTime, TheShadowsAreSetUpAndReleasedOnEveryPathThatTheVariableIs) {
    ShadowRig rig(kVars);
    rig.initializer("@init(&x);");
    CG::Fcn* step = rig.function("if (@free(&x) > 0) { n = 1; } else { n = 2; } n = n + 1;");
    CG::Fcn* end = rig.function("if (@free(&y) != 0) { n = 3; }", "terminate");
    rig.run();
    // The two answers drive the branches in step and terminate both ways.
    for (std::int64_t answer : {0, 1}) {
        QvTest::Evaluator run(&rig.fCtx);
        // Each storage call names the variable whose address it takes.
        std::vector<std::string> seen;
        for (char const* fcn : {"@init", "@free"}) {
            run.handle(fcn, [&, fcn](std::vector<QvTest::Value> const& aArgs) {
                // The argument is an address. Following it gives the evaluator's own storage for
                // the target, and comparing that with the storage of each candidate by address
                // tells which variable was meant, even when their values are equal.
                QvTest::Value& target = run.at(aArgs.at(0));
                for (char const* name :
                     {"x", "x_shadow1", "x_shadow2", "y", "y_shadow1", "y_shadow2"})
                    if (&target == &run.global(name)) seen.push_back(std::string(fcn) + " " + name);
                return QvTest::Value::integer(rig.fTypes.sint32Type(), answer);
            });
        }
        run.call(rig.fcn("init"));
        // Answer 1 sets n to 1 and answer 0 sets it to 2, and the last statement adds 1. The
        // copied calls must not disturb this choice, which rests on the original call alone.
        run.call(step);
        // The answer chose the branch.
        EXPECT_EQ(run.global("n").asInt(), answer != 0 ? 2 : 3);
        // Comes after the check of n, because terminate sets n to 3 when the answer is not 0.
        run.call(end);
        // The same list is expected for both answers: the copies stand on each way out of a
        // branching statement, including the one for which terminate has no else part.
        EXPECT_EQ(seen, (std::vector<std::string>{"@init x", "@init x_shadow1", "@init x_shadow2",
                                                  "@free x", "@free x_shadow1", "@free x_shadow2",
                                                  "@free y", "@free y_shadow1", "@free y_shadow2"}))
            << "storage calls answering " << answer;
    }
}

} // namespace
