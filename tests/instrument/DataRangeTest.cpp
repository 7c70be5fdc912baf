#include "instrument/DataRange.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Utf.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "px/PxArray.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using QvTest::Evaluator;
using QvTest::Value;
using Facade = CG::CoreConstructionFacade;

// With run-time errors alone, a datum needs a bound to be checked. Coverage also checks data
// without bounds. With both, a check function tests the bounds first and then reports the value
// for coverage.
QV::cdr::CodingSettings const kRuntimeErrors{.fSimulation = true, .fJitRuntimeError = true};
QV::cdr::CodingSettings const kCoverage{.fSimulation = true, .fJit = true};
QV::cdr::CodingSettings const kBoth{.fSimulation = true, .fJit = true, .fJitRuntimeError = true};

/// Function kinds of the chart coder that the tests use.
constexpr QV::CdrFcnTypeEnum kActionFcn = 2;
constexpr QV::CdrFcnTypeEnum kOnRequestFcn = 3;
constexpr QV::CdrFcnTypeEnum kInitFcn = 32;

// The model keeps bounds as arrays, not as doubles, so a number has to be wrapped; a later test
// stores an array there that is no number.
std::shared_ptr<pxArray> scalar(double aValue) { return pxCreateDoubleScalar(aValue); }

/// A chart for one target, with its run-time structure dk and coverage instance cov, and the
/// transform run over its scope.
struct Chart {
    host::HostServices fServices;
    host::ChartBuilder fChart;

    explicit Chart(QV::cdr::CodingSettings aTarget) : fChart("chart", aTarget) {
        // Generated code refers to both variables: dk is the first argument of qv_data_range_error
        // and cov that of tanduSigUpdateFcn.
        CG::VarFactory vars(&fChart.ctx(), fChart.scope());
        fChart.chartCoder().vars().fDkStruct =
            vars.createVar("dk", fChart.types().opaquePointerType("DkStruct"));
        fChart.chartCoder().vars().fCoverageInstance =
            vars.createVar("cov", fChart.types().opaquePointerType("TanduQuorvelInstance"));
    }

    CG::TypeFactory const& types() const { return fChart.types(); }

    /// A datum with its number and bounds; an empty optional is no bound.
    CG::Var* datum(std::string const& aName, CG::Type* aType, std::optional<double> aMin,
                   std::optional<double> aMax, std::uint32_t aNumber = 7,
                   host::DataScope aScope = host::kLocalData) {
        CG::Var* var = fChart.data(aName, aType, aScope);
        // The chart builder has already tied the variable to a model datum, so its number and
        // bounds are changed there and not on the variable.
        QV::ir::Data data = fChart.coder().getVarInfo(var)->getData();
        // The number identifies the datum in the run-time calls; the default of 7 appears there as
        // 7u.
        data->fNumber = aNumber;
        QV::ir::Variable variable = data->getVariable();
        if (aMin) variable->fMinimum = scalar(*aMin);
        if (aMax) variable->fMaximum = scalar(*aMax);
        return var;
    }
    // Gives access to the model datum so that a test can change its scope, parent or bounds before
    // run().
    QV::ir::Data dataOf(CG::Var* aVar) { return fChart.coder().getVarInfo(aVar)->getData(); }

    CG::Fcn* function(std::string const& aName, QV::CdrFcnTypeEnum aKind,
                      std::function<void(Facade&)> const& aBody) {
        return fChart.function(aName, aKind, aBody);
    }
    /// The function's body after the run, on one line.
    static std::string body(CG::Fcn* aFcn) { return QvTest::bodyText(aFcn->cfg()); }

    // Processes the functions one at a time instead of through apply(). A single transform object
    // serves them all, and a datum written in two functions gets one shared check function.
    // Functions without a control flow graph have no body to instrument and are passed over.
    void run() {
        QV::xform::DataRange transform(&fServices, &fChart.coder());
        // Check functions are added to this same scope during the walk, so the loop may meet them
        // too. That does no harm, as their kind, 133, is one that the transform leaves alone.
        for (CG::Symbol* symbol : *fChart.scope())
            if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr)
                transform.processFcn(static_cast<CG::Fcn*>(symbol));
        // A separate pass after all the processing, so the generated check functions are verified
        // along with the instrumented ones.
        for (CG::Symbol* symbol : *fChart.scope()) {
            if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr) {
                EXPECT_TRUE(QvTest::verifyFcn(static_cast<CG::Fcn*>(symbol)).empty());
            }
        }
    }

    /// The check functions made, in scope order.
    std::vector<CG::Fcn*> checkFcns() const {
        std::vector<CG::Fcn*> result;
        // All check functions share one name, so this finds one for each checked variable. It also
        // means that a rendered call does not show which of them is called; a test that cares has
        // to compare the function pointers.
        for (CG::Symbol* symbol : *fChart.scope())
            if (CG::Fcn::isa(symbol) &&
                std::string(symbol->name()) == "qv_internal_data_range_check")
                result.push_back(static_cast<CG::Fcn*>(symbol));
        return result;
    }

    /// Each diagnostic as "identifier(arguments)".
    std::vector<std::string> warnings() const {
        std::vector<std::string> result;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            // The severity and component are checked here for all tests that read the warnings, so
            // their expected texts need not repeat them.
            EXPECT_EQ(diagnostic.fSeverity, host::Severity::Warning);
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            std::string text = diagnostic.fMessage.identifier() + "(";
            for (std::size_t i = 0; i < diagnostic.fMessage.numArgs(); ++i) {
                // An argument is held either as UTF-16 or as a plain string. Both become a
                // std::string, which lets the expected texts be ordinary literals.
                auto const& arg = diagnostic.fMessage.arg(i);
                if (i != 0) text += ", ";
                text += std::holds_alternative<std::u16string>(arg)
                            ? foundation::utf16ToUtf8(std::get<std::u16string>(arg))
                            : std::get<std::string>(arg);
            }
            result.push_back(text + ")");
        }
        return result;
    }
};

