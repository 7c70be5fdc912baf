/*
 * Checks how the LowerChangeDetection transform replaces the change detection statements of a
 * chart: the update and the chart, deferred and guarded initialisations. Most tests read a small
 * function from text, record the observed data in a rig's chart coder, run the transform and
 * compare the printed body. The kind recorded for a datum decides whether chart initialisation
 * copies it or leaves it to the deferred one, and a flag variable lets the guarded form do that
 * work once. Some tests also watch the graph at the moment the lowering service is called. The
 * last test executes the lowered functions and follows the copies from step to step.
 */
#include "lowering/LowerChangeDetection.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"
#include "tag/CGStringTag.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;
using enum QV::cdr::CdrVarTypeEnum;

// x, y, z and w are observed data, each with a previous copy (px) and a start copy (sx); n is
// not observed; done is the deferred-initialisation flag and dk the run-time structure.
constexpr char kDecls[] =
    "int32 x, px, sx, y, py, sy, z, pz, sz, n; uint32 done; opaque<DkStruct> dk; "
    "struct In { int32 u; int32 v; } pc, sc; struct Bus { int32 a; double b; struct In c; } bus, "
    "pbus, sbus; int32 pu, su;";

/// One observed datum: the variable, the stem of its copies' names (p<stem>, s<stem>) and what
/// the chart coder records of it.
struct Datum {
    char const* fVar;
    // The default kind is one that chart initialisation can read, so a datum given by name alone
    // is copied there.
    int fKind = CDR_VAR_CHART_LOCAL;
    // Member indices from the outside in, counted from 0. For bus, {2, 0} means member c and then
    // its member u, and an empty path means the whole variable.
    std::vector<std::uint32_t> fPath = {};
    // Optional because 0 is a valid port number and so cannot stand for "not an output port".
    std::optional<std::uint32_t> fOutputPort = std::nullopt;
    // When null, the variable's own name is the stem. A member path needs another stem, because
    // its copies have the type of the member: pu and su for bus.c.u.
    char const* fCopies = nullptr;
};

/// The chart around the function read.
struct ChartSetup {
    std::vector<Datum> fData = {};
    bool fExecAtInit = false;
    /// Whether the chart has a top state, and whether that has child states.
    bool fHasTopState = true;
    // Has an effect only together with fHasTopState, since child states are added to the top state
    // that the rig creates.
    bool fTopHasChildStates = true;
    bool fHasChartCoder = true;
    bool fHasFlag = true;
};

/// A coder context, chart and chart coder for a function read from text, whose records name the
/// function's variables.
class ChangeDetectionRig {
public:
    // Fills the chart and the chart coder from the setup, looking up each variable by name in the
    // function that was read. The rig keeps a plain pointer to that function, so the result of the
    // read must outlive the rig.
    ChangeDetectionRig(CG::Fcn* aFcn, ChartSetup const& aSetup)
        : fFcn(aFcn), fCoder(aFcn->ctx(), {}), fChart(new QV::ir::Chart::Impl()),
          fChartCoder(fChart) {
        fChart->chartExecAtInitFlag = aSetup.fExecAtInit;
        if (aSetup.fHasTopState) {
            QV::ir::State top(new QV::ir::State::Impl());
            if (aSetup.fTopHasChildStates)
                top->getContainers().add(QV::ir::State(new QV::ir::State::Impl()));
            fChart->fTopVirtualState = top;
        }
        // Without this call the records below are still added, but the transform cannot reach them
        // through the coder context. That is how the tests model a context without a chart coder.
        if (aSetup.fHasChartCoder) fCoder.setChartCoder(&fChartCoder);
        fChartCoder.setDkStructVar(var("dk"));
        if (aSetup.fHasFlag) fChartCoder.vars().fDeferredInitFlag = var("done");
        for (Datum const& datum : aSetup.fData) {
            CG::Var* observed = var(datum.fVar);
            QV::cdr::VarInfoSettings info;
            info.fVarType = datum.fKind;
            fCoder.setVarInfo(observed, info);
            std::string stem = datum.fCopies != nullptr ? datum.fCopies : datum.fVar;
            fChartCoder.addChangeDetectionRecord(
                {QV::cdr::ChangeDetectionData(observed, datum.fOutputPort.has_value(),
                                              datum.fOutputPort.value_or(0)),
                 datum.fPath,
                 {var("p" + stem), var("s" + stem)}});
        }
    }

