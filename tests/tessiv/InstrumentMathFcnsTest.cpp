/*
 * Tests the transform that puts a check statement before a statement calling a square root,
 * logarithm or remainder function, so that the argument is tested first. Three options in the
 * context choose which checks are made, and a utilities object is asked about each candidate call
 * and told of each check inserted. The first tests compare body text before and after. Later ones
 * build a Rig, which keeps the context and utilities at hand so that a test can prepare tags,
 * predicates or callee bodies before the run and inspect the registered checks after it. The last
 * ones follow a one-input remainder through its wrapper functions to find the denominator.
 */
#include "tessiv/InstrumentMathFcns.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/AbstractTransform.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "host/HostUtilities.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using QvTest::unchanged;

// The callees are known by their names alone; log10 takes and gives a matrix.
constexpr char kDecls[] =
    "double x, z, y; boolean f; int32 a, b; single r; double[3] m, m2; int16[3] k; "
    "fcn sqrt(double) -> (double); fcn log(double) -> (double); "
    "fcn log10(double[3]) -> (double[3]); fcn fmod(double, double) -> (double); "
    "fcn rem(double, boolean) -> (double); fcn abs(double) -> (double); fcn g(double) -> (double);";

/// The guideline checks that the analysis options enable.
struct Options {
    // Tests the second argument of fmod and rem: z != 0.0 for a number, f == true for a boolean.
    bool f0002 = false;
    // Tests the argument of sqrt, where zero is allowed: x >= 0.0.
    bool f0003 = false;
    // Tests the argument of log and log10, where zero is not allowed: x > 0.0.
    bool f0004 = false;
};
constexpr Options kAll{true, true, true};

// Writes all three options, the false ones too, so the outcome does not depend on what a new
// context starts with.
void enable(CG::Ctx* aCtx, Options aOptions) {
    CG::TessivAnalysisOptions& options = aCtx->tessivAnalysisOptions();
    options.setHidk_0002Check(aOptions.f0002);
    options.setHidk_0003Check(aOptions.f0003);
    options.setHidk_0004Check(aOptions.f0004);
}

/// Runs the transform with a utilities object that accepts every call.
QvTest::FcnRewrite instrumenting(Options aOptions) {
    // The options are captured by value because the returned function is called after this one has
    // ended. Each call makes its own coder and utilities, so no state passes from one rewritten
    // body to the next.
    return [aOptions](CG::Fcn* aFcn) {
        enable(aFcn->ctx(), aOptions);
        QV::cdr::CtxCoder coder(aFcn->ctx(), {});
        host::HostServices services;
        QV::xform::InstrumentMathFcns(&services, &coder,
                                      std::make_shared<host::HostUtilities>(&coder))
            .processFcn(aFcn);
    };
}

// Covers the two reasons for doing nothing separately: candidate calls with every option off, then
// every option on with callees that have no check.
TEST(InstrumentMathFcns, LeavesFunctionsAloneWithoutOptionsOrCandidates) {
    QvTest::expectRewrites(
        kDecls,
        {
            {"y = sqrt(x); y = log(x); y = fmod(x, z); m2 = log10(m);", unchanged},
        },
        instrumenting({}));
    QvTest::expectRewrites(kDecls,
                           {
                               {"y = abs(x); y = g(x) + 1.0;", unchanged},
                               {"if (x > 0.0) { y = g(abs(x)); }", unchanged},
                           },
                           instrumenting(kAll));
}