// The call inserted for a write whose target carries no source location. The arguments are the
// tarid, offset and length of the place, all 0 in that case.
constexpr char kCheck[] = "qv_internal_data_range_check(0u, 0u, 0u);";

TEST(DataRange, RunsForEitherJustInTimeMode) {
    host::HostServices services;
    CG::Ctx ctx;
    // The coder gets no chart, so the answer depends on the settings and on there being a coder at
    // all.
    auto skips = [&](QV::cdr::CodingSettings aTarget) {
        QV::cdr::CtxCoder coder(&ctx, aTarget);
        return QV::xform::DataRange::skip(&services, &coder);
    };
    EXPECT_TRUE(skips({.fSimulation = true}));
    EXPECT_FALSE(skips(kRuntimeErrors));
    EXPECT_FALSE(skips(kCoverage));
    EXPECT_FALSE(skips(kBoth));
    EXPECT_TRUE(QV::xform::DataRange::skip(&services, nullptr));
}

TEST(DataRange, ChecksFollowEveryWriteOfADatum) {
    Chart chart(kRuntimeErrors);
    CG::Var* x = chart.datum("x", chart.types().doubleType(), 0.0, 10.0);
    CG::Var* m = chart.datum("m", chart.types().matrixType(chart.types().doubleType(), {3}),
                             std::nullopt, 1.0);
    CG::Var* plain = chart.datum("plain", chart.types().doubleType(), std::nullopt, std::nullopt);
    CG::Fcn* step = chart.function("step", kActionFcn, [&](Facade& f) {
        // A local variable is no datum, so the assignment to it further down gets no check
        // although it reads x.
        CG::Var* local = f.localV("t", f.doubleT());
        f.appendExprS(f.assignE(x, f.constE(f.doubleC(1.0))));
        // The chart coder's own bookkeeping writes are not checked.
        CG::Expr* bookkeeping = f.assignE(x, f.constE(f.doubleC(2.0)));
        // The mark belongs on the assignment itself. The first write of x has the same form
        // without the mark and does get its check.
        bookkeeping->overwriteAllFlags(0x2);
        f.appendExprS(bookkeeping);
        // Writing a single element counts as a write of m, and the check that follows covers the
        // matrix as a whole.
        f.appendExprS(f.assignE(f.matrixElementRefE(f.varE(m), std::vector{f.targetIntE(1)}),
                                f.constE(f.doubleC(3.0))));
        f.appendExprS(f.assignE(local, f.derefE(x)));
        // With run-time error checking alone, a datum without bounds needs no check.
        f.appendExprS(f.assignE(plain, f.constE(f.doubleC(4.0))));
    });
    chart.run();
    EXPECT_EQ(Chart::body(step), std::string("x = 1.0; ") + kCheck + " x = 2.0; m[1] = 3.0; " +
                                     kCheck + " t = x; plain = 4.0;");
    // One function for x and one for m; neither the local nor the datum without bounds leads to
    // one.
    EXPECT_EQ(chart.checkFcns().size(), 2U);
    EXPECT_TRUE(chart.warnings().empty());
}

TEST(DataRange, CoverageChecksEveryDatumThatIsWritten) {
    Chart chart(kCoverage);
    CG::Var* plain = chart.datum("plain", chart.types().doubleType(), std::nullopt, std::nullopt);
    CG::Fcn* step = chart.function("step", kActionFcn, [&](Facade& f) {
        f.appendExprS(f.assignE(plain, f.constE(f.doubleC(4.0))));
    });
    chart.run();
    EXPECT_EQ(Chart::body(step), std::string("plain = 4.0; ") + kCheck);
    ASSERT_EQ(chart.checkFcns().size(), 1U);
    // Without bounds there is nothing to compare, so the body only hands the datum's number, 7,
    // and its value to the coverage function.
    EXPECT_EQ(Chart::body(chart.checkFcns()[0]), "tanduSigUpdateFcn(cov, 7u, plain);");
}

// In a function of the init kind the checks are held back until all statements have run, instead
// of following their writes. Each write still keeps a check of its own.
TEST(DataRange, TheInitFunctionChecksAtItsEndInTheOrderOfTheWrites) {
    Chart chart(kRuntimeErrors);
    CG::Var* x = chart.datum("x", chart.types().doubleType(), 0.0, 10.0);
    CG::Fcn* init = chart.function("init", kInitFcn, [&](Facade& f) {
        // Each write carries its own place in the chart, so the checks show which is which.
        for (std::uint32_t offset : {1U, 2U, 3U}) {
            CG::Expr* target = f.varE(x);
            // The place is attached to the written variable's expression, not to the assignment,
            // and the check takes its arguments from there: offset 2 with length 5 gives the call
            // with 0u, 2u and 5u.
            chart.fChart.ctx().tags().set(
                target, CG::TagSourceLocation::category(),
                std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{0, offset, 5, 0}));
            f.appendExprS(f.assignE(target, f.constE(f.doubleC(offset))));
            // Puts a statement between the writes, so a check placed directly after its write
            // would show in the text.
            f.appendCommentS("next");
        }
    });
    chart.run();
    EXPECT_EQ(Chart::body(init),
              "x = 1.0; /* next */ x = 2.0; /* next */ x = 3.0; /* next */ "
              "qv_internal_data_range_check(0u, 1u, 5u); qv_internal_data_range_check(0u, 2u, "
              "5u); qv_internal_data_range_check(0u, 3u, 5u);");
}