    void run() { QV::xform::LowerChangeDetection(&fServices, &fCoder).processFcn(fFcn); }

    // A name that is not declared is reported as a test failure and returned as null, so the
    // message names the variable before anything uses the pointer.
    CG::Var* var(std::string const& aName) const {
        CG::Var* found = fFcn->localScope()->findVar(aName);
        EXPECT_NE(found, nullptr) << aName;
        return found;
    }

    // The order of these members matters: the chart coder is constructed from fChart, and members
    // are initialised in the order of their declaration.
    CG::Fcn* fFcn;
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder;
    QV::ir::Chart fChart;
    QV::cdr::ChartCoder fChartCoder;
};

QvTest::FcnRewrite lowered(ChartSetup const& aSetup) {
    // The setup is captured by copy because the returned function runs after the argument, often a
    // temporary, is gone. Every function it is applied to gets a new rig.
    return [aSetup](CG::Fcn* aFcn) { ChangeDetectionRig(aFcn, aSetup).run(); };
}

// The kind stays chart local, so the datum is readable at initialisation and the port alone
// decides that its copies go behind an if.
Datum output(char const* aVar, std::uint32_t aPort) {
    return {aVar, CDR_VAR_CHART_LOCAL, {}, aPort};
}

/// A datum that chart initialisation cannot read.
Datum unreadable(char const* aVar) { return {aVar, CDR_VAR_CHART_OUTPUT}; }

TEST(LowerChangeDetection, AnUpdateShiftsEachStartIntoThePreviousValueAndTakesTheNewStart) {
    // The previous value has to be taken before the start value is overwritten. With sx = 5 and x
    // = 7, "px = sx; sx = x;" leaves px = 5 and sx = 7, and the reverse order would lose the 5.
    expectRewrites(kDecls,
                   {
                       {"@ChangeDetectionUpdate();", "px = sx; sx = x; py = sy; sy = y;"},
                       {"n = 1; @ChangeDetectionUpdate(); n = 2;",
                        "n = 1; px = sx; sx = x; py = sy; sy = y; n = 2;"},
                       {"if (n > 0) { @ChangeDetectionUpdate(); } else { n = 3; }",
                        "if (n > 0) { px = sx; sx = x; py = sy; sy = y; } else { n = 3; }"},
                       {"@ChangeDetectionUpdate(); @ChangeDetectionUpdate();",
                        "px = sx; sx = x; py = sy; sy = y; px = sx; sx = x; py = sy; sy = y;"},
                       // Other statements, chart statements among them, are left as they are.
                       {"n = 1; if (n > 0) { n = 2; } @DataCheck(n);", unchanged},
                   },
                   lowered({{{"x"}, {"y", CDR_VAR_CHART_OUTPUT}}}));
    // The update does not ask whether a datum is readable at initialisation.
    expectRewrites(kDecls, {{"@ChangeDetectionUpdate();", "px = sx; sx = x;"}},
                   lowered({.fData = {{"x", 0}}}));
}

TEST(LowerChangeDetection, AMemberPathSelectsTheMemberThatIsCopied) {
    ChartSetup member{{{"bus", CDR_VAR_CHART_LOCAL, {2, 0}, std::nullopt, "u"}}};
    ChartSetup whole{{{"bus"}}};
    ChartSetup inner{{{"bus", CDR_VAR_CHART_LOCAL, {2}, std::nullopt, "c"}}};
    // The update and the initialisation stand in one body, so both must select the same member.
    // The update shifts su into pu first, while the initialisation writes bus.c.u to both copies.
    char const* body = "@ChangeDetectionUpdate(); @ChangeDetectionChartInit();";
    expectRewrites(kDecls, {{body, "pu = su; su = bus.c.u; pu = bus.c.u; su = bus.c.u;"}},
                   lowered(member));
    expectRewrites(kDecls, {{body, "pbus = sbus; sbus = bus; pbus = bus; sbus = bus;"}},
                   lowered(whole));
    expectRewrites(kDecls, {{body, "pc = sc; sc = bus.c; pc = bus.c; sc = bus.c;"}},
                   lowered(inner));
}

