/*
 * Checks the transforms that pass matrix arguments by address to chosen callees: custom code
 * functions, and functions that live in the array run-time or external prototype scope. Most tests
 * compare printed bodies, and two also run the function in an evaluator to show that what the
 * callee writes reaches the caller's matrix. Where a column-major matrix meets a row-major
 * parameter, flip_majority is inserted before the transform runs, and the result goes through a
 * temporary that is copied back after the call.
 */
#include "type/TransformMatrixArgs.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

/// f, h and r are custom code; plain is not. r takes a row-major matrix, so that a column-major
/// argument comes flipped.
constexpr char kDecls[] =
    "double[3] m; double[2][2] a; struct S { double[3] v; double y; } s; double[3]* p; double x; "
    "fcn f(double[3], double[3], double); fcn h(double[3]) -> (double[3]); "
    "fcn hs(double[3]) -> (double); fcn r(double[2][2] rowmajor, double[2][2] rowmajor); "
    "fcn rv(double[2][2] rowmajor) -> (double); "
    "fcn plain(double[3]);";

constexpr char const* kCustomCode[] = {"f", "h", "hs", "r", "rv"};

/// r(a, a) once a's address is passed: each argument gets a temporary of its own.
constexpr char kTwiceThroughTemporaries[] =
    "temp = flip_majority(a); temp = flip_majority(a); r(&temp, &temp); "
    "a = flip_majority(temp); a = flip_majority(temp);";

CG::Fcn* global(CG::Fcn* aFcn, char const* aName) {
    // The cast is unchecked, so the name has to be that of a function.
    return static_cast<CG::Fcn*>(aFcn->ctx()->globalScope()->findByName(aName));
}

/// The custom-code transform on a function whose row-major arguments are flipped, as the chart's
/// IR gives them; the diagnostics go to aServices.
void customCodeArgs(CG::Fcn* aFcn, host::HostServices& aServices) {
    // The flips have to be in place first, since the transform is meant to meet arguments that are
    // already wrapped, such as flip_majority(a) for r.
    CG::transform::MajorityLoweringTools::makeMajorityTypeCorrect(
        aFcn, CG::transform::RemoveExistingFlipMajority::Keep, nullptr);
    QV::cdr::CtxCoder coder(aFcn->ctx(), {});
    // Only the listed names are marked. plain is not among them and keeps its default settings,
    // which is why its argument is expected to stay a value.
    for (char const* name : kCustomCode) {
        QV::cdr::FcnInfoSettings custom;
        custom.fIsCustomCodeFcn = true;
        coder.setFcnInfo(global(aFcn, name), custom);
    }
    QV::xform::TransformMatrixArgsForCustomCodeFcns(&aServices, &coder).processFcn(aFcn);
}

// The form used by the rewrite tables: each function gets services of its own, and a diagnostic
// from any of them fails the test.
QvTest::FcnRewrite customCodeArgs() {
    return [](CG::Fcn* aFcn) {
        host::HostServices services;
        customCodeArgs(aFcn, services);
        EXPECT_TRUE(services.errors().diagnostics().empty());
    };
}

// What matters is whether the argument has an address. In f(h(m), m, x) the m inside h and the
// second argument become &m, while the result of h is a value without an address and stays as it
// is.
TEST(TransformMatrixArgs, PassesEveryMatrixThatIsAReadOfAVariableOrAPartOfOneByAddress) {
    expectRewrites(kDecls,
                   {
                       {"f(m, s.v, x);", "f(&m, &s.v, x);"},
                       {"f((s).v, m, x);", "f(&s.v, &m, x);"},
                       // A result, a read through a pointer and a scalar stay as they are,
                       // beside arguments that are rewritten.
                       {"f(m + m, *p, x);", unchanged},
                       {"f(m + m, m, x);", "f(m + m, &m, x);"},
                       {"f(h(m), m, x);", "f(h(&m), &m, x);"},
                       {"plain(m);", unchanged},
                       // A column-major matrix reaches a row-major parameter through a
                       // row-major temporary, copied back after the call.
                       {"r(a, a);", kTwiceThroughTemporaries},
                       {"if (hs(m) > 0) { x = hs(m); }", "if (hs(&m) > 0) { x = hs(&m); }"},
                   },
                   customCodeArgs());
    // Without types nothing is known to be a matrix.
    expectRewrites(kDecls, {{"f(m, m, x);", unchanged}}, customCodeArgs(), QvTest::Typing::None);
}

TEST(TransformMatrixArgs, NeverTakesAFlipForATarget) {
    // Every callee passes the test, the flip's included: the flip still wraps the argument that
    // is passed by address, and only the layouts, made to agree afterwards, replace it.
    expectRewrites(kDecls, {{"r(a, a);", kTwiceThroughTemporaries}}, [](CG::Fcn* aFcn) {
        CG::transform::MajorityLoweringTools::makeMajorityTypeCorrect(
            aFcn, CG::transform::RemoveExistingFlipMajority::Keep, nullptr);
        host::HostServices services;
        // Calls the underlying function directly with a test that accepts each callee, so no coder
        // and no custom code settings take part in the choice.
        QV::xform::transformMatrixArgs(
            aFcn, [](CG::Fcn*) { return true; }, services.getErrorManager());
    });
}