// For kind 2 the exclusion flag has the last word. Kinds 3, 98 and 99 are instrumented here as
// candidates, and the row for 99 shows that being a candidate outweighs the exclusion flag there.
// The other kinds are left out.
TEST(DataRange, FunctionKindsDecideWhatIsInstrumented) {
    struct Row {
        QV::CdrFcnTypeEnum fKind;
        bool fCandidate;
        bool fExcluded;
        bool fInstrumented;
    };
    Row const rows[] = {
        {kActionFcn, false, false, true},
        {kActionFcn, false, true, false},
        {133, false, false, false},
        {34, false, false, false},
        {185, false, false, false},
        {0, false, false, false},
        {kOnRequestFcn, false, false, false},
        {kOnRequestFcn, true, false, true},
        {96, false, false, false},
        {98, true, false, true},
        {99, true, true, true},
    };
    for (Row const& row : rows) {
        Chart chart(kRuntimeErrors);
        CG::Var* x = chart.datum("x", chart.types().doubleType(), 0.0, 10.0);
        CG::Fcn* fcn = chart.function("f", row.fKind, [&](Facade& f) {
            f.appendExprS(f.assignE(x, f.constE(f.doubleC(1.0))));
        });
        // Starts from the registered settings and changes two flags, so that the function's kind
        // stays as the chart builder set it.
        QV::cdr::FcnInfoSettings info = chart.fChart.coder().getFcnInfo(fcn)->settings();
        info.fDataRangeCandidate = row.fCandidate;
        info.fExcludedFromDataRange = row.fExcluded;
        chart.fChart.coder().setFcnInfo(fcn, info);
        chart.run();
        // Any change to the text counts as instrumented; what the inserted code looks like is the
        // subject of other tests.
        EXPECT_EQ(Chart::body(fcn) != "x = 1.0;", row.fInstrumented) << "kind " << row.fKind;
    }
}

// An input gets its value from the caller, so there is no write in the body to follow. The check
// goes to the function's entry instead, and as there is no expression with a place, it names the
// function's object.
TEST(DataRange, InputsAreCheckedOnEntryWithTheFunctionsPlace) {
    Chart chart(kRuntimeErrors);
    QV::ir::State owner = chart.fChart.state("owner");
    CG::Var* shared = chart.datum("u", chart.types().sint32Type(), 0.0, std::nullopt);
    // Built by hand, without the chart builder, because the function needs an input and an owner
    // of its own. It has no statements, so the check is the whole body.
    CG::Fcn* fcn = CG::FcnBuilder(chart.fChart.scope(), "f").create();
    CG::Var* input = fcn->addInput("u", chart.types().sint32Type());
    // Registers the input with the settings of the chart's datum u, so the input stands for that
    // datum and takes over its bound.
    chart.fChart.coder().setVarInfo(input, chart.fChart.coder().getVarInfo(shared)->settings());
    // The owner's tarid becomes the first argument of the check; offset and length stay 0.
    chart.fChart.coder().setFcnInfo(fcn, {.fType = kActionFcn, .fObject = owner});
    chart.run();
    EXPECT_EQ(Chart::body(fcn),
              "qv_internal_data_range_check(" + std::to_string(owner->getTarid()) + "u, 0u, 0u);");
}

// A warning is due only where the user set a bound that will not be enforced. A complex datum
// without bounds is left out silently, and the same datum with a minimum is warned about.
TEST(DataRange, DataThatNoCheckCoversAreLeftOutAndWarnedAbout) {
    struct Row {
        char const* fType;
        bool fWithBound;
        char const* fWarning;
    };
    Row const rows[] = {
        {"complex<double>", false, nullptr},
        {"complex<double>", true, "DataRangeNotCheckedForComplex(chart/d)"},
        {"enum E[3]", true, "DataRangeNotCheckedForEnum(chart/d)"},
        {"struct S*", true, "DataRangeNotCheckedForBus(chart/d)"},
        {"struct S", false, nullptr},
    };
    for (Row const& row : rows) {
        Chart chart(kCoverage);
        QvTest::IrReader reader(&chart.fChart.ctx());
        // Declares S and E in the context before the rows' types are read, because those types
        // refer to them by name.
        reader.readFcn("struct S { int32 a; } s; enum E { A, B } e;", "", "decls");
        CG::Var* d = chart.datum("d", reader.readType(row.fType),
                                 row.fWithBound ? std::optional(0.0) : std::nullopt, std::nullopt);
        // Assigning the datum to itself is a write that works for each of these types without a
        // constant of the type.
        CG::Fcn* fcn = chart.function("f", kActionFcn,
                                      [&](Facade& f) { f.appendExprS(f.assignE(d, f.derefE(d))); });
        chart.run();
        // Coverage is on, which would check a plain datum even without bounds, so an unchanged
        // body shows that the type is the reason.
        EXPECT_EQ(Chart::body(fcn), "d = d;") << row.fType;
        std::vector<std::string> expected;
        if (row.fWarning != nullptr) expected.emplace_back(row.fWarning);
        EXPECT_EQ(chart.warnings(), expected) << row.fType;
    }
}