TEST(InstrumentMathFcns, EachCallGetsTheFirstEnabledCheckOfItsFunction) {
    // Each row carries its own options, so it is run by itself rather than in one table with the
    // others.
    struct Row {
        Options fOptions;
        QvTest::Rewrite fRewrite;
    };
    // Options not named in a row stay false. The rows with sqrt under f0002 alone or log under
    // f0003 alone thus show that an option has no effect on the functions of another check.
    Row const rows[] = {
        {{.f0002 = true}, {"y = sqrt(x);", unchanged}},
        {{.f0002 = true, .f0003 = true},
         {"y = sqrt(x);", "check<6, \"Hidk_0003\">(x >= 0.0); y = sqrt(x);"}},
        {{.f0003 = true}, {"y = log(x);", unchanged}},
        {{.f0004 = true}, {"y = log(x);", "check<6, \"Hidk_0004\">(x > 0.0); y = log(x);"}},
        {{.f0003 = true, .f0004 = true}, {"y = fmod(x, z);", unchanged}},
        {kAll, {"y = fmod(x, z);", "check<6, \"Hidk_0002\">(z != 0.0); y = fmod(x, z);"}},
        {kAll, {"y = rem(x, f);", "check<6, \"Hidk_0002\">(f == true); y = rem(x, f);"}},
        // The zero is of the tested value's own type; a matrix's is that of its elements.
        {kAll, {"y = fmod(x, b);", "check<6, \"Hidk_0002\">(b != 0); y = fmod(x, b);"}},
        {kAll, {"y = sqrt(r);", "check<6, \"Hidk_0003\">(r >= 0.0f); y = sqrt(r);"}},
        {kAll, {"m2 = log10(m);", "check<6, \"Hidk_0004\">(m > 0.0); m2 = log10(m);"}},
        {kAll, {"m2 = log10(k);", "check<6, \"Hidk_0004\">(k > 0i16); m2 = log10(k);"}},
        // The check tests a copy of the argument; the copy of a call in it gets no check.
        {kAll, {"y = sqrt(x + z);", "check<6, \"Hidk_0003\">(x + z >= 0.0); y = sqrt(x + z);"}},
        {kAll,
         {"y = sqrt(log(x));",
          "check<6, \"Hidk_0003\">(log(x) >= 0.0); check<6, \"Hidk_0004\">(x > 0.0); "
          "y = sqrt(log(x));"}},
        // Two calls in one statement: the first visited stands farthest from it.
        {kAll,
         {"y = sqrt(x) + sqrt(z);",
          "check<6, \"Hidk_0003\">(x >= 0.0); check<6, \"Hidk_0003\">(z >= 0.0); "
          "y = sqrt(x) + sqrt(z);"}},
        // The check goes right before the statement, wherever that stands.
        {kAll,
         {"if (sqrt(x) > 1.0) { y = log(z); } else { y = 0.0; }",
          "check<6, \"Hidk_0003\">(x >= 0.0); if (sqrt(x) > 1.0) { check<6, \"Hidk_0004\">(z > "
          "0.0); y = log(z); } else { y = 0.0; }"}},
    };
    for (Row const& row : rows)
        QvTest::expectRewrites(kDecls, {row.fRewrite}, instrumenting(row.fOptions));
}

/// A function read into a context that the test prepares first, and the transform's parts.
struct Rig {
    // Declared first since the coder and the type factory below take its raw pointer; it is also
    // destroyed after them.
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    QV::cdr::CtxCoder fCoder{fCtx.get(), {}};
    host::HostServices fServices;
    // Shared with the transform, so a test can still read the registered checks after the
    // transform is gone. A test may put another object here, but has to do so before run.
    std::shared_ptr<host::HostUtilities> fUtilities =
        std::make_shared<host::HostUtilities>(&fCoder);
    CG::TypeFactory fTypes{fCtx.get()};
    // Null until read is called, so run must come after read.
    CG::Fcn* fFcn = nullptr;

    // Every check is enabled, so a call that gets none in these tests was passed over for another
    // reason.
    Rig() { enable(fCtx.get(), kAll); }