TEST(LowerChangeDetection, AMemberPathThroughAScalarFailsTheAggregateCast) {
    // The path {0} asks for a member of x, which is an int32. The path {0, 1} first reaches bus.a,
    // also an int32, and fails at the second index. Both the first and a later step of a path are
    // thus covered.
    for (std::vector<std::uint32_t> path : {std::vector<std::uint32_t>{0}, {0, 1}}) {
        QvTest::ReadResult read = QvTest::readFcn(kDecls, "@ChangeDetectionUpdate();");
        ChartSetup setup{
            {{path.size() == 1 ? "x" : "bus", CDR_VAR_CHART_LOCAL, path, std::nullopt, "x"}}};
        ChangeDetectionRig rig(read.fFcn, setup);
        try {
            rig.run();
            ADD_FAILURE() << "no failure for a path of " << path.size();
        } catch (foundation::AssertionFailure const& failure) {
            // The message is checked for the failed cast and for its target type, so that another
            // assertion failing on the way cannot pass for this one.
            EXPECT_NE(std::string(failure.what()).find("Failed to cast CG::Type"),
                      std::string::npos)
                << failure.what();
            EXPECT_NE(std::string(failure.what()).find("AggregateType"), std::string::npos)
                << failure.what();
        }
    }
}

// The flag is cleared when three things hold: some datum was left uncopied, the chart has a flag,
// and the chart either executes at initialisation or has no top state with child states. The rows
// vary these one after another.
TEST(LowerChangeDetection, ChartInitialisationCopiesOnlyTheDataThatItCanRead) {
    char const* body = "n = 1; @ChangeDetectionChartInit(); n = 2;";
    struct Row {
        ChartSetup fChart;
        char const* fAfter;
    };
    Row const rows[] = {
        {{{{"x"}, {"y", CDR_VAR_CHART_INPUT}}}, "n = 1; px = x; sx = x; py = y; sy = y; n = 2;"},
        // An unreadable datum in a chart whose top state has child states and that does not
        // execute at initialisation leaves the flag alone.
        {{{unreadable("x"), {"y"}}}, "n = 1; py = y; sy = y; n = 2;"},
        // Otherwise the flag is cleared after all the copies.
        {{.fData = {unreadable("x"), {"y"}}, .fExecAtInit = true},
         "n = 1; py = y; sy = y; done = 0u; n = 2;"},
        {{.fData = {unreadable("x"), {"y"}}, .fTopHasChildStates = false},
         "n = 1; py = y; sy = y; done = 0u; n = 2;"},
        {{.fData = {unreadable("x"), unreadable("y")}, .fHasTopState = false},
         "n = 1; done = 0u; n = 2;"},
        // Only a datum left uncopied asks for the flag to be cleared.
        {{.fData = {{"x"}}, .fExecAtInit = true}, "n = 1; px = x; sx = x; n = 2;"},
        // Without the flag there is nothing to clear.
        {{.fData = {unreadable("x")}, .fExecAtInit = true, .fHasFlag = false}, "n = 1; n = 2;"},
        {{}, "n = 1; n = 2;"},
        // The flag is cleared after everything copied, an output port's if among it.
        {{.fData = {output("x", 3), unreadable("y")}, .fExecAtInit = true},
         "n = 1; if (!qv_get_output_port_reusable(dk, 3u)) { px = x; sx = x; } done = 0u; n = 2;"},
    };
    // The statements n = 1 and n = 2 around the chart statement show that the replacement lands in
    // its place and leaves its neighbours alone.
    for (Row const& row : rows) expectRewrites(kDecls, {{body, row.fAfter}}, lowered(row.fChart));
}