TEST(DataRange, TheCoderAndTheModelExcludeData) {
    using Setup = std::function<void(Chart&, CG::Var*)>;
    std::vector<std::pair<char const*, Setup>> const rows = {
        {"without information",
         [](Chart& aChart, CG::Var* aVar) { aChart.fChart.coder().setVarInfo(aVar, {}); }},
        {"excluded by the coder",
         [](Chart& aChart, CG::Var* aVar) {
             // Copies the present settings and adds the exclusion, so the variable remains tied to
             // its datum and the flag is the single difference.
             QV::cdr::VarInfoSettings info = aChart.fChart.coder().getVarInfo(aVar)->settings();
             info.fDataRangeExcluded = true;
             aChart.fChart.coder().setVarInfo(aVar, info);
         }},
        {"a numeric-language array",
         [](Chart& aChart, CG::Var* aVar) { aVar->setType(aChart.types().pxArrayType()); }},
        {"of block-diagram text",
         [](Chart& aChart, CG::Var* aVar) {
             // The type is a pointer to block-diagram text rather than the text itself.
             aVar->setType(aChart.types().pointerType(aChart.types().blockStringType()));
         }},
        {"of variable kind 46",
         [](Chart& aChart, CG::Var* aVar) { aChart.fChart.coder().registerVar(aVar, 46); }},
        {"of data scope 12",
         [](Chart& aChart, CG::Var* aVar) { aChart.dataOf(aVar)->dataScope = 12; }},
        {"of a block-diagram function",
         [](Chart& aChart, CG::Var* aVar) {
             QV::ir::DaskernFunction parent(new QV::ir::DaskernFunction::Impl());
             aChart.dataOf(aVar)->fParent = parent.impl();
             // The handle above is local to this lambda. Adding the function to the chart's
             // containers makes it part of the model, so the datum's parent is still there when
             // the transform runs.
             aChart.fChart.chart()->getContainers().add(parent);
         }},
    };
    for (auto const& [what, setup] : rows) {
        Chart chart(kCoverage);
        // A double with both bounds, written in an action function under coverage, would be
        // checked; whatever keeps the check away must come from the row's setup.
        CG::Var* x = chart.datum("x", chart.types().doubleType(), 0.0, 1.0);
        CG::Fcn* fcn = chart.function("f", kActionFcn, [&](Facade& f) {
            f.appendExprS(f.assignE(x, f.constE(f.doubleC(1.0))));
        });
        // Runs after the body has been built and before the transform, so the write is made the
        // same way for all rows even where the setup changes the variable's type.
        setup(chart, x);
        chart.run();
        EXPECT_EQ(Chart::body(fcn), "x = 1.0;") << what;
    }
}

// The placeholder in the gateway is replaced by checks of the block's inputs. Coverage puts a data
// check point with the top state's number in front of them, and the chart's pfb flag adds a check
// of the output at the end, after the step has run.
TEST(DataRange, TheGatewayChecksTheBlocksData) {
    struct Row {
        QV::cdr::CodingSettings fTarget;
        bool fPfb;
        char const* fBody;
    };
    // in1 and in2 are inputs (scope 2), out an output (scope 3); the top state's number is 4.
    Row const rows[] = {
        {kCoverage, false,
         "@DataCheck(&dc, 4u); qv_internal_data_range_check(0u, 0u, 0u); "
         "qv_internal_data_range_check(0u, 0u, 0u); step();"},
        {kRuntimeErrors, true,
         "qv_internal_data_range_check(0u, 0u, 0u); qv_internal_data_range_check(0u, 0u, 0u); "
         "step(); qv_internal_data_range_check(0u, 0u, 0u);"},
        {kRuntimeErrors, false,
         "qv_internal_data_range_check(0u, 0u, 0u); qv_internal_data_range_check(0u, 0u, 0u); "
         "step();"},
    };
    for (Row const& row : rows) {
        Chart chart(row.fTarget);
        QV::ir::Chart model = chart.fChart.chart();
        model->chartPfbFlag = row.fPfb;
        QV::ir::State top(new QV::ir::State::Impl());
        top->fNumber = 4;
        // The gateway's data are taken from the symbols of the top state, so the state has to be
        // in place and hold the data before run().
        model->fTopVirtualState = top;
        for (auto [name, scope] : {std::pair{"in1", host::kInputData},
                                   {"in2", host::kInputData},
                                   {"out", host::kOutputData},
                                   {"local", host::kLocalData}}) {
            CG::Var* var = chart.datum(name, chart.types().doubleType(), 0.0, 1.0, 7, scope);
            // All four data are added, the local one as well. It has bounds like the others, yet
            // no row shows a check for it, since the gateway looks at inputs and outputs.
            top->getSymbols().add(chart.dataOf(var));
        }
        chart.fChart.chartCoder().vars().fDataCheck =
            CG::VarFactory(&chart.fChart.ctx(), chart.fChart.scope())
                .createVar("dc", chart.types().uint32Type());
        // A call to this function marks the middle of the gateway, which makes visible what runs
        // before the step and what after it.
        CG::Fcn* stepFcn = CG::FcnBuilder(chart.fChart.scope(), "step").create();
        CG::Fcn* gateway = chart.function("gateway", kActionFcn, [&](Facade& f) {
            // Marks where the input checks belong. The next test shows that a gateway without it
            // gets none.
            f.append(f.nodeFactory().chartStmt(QV::xform::CDR_GATEWAY_DATA_CHECK_POINT, {}));
            f.appendExprS(f.callE(stepFcn));
        });
        // Being named gateway is not enough; the chart coder's table has to point to the function.
        chart.fChart.chartCoder().fcns().fGateway = gateway;
        chart.run();
        EXPECT_EQ(Chart::body(gateway), row.fBody);
        // The inputs' checks follow the placeholder's place, the one inserted last first: in2's
        // check function (made second) is called before in1's.
        std::vector<CG::Fcn*> called;
        // Collects the called functions by pointer, as the rendered calls of different check
        // functions look alike. The data check point of the coverage row must not be counted as a
        // call, or the positions compared below would shift by one.
        for (CG::Stmt* stmt : CG::statements(gateway->cfg())) {
            if (!CG::ExprStmt::isa(stmt)) continue;
            CG::Expr* expr = static_cast<CG::ExprStmt*>(stmt)->expr();
            if (CG::CallExpr::isa(expr)) called.push_back(CG::CallExpr::cast(expr)->calleeFcn());
        }
        std::vector<CG::Fcn*> checks = chart.checkFcns();
        // These two assertions stop the test before the indexing below could run past the end of
        // either list.
        ASSERT_GE(checks.size(), 2U);
        ASSERT_GE(called.size(), 2U);
        EXPECT_EQ(called[0], checks[1]);
        EXPECT_EQ(called[1], checks[0]);
    }
}

