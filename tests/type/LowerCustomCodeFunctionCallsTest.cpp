#include "type/LowerCustomCodeFunctionCalls.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

/// g, h and v take element pointers, k a pointer to the matrix; w takes a pointer to the matrix,
/// then element pointers for every further input; r and rv take a row-major matrix, so that a
/// column-major argument is flipped. All but plain are custom code.
constexpr char kDecls[] =
    "double[3] m; double[2][2] a; double x; int32 i; "
    "fcn g(double*); fcn h(double*) -> (double); fcn k(double[3]*); "
    "fcn v(double, double*, ...); fcn w(double[3]*, double*, ...); "
    "fcn r(double[2][2] rowmajor); fcn rv(double[2][2] rowmajor) -> (double); "
    "fcn plain(double*); fcn s(double); fcn mo(double*) -> (double y1, double y2);";

constexpr char const* kCustomCode[] = {"g", "h", "k", "v", "w", "r", "rv", "s", "mo"};

CG::Fcn* global(CG::Fcn* aFcn, char const* aName) {
    return static_cast<CG::Fcn*>(aFcn->ctx()->globalScope()->findByName(aName));
}

/// Marks the custom-code functions and the function itself in aCoder.
void describe(CG::Fcn* aFcn, QV::cdr::CtxCoder& aCoder, bool aEligible = true) {
    QV::cdr::FcnInfoSettings own;
    own.fEligibleForTransforms = aEligible;
    aCoder.setFcnInfo(aFcn, own);
    for (char const* name : kCustomCode) {
        CG::Fcn* callee = global(aFcn, name);
        if (callee == nullptr) continue;
        QV::cdr::FcnInfoSettings custom;
        custom.fIsCustomCodeFcn = true;
        aCoder.setFcnInfo(callee, custom);
    }
}

/// Lays out the arguments of row-major parameters as the chart's IR gives them: flipped.
void flipArguments(CG::Fcn* aFcn) {
    CG::transform::MajorityLoweringTools::makeMajorityTypeCorrect(
        aFcn, CG::transform::RemoveExistingFlipMajority::Keep, nullptr);
}

/// Marks the library functions that aFcn calls as custom code too, as a coder might.
void describeLibraryCalls(CG::Fcn* aFcn, QV::cdr::CtxCoder& aCoder) {
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
            if (CG::LibraryFcn::isa(call->calleeFcnOrNull())) {
                QV::cdr::FcnInfoSettings custom;
                custom.fIsCustomCodeFcn = true;
                aCoder.setFcnInfo(call->calleeFcnOrNull(), custom);
            }
}

QvTest::FcnRewrite lowerCalls(bool aEligible = true, bool aLibraryIsCustomCode = false) {
    return [aEligible, aLibraryIsCustomCode](CG::Fcn* aFcn) {
        flipArguments(aFcn);
        QV::cdr::CtxCoder coder(aFcn->ctx(), {});
        describe(aFcn, coder, aEligible);
        if (aLibraryIsCustomCode) describeLibraryCalls(aFcn, coder);
        host::HostServices services;
        QV::xform::LowerCustomCodeFunctionCalls(&services, &coder).processFcn(aFcn);
    };
}

TEST(LowerCustomCodeFunctionCalls, PassesAMatrixReadInTheFormItsParameterAsksFor) {
    expectRewrites(kDecls,
                   {
                       {"g(m);", "g(&m[0]);"},
                       {"g(a);", "g(&a[0, 0]);"},
                       {"k(m);", "k(&m);"},
                       {"x = h(m) + h(m);", "x = h(&m[0]) + h(&m[0]);"},
                       // Further inputs of a variadic function take the last parameter's form.
                       {"v(x, m, m, x);", "v(x, &m[0], &m[0], x);"},
                       {"w(m, m, m);", "w(&m, &m[0], &m[0]);"},
                       // Only custom code, and only matrices.
                       {"plain(m);", unchanged},
                       {"s(x); g(&x);", unchanged},
                       {"[x, x] = mo(m);", "[x, x] = mo(&m[0]);"},
                   },
                   lowerCalls());
}