TEST(LowerChangeDetection, ChartInitialisationReadsLocalInputAndContinuousTimeData) {
    struct Row {
        int fKind;
        bool fReadable;
    };
    Row const rows[] = {
        {CDR_VAR_DATA_STORE_MEMORY, false},
        {CDR_VAR_CHART_LOCAL, true},
        {CDR_VAR_CHART_OUTPUT, false},
        {CDR_VAR_MACHINE_LOCAL, false},
        {CDR_VAR_CHART_INPUT, true},
        {CDR_VAR_ACION_STATE_VAR, false},
        {CDR_VAR_CT_DATA, true},
        {CDR_VAR_CHART_CONSTANT, false},
    };
    // Each kind is run through both initialisations. What the chart initialisation copies, the
    // deferred one skips, and the reverse, so no datum is copied twice or left out between them.
    for (Row const& row : rows) {
        ChartSetup setup{{{"x", row.fKind}}};
        expectRewrites(kDecls,
                       {{"@ChangeDetectionChartInit();", row.fReadable ? "px = x; sx = x;" : ""}},
                       lowered(setup));
        expectRewrites(
            kDecls, {{"@ChangeDetectionDeferredInit();", row.fReadable ? "" : "px = x; sx = x;"}},
            lowered(setup));
    }
}

TEST(LowerChangeDetection, AKindOutsideTheRecordKindsOrAVariableWithoutInformationFails) {
    struct Row {
        // An empty kind selects the other failure, a record whose variable has no information in
        // the coder context.
        std::optional<int> fKind;
        char const* fCondition;
    };
    // The kinds 0 and 11 lie just below and above the accepted range. They fail different
    // assertions, so each row names a piece of the condition it expects. The update, in contrast,
    // accepts kind 0 because it does not ask about readability.
    Row const rows[] = {
        {0, "kind == CDR_VAR_DATA_STORE_MEMORY || kind == CDR_VAR_CHART_LOCAL"},
        {11, "kind == CDR_VAR_CT_DATA || kind == CDR_VAR_CHART_CONSTANT"},
        {std::nullopt, "Assertion failed: varInfo != nullptr"},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kDecls, "@ChangeDetectionChartInit();");
        ChangeDetectionRig rig(read.fFcn, {{{"x"}}});
        if (row.fKind) {
            QV::cdr::VarInfoSettings info;
            info.fVarType = *row.fKind;
            // The rig has already recorded x as chart local. This second call replaces the
            // information, so the kind under test is the one that the transform reads.
            rig.fCoder.setVarInfo(rig.var("x"), info);
        } else {
            // A record whose variable the coder context does not know.
            rig.fChartCoder.addChangeDetectionRecord(
                {QV::cdr::ChangeDetectionData(rig.var("n"), false, 0),
                 {},
                 {rig.var("pz"), rig.var("sz")}});
        }
        try {
            rig.run();
            ADD_FAILURE() << "no failure for " << row.fCondition;
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.fCondition), std::string::npos)
                << failure.what();
        }
    }
}

TEST(LowerChangeDetection, OutputPortDataAreCopiedOnlyWhenThePortIsNotReusable) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "n = 1; @ChangeDetectionChartInit();");
    // The datum y, which has no port, stands between two outputs. This shows that each output gets
    // its own if and that y is copied outside both. Port 0 checks that the number is passed on
    // even when it is zero.
    ChangeDetectionRig rig(read.fFcn, {{output("x", 3), {"y"}, output("z", 0)}});
    rig.run();
    EXPECT_EQ(QvTest::bodyText(read.cfg()),
              "n = 1; if (!qv_get_output_port_reusable(dk, 3u)) { px = x; sx = x; } py = y; "
              "sy = y; if (!qv_get_output_port_reusable(dk, 0u)) { pz = z; sz = z; }");
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});

    // Each if has an empty else: its second branch leads straight to its merge.
    int ifs = 0;
    for (CG::Stmt* stmt : CG::statements(read.cfg())) {
        if (!CG::IfStmt::isa(stmt)) continue;
        ++ifs;
        auto* split = static_cast<CG::IfStmt*>(stmt);
        // Successor 1 is the branch for a port that is reusable. As it leads straight to the
        // merge, nothing is copied in that case.
        EXPECT_TRUE(CG::MergeStmt::isa(split->successor(1)));
    }
    EXPECT_EQ(ifs, 2);

    // One pure prototype per output datum, in the scope for external prototypes.
    CG::Scope* prototypes = rig.fCoder.getScopeForExternalPrototypes();
    int declared = 0;
    // The symbols are cast to functions without a check, which relies on this scope holding
    // nothing but the prototypes that the lowering declared.
    for (CG::Symbol* symbol : *prototypes) {
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        EXPECT_STREQ(fcn->name(), "qv_get_output_port_reusable");
        EXPECT_TRUE(fcn->isPure());
        EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype);
        ASSERT_EQ(fcn->numOutputs(), 1);
        EXPECT_EQ(fcn->outputType(0), CG::TypeFactory(read.fCtx.get()).targetUintType());
        ASSERT_EQ(fcn->numInputs(), 2);
        EXPECT_EQ(fcn->inputs()[0]->type(), rig.var("dk")->type());
        EXPECT_EQ(fcn->inputs()[1]->type(), CG::TypeFactory(read.fCtx.get()).targetUintType());
        for (CG::Var* input : fcn->inputs()) EXPECT_TRUE(input->isReadOnlyAndConstInC());
        ++declared;
    }
    // x and z each get a prototype although the name is the same, and y adds none.
    EXPECT_EQ(declared, 2);
}