TEST(DataRange, AGatewayWithoutPlaceholderOrLeftOutKeepsWhatItHas) {
    // Two ways to stay unchanged: kind 2 is instrumented but has no placeholder here, while kind 0
    // has one but is left out by its kind, so its placeholder remains in the body.
    for (QV::CdrFcnTypeEnum kind : {kActionFcn, 0}) {
        Chart chart(kCoverage);
        QV::ir::State top(new QV::ir::State::Impl());
        chart.fChart.chart()->fTopVirtualState = top;
        // An input with bounds gives the gateway something that it would check if it were handled.
        CG::Var* in = chart.datum("in", chart.types().doubleType(), 0.0, 1.0, 7, host::kInputData);
        top->getSymbols().add(chart.dataOf(in));
        CG::Fcn* gateway = chart.function("gateway", kind, [&](Facade& f) {
            if (kind == 0)
                f.append(f.nodeFactory().chartStmt(QV::xform::CDR_GATEWAY_DATA_CHECK_POINT, {}));
            f.appendCommentS("body");
        });
        chart.fChart.chartCoder().fcns().fGateway = gateway;
        chart.run();
        EXPECT_EQ(Chart::body(gateway),
                  kind == 0 ? "@GatewayDataCheckPoint(); /* body */" : "/* body */");
    }
}

// Each check function compares with the maximum, then with the minimum, and reports for coverage
// last. A bound that is not set leaves out its test, as the body for maxOnly shows.
TEST(DataRange, CheckFunctionsTestTheMaximumFirstThenCover) {
    Chart chart(kBoth);
    CG::Var* both = chart.datum("both", chart.types().doubleType(), 0.0, 10.0, 3);
    CG::Var* maxOnly = chart.datum("maxOnly", chart.types().sint32Type(), std::nullopt, 5.0, 4);
    CG::Fcn* f = chart.function("f", kActionFcn, [&](Facade& aF) {
        aF.appendExprS(aF.assignE(both, aF.constE(aF.doubleC(1.0))));
        aF.appendExprS(aF.assignE(maxOnly, aF.constE(aF.sint32C(1))));
    });
    CG::Fcn* g = chart.function("g", kActionFcn, [&](Facade& aF) {
        aF.appendExprS(aF.assignE(both, aF.constE(aF.doubleC(2.0))));
    });
    chart.run();
    // One function per variable, reused by every write of it, in any function.
    std::vector<CG::Fcn*> checks = chart.checkFcns();
    // There are three writes, two of them to the same datum from different functions, and still
    // just two check functions.
    ASSERT_EQ(checks.size(), 2U);
    // The comparisons are strict, so a value equal to a bound is in range. The last argument tells
    // which bound was passed, 1 for the maximum and 0 for the minimum, and 3u is the datum's
    // number.
    EXPECT_EQ(Chart::body(checks[0]),
              "if (both > 10.0) { qv_data_range_error(dk, tarid, offset, length, 3u, 1u); } "
              "if (both < 0.0) { qv_data_range_error(dk, tarid, offset, length, 3u, 0u); } "
              "tanduSigUpdateFcn(cov, 3u, both);");
    EXPECT_EQ(Chart::body(checks[1]),
              "if (maxOnly > 5.0) { qv_data_range_error(dk, tarid, offset, length, 4u, 1u); } "
              "tanduSigUpdateFcn(cov, 4u, maxOnly);");
    EXPECT_NE(Chart::body(f).find(kCheck), std::string::npos);
    EXPECT_NE(Chart::body(g).find(kCheck), std::string::npos);
    auto const* info = chart.fChart.coder().getFcnInfo(checks[0]);
    ASSERT_NE(info, nullptr);
    // This is one of the kinds that the transform does not instrument, so a check function does
    // not get checks of its own.
    EXPECT_EQ(info->getType(), 133);
    // Registered with the coder's two flags false and true, the datum as its chart object.
    EXPECT_FALSE(info->settings().fRegistrationFlag1);
    EXPECT_TRUE(info->settings().fRegistrationFlag2);
    EXPECT_TRUE(info->getObject() == chart.fChart.coder().getVarInfo(both)->getData());
}