TEST(LowerCustomCodeFunctionCalls, ComputesAnyOtherMatrixIntoATemporaryBeforeTheStatement) {
    expectRewrites(
        kDecls,
        {
            {"g(m + m);", "temp = m + m; g(&temp[0]);"},
            {"k(m + m);", "temp = m + m; k(&temp);"},
            {"if (h(m + m) > 0) { x = 1; }", "temp = m + m; if (h(&temp[0]) > 0) { x = 1; }"},
            // The end of a loop is read on entry and after every round.
            {"for (i = 0; i < h(m + m); i += 1) { x = 1; }",
             "temp = m + m; for (i = 0; i < h(&temp[0]); i += 1) { x = 1; temp = m + "
             "m; }"},
        },
        lowerCalls());
}

TEST(LowerCustomCodeFunctionCalls, CopiesAFlippedMatrixBackOnEveryWayOutOfItsStatement) {
    expectRewrites(kDecls,
                   {
                       {"r(a);", "temp = flip_majority(a); r(&temp); a = flip_majority(temp);"},
                       {"if (rv(a) > 0) { x = 1; }",
                        "temp = flip_majority(a); if (rv(&temp) > 0) { a = flip_majority(temp); "
                        "x = 1; } else { a = flip_majority(temp); }"},
                       // The loop's test reads its end: the copy goes on both of the test's ways.
                       {"for (i = 0; i < rv(a); i += 1) { x = 1; }",
                        "temp = flip_majority(a); for (i = 0; i < rv(&temp); i += 1) { a = "
                        "flip_majority(temp); x = 1; temp = flip_majority(a); } a = "
                        "flip_majority(temp);"},
                   },
                   lowerCalls());
    // A flip is never rewritten itself, even when the coder calls it custom code.
    expectRewrites(kDecls,
                   {{"r(a);", "temp = flip_majority(a); r(&temp); a = flip_majority(temp);"}},
                   lowerCalls(true, true));
}

TEST(LowerCustomCodeFunctionCalls, LeavesAReinterpretingCallAlone) {
    QvTest::ReadResult read = QvTest::readFcn("double[3] m; double[3] n;", "");
    CG::Type* matrix = QvTest::IrReader(read.fCtx.get()).readType("double[3]");
    CG::ScopedPool pool(read.fCtx.get());
    CG::Fcn* reinterp = CG::transform::MajorityLoweringTools(read.fCtx.get(), pool.pool())
                            .buildReinterpCastFcn(matrix, matrix);
    CG::CoreConstructionFacade facade(read.fFcn, nullptr);
    facade.appendExprS(facade.assignE(
        read.fFcn->localScope()->findVar("n"),
        facade.callE(reinterp, {facade.derefE(read.fFcn->localScope()->findVar("m"))})));
    std::string before = QvTest::bodyText(read.cfg());
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    describe(read.fFcn, coder);
    describeLibraryCalls(read.fFcn, coder);
    ASSERT_TRUE(coder.isCustomCodeFcn(reinterp));
    host::HostServices services;
    QV::xform::LowerCustomCodeFunctionCalls(&services, &coder).processFcn(read.fFcn);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), before);
}

TEST(LowerCustomCodeFunctionCalls, AnInputBeyondTheParametersOfAFixedSignatureIsABrokenInvariant) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "");
    CG::CoreConstructionFacade facade(read.fFcn, nullptr);
    CG::Var* m = read.fFcn->localScope()->findVar("m");
    facade.appendExprS(facade.callE(global(read.fFcn, "g"), {facade.derefE(m), facade.derefE(m)}));
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    describe(read.fFcn, coder);
    host::HostServices services;
    try {
        QV::xform::LowerCustomCodeFunctionCalls(&services, &coder).processFcn(read.fFcn);
        FAIL() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(failure.message().find("aIndex >= 0 && aIndex < fSize"), std::string::npos)
            << failure.message();
    }
}