/// What the graph looked like each time the lowering service was asked to finish.
struct Completions {
    explicit Completions(ChangeDetectionRig& aRig) {
        // The callback captures this object, so a Completions must stay where it is and outlive
        // the run of the transform.
        aRig.fServices.lowering().setDeferredInitCompletion([this](CG::Cfg* aCfg, CG::Node* aStmt) {
            // The body is stored as text because the graph changes afterwards: the chart statement
            // is still printed here but is gone from the final body.
            fBodies.push_back(QvTest::bodyText(aCfg));
            fAttached.push_back(static_cast<CG::Stmt*>(aStmt)->isAttached());
        });
    }
    std::vector<std::string> fBodies;
    std::vector<bool> fAttached;
};

TEST(LowerChangeDetection, DeferredInitialisationCopiesTheOtherDataThenCallsTheService) {
    QvTest::ReadResult read =
        QvTest::readFcn(kDecls, "n = 1; @ChangeDetectionDeferredInit(); n = 2;");
    // The readable y is left out of the expected copies, because chart initialisation has already
    // taken care of it.
    ChangeDetectionRig rig(read.fFcn, {{unreadable("x"), {"y"}, unreadable("z")}});
    Completions completions(rig);
    rig.run();
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "n = 1; px = x; sx = x; pz = z; sz = z; n = 2;");
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});
    ASSERT_EQ(rig.fServices.lowering().deferredInitCompletions().size(), 1U);
    EXPECT_EQ(rig.fServices.lowering().deferredInitCompletions()[0]->kind(),
              QV::xform::CDR_CHANGE_DETECTION_DEFERRED_INIT);
    // The service comes after the copies and finds the statement still in place.
    EXPECT_EQ(completions.fBodies,
              std::vector<std::string>{
                  "n = 1; px = x; sx = x; pz = z; sz = z; @ChangeDetectionDeferredInit(); n = 2;"});
    EXPECT_EQ(completions.fAttached, std::vector<bool>{true});
}

TEST(LowerChangeDetection, DeferredInitialisationCallsTheServiceAlsoWithNothingToCopy) {
    // The first setup has data but none left to copy, the second has no chart coder at all. In
    // both the statement disappears from the body, and the service is still called once.
    for (ChartSetup const& setup : {ChartSetup{{{"x"}}}, ChartSetup{.fHasChartCoder = false}}) {
        QvTest::ReadResult read = QvTest::readFcn(kDecls, "@ChangeDetectionDeferredInit();");
        ChangeDetectionRig rig(read.fFcn, setup);
        rig.run();
        EXPECT_EQ(QvTest::bodyText(read.cfg()), "");
        EXPECT_EQ(rig.fServices.lowering().deferredInitCompletions().size(), 1U);
    }
}