TEST(DataRange, DeclaresTheRunTimeAndRunsAsAScheduledStep) {
    Chart chart(kCoverage);
    CG::Var* plain = chart.datum("plain", chart.types().doubleType(), std::nullopt, std::nullopt);
    CG::Fcn* step = chart.function("step", kActionFcn, [&](Facade& f) {
        f.appendExprS(f.assignE(plain, f.constE(f.doubleC(4.0))));
    });
    // Goes through the dictionary and apply(), which handles the whole scope in one call, where
    // Chart::run() feeds the functions in one by one.
    std::unique_ptr<QV::xform::AbstractTransform> transform =
        QV::xform::Dictionary::get()
            .get("DataRange")
            ->create(&chart.fServices, &chart.fChart.coder());
    ASSERT_NE(transform, nullptr);
    transform->apply(chart.fChart.scope());
    EXPECT_EQ(Chart::body(step), std::string("plain = 4.0; ") + kCheck);

    std::vector<std::string> prototypes;
    // The run-time functions are declared in a scope of their own and not in the chart's. The cast
    // below relies on that scope holding nothing but functions.
    for (CG::Symbol* symbol : *chart.fChart.coder().getScopeForExternalPrototypes()) {
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        EXPECT_TRUE(fcn->isImported());
        EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype);
        EXPECT_EQ(fcn->attributes() & 0x3U, 0x3U);
        std::string text = std::string(fcn->name()) + "(";
        // Renders the signature as text: the input types separated by commas, followed by the
        // output type if there is one.
        for (CG::Var* input : fcn->inputs()) {
            EXPECT_FALSE(input->isReadOnlyAndConstInC());
            text += input->type()->toString() + (input == fcn->inputs().back() ? "" : ", ");
        }
        text += ")";
        if (fcn->numOutputs() == 1) text += " -> " + fcn->outputType(0)->toString();
        prototypes.push_back(text);
    }
    // Both functions are declared although only coverage is on and the generated check calls just
    // one of them.
    EXPECT_EQ(prototypes,
              (std::vector<std::string>{
                  "qv_data_range_error(opaque<DkStruct>, uint32, uint32, uint32, uint32, uint32)",
                  "tanduSigUpdateFcn(opaque<TanduQuorvelInstance>, uint32, double) -> uint32"}));
}

TEST(DataRange, WithBothModesADatumWithoutBoundsIsOnlyCovered) {
    Chart chart(kBoth);
    CG::Var* plain = chart.datum("plain", chart.types().doubleType(), std::nullopt, std::nullopt);
    chart.function("step", kActionFcn,
                   [&](Facade& f) { f.appendExprS(f.assignE(plain, f.constE(f.doubleC(4.0)))); });
    chart.run();
    ASSERT_EQ(chart.checkFcns().size(), 1U);
    // Run-time errors add nothing here for lack of a bound; coverage alone is the reason that the
    // check function exists.
    EXPECT_EQ(Chart::body(chart.checkFcns()[0]), "tanduSigUpdateFcn(cov, 7u, plain);");
}

/// Runs step once with the datum's writes instrumented and answers the calls of the run time.
std::vector<QvTest::ExternalCall> rangeErrors(Chart& aChart, CG::Fcn* aStep,
                                              std::vector<Value> const& aInputs) {
    // A new evaluator for each call, so neither values nor recorded calls carry over from one
    // input to the next.
    Evaluator run(&aChart.fChart.ctx());
    run.handle("qv_data_range_error", [](std::vector<Value> const&) { return Value(); });
    // Answers 0 in the type of the second argument, which is uint32 like the declared output.
    run.handle("tanduSigUpdateFcn",
               [&](std::vector<Value> const& aArgs) { return Value::integer(aArgs[1].type(), 0); });
    run.call(aStep, aInputs);
    std::vector<QvTest::ExternalCall> calls;
    // Coverage calls are recorded as external calls too and would spoil the counts, so they are
    // filtered out by name.
    for (QvTest::ExternalCall const& call : run.externalCalls())
        if (call.fName == "qv_data_range_error") calls.push_back(call);
    return calls;
}