TEST(LowerCustomCodeFunctionCalls, LeavesFunctionsThatAreNotEligibleAlone) {
    expectRewrites(kDecls, {{"g(m); g(m + m);", unchanged}}, lowerCalls(false));
    CG::Ctx ctx;
    QV::cdr::CtxCoder none(&ctx, {});
    EXPECT_TRUE(QV::xform::LowerCustomCodeFunctionCalls::skip(nullptr, &none));
    QV::cdr::CtxCoder some(&ctx, {.fHasCustomCode = true});
    EXPECT_FALSE(QV::xform::LowerCustomCodeFunctionCalls::skip(nullptr, &some));
    EXPECT_TRUE(QV::xform::Dictionary::get().contains("LowerCustomCodeFunctionCalls"));
}

/// The custom code of the run: rv reads element (0, 1) of the matrix it is given and answers it,
/// and writes 42 to element (1, 0) when it is given the matrix's address.
QvTest::Value readAndWrite(QvTest::Evaluator& aRun, std::vector<QvTest::Value> const& aInputs) {
    QvTest::Value const& given = aInputs.at(0);
    bool byAddress = given.kind() == QvTest::Value::Kind::Pointer;
    QvTest::Value copy = given;
    QvTest::Value& matrix = byAddress ? aRun.at(given) : copy;
    double seen = matrix.at({0, 1}).asDouble();
    if (byAddress) matrix.at({1, 0}) = QvTest::Value::floating(matrix.at({1, 0}).type(), 42.0);
    return QvTest::Value::floating(matrix.at({0, 1}).type(), seen);
}

/// Runs aFcn on an input b that is zero but for b(0, 1) = aElement; answers a and x.
std::vector<QvTest::Value> runOnElement(CG::Fcn* aFcn, double aElement) {
    QvTest::Evaluator run(aFcn->ctx());
    run.handle("rv", [&run](std::vector<QvTest::Value> const& aInputs) {
        return readAndWrite(run, aInputs);
    });
    QvTest::Value b = QvTest::Value::zero(QvTest::IrReader(aFcn->ctx()).readType("double[2][2]"));
    b.at({0, 1}) = QvTest::Value::floating(b.at({0, 1}).type(), aElement);
    return run.call(aFcn, {b});
}

TEST(LowerCustomCodeFunctionCalls, TheCalleeSeesTheMatrixAndItsWritesReachItOnBothBranches) {
    for (double element : {5.0, -5.0}) {
        QvTest::ReadResult read =
            QvTest::readFcn("in double[2][2] b; out double[2][2] a; out double x; "
                            "fcn rv(double[2][2] rowmajor) -> (double);",
                            "a = b; if (rv(a) > 0) { x = 1; } else { x = 2; }");
        flipArguments(read.fFcn);
        double branch = element > 0 ? 1.0 : 2.0;
        // Passed by value, the callee's write is lost.
        std::vector<QvTest::Value> before = runOnElement(read.fFcn, element);
        ASSERT_EQ(before.size(), 2U);
        EXPECT_EQ(before[1].asDouble(), branch);
        EXPECT_EQ(before[0].at({1, 0}).asDouble(), 0.0);

        QV::cdr::CtxCoder coder(read.fCtx.get(), {});
        describe(read.fFcn, coder);
        host::HostServices services;
        QV::xform::LowerCustomCodeFunctionCalls(&services, &coder).processFcn(read.fFcn);
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});

        std::vector<QvTest::Value> after = runOnElement(read.fFcn, element);
        ASSERT_EQ(after.size(), 2U);
        EXPECT_EQ(after[1].asDouble(), branch);
        EXPECT_EQ(after[0].at({0, 1}).asDouble(), element);
        EXPECT_EQ(after[0].at({1, 0}).asDouble(), 42.0) << "on the branch of " << element;
    }
}