TEST(LowerChangeDetection, GuardedInitialisationRunsTheDeferredOneOnceBehindTheFlag) {
    QvTest::ReadResult read =
        QvTest::readFcn(kDecls, "n = 1; @ChangeDetectionGuardedInit(); n = 2;");
    ChangeDetectionRig rig(read.fFcn, {{{"x"}, unreadable("y")}});
    Completions completions(rig);
    rig.run();
    // The flag is set inside the if, before the copies, so the branch is taken once until
    // something clears the flag again. Only y is copied, since x is readable at chart
    // initialisation.
    EXPECT_EQ(QvTest::bodyText(read.cfg()),
              "n = 1; if (!done) { done = 1u; py = y; sy = y; } n = 2;");
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});
    // At the time of the call the new if stands in front of the guarded statement, which is still
    // attached. It is removed only after the service returns.
    EXPECT_EQ(completions.fBodies,
              std::vector<std::string>{"n = 1; if (!done) { done = 1u; py = y; sy = y; } "
                                       "@ChangeDetectionGuardedInit(); n = 2;"});
    EXPECT_EQ(completions.fAttached, std::vector<bool>{true});
}

TEST(LowerChangeDetection, GuardedInitialisationWithEveryDatumReadableLeavesNoTrace) {
    // With nothing left to copy, no if and no flag assignment are made. Unlike the deferred form,
    // the guarded one then does not call the service either.
    for (ChartSetup const& setup : {ChartSetup{{{"x"}, {"y", CDR_VAR_CT_DATA}}}, ChartSetup{},
                                    ChartSetup{.fHasChartCoder = false}}) {
        QvTest::ReadResult read =
            QvTest::readFcn(kDecls, "n = 1; @ChangeDetectionGuardedInit(); n = 2;");
        ChangeDetectionRig rig(read.fFcn, setup);
        rig.run();
        EXPECT_EQ(QvTest::bodyText(read.cfg()), "n = 1; n = 2;");
        EXPECT_TRUE(rig.fServices.lowering().deferredInitCompletions().empty());
    }
}

TEST(LowerChangeDetection, GuardedInitialisationOfUnreadableDataNeedsTheFlag) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "@ChangeDetectionGuardedInit();");
    // The datum has to be unreadable here. With a readable one there would be nothing to guard,
    // and the absent flag would go unnoticed.
    ChangeDetectionRig rig(read.fFcn, {.fData = {unreadable("x")}, .fHasFlag = false});
    try {
        rig.run();
        ADD_FAILURE() << "no failure without a flag";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(std::string(failure.what()).find("flag != nullptr"), std::string::npos)
            << failure.what();
    }
}

TEST(LowerChangeDetection, WithoutAChartCoderTheStatementsGoAndNothingTakesTheirPlace) {
    // The deferred statement is not in this body because it still calls the lowering service
    // without a chart coder, which a test above covers.
    expectRewrites(kDecls,
                   {{"n = 1; @ChangeDetectionUpdate(); @ChangeDetectionChartInit(); "
                     "@ChangeDetectionGuardedInit(); n = 2;",
                     "n = 1; n = 2;"}},
                   lowered({.fHasChartCoder = false}));
}

TEST(LowerChangeDetection, IsRegisteredUnderItsNameAndRunsOnEveryFunctionOfTheScope) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "@ChangeDetectionUpdate();");
    ChangeDetectionRig rig(read.fFcn, {{{"x"}}});
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("LowerChangeDetection");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getName(), "LowerChangeDetection");
    EXPECT_FALSE(factory->skip(&rig.fServices, &rig.fCoder));
    // This has to be checked before create() is called: it shows that the tag category is
    // registered by creating the transform, not by the rig or by the lookup of the factory.
    EXPECT_FALSE(CG::GenericTag::categoryIsRegistered(read.fCtx.get(),
                                                      QV::xform::tag::CGStringTag::category()));
    std::unique_ptr<QV::xform::AbstractTransform> transform =
        factory->create(&rig.fServices, &rig.fCoder);
    EXPECT_TRUE(CG::GenericTag::categoryIsRegistered(read.fCtx.get(),
                                                     QV::xform::tag::CGStringTag::category()));
    EXPECT_EQ(transform->name(), "LowerChangeDetection");
    // The transform is applied to the global scope, not to a function as the rig's run() does, so
    // the rewritten body shows that apply() finds the functions of the scope itself.
    transform->apply(read.fCtx->globalScope());
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "px = sx; sx = x;");
}