    // Reads into the existing context, so the body can call functions that a test has defined
    // there beforehand.
    Rig& read(char const* aDecls, char const* aBody) {
        fFcn = QvTest::IrReader(fCtx.get()).readFcn(aDecls, aBody);
        return *this;
    }
    // Also verifies the graph, so a rewrite that prints correctly but leaves a wrong parent or
    // edge still fails. When the transform throws, neither the verification nor the printing takes
    // place.
    std::string run() {
        QV::xform::InstrumentMathFcns(&fServices, &fCoder, fUtilities).processFcn(fFcn);
        EXPECT_EQ(QvTest::verifyFcn(fFcn), std::vector<std::string>{});
        return QvTest::bodyText(fFcn->cfg());
    }
    // Looks in the global scope only, and the cast does not check that the symbol found is a
    // function.
    CG::Fcn* fcn(char const* aName) const {
        return static_cast<CG::Fcn*>(fCtx->globalScope()->findByName(aName));
    }
};

TEST(InstrumentMathFcns, TheUtilitiesObjectDecidesForEachCallAndIsToldOfEveryCheck) {
    Rig rig;
    std::vector<std::string> asked;
    // Records every question and refuses log, which makes it possible to tell a refused call from
    // one that was never asked about.
    rig.fUtilities->setPredicate([&](CG::CallExpr* aCall) {
        asked.push_back(aCall->calleeFcn()->name());
        return aCall->calleeFcn()->name() != std::string("log");
    });
    rig.read(kDecls, "y = log(x); y = sqrt(x) + abs(z); y = fmod(x, z);");
    // The square root comes from a state of the chart.
    QV::cdr::ChartCoder chartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
    // The handle refers to the coder's own chart, so the state added through it is found by the
    // transform. The map key, the state's number and the object number in the tag below must all
    // be 7 for the lookup to succeed.
    QV::ir::Chart chart = chartCoder.getChart();
    QV::ir::State state(new QV::ir::State::Impl());
    state->fTarid = 7;
    chart->fObjectMap.emplace(7, state);
    rig.fCoder.setChartCoder(&chartCoder);
    // Only the square root is given a source location; the remainder keeps none, to compare the
    // two below.
    for (CG::CallExpr* call : CG::CfgPreOrderCallExprIterator(rig.fFcn->cfg()))
        if (call->calleeFcn() == rig.fcn("sqrt"))
            rig.fCtx->tags().set(call, CG::TagSourceLocation::category(),
                                 std::make_unique<CG::TagSourceLocation>(
                                     CG::SourceLocation{.fObjectId = 7, .fOffset = 2}));
    EXPECT_EQ(rig.run(), "y = log(x); check<6, \"Hidk_0003\">(x >= 0.0); y = sqrt(x) + abs(z); "
                         "check<6, \"Hidk_0002\">(z != 0.0); y = fmod(x, z);");
    // The questions follow the order of the statements. abs is missing because it has no check, so
    // the utilities are not consulted about it.
    EXPECT_EQ(asked, (std::vector<std::string>{"log", "sqrt", "fmod"}));

    // Each check is registered with its graph and the number that its call was given.
    std::vector<host::HostUtilities::Check> const& checks = rig.fUtilities->checks();
    ASSERT_EQ(checks.size(), 2U);
    // Walks the checks in the graph side by side with the registered ones: the order of
    // registration must match the order in the graph, and the pointers must be those of the
    // inserted nodes.
    CG::CfgPreOrderExprWalk<CG::CheckExpr> inserted(rig.fFcn->cfg());
    for (host::HostUtilities::Check const& check : checks) {
        EXPECT_EQ(check.fCfg, rig.fFcn->cfg());
        EXPECT_EQ(check.fCheck, inserted.current());
        inserted.advance();
    }
    // The refused log uses up no number, so the square root gets 1 and the remainder 2.
    EXPECT_EQ(checks[0].fNumber, 1U);
    EXPECT_EQ(checks[1].fNumber, 2U);
    // Both are handles, so comparing their implementations shows that they mean the same state.
    EXPECT_EQ(checks[0].fObject.impl(), state.impl());
    // With no location on the call there is no object to name, and the check is registered with an
    // empty one.
    EXPECT_FALSE(checks[1].fObject);

    // Links 1 to 7: 34, five zeros, the label.
    CG::CheckExpr* check = checks[0].fCheck;
    EXPECT_EQ(check->constLink(0), nullptr);
    // Answers -1 for a link that is no numeric constant. That equals neither 34 nor 0, so the
    // comparison by the caller fails too, without a cast to the wrong type.
    auto integer = [&](int aLink) {
        auto* constant = check->constLink(aLink);
        EXPECT_TRUE(CG::QuasiNumericConst::isa(constant)) << aLink;
        return CG::QuasiNumericConst::isa(constant)
                   ? static_cast<CG::QuasiNumericConst*>(constant)->toInt()
                   : -1;
    };
    EXPECT_EQ(integer(1), 34);
    for (int link = 2; link <= 6; ++link) EXPECT_EQ(integer(link), 0) << link;
    EXPECT_EQ(CG::StringConst::cast(check->constLink(7))->toString(), std::string("Hidk_0003"));
}