/// f's custom code: answers the sum of the matrix it is given, and sets its element 1 to 7 when
/// it is given the matrix's address.
QvTest::Value sumAndWrite(QvTest::Evaluator& aRun, std::vector<QvTest::Value> const& aInputs) {
    QvTest::Value const& given = aInputs.at(0);
    // The kind of the input tells whether the caller passes the address, so one handler serves the
    // body both before and after the transform.
    bool byAddress = given.kind() == QvTest::Value::Kind::Pointer;
    QvTest::Value copy = given;
    // The reference is bound either to the caller's matrix, reached through the evaluator, or to
    // the local copy. A write through it can thus reach the caller only when an address was given.
    QvTest::Value& matrix = byAddress ? aRun.at(given) : copy;
    double sum = 0;
    for (QvTest::Value const& element : matrix.elements()) sum += element.asDouble();
    // The sum is complete before element 1 changes, so the elements 1, 2, 3 give 6 in both cases
    // and only the matrix shows which way it was passed.
    if (byAddress) matrix.at({1}) = QvTest::Value::floating(matrix.at({1}).type(), 7.0);
    return QvTest::Value::floating(matrix.at({0}).type(), sum);
}

TEST(TransformMatrixArgs, TheCalleeReadsTheMatrixThroughItsAddressAndWritesReachIt) {
    QvTest::ReadResult read = QvTest::readFcn("in double[3] b; out double[3] m; out double x; "
                                              "fcn hs(double[3]) -> (double);",
                                              "m = b; x = hs(m);");
    // read is captured by reference, so each call evaluates the body as it is at that moment, and
    // the new evaluator keeps the two runs from sharing any state.
    auto runOn = [&read] {
        QvTest::Evaluator run(read.fCtx.get());
        // The handler refers to the evaluator that it is registered with, so it must not be called
        // after runOn has returned.
        run.handle("hs", [&run](std::vector<QvTest::Value> const& aInputs) {
            return sumAndWrite(run, aInputs);
        });
        QvTest::Value b =
            QvTest::Value::zero(QvTest::IrReader(read.fCtx.get()).readType("double[3]"));
        // Fills b with 1, 2, 3; the body copies it to m, whose element 1 is therefore 2 until the
        // callee overwrites it.
        for (std::uint64_t i = 0; i < 3; ++i)
            b.at({i}) = QvTest::Value::floating(b.at({i}).type(), static_cast<double>(i + 1));
        return run.call(read.fFcn, {b});
    };
    std::vector<QvTest::Value> before = runOn();
    ASSERT_EQ(before.size(), 2U);
    // The outputs come in the order of their declaration, m at 0 and x at 1. Before the transform
    // the callee gets a value, so m keeps its 2.
    EXPECT_EQ(before[1].asDouble(), 6.0);
    EXPECT_EQ(before[0].at({1}).asDouble(), 2.0);

    host::HostServices services;
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    QV::cdr::FcnInfoSettings custom;
    custom.fIsCustomCodeFcn = true;
    coder.setFcnInfo(global(read.fFcn, "hs"), custom);
    QV::xform::TransformMatrixArgsForCustomCodeFcns(&services, &coder).processFcn(read.fFcn);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "m = b; x = hs(&m);");

    std::vector<QvTest::Value> after = runOn();
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[1].asDouble(), 6.0);
    // The 7 written by the callee is now in m, while the sum above is the same as before the
    // transform.
    EXPECT_EQ(after[0].at({1}).asDouble(), 7.0);
}