TEST(LowerChangeDetection, PreviousAndStartValuesFollowADatumFromStepToStep) {
    host::ChartBuilder chart("watch", QV::cdr::CodingSettings{});
    CG::Type* int32 = chart.types().sint32Type();
    QV::cdr::ChartCoder& chartCoder = chart.chartCoder();
    chartCoder.setDkStructVar(chart.data("dk", chart.types().opaquePointerType("DkStruct")));
    chartCoder.vars().fDeferredInitFlag = chart.data("done", chart.types().uint32Type());
    // x is read at chart initialisation; y only at the first step.
    for (auto [name, kind] : {std::pair{"x", CDR_VAR_CHART_LOCAL}, {"y", CDR_VAR_CHART_OUTPUT}}) {
        std::string const datum = name;
        CG::Var* var = chart.data(datum, int32);
        // The kind decides who makes the first copies of the datum: for the local x it is init,
        // for the output y the guarded statement in step.
        chart.coder().setVarInfo(var, {kind});
        chartCoder.addChangeDetectionRecord(
            {QV::cdr::ChangeDetectionData(var, false, 0),
             {},
             {chart.data("p" + datum, int32), chart.data("s" + datum, int32)}});
    }
    auto statements = [](std::initializer_list<QV::xform::CdrNodeKind> aKinds) {
        // Copying an initializer_list does not copy its elements. They last only to the end of the
        // full expression that calls statements(), so the returned function has to be used within
        // that expression.
        return [aKinds](CG::CoreConstructionFacade& aFacade) {
            for (QV::xform::CdrNodeKind kind : aKinds)
                aFacade.append(aFacade.nodeFactory().chartStmt(kind, {}));
        };
    };
    CG::Fcn* init =
        chart.function("init", 1, statements({QV::xform::CDR_CHANGE_DETECTION_CHART_INIT}));
    // The guarded initialisation stands before the update, so in the first step y has its copies
    // before the shift takes place.
    CG::Fcn* step = chart.function("step", 1,
                                   statements({QV::xform::CDR_CHANGE_DETECTION_GUARDED_INIT,
                                               QV::xform::CDR_CHANGE_DETECTION_UPDATE}));
    host::HostServices services;
    // One call lowers both init and step, which belong to the chart's scope. It must come before
    // the evaluator runs them.
    QV::xform::LowerChangeDetection(&services, &chart.coder()).apply(chart.scope());

    QvTest::Evaluator run(&chart.ctx());
    auto set = [&](char const* aName, std::int64_t aValue) {
        run.global(aName) = QvTest::Value::integer(int32, aValue);
    };
    auto copies = [&](char const* aName) {
        std::string const name = aName;
        return std::pair{run.global("p" + name).asInt(), run.global("s" + name).asInt()};
    };
    set("x", 5);
    set("y", 1);
    run.call(init);
    EXPECT_EQ(copies("x"), std::pair(std::int64_t{5}, std::int64_t{5}));
    // y already has the value 1 at this point, so copies of 0 show that init did not read it.
    EXPECT_EQ(copies("y"), std::pair(std::int64_t{0}, std::int64_t{0}));
    // One call of step: the values that x and y have when it runs, and the pairs of previous and
    // start value expected after it.
    struct Step {
        std::int64_t fX, fY;
        std::pair<std::int64_t, std::int64_t> fCopiesX, fCopiesY;
    };
    // The first step copies y once, behind the flag; every step then shifts start to previous.
    Step const steps[] = {
        {7, 1, {5, 7}, {1, 1}},
        {9, 4, {7, 9}, {1, 4}},
        {9, 4, {9, 9}, {4, 4}},
        {2, 8, {9, 2}, {4, 8}},
    };
    // For x, init left {5, 5}, and step 1 with x = 7 shifts that to {5, 7}. For y, the guard
    // copies 1 into both. In step 2 with y = 4 the result is {1, 4}. If the guard copied again, it
    // would be {4, 4}.
    for (Step const& expected : steps) {
        set("x", expected.fX);
        set("y", expected.fY);
        run.call(step);
        EXPECT_EQ(copies("x"), expected.fCopiesX) << "x " << expected.fX;
        EXPECT_EQ(copies("y"), expected.fCopiesY) << "y " << expected.fY;
        // The flag stays at 1 from the first step on, which is what keeps the guarded copies from
        // being repeated.
        EXPECT_EQ(run.global("done").asInt(), 1);
    }
}

} // namespace