/// Utilities that clear the graph's links flag when they accept a call and note, when its check
/// is registered, how many link changes the graph counted in between and whether it is flagged.
class Watching : public host::HostUtilities {
public:
    using HostUtilities::HostUtilities;

    // The flag is cleared and the count taken before the base class answers, so everything the
    // transform does to the graph after the question falls into the measured span.
    bool shouldInstrumentCall(CG::CallExpr* aCall, QV::ir::Object& aObject,
                              std::uint32_t& aNumber) override {
        aCall->cfg()->clearFlags(CG::kCfgLinksChangedFlag);
        fAcceptedAt = aCall->cfg()->modCount();
        return HostUtilities::shouldInstrumentCall(aCall, aObject, aNumber);
    }
    // The count and flag are read before the base class is called, so that its bookkeeping cannot
    // add to them.
    void registerCheck(CG::Cfg* aCfg, CG::CheckExpr* aCheck, QV::ir::Object const& aObject,
                       std::uint32_t aNumber) override {
        fChanges = aCfg->modCount() - fAcceptedAt;
        fFlagged = (aCfg->flags() & CG::kCfgLinksChangedFlag) != 0;
        HostUtilities::registerCheck(aCfg, aCheck, aObject, aNumber);
    }

    // Modification count of the graph at the latest question; with several calls each question
    // overwrites it, so the test uses a body with a single call.
    std::uint64_t fAcceptedAt = 0;
    std::uint64_t fChanges = 0;
    bool fFlagged = false;
};

TEST(InstrumentMathFcns, SettingTheLinksOfACheckMarksTheGraphAsChanged) {
    Rig rig;
    auto watching = std::make_shared<Watching>(&rig.fCoder);
    // Kept under its own type as well, because the rig's pointer gives no access to the measured
    // values.
    rig.fUtilities = watching;
    rig.read(kDecls, "y = sqrt(x);");
    rig.run();
    ASSERT_EQ(watching->checks().size(), 1U);
    // Each of the seven links counts as a change, besides what building the condition counts.
    EXPECT_GE(watching->fChanges, 7U);
    EXPECT_TRUE(watching->fFlagged);
}

TEST(InstrumentMathFcns, AComplexResultGetsNoRootOrLogarithmCheckAfterTheCallWasAsked) {
    Rig rig;
    int asked = 0;
    rig.fUtilities->setPredicate([&](CG::CallExpr*) {
        ++asked;
        return true;
    });
    // The same callee names as elsewhere, but with complex results. The arguments are still real,
    // so it is the result type that rules the check out.
    rig.read("double x; complex<double> c; double[3] m; complex<double>[3] cm; "
             "fcn log(double) -> (complex<double>); fcn sqrt(double) -> (complex<double>); "
             "fcn log10(double[3]) -> (complex<double>[3]);",
             "c = log(x); c = sqrt(x); cm = log10(m);");
    EXPECT_EQ(rig.run(), "c = log(x); c = sqrt(x); cm = log10(m);");
    // All three calls were put to the utilities and accepted, yet none was registered: the result
    // type is looked at only after the answer.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(rig.fUtilities->checks().empty());
}