TEST(DataRange, AValueOutsideTheBoundsIsReportedAtRunTime) {
    Chart chart(kRuntimeErrors);
    CG::Var* x = chart.datum("x", chart.types().doubleType(), 0.0, 10.0, 9);
    QV::ir::State owner = chart.fChart.state("owner");
    CG::Fcn* step = CG::FcnBuilder(chart.fChart.scope(), "step").create();
    // The input is not registered with the coder as a datum, so it gets no check on entry and a
    // report can only come from the write of x.
    CG::Var* u = step->addInput("u", chart.types().doubleType());
    chart.fChart.coder().setFcnInfo(step, {.fType = kActionFcn});
    CG::CoreConstructionFacade f(step, nullptr);
    CG::Expr* target = f.varE(x);
    // Gives the write a place that can be recognised, with offset 12 and length 3, to follow it
    // from the tag through the check function into the run-time call.
    chart.fChart.ctx().tags().set(
        target, CG::TagSourceLocation::category(),
        std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{owner->getTarid(), 12, 3, 0}));
    f.appendExprS(f.assignE(target, f.derefE(u)));
    chart.run();

    CG::Type* d = chart.types().doubleType();
    EXPECT_TRUE(rangeErrors(chart, step, {Value::floating(d, 5.0)}).empty());
    // The maximum itself is still allowed, and 10.5 is the first value tried that is not.
    EXPECT_TRUE(rangeErrors(chart, step, {Value::floating(d, 10.0)}).empty());
    std::vector<QvTest::ExternalCall> above = rangeErrors(chart, step, {Value::floating(d, 10.5)});
    ASSERT_EQ(above.size(), 1U);
    std::vector<std::uint64_t> args;
    // Starts at 1 to pass over dk, the run-time structure. The rest is tarid, offset, length, the
    // datum's number and the bound that was passed, so 10.5 gives 12, 3, 9 and 1 after the tarid.
    for (std::size_t i = 1; i < above[0].fInputs.size(); ++i)
        args.push_back(above[0].fInputs[i].asUnsigned());
    EXPECT_EQ(args, (std::vector<std::uint64_t>{owner->getTarid(), 12, 3, 9, 1}));
    std::vector<QvTest::ExternalCall> below = rangeErrors(chart, step, {Value::floating(d, -1.0)});
    ASSERT_EQ(below.size(), 1U);
    // Input 5 tells which bound was passed, and 0 stands for the minimum.
    EXPECT_EQ(below[0].fInputs[5].asUnsigned(), 0U);
}

TEST(DataRange, AMatrixReportsWhenAnyElementLiesBelowTheMinimum) {
    Chart chart(kRuntimeErrors);
    CG::Type* vector = chart.types().matrixType(chart.types().sint32Type(), {3});
    // Only a minimum is set, so a report can have no other cause than a value below 0.
    CG::Var* m = chart.datum("m", vector, 0.0, std::nullopt);
    CG::Fcn* step = CG::FcnBuilder(chart.fChart.scope(), "step").create();
    CG::Var* k = step->addInput("k", chart.types().sint32Type());
    chart.fChart.coder().setFcnInfo(step, {.fType = kActionFcn});
    CG::CoreConstructionFacade f(step, nullptr);
    // Writes one element of three. The check looks at the whole matrix, so the elements that are
    // not written have to be in range as well for the first expectation to hold.
    f.appendExprS(
        f.assignE(f.matrixElementRefE(f.varE(m), std::vector{f.targetIntE(2)}), f.derefE(k)));
    chart.run();
    CG::Type* i32 = chart.types().sint32Type();
    EXPECT_TRUE(rangeErrors(chart, step, {Value::integer(i32, 0)}).empty());
    // One element below the minimum leads to a single report for the datum.
    EXPECT_EQ(rangeErrors(chart, step, {Value::integer(i32, -1)}).size(), 1U);
}

// The bound and the coverage value refer to what p points to, not to the address. The write that
// starts the check is the assignment of the pointer.
TEST(DataRange, APointerDatumIsCheckedThroughItsTarget) {
    Chart chart(kBoth);
    CG::Type* d = chart.types().doubleType();
    CG::Var* p = chart.datum("p", chart.types().pointerType(d), std::nullopt, 10.0, 5);
    // Created without the chart builder, so z is no datum and nothing is checked for it directly.
    CG::Var* z = CG::VarFactory(&chart.fChart.ctx(), chart.fChart.scope()).createVar("z", d);
    CG::Fcn* step = chart.function("step", kActionFcn,
                                   [&](Facade& f) { f.appendExprS(f.assignE(p, f.varE(z))); });
    chart.run();
    Evaluator run(&chart.fChart.ctx());
    std::vector<double> covered;
    run.handle("qv_data_range_error", [](std::vector<Value> const&) { return Value(); });
    run.handle("tanduSigUpdateFcn", [&](std::vector<Value> const& aArgs) {
        covered.push_back(aArgs[2].asDouble());
        return Value::integer(aArgs[1].type(), 0);
    });
    // Set before the step runs. Once p points to z, the check finds 11 through the pointer, which
    // is above the maximum of 10.
    run.global(z) = Value::floating(d, 11.0);
    run.call(step);
    ASSERT_EQ(run.externalCalls().size(), 2U);
    // The error comes first and the coverage call second, in the order of the statements in the
    // check function.
    EXPECT_EQ(run.externalCalls()[0].fName, "qv_data_range_error");
    EXPECT_EQ(covered, std::vector<double>{11.0});
}