TEST(TransformMatrixArgs, AColumnMajorMatrixPassedByAddressReachesTheCalleeRowMajor) {
    QvTest::ReadResult read =
        QvTest::readFcn("in double[2][2] b; out double[2][2] a; out double x; "
                        "fcn rv(double[2][2] rowmajor) -> (double);",
                        "a = b; x = rv(a);");
    // rv reads its matrix in storage order, as C code would: place 1 of a row-major [2][2] is
    // (0, 1). Given an address, it sets place 2, (1, 0), to 9.
    auto runOn = [&read] {
        QvTest::Evaluator run(read.fCtx.get());
        run.handle("rv", [&run](std::vector<QvTest::Value> const& aInputs) {
            QvTest::Value const& given = aInputs.at(0);
            bool byAddress = given.kind() == QvTest::Value::Kind::Pointer;
            QvTest::Value copy = given;
            QvTest::Value& matrix = byAddress ? run.at(given) : copy;
            // Taken as a copy before place 2 is written, so the answer is what the callee found on
            // entry.
            QvTest::Value place1 = matrix.elements()[1];
            if (byAddress) matrix.elements()[2] = QvTest::Value::floating(place1.type(), 9.0);
            return place1;
        });
        QvTest::Value b =
            QvTest::Value::zero(QvTest::IrReader(read.fCtx.get()).readType("double[2][2]"));
        // With 5 at (0, 1) and 7 at (1, 0) the two layouts can be told apart: the elements are 0,
        // 7, 5, 0 in column-major order and 0, 5, 7, 0 in row-major order. A callee that received
        // the matrix without a flip would answer 7 from place 1 instead of 5.
        b.at({0, 1}) = QvTest::Value::floating(b.at({0, 1}).type(), 5.0);
        b.at({1, 0}) = QvTest::Value::floating(b.at({1, 0}).type(), 7.0);
        return run.call(read.fFcn, {b});
    };
    host::HostServices services;
    customCodeArgs(read.fFcn, services);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "a = b; temp = flip_majority(a); x = rv(&temp); "
                                            "a = flip_majority(temp);");
    std::vector<QvTest::Value> after = runOn();
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[1].asDouble(), 5.0);
    // The callee wrote its 9 into the temporary, so it gets to (1, 0) of a only through the flip
    // back after the call. Without that last statement a would still hold 7 there.
    EXPECT_EQ(after[0].at({1, 0}).asDouble(), 9.0);
    EXPECT_EQ(after[0].at({0, 1}).asDouble(), 5.0);
}

TEST(TransformMatrixArgs, ReportsATargetCallWhoseResultIsExpandedAndRewritesItAllTheSame) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "m = expand<double[3]>(hs(m)); hs(m);");
    host::HostServices services;
    customCodeArgs(read.fFcn, services);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "m = expand<double[3]>(hs(&m)); hs(&m);");
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});
    auto const& diagnostics = services.errors().diagnostics();
    // hs answers a scalar, which the first statement expands to fill m. Only that call is
    // reported; the second, whose result is not used, is rewritten without a diagnostic.
    ASSERT_EQ(diagnostics.size(), 1U);
    EXPECT_EQ(diagnostics[0].fMessage.component(), "Quorvel:TypeChecking");
    EXPECT_EQ(diagnostics[0].fMessage.identifier(), "CustomCodeFcnUsedInMatrixContext");
    EXPECT_TRUE(CG::CallExpr::isa(diagnostics[0].fNode));
}

/// A prototype g(double[3]) in aScope.
CG::Fcn* prototypeIn(CG::Scope* aScope, CG::Type* aMatrix) {
    // The name is the same for whichever scope is given, so the scope is what tells one such
    // function from another.
    CG::FcnBuilder builder(aScope, "g");
    builder.createInput("u", aMatrix);
    builder.setIsPrototype(true);
    return builder.create();
}

TEST(TransformMatrixArgs, TheScopeTransformsTakeOnlyFunctionsOfTheirOwnScope) {
    enum class Target { PxArray, External };
    for (Target target : {Target::PxArray, Target::External})
        for (bool inOwnScope : {true, false}) {
            // A new context for each of the four cases keeps a g made for one case out of the
            // scopes of the next.
            CG::Ctx ctx;
            QV::cdr::CtxCoder coder(&ctx, {});
            CG::Fcn* step = CG::FcnBuilder(ctx.globalScope(), "step").create();
            CG::CoreConstructionFacade facade(step, nullptr);
            CG::Var* m = facade.localV("m", QvTest::IrReader(&ctx).readType("double[3]"));
            // own is the scope that the transform under test serves, and elsewhere is the one that
            // the other transform serves. The argument is expected to become &m only when the
            // callee is in own.
            CG::Scope* own = target == Target::PxArray ? coder.getScopeForPxArrayFcns()
                                                       : coder.getScopeForExternalPrototypes();
            // A function of the same name elsewhere, the other scope included, is another one.
            CG::Scope* elsewhere = target == Target::PxArray ? coder.getScopeForExternalPrototypes()
                                                             : coder.getScopeForPxArrayFcns();
            CG::Fcn* callee = prototypeIn(inOwnScope ? own : elsewhere, m->type());
            // The argument is built as a read of the variable m, the form that can be passed by
            // its address.
            facade.appendExprS(facade.callE(callee, {facade.derefE(m)}));
            host::HostServices services;
            if (target == Target::PxArray)
                QV::xform::TransformMatrixArgsForPxArrayFcns(&services, &coder).processFcn(step);
            else
                QV::xform::TransformMatrixArgsForSpecialScopeFcns(&services, &coder)
                    .processFcn(step);
            EXPECT_EQ(QvTest::bodyText(step->cfg()), inOwnScope ? "g(&m);" : "g(m);")
                << (target == Target::PxArray ? "array run time" : "external prototypes");
        }
    // The cases above construct the transforms directly, so their registration under these names
    // is checked separately.
    for (char const* name :
         {"TransformMatrixArgsForCustomCodeFcns", "TransformMatrixArgsForPxArrayFcns",
          "TransformMatrixArgsForSpecialScopeFcns"})
        EXPECT_TRUE(QV::xform::Dictionary::get().contains(name)) << name;
}

} // namespace