TEST(InstrumentMathFcns, CallsOfOwnedFunctionsAndTransformsWithoutUtilitiesCheckNothing) {
    Rig owned;
    owned.read(kDecls, "y = sqrt(x);");
    // Set on the callee, not on the caller being transformed, and before the run, since the
    // transform reads it when it visits the call.
    owned.fcn("sqrt")->setFcnOwnership(CG::Fcn::kUncheckedOwnership);
    EXPECT_EQ(owned.run(), "y = sqrt(x);");

    // As the schedule makes it: without a utilities object.
    Rig made;
    made.read(kDecls, "y = sqrt(x); y = fmod(x, z);");
    // The dictionary's create receives the services and the coder only. As the rig has every
    // option on, the unchanged body below must come from the lack of a utilities object.
    std::unique_ptr<QV::xform::AbstractTransform> transform =
        QV::xform::Dictionary::get()
            .get("InstrumentMathFcns")
            ->create(&made.fServices, &made.fCoder);
    // The dictionary hands out the base type; the cast gives null if another transform is
    // registered under the name, which the next line catches.
    auto* instrument = dynamic_cast<QV::xform::InstrumentMathFcns*>(transform.get());
    ASSERT_NE(instrument, nullptr);
    instrument->processFcn(made.fFcn);
    EXPECT_EQ(QvTest::bodyText(made.fFcn->cfg()), "y = sqrt(x); y = fmod(x, z);");
}

TEST(InstrumentMathFcns, AComplexDenominatorOrAValueOfNoNumericTypeFailsAnAssertion) {
    struct Row {
        char const* fBody;
        char const* fMessage;
    };
    // The complex denominator is refused by an explicit assertion. An enumerated value gets past
    // that one and fails in a cast instead, for the remainder and the square root alike.
    Row const rows[] = {
        {"y = fmod(x, c);", "Assertion failed: !cg_type_is_complex_any(inputType)"},
        {"y = fmod(x, e);", "Cast failed"},
        {"y = sqrt(e);", "Cast failed"},
    };
    for (Row const& row : rows) {
        Rig rig;
        rig.read("double x, y; complex<double> c; enum E { A, B } e; "
                 "fcn fmod(double, complex<double>) -> (double); fcn sqrt(double) -> (double);",
                 row.fBody);
        try {
            rig.run();
            // Reached only when the run returns normally; an exception of another type leaves the
            // test and fails it as well.
            ADD_FAILURE() << row.fBody << ": no assertion";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_EQ(failure.message(),
                      "In checkAndInstrumentMathFcns: " + std::string(row.fMessage))
                << row.fBody;
        }
    }
}

/// Wrappers of the remainder, as the chart coder makes them for a one-input rem: rem(u) reaches
/// the remainder intrinsic through the first calls of the functions on the way.
struct Wrappers : Rig {
    // Initialized after the base class, so the rig's type factory is ready for use here.
    CG::Type* fDouble = fTypes.doubleType();
    // The two-input form, whose second input is the denominator that the search through the
    // wrappers has to identify.
    CG::IntrinsicFcn* fRem =
        CG::IntrinsicFcn::lookup(fCtx.get(), CG::Intrinsic::REM, {fDouble, fDouble}, {fDouble}, {});