TEST(LowerCustomCodeFunctionCalls, AStatementsOwnWriteOfTheFlippedMatrixFollowsTheCopyBack) {
    QvTest::ReadResult read =
        QvTest::readFcn("in double[2][2] b; out double[2][2] a; out double x; "
                        "fcn rv(double[2][2] rowmajor) -> (double);",
                        "a = b; a[0, 0] = rv(a);");
    flipArguments(read.fFcn);
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    describe(read.fFcn, coder);
    host::HostServices services;
    QV::xform::LowerCustomCodeFunctionCalls(&services, &coder).processFcn(read.fFcn);
    // The call's result waits in a temporary of its own while the matrix gets the callee's writes.
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "a = b; temp = flip_majority(a); temp = rv(&temp); "
                                            "a = flip_majority(temp); a[0, 0] = temp;");
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});
    std::vector<QvTest::Value> after = runOnElement(read.fFcn, 5.0);
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[0].at({0, 0}).asDouble(), 5.0);
    EXPECT_EQ(after[0].at({1, 0}).asDouble(), 42.0);
    EXPECT_EQ(after[0].at({0, 1}).asDouble(), 5.0);
}

/// rv's custom code for the loops: adds 1 to element (1, 0) of the matrix whose address it is
/// given, and answers element (0, 1).
QvTest::Value countCalls(QvTest::Evaluator& aRun, std::vector<QvTest::Value> const& aInputs) {
    QvTest::Value& matrix = aRun.at(aInputs.at(0));
    QvTest::Value& count = matrix.at({1, 0});
    count = QvTest::Value::floating(count.type(), count.asDouble() + 1);
    return matrix.at({0, 1});
}

TEST(LowerCustomCodeFunctionCalls, AFlippedMatrixInALoopHeadSeesEveryCallAndKeepsTheBodysWrites) {
    struct Row {
        char const* fBody;
        /// The calls of rv, or what the body wrote last.
        double fCount;
    };
    // rv answers 1: the end is tested four times, the step taken three times; the body's reset
    // of a is the last write after the start's call.
    Row const rows[] = {
        {"for (i = 0; i < rv(a) + 2; i += 1) { x = x + 1; }", 4},
        {"for (i = 0; i < 3; i += rv(a)) { x = x + 1; }", 3},
        {"for (i = rv(a); i < 3; i += 1) { a = b; x = x + 1; }", 0},
        {"for (i = rv(a); i < 3; i += 1) { x = x + 1; }", 1},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read =
            QvTest::readFcn("in double[2][2] b; out double[2][2] a; out double x; int32 i; "
                            "fcn rv(double[2][2] rowmajor) -> (double);",
                            std::string("a = b; ") + row.fBody);
        flipArguments(read.fFcn);
        QV::cdr::CtxCoder coder(read.fCtx.get(), {});
        describe(read.fFcn, coder);
        host::HostServices services;
        QV::xform::LowerCustomCodeFunctionCalls(&services, &coder).processFcn(read.fFcn);
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBody;

        QvTest::Evaluator run(read.fCtx.get());
        run.handle("rv", [&run](std::vector<QvTest::Value> const& aInputs) {
            return countCalls(run, aInputs);
        });
        QvTest::Value b =
            QvTest::Value::zero(QvTest::IrReader(read.fCtx.get()).readType("double[2][2]"));
        b.at({0, 1}) = QvTest::Value::floating(b.at({0, 1}).type(), 1.0);
        std::vector<QvTest::Value> outputs = run.call(read.fFcn, {b});
        ASSERT_EQ(outputs.size(), 2U);
        EXPECT_EQ(outputs[0].at({1, 0}).asDouble(), row.fCount) << row.fBody;
        EXPECT_EQ(outputs[0].at({0, 1}).asDouble(), 1.0) << row.fBody;
    }
}

} // namespace