TEST(DataRange, FixedPointCoverageSeesTheStoredInteger) {
    Chart chart(kCoverage);
    // Signed, 16 bits wide, with a scale of 2 to the power of -2, so one unit of the stored
    // integer is worth 0.25.
    CG::Type* fixpt = chart.types().fixptType(true, 16, -2);
    CG::Var* q = chart.datum("q", fixpt, std::nullopt, std::nullopt);
    CG::Fcn* step = chart.function("step", kActionFcn, [&](Facade& f) {
        f.appendExprS(f.assignE(q, f.numericConstE(fixpt, 1.5)));
    });
    chart.run();
    Evaluator run(&chart.fChart.ctx());
    std::vector<double> covered;
    // The coverage function takes a double, so the stored integer arrives converted to 6.0 and not
    // as the real value 1.5.
    run.handle("tanduSigUpdateFcn", [&](std::vector<Value> const& aArgs) {
        covered.push_back(aArgs[2].asDouble());
        return Value::integer(aArgs[1].type(), 0);
    });
    run.call(step);
    // 1.5 with two fraction bits is stored as 6.
    EXPECT_EQ(covered, std::vector<double>{6.0});
}

// Each bound is held against the range of the datum's type: for int8 the minimum of -200 is warned
// about while the maximum of 100 passes. At the 64-bit limits the comparison has to be exact. 2^64
// - 2048 is the greatest double below 2^64 and fits into uint64, and -2^63 is itself the least
// int64, so neither gives a warning.
TEST(DataRange, BoundsThatTheTypeCannotHoldAreWarnedAboutExactly) {
    struct Row {
        char const* fType;
        std::optional<double> fMin;
        std::optional<double> fMax;
        char const* fWarning;
    };
    Row const rows[] = {
        {"int8", -200.0, 100.0, "DataMinimumValueOutOfRange(-200, chart/d, -128, 127, int8)"},
        {"int8", std::nullopt, 128.0, "DataMaximumValueOutOfRange(128, chart/d, -128, 127, int8)"},
        {"uint8", -1.0, 255.0, "DataMinimumValueOutOfRange(-1, chart/d, 0, 255, uint8)"},
        // 2^63 and 2^64 are doubles, one above the greatest value of the 64-bit types; as doubles
        // the greatest values would round up to them.
        {"int64", std::nullopt, 0x1p63,
         "DataMaximumValueOutOfRange(9223372036854775808, chart/d, -9223372036854775808, "
         "9223372036854775807, int64)"},
        {"uint64", std::nullopt, 0x1p64,
         "DataMaximumValueOutOfRange(18446744073709551616, chart/d, 0, 18446744073709551615, "
         "uint64)"},
        {"uint64", std::nullopt, 0x1p64 - 2048, nullptr},
        {"int64", -0x1p63, std::nullopt, nullptr},
        {"double", -1e300, 1e300, nullptr},
    };
    for (Row const& row : rows) {
        Chart chart(kRuntimeErrors);
        QvTest::IrReader reader(&chart.fChart.ctx());
        CG::Var* d = chart.datum("d", reader.readType(row.fType), row.fMin, row.fMax);
        // A write is needed for the transform to look at the datum, and assigning it to itself
        // works for all the types in the rows.
        CG::Fcn* fcn = chart.function("f", kActionFcn,
                                      [&](Facade& f) { f.appendExprS(f.assignE(d, f.derefE(d))); });
        chart.run();
        std::vector<std::string> expected;
        if (row.fWarning != nullptr) expected.emplace_back(row.fWarning);
        EXPECT_EQ(chart.warnings(), expected) << row.fType;
        // The datum is instrumented all the same.
        EXPECT_EQ(Chart::body(fcn), std::string("d = d; ") + kCheck) << row.fType;
    }
}

TEST(DataRange, SomeScopesHaveTheirBoundsUnvalidated) {
    for (std::uint32_t scope : {8U, 11U}) {
        Chart chart(kRuntimeErrors);
        // The same minimum of -200 on an int8 is warned about in the test above, so the scope is
        // what keeps the warning away.
        CG::Var* d = chart.datum("d", chart.types().sint8Type(), -200.0, std::nullopt);
        // Set on the model datum after it was made, because the number is tried as such and not
        // through one of the host's scope constants.
        chart.dataOf(d)->dataScope = scope;
        chart.function("f", kActionFcn,
                       [&](Facade& f) { f.appendExprS(f.assignE(d, f.derefE(d))); });
        chart.run();
        EXPECT_TRUE(chart.warnings().empty()) << "scope " << scope;
    }
}

TEST(DataRange, ABoundThatIsNoNumberIsABrokenInvariant) {
    Chart chart(kRuntimeErrors);
    CG::Var* d = chart.datum("d", chart.types().sint8Type(), std::nullopt, std::nullopt);
    // The datum is made without bounds and gets its maximum here, since datum() can only wrap
    // doubles. Three characters in a row are no numeric scalar, so the bound has no type that the
    // transform could work with.
    chart.dataOf(d)->getVariable()->fMaximum =
        std::shared_ptr<pxArray>(pxCreateNumericMatrix(1, 3, pxCHAR_CLASS, pxREAL));
    chart.function("f", kActionFcn, [&](Facade& f) { f.appendExprS(f.assignE(d, f.derefE(d))); });
    // Caught by hand instead of with EXPECT_THROW, because the message has to be examined as well.
    try {
        chart.run();
        // Reached only if run() returns normally.
        ADD_FAILURE() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        // Looks for the text of the failed condition, so that an assertion raised for another
        // reason does not pass for this one.
        EXPECT_NE(std::string(failure.what()).find("cgTypeOfPxArray != nullptr"), std::string::npos)
            << failure.what();
    }
}

} // namespace