    /// A function of one double input u and one output y whose body aBody builds.
    template <class Body>
    CG::Fcn* define(char const* aName, Body aBody) {
        // Created in the global scope, so a body read afterwards finds the function by its name.
        CG::Fcn* fcn = CG::FcnBuilderEz(fCtx->globalScope(), aName)
                           .input("u", fDouble)
                           .output("y", fDouble)
                           .create();
        // The facade appends to the end of the function's body, so statements appear in the order
        // in which aBody makes them.
        CG::CoreConstructionFacade f(fcn, nullptr);
        aBody(f, fcn->inputs()[0], fcn->outputs()[0]);
        return fcn;
    }
    /// y = rem(u, d) after the statements that aDenominator appends for the local d.
    template <class Denominator>
    CG::Fcn* remWith(char const* aName, Denominator aDenominator) {
        // Capturing by reference is fine because define calls the lambda before it returns.
        return define(aName, [&](CG::CoreConstructionFacade& f, CG::Var* u, CG::Var* y) {
            // The denominator goes through a local, so the transform has to look up the assignment
            // to d to learn its value.
            CG::Var* d = f.localV("d", fDouble);
            aDenominator(f, u, d);
            f.appendExprS(f.assignE(y, f.callE(fRem, {f.derefE(u), f.derefE(d)})));
        });
    }
    /// y = rem(7.0, u): the wrapper's own input is the denominator.
    CG::Fcn* passingItsInput(char const* aName) {
        // Here the denominator is read straight from the input, so the search must carry on with
        // the argument at the call site.
        return define(aName, [&](CG::CoreConstructionFacade& f, CG::Var* u, CG::Var* y) {
            f.appendExprS(
                f.assignE(y, f.callE(fRem, {f.numericConstE(fDouble, 7.0), f.derefE(u)})));
        });
    }
    /// y = aCallee(u).
    CG::Fcn* forwarding(char const* aName, CG::Fcn* aCallee) {
        // Adds one level to the chain; the callee must exist already, so chains are built from the
        // innermost function outwards.
        return define(aName, [&](CG::CoreConstructionFacade& f, CG::Var* u, CG::Var* y) {
            f.appendExprS(f.assignE(y, f.callE(aCallee, {f.derefE(u)})));
        });
    }
};

/// A constant denominator: d = 3.0.
void assignsThree(CG::CoreConstructionFacade& aFacade, CG::Var*, CG::Var* aDenominator) {
    aFacade.appendExprS(
        aFacade.assignE(aDenominator, aFacade.numericConstE(aFacade.doubleT(), 3.0)));
}

TEST(InstrumentMathFcns, AOneInputRemTestsTheDenominatorThatItsWrappersPassOn) {
    struct Row {
        char const* fCase;
        void (*fBuild)(Wrappers&);
        char const* fAfter;
    };
    // Traced for two levels: rem(x + 1.0) hands u to remImpl, which hands its own u to the
    // intrinsic as the denominator, so x + 1.0 is what the check compares with 0.0. When d = 3.0
    // cuts that path, the check becomes 3.0 != 0.0 and x is not tested at all.
    Row const rows[] = {
        // A wrapper that hands its input on: the call's own input is tested.
        {"input", [](Wrappers& aRig) { aRig.passingItsInput("rem"); },
         "check<6, \"Hidk_0002\">(x + 1.0 != 0.0); y = rem(x + 1.0);"},
        {"input, two levels",
         [](Wrappers& aRig) { aRig.forwarding("rem", aRig.passingItsInput("remImpl")); },
         "check<6, \"Hidk_0002\">(x + 1.0 != 0.0); y = rem(x + 1.0);"},
        // A wrapper that assigns a constant to the denominator: a copy of the constant is tested.
        {"constant, two levels",
         [](Wrappers& aRig) { aRig.forwarding("rem", aRig.remWith("remImpl", assignsThree)); },
         "check<6, \"Hidk_0002\">(3.0 != 0.0); y = rem(x + 1.0);"},
    };
    for (Row const& row : rows) {
        Wrappers rig;
        // The wrappers are built before the body is read, because the name rem in the body must
        // resolve to them: the declarations do not mention it.
        row.fBuild(rig);
        rig.read("double x, y;", "y = rem(x + 1.0);");
        EXPECT_EQ(rig.run(), row.fAfter) << row.fCase;
        // What the check tests lies in the caller's own graph.
        ASSERT_EQ(rig.fUtilities->checks().size(), 1U) << row.fCase;
        CG::CheckExpr* check = rig.fUtilities->checks()[0].fCheck;
        // Slot 0 of the condition is the tested value. The constant 3.0 originates in a wrapper's
        // graph, and using that node itself would put it into two graphs, hence the demand for a
        // copy in the caller.
        EXPECT_EQ(check->expr()->slot(0)->cfg(), rig.fFcn->cfg()) << row.fCase;
    }
}

TEST(InstrumentMathFcns, AWrapperChainThatCannotReachTheRemainderFailsAnAssertion) {
    struct Row {
        char const* fCase;
        void (*fBuild)(Wrappers&);
        char const* fMessage;
    };
    // Each message is the condition that breaks off the search, so a row passes only if the chain
    // fails at the intended step.
    Row const rows[] = {
        {"cycle",
         [](Wrappers& aRig) {
             // rem calls back, back calls rem: the chain never meets the remainder.
             CG::Fcn* back =
                 aRig.define("back", [](CG::CoreConstructionFacade&, CG::Var*, CG::Var*) {});
             // back is first defined with an empty body because rem needs it as a callee; its call
             // of rem is appended once rem exists, which closes the cycle.
             CG::Fcn* rem = aRig.forwarding("rem", back);
             CG::CoreConstructionFacade f(back, nullptr);
             f.appendExprS(
                 f.assignE(back->outputs()[0], f.callE(rem, {f.derefE(back->inputs()[0])})));
         },
         "firstVisit"},
        {"two definitions",
         [](Wrappers& aRig) {
             // d = 3.0 is followed by d = 4.0 under a condition, so two definitions may supply the
             // value and the required count of one is not met.
             aRig.remWith("rem", [](CG::CoreConstructionFacade& f, CG::Var* u, CG::Var* d) {
                 f.appendExprS(f.assignE(d, f.numericConstE(f.doubleT(), 3.0)));
                 f.beginIf(f.greaterThanE(f.derefE(u), f.numericConstE(f.doubleT(), 0.0)));
                 f.appendExprS(f.assignE(d, f.numericConstE(f.doubleT(), 4.0)));
                 f.endIf();
             });
         },
         "defIter.size() == 1"},
        {"computed denominator",
         [](Wrappers& aRig) {
             // d has a single definition, u + 1.0, so the count passes and the search fails at the
             // next step, where the right side must be a constant.
             aRig.remWith("rem", [](CG::CoreConstructionFacade& f, CG::Var* u, CG::Var* d) {
                 f.appendExprS(
                     f.assignE(d, f.addE(f.derefE(u), f.numericConstE(f.doubleT(), 1.0))));
             });
         },
         "CG::ConstExpr::isa(denominatorRHS)"},
        {"no call",
         [](Wrappers& aRig) {
             // The body is y = u, so there is no first call to follow towards the intrinsic.
             aRig.define("rem", [](CG::CoreConstructionFacade& f, CG::Var* u, CG::Var* y) {
                 f.appendExprS(f.assignE(y, f.derefE(u)));
             });
         },
         "callExprIter.hasCurrent()"},
    };
    for (Row const& row : rows) {
        Wrappers rig;
        row.fBuild(rig);
        rig.read("double x, y;", "y = rem(x);");
        try {
            rig.run();
            ADD_FAILURE() << row.fCase << ": no assertion";
        } catch (foundation::AssertionFailure const& failure) {
            // The prefix names the function that asserts, which separates these failures from
            // those of the cast and complex type tests above.
            EXPECT_EQ(failure.message(), "In findDenominatorInputOfRemFcn: Assertion failed: " +
                                             std::string(row.fMessage))
                << row.fCase;
        }
    }
}

} // namespace
