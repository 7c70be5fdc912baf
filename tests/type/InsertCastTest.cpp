/*
 * Reads small function bodies as text, runs the cast insertion transform over them and checks the
 * casts, comparisons and expansions it adds. A body goes through the reader to insertCasts, which
 * builds a coder from a CastSetup, lets fPrepare adjust the nodes and runs the transform. Table
 * tests compare the function's text before and after through casts(), while tests of flags,
 * rounding or locations use run() and look at the nodes themselves. What the text cannot express,
 * such as marks, tags, empty slots or error types, has to be set in fPrepare, because that runs
 * before the transform.
 */
#include "type/InsertCastAfterTypeChecking.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "helper/Utils.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "type/TypeException.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

// Shared by all tests but the weak typing one, so changing a type here changes the expected text
// of many rows. The fixed-point names carry their fraction bits: fx (sfix16_En4) has four, while
// fi32 (sfix32) has none and holds whole numbers, which is why the two often behave differently
// below.
constexpr char kDecls[] =
    "int8 i8; uint8 u8; int16 i16; int32 a, b; uint32 u; double y; single s; boolean f; "
    "double[3] m; single[3] ms; boolean[3] fm; int16[3] m16; int16[2][2] n16; single[4] ms4; "
    "complex<double> c; sfix16_En4 fx; ufix8_En2 fu; sfix32 fi32; enum E { A, B } e; "
    "opaque<pxArray> px; unknown q; int32* pi; sfix16_En4[3] fxm; complex<sfix16_En4> cfx; "
    "enum E[3] em; "
    "fcn takeSingle(single); fcn scale2(double, double) -> (double); fcn h(int32) -> (int32 y1, "
    "int32 y2); fcn takePx(opaque<pxArray>); fcn log(int16, ...);";

/// What a run of cast insertion sees of its chart, its target and the function.
struct CastSetup {
    // When false, the coder gets no chart at all, so the three chart settings that follow and
    // fWeakTyping have no way to reach the transform.
    bool fHasChart = true;
    bool fSaturate = false;
    bool fClearMarks = false;
    bool fWeakTyping = false;
    bool fFormalVerification = false;
    bool fHasFcnInfo = true;
    bool fEligible = true;
    // The kind goes into the function information, so it has no effect when fHasFcnInfo is false.
    QV::CdrFcnTypeEnum fKind = 0;
    QV::cdr::CodingSettings fCoding{};
    /// Runs before the casts, for what the text cannot say.
    std::function<void(CG::Fcn*, QV::cdr::CtxCoder&)> fPrepare;
};

// The settings are all in place before the transform is built. The coder, the chart coder and the
// services are locals, so nothing read from the function after the return may depend on them.
void insertCasts(CG::Fcn* aFcn, CastSetup const& aSetup) {
    CG::Ctx* ctx = aFcn->ctx();
    ctx->tessivAnalysisOptions().setEnabled(aSetup.fFormalVerification);
    QV::cdr::CtxCoder coder(ctx, aSetup.fCoding);
    auto* chartImpl = new QV::ir::Chart::Impl();
    chartImpl->saturateOnIntegerOverflow = aSetup.fSaturate;
    chartImpl->clearExplicitCastMarks = aSetup.fClearMarks;
    chartImpl->weakTypingEnabled = aSetup.fWeakTyping;
    QV::cdr::ChartCoder chartCoder{QV::ir::Chart(chartImpl)};
    if (aSetup.fHasChart) coder.setChartCoder(&chartCoder);
    if (aSetup.fHasFcnInfo) {
        QV::cdr::FcnInfoSettings info;
        info.fType = aSetup.fKind;
        info.fEligibleForTransforms = aSetup.fEligible;
        coder.setFcnInfo(aFcn, info);
    }
    // Comes after the chart and function information are set, so a test can add to the coder as
    // well as change nodes. The test for emptiness is needed because calling an empty
    // std::function throws.
    if (aSetup.fPrepare) aSetup.fPrepare(aFcn, coder);
    host::HostServices services;
    QV::xform::InsertCastAfterTypeChecking(&services, &coder).processFcn(aFcn);
}

// The returned function owns its copy of the setup, so it can be built from a temporary and
// applied to one row after another.
QvTest::FcnRewrite casts(CastSetup aSetup = {}) {
    return [setup = std::move(aSetup)](CG::Fcn* aFcn) { insertCasts(aFcn, setup); };
}

/// The nodes of a class in the function, in statement order and post order within each.
template <class T>
std::vector<T*> nodesOf(CG::Fcn* aFcn) {
    // The list is complete before the caller sees it, so callers may retype nodes or empty their
    // slots while looping over it. Post order puts an operand before its parent: in (enum
    // E)(int32)y the int32 cast is at index 0 and the enumeration cast at index 1.
    std::vector<T*> nodes;
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (T* node : CG::postOrder<T>(stmt)) nodes.push_back(node);
    return nodes;
}

/// A function read on its own, with casts inserted.
struct CastRun {
    // Kept with the run because the function and the node pointers taken from it belong to what
    // was read. A test must hold on to the CastRun for as long as it uses such pointers.
    QvTest::ReadResult fRead;
    // Searches the function again at each call, and finds casts written in the body as well as
    // inserted ones.
    std::vector<CG::CastExpr*> casts() { return nodesOf<CG::CastExpr>(fRead.fFcn); }
    std::string body() const { return QvTest::bodyText(fRead.cfg()); }
};

CastRun run(char const* aBody, CastSetup const& aSetup = {}) {
    CastRun result{QvTest::readFcn(kDecls, aBody)};
    insertCasts(result.fRead.fFcn, aSetup);
    return result;
}

/// The failed condition of a run that breaks an invariant; empty when none failed.
std::string failedCondition(char const* aBody) {
    // Only assertion failures are turned into text; any other exception leaves the helper and
    // fails the test. With no failure the result is empty, so a search for a condition in it finds
    // nothing.
    try {
        run(aBody);
    } catch (foundation::AssertionFailure const& failure) {
        return failure.what();
    }
    return {};
}

// The body holds an assignment and a condition that would both change under the default setup, to
// a = (int32)y and y != 0u8, so unchanged text shows that the function was skipped.
TEST(InsertCast, LeavesFunctionsWithoutInformationOrNotEligibleAlone) {
    CastSetup none;
    none.fHasFcnInfo = false;
    CastSetup notEligible;
    notEligible.fEligible = false;
    for (CastSetup const& setup : {none, notEligible})
        expectRewrites(kDecls, {{"a = y; if (y) {}", unchanged}}, casts(setup));
}

// Takes the route through the dictionary, factory and scope instead of calling processFcn directly
// as insertCasts does.
TEST(InsertCast, IsRegisteredUnderItsNameAndRunsOnEveryFunctionOfTheScope) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = y;");
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    // Function information is required even with default settings, since a function without any is
    // left alone.
    coder.setFcnInfo(read.fFcn, {});
    host::HostServices services;
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("InsertCastAfterTypeChecking");
    EXPECT_EQ(factory->getName(), "InsertCastAfterTypeChecking");
    EXPECT_FALSE(factory->skip(&services, &coder));
    // The scope passed is the global one, so the changed body also shows that the transform found
    // the function from there.
    factory->create(&services, &coder)->apply(read.fCtx->globalScope());
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "a = (int32)y;");
}

// Bitwise and modulo operands are cast to the type of the node: i8 & u8 is an int32 node, so both
// sides become int32. Logical operands must be boolean, so a number is compared with zero, while
// f, already boolean, stays as it is.
TEST(InsertCast, BringsOperandsToTheNodesTypeForBitwiseLogicalAndModuloNodes) {
    expectRewrites(kDecls,
                   {
                       {"a = i8 & u8;", "a = (int32)i8 & (int32)u8;"},
                       {"a = a | u8; a = a ^ a;", "a = a | (int32)u8; a = a ^ a;"},
                       {"a = ~i16;", "a = ~(int32)i16;"},
                       {"a = b % u8;", "a = b % (int32)u8;"},
                       {"f = a && y;", "f = a != 0u8 && y != 0u8;"},
                       {"f = f || a;", "f = f || a != 0u8;"},
                       {"f = !y;", "f = !(y != 0u8);"},
                       // A node of unknown type wants nothing of its operands.
                       {"q = q & a; q = q + a; q = q << y;", unchanged},
                   },
                   casts());
}

// Unlike the bitwise nodes, a plain difference in number type is accepted: i8 + y stays mixed.
// Only a scalar beside a matrix, a real beside a complex value, an enumeration, a px operand or an
// unknown operand of a double node leads to a change.
TEST(InsertCast, ArithmeticKeepsEachOperandsNumberTypeAndAdjustsShapeComplexityAndEnumerations) {
    expectRewrites(kDecls,
                   {
                       {"y = i8 + y;", unchanged},
                       {"m = y + m;", "m = expand<double[3]>(y) + m;"},
                       {"a = e + 1;", "a = (int32)e + 1;"},
                       {"a = -e;", "a = -(int32)e;"},
                       {"c = c + y;", "c = c + (complex<double>)y;"},
                       {"y = q + y;", "y = (double)q + y;"},
                       {"s = q + s;", unchanged},
                       {"y = px * y;", "y = (double)px * y;"},
                   },
                   casts());
}

// Two casts appear where one would seem enough: s = px first makes a double and then a single.
// When the target is double itself, the first cast already finishes the conversion.
TEST(InsertCast, APxArrayValueGoesToAnyNumberButDoubleThroughDoubleShapedAsTheTarget) {
    expectRewrites(kDecls,
                   {
                       {"y = px;", "y = (double)px;"},
                       {"s = px;", "s = (single)(double)px;"},
                       {"fx = px;", "fx = (sfix16_En4)(double)px;"},
                       // The first rule that fits gives the one intermediate cast: no integer
                       // follows the double on the way to an enumeration.
                       {"e = px;", "e = (enum E)(double)px;"},
                       {"f = px;", "f = (double)px != 0u8;"},
                       // Wanted as a matrix, it is cast to the matrix itself, not expanded.
                       {"m = px;", "m = (double[3])px;"},
                       // An arithmetic operand takes the node's type, shape included.
                       {"s = px * s;", "s = (single)(double)px * s;"},
                       {"m = px + m;", "m = (double[3])px + m;"},
                       {"takeSingle(px);", "takeSingle((single)(double)px);"},
                       {"m = px ? m : y;",
                        "m = (double[3])px != expand<double[3]>(0u8) ? m : expand<double[3]>(y);"},
                   },
                   casts());
}

// The intermediate double takes its shape from the source here, not from the target: fxm has three
// elements, so it passes through double[3] although px has no matrix type.
TEST(InsertCast, AFractionGoesToThePxArrayTypeThroughDoubleShapedAsItself) {
    expectRewrites(
        kDecls,
        {
            {"px = fx;", "px = (opaque<pxArray>)(double)fx;"},
            {"px = fxm;", "px = (opaque<pxArray>)(double[3])fxm;"},
            {"takePx(fx);", "takePx((opaque<pxArray>)(double)fx);"},
            // Integral values need no double on the way.
            {"px = a; px = fi32;", "px = (opaque<pxArray>)a; px = (opaque<pxArray>)fi32;"},
        },
        casts());
}

// What matters is whether the target has fraction bits: fx has four and needs the double, while
// fi32 has none and takes q without any cast. For cfx the intermediate type is complex as well.
TEST(InsertCast, AnUnknownValueGoesToAFractionThroughDoubleShapedAsTheTarget) {
    expectRewrites(kDecls,
                   {
                       {"fx = q;", "fx = (sfix16_En4)(double)q;"},
                       {"cfx = q;", "cfx = (complex<sfix16_En4>)(complex<double>)q;"},
                       // A scalar is cast to the element and expanded afterwards.
                       {"fxm = q;", "fxm = expand<sfix16_En4[3]>((sfix16_En4)(double)q);"},
                       {"fi32 = q;", unchanged},
                   },
                   casts());
}

// In -px + y the px value makes the sum itself a matrix: the left operand is cast to double[3] and
// y is expanded, instead of the finished scalar sum being expanded once.
TEST(InsertCast, APxArrayValueDeepInAScalarWantedAsAMatrixShapesTheNodesAboveIt) {
    expectRewrites(
        kDecls,
        {
            {"m = -px + y;", "m = (double[3])-px + expand<double[3]>(y);"},
            // Below a call, or under an operand of unknown type, nothing is shaped: the whole
            // value is expanded.
            {"m = scale2((double)px, y) + y;", "m = expand<double[3]>(scale2((double)px, y) + y);"},
            {"m = q + (single)px;", "m = expand<double[3]>((double)(q + (single)(double)px));"},
        },
        casts());
}

// For i8 < u8 the ranges are -128 to 127 and 0 to 255; neither type holds both, so int16 is used.
// No 32-bit type holds all of int32 and uint32, and that pair meets in uint32. Two fixed-point
// operands are left for the comparison itself, but an unknown one beside a fraction takes both to
// double.
TEST(InsertCast, ComparisonsBringBothOperandsToACommonType) {
    expectRewrites(
        kDecls,
        {
            {"f = a < y;", "f = (double)a < y;"},
            {"f = s < i8;", "f = s < (single)i8;"},
            {"f = fx < fu;", unchanged},
            {"f = a == fi32;", unchanged},
            // Two standard integers meet in the narrowest one that holds both, widened below int.
            {"f = i8 < u8;", "f = (int16)i8 < (int16)u8;"},
            {"f = i16 >= i8;", "f = i16 >= (int16)i8;"},
            {"f = a != u;", "f = (uint32)a != u;"},
            {"fm = m > y;", "fm = m > expand<double[3]>(y);"},
            {"f = q <= fx;", "f = (double)q <= (double)fx;"},
            {"f = q == a;", unchanged},
        },
        casts());
}

// ms4 has four elements and m three, and neither is a scalar that could be expanded. The differing
// element types, single and double, are not what is reported.
TEST(InsertCast, ComparisonOfMatricesOfDifferentShapesEndsTheRun) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "fm = ms4 < m;");
    try {
        // Only this call can supply the expected exception, as the reading is done outside the try
        // block. Reaching the next line means that nothing was thrown.
        insertCasts(read.fFcn, {});
        ADD_FAILURE() << "no type exception";
    } catch (ITypeException const& failure) {
        EXPECT_EQ(failure.messageId().identifier(), "IncompatibleMatrixShapes");
    }
}

// The integer is int32 here. A narrower integer such as i16 is already acceptable and is not
// widened, whereas a double, boolean, enumeration or fixed-point value is cast.
TEST(InsertCast, ShiftOperandsAndSubscriptsBecomeTheTargetsInteger) {
    expectRewrites(
        kDecls,
        {
            {"a = a << y;", "a = a << (int32)y;"},
            {"a = a >> i16;", unchanged},
            {"a = a << e;", "a = a << (int32)e;"},
            {"y = m[y];", "y = m[(int32)y];"},
            {"y = m[f] + (m)[e];", "y = m[(int32)f] + (m)[(int32)e];"},
            {"y = m[i16];", unchanged},
            // The fixed-point form of the target's integer still becomes the integer itself.
            {"y = m[fi32];", "y = m[(int32)fi32];"},
        },
        casts());
}

// The zero follows the operand: 0u8 for ordinary numbers, a zero of type sfix16_En4 for fx, and an
// expanded zero for a matrix. Of the two check forms only check<2> treats its argument as a
// condition, and of the two annotations only the second argument of AssignmentCoverage is one.
TEST(InsertCast, ConditionsBecomeBooleanByAComparisonWithZero) {
    expectRewrites(
        kDecls,
        {
            {"if (y) { a = 1; }", "if (y != 0u8) { a = 1; }"},
            {"if (f) {}", unchanged},
            {"if (m) {}", "if (m != expand<double[3]>(0u8)) {}"},
            {"if (fx) {}", "if (fx != fixpt<sfix16_En4>(0)) {}"},
            {"if (px) {}", "if ((double)px != 0u8) {}"},
            {"y = check<2>(y); y = check<6>(y);", "y = check<2>(y != 0u8); y = check<6>(y);"},
            {"@AssignmentCoverage(a, y); @DataCheck(a, y);",
             "@AssignmentCoverage(a, y != 0u8); @DataCheck(a, y);"},
        },
        casts());
    // With formal verification on, the same condition gets a cast to boolean in place of the
    // comparison with zero.
    CastSetup formal;
    formal.fFormalVerification = true;
    expectRewrites(kDecls, {{"if (y) {}", "if ((boolean)y) {}"}}, casts(formal));
}

// The searched text is the spelling of the asserted expression, so renaming a variable inside one
// of those assertions means updating the string here too.
TEST(InsertCast, AComplexConditionBreaksAnInvariant) {
    EXPECT_NE(failedCondition("if (c) {}").find("!type::isTypeComplexScalarOrMatrix(exprType)"),
              std::string::npos);
    // A second invariant, for subscripts: m16 is an int16[3], and a matrix is not accepted as an
    // index.
    EXPECT_NE(failedCondition("y = m[m16];").find("!CG::MatrixType::isa(subscript->type())"),
              std::string::npos);
}

// Each row is run with formal verification off and on, because the condition here stays a
// comparison with zero in both cases, unlike that of an if statement. A matrix result also expands
// a scalar condition, so f becomes boolean[3].
TEST(InsertCast, ConditionalExpressionsCompareTheirConditionAndBringBothBranches) {
    CastSetup formal;
    formal.fFormalVerification = true;
    for (CastSetup const& setup : {CastSetup{}, formal})
        expectRewrites(
            kDecls,
            {
                {"y = f ? b : y;", "y = f ? (double)b : y;"},
                {"y = a ? b : y;", "y = a != 0u8 ? (double)b : y;"},
                {"m = f ? m : y;", "m = expand<boolean[3]>(f) ? m : expand<double[3]>(y);"},
                // Of unknown type, only the condition is handled.
                {"q = a ? q : b;", "q = a != 0u8 ? q : b;"},
            },
            casts(setup));
}

// Slot 0 is the left operand of the comparison and the condition of the conditional expression. In
// the first row y is already double and needs nothing; in the second the int32 b is still cast to
// double, so the null slot does not end the work on the node.
TEST(InsertCast, AnEmptyOperandSlotStaysEmptyWhileTheOtherOperandsAreBrought) {
    CastSetup emptied;
    emptied.fPrepare = [](CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
        for (CG::RelationalExpr* node : nodesOf<CG::RelationalExpr>(aFcn))
            node->setSlot(0, nullptr);
        for (CG::ConditionalExpr* node : nodesOf<CG::ConditionalExpr>(aFcn))
            node->setSlot(0, nullptr);
    };
    expectRewrites(kDecls,
                   {
                       {"f = a < y;", "f = <empty> < y;"},
                       {"y = a ? b : y;", "y = <empty> ? (double)b : y;"},
                   },
                   casts(emptied));
}

// The error type is set by hand, as this body reads without an error. The branches keep their
// different types, int32 and double, since such a node gives no type to bring them to.
TEST(InsertCast, AConditionalExpressionOfTheErrorTypeOnlyGetsItsConditionHandled) {
    CastSetup failed;
    failed.fPrepare = [](CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
        for (CG::ConditionalExpr* node : nodesOf<CG::ConditionalExpr>(aFcn))
            node->setType(CG::TypeFactory(aFcn->ctx()).errorType());
    };
    expectRewrites(kDecls, {{"q = a ? b : y;", "q = a != 0u8 ? b : y;"}}, casts(failed));
}

// The base type of c is double, so only the int32 part needs a cast.
TEST(InsertCast, ComplexPartsBecomeTheComplexBaseType) {
    expectRewrites(kDecls, {{"c = complex(a, y);", "c = complex((double)a, y);"}}, casts());
}

// A scalar stored in a matrix is converted first and expanded second, as in ms = y. A real value
// reaches an enumeration through int32, but the int32 a goes there directly. Not every mismatch is
// acted on: m16 = n16 passes with shapes [3] and [2][2], and the := , += and ++ forms keep their
// operands.
TEST(InsertCast, AssignmentsBringTheValueToThePlacesTypeUnlessNothingIsKnownOfEither) {
    expectRewrites(kDecls,
                   {
                       {"a = y;", "a = (int32)y;"},
                       {"f = y;", "f = y != 0u8;"},
                       {"f = fx;", "f = fx != fixpt<sfix16_En4>(0);"},
                       {"fm = m;", "fm = m != expand<double[3]>(0u8);"},
                       {"fm = f;", "fm = expand<boolean[3]>(f);"},
                       {"ms = y;", "ms = expand<single[3]>((single)y);"},
                       {"ms = s;", "ms = expand<single[3]>(s);"},
                       {"fi32 = a; m16 = n16;", unchanged},
                       {"e = y;", "e = (enum E)(int32)y;"},
                       {"e = a;", "e = (enum E)a;"},
                       {"em = m;", "em = (enum E[3])(int32[3])m;"},
                       {"i8 = px;", "i8 = (int8)(double)px;"},
                       {"q = \"hi\"; pi = \"hi\";", unchanged},
                       {"q = px; y = q; q = y;", unchanged},
                       {"m = q;", "m = expand<double[3]>((double)q);"},
                       {"fx = q;", "fx = (sfix16_En4)(double)q;"},
                       {"a := y; a += y; a++;", unchanged},
                   },
                   casts());
}

// Each argument is brought to the declared input at its position. A numeric literal for a single
// input is rewritten in place instead of being cast, and when scale2 receives the matrix m, the
// callee is expanded to three elements and so is its scalar argument a.
TEST(InsertCast, CallsBringTheirArgumentsToTheInputTypes) {
    expectRewrites(
        kDecls,
        {
            {"takeSingle(2.5);", "takeSingle(2.5F);"},
            {"takeSingle(a);", "takeSingle((single)a);"},
            {"[a, b] = h(y);", "[a, b] = h((int32)y);"},
            // Inputs beyond the signature of a variadic callee keep their own types.
            {"log(a, y, i8);", "log((int16)a, y, i8);"},
            // A scalar function over a matrix stands for its static expansion over that shape.
            {"y = scale2(m, a);", "y = expand<fcn(double,double)->(double)[3]>(scale2)(m, "
                                  "expand<double[3]>((double)a));"},
        },
        casts());
}

/// The first node of a class in the function.
template <class T>
T* firstOf(CG::Fcn* aFcn) {
    // Gives null when the function has no such node, so a caller that dereferences the result
    // needs a body that contains one by then.
    std::vector<T*> nodes = nodesOf<T>(aFcn);
    return nodes.empty() ? nullptr : nodes.front();
}

// Saturation needs both the chart setting and kind 2. A saturating chart also keeps the breakpoint
// off for both kinds, even with the coding setting on: the second row neither saturates nor stops.
TEST(InsertCast, NewCastsSaturateInActionsOfSaturatingChartsOrStopOnOverflowWhenAsked) {
    constexpr QV::CdrFcnTypeEnum kAction = 2;
    constexpr QV::CdrFcnTypeEnum kNoAction = 0;
    struct Row {
        bool fSaturate;
        QV::CdrFcnTypeEnum fKind;
        bool fBreakpoints;
        std::uint8_t fOverflow;
        bool fBreakpoint;
    };
    Row const rows[] = {
        {true, kAction, true, 1, false},
        {true, kNoAction, true, 0, false},
        {false, kAction, true, 0, true},
        {false, kNoAction, false, 0, false},
    };
    for (Row const& row : rows) {
        CastSetup setup;
        setup.fSaturate = row.fSaturate;
        setup.fKind = row.fKind;
        setup.fCoding.fBreakpointOnOverflow = row.fBreakpoints;
        CastRun done = run("a = y;", setup);
        // Fatal on purpose, because the checks below index the list.
        ASSERT_EQ(done.casts().size(), 1U);
        EXPECT_EQ(done.casts()[0]->overflowMode(), row.fOverflow) << row.fSaturate << row.fKind;
        EXPECT_EQ(done.casts()[0]->breakpointOnOverflow(), row.fBreakpoint)
            << row.fSaturate << row.fKind;
    }
}

// The chart does not saturate here, yet the outer cast does, and it ignores the requested
// breakpoint. The inner cast to int32 follows the ordinary settings.
TEST(InsertCast, ACastToAnEnumerationSaturatesAndTheCastBelowItStopsOnOverflow) {
    CastSetup setup;
    setup.fCoding.fBreakpointOnOverflow = true;
    CastRun done = run("e = y;", setup);
    // Fixes the number and nesting of the casts before they are picked by index; the inner one
    // comes first in post order.
    ASSERT_EQ(done.body(), "e = (enum E)(int32)y;");
    CG::CastExpr* toEnum = done.casts()[1];
    CG::CastExpr* toInt = done.casts()[0];
    EXPECT_EQ(toEnum->overflowMode(), 1);
    EXPECT_FALSE(toEnum->breakpointOnOverflow());
    EXPECT_EQ(toInt->overflowMode(), 0);
    EXPECT_TRUE(toInt->breakpointOnOverflow());
}

// The coding setting for breakpoints is left off, so the flag on a new node can only come from the
// assignment that held the operand.
TEST(InsertCast, NewNodesStartWithTheBreakpointFlagOfTheNodeThatHeldTheOperand) {
    CastSetup setup;
    setup.fPrepare = [](CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
        for (CG::AssignExpr* assign : nodesOf<CG::AssignExpr>(aFcn))
            assign->setBreakpointOnOverflow(true);
    };
    CastRun cast = run("a = y;", setup);
    EXPECT_TRUE(cast.casts()[0]->breakpointOnOverflow());
    CastRun compare = run("f = y;", setup);
    EXPECT_TRUE(firstOf<CG::NotEqualExpr>(compare.fRead.fFcn)->breakpointOnOverflow());
    // Without the flag on the holder, none on the new nodes.
    EXPECT_FALSE(firstOf<CG::NotEqualExpr>(run("f = y;").fRead.fFcn)->breakpointOnOverflow());
}

// The tag is put on the reads, not on the assignment, so the cast can only have received it from
// the operand it now wraps.
TEST(InsertCast, ANewNodeCarriesTheSourceLocationOfTheOperandItStandsFor) {
    CastSetup setup;
    setup.fPrepare = [](CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
        for (CG::DerefExpr* read : nodesOf<CG::DerefExpr>(aFcn))
            aFcn->ctx()->tags().set(
                read, CG::TagSourceLocation::category(),
                std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{7, 3, 1, 0}));
    };
    CastRun done = run("a = y;", setup);
    CG::SourceLocation const* location = done.casts()[0]->getLocation();
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->fObjectId, 7U);
}

/// Marks every cast of the function as written by the chart's author, with rounding to the
/// nearest.
void markExplicitCasts(CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
    // Used as a fPrepare step, this meets only the casts written in the body, since none has been
    // inserted yet.
    for (CG::CastExpr* cast : nodesOf<CG::CastExpr>(aFcn)) {
        // The other flags are kept by adding the mark to the present value.
        cast->overwriteAllFlags(cast->flags() | CG::kExplicitCastFlag);
        // A value other than 0 is needed so that a later change to rounding toward zero can be
        // seen.
        cast->setRndMode(1);
    }
}

// The same conversions as for implicit casts apply: (int16)px gets a double and (enum E)y an int32
// in between. With the explicit mark set, both casts stay as written.
TEST(InsertCast, ExplicitCastsGetTheIntermediateCastTheirConversionNeedsUnlessTheAuthorWroteThem) {
    CastSetup nearest;
    nearest.fPrepare = [](CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
        for (CG::CastExpr* cast : nodesOf<CG::CastExpr>(aFcn)) cast->setRndMode(1);
    };
    expectRewrites(kDecls,
                   {
                       {"i16 = (int16)px;", "i16 = (int16)(double)px;"},
                       {"e = (enum E)y;", "e = (enum E)(int32)y;"},
                       {"e = (enum E)a; y = (double)a;", unchanged},
                   },
                   casts(nearest));
    // Differs from the first setup by the explicit mark, which is what stops the intermediate
    // casts.
    CastSetup authored;
    authored.fPrepare = markExplicitCasts;
    expectRewrites(kDecls, {{"i16 = (int16)px; e = (enum E)y;", unchanged}}, casts(authored));
}

// Mode 0 is expected only where a real or px value becomes an integer. Integer to integer, double
// to boolean and single to double keep the 1 they were given.
TEST(InsertCast, ExplicitCastsFromRealToIntegralValuesRoundTowardZero) {
    struct Row {
        char const* fBody;
        std::uint8_t fRounding;
    };
    Row const rows[] = {
        {"i16 = (int16)px;", 0}, {"a = (int32)y;", 0},  {"a = (int32)i16;", 1},
        {"f = (boolean)y;", 1},  {"y = (double)s;", 1},
    };
    for (bool authored : {false, true}) {
        CastSetup setup;
        // Marks first and then removes the mark again when it is not wanted, so the rounding mode
        // is 1 beforehand in both variants and only the mark differs.
        setup.fPrepare = [authored](CG::Fcn* aFcn, QV::cdr::CtxCoder& aCoder) {
            markExplicitCasts(aFcn, aCoder);
            if (!authored)
                for (CG::CastExpr* cast : nodesOf<CG::CastExpr>(aFcn))
                    cast->overwriteAllFlags(cast->flags() & ~std::uint32_t(CG::kExplicitCastFlag));
        };
        for (Row const& row : rows) {
            CastRun done = run(row.fBody, setup);
            // The written cast is the last in post order. Without the mark, (int16)px gains an
            // inner cast to double, which would be the first one found.
            EXPECT_EQ(done.casts().back()->rndMode(), row.fRounding) << row.fBody << authored;
        }
    }
}

// With clearing off, the mark still goes from the cast to sfix32, which has the range of int32 and
// no fraction bits, but stays on the one to sfix16_En4. The cast written as int32 keeps it too,
// until the chart asks for clearing.
TEST(InsertCast, AnAuthorsCastLosesItsMarkWhenTheChartClearsMarksOrItMakesAStandardInteger) {
    struct Row {
        char const* fBody;
        bool fClearMarks;
        bool fKeepsMark;
    };
    Row const rows[] = {
        {"a = (int32)y;", false, true},
        {"a = (int32)y;", true, false},
        {"fi32 = (sfix32)y;", false, false},
        {"fx = (sfix16_En4)y;", false, true},
    };
    for (Row const& row : rows) {
        CastSetup setup;
        setup.fClearMarks = row.fClearMarks;
        setup.fPrepare = markExplicitCasts;
        CastRun done = run(row.fBody, setup);
        EXPECT_EQ((done.casts()[0]->flags() & CG::kExplicitCastFlag) != 0, row.fKeepsMark)
            << row.fBody << row.fClearMarks;
    }
}

/// Gives the literal argument of the first call the constant made by aMake.
std::function<void(CG::Fcn*, QV::cdr::CtxCoder&)>
literal(std::function<CG::Const*(CG::ConstFactory const&)> aMake) {
    // Captures the maker by value, because the returned step runs after this function has ended.
    return [aMake](CG::Fcn* aFcn, QV::cdr::CtxCoder&) {
        CG::CallExpr* call = firstOf<CG::CallExpr>(aFcn);
        CG::Const* value = aMake(CG::ConstFactory(aFcn->ctx(), nullptr));
        // Holds only if the first call has a constant as its first argument, which the body used
        // with this helper provides.
        auto* input = static_cast<CG::ConstExpr*>(call->input(0));
        input->setValue(value);
        // The expression's type must follow its new value, or the transform would judge the
        // constant by the type of the one it replaced.
        input->setType(value->type());
    };
}

// The text decides the suffix: 3 has neither point nor exponent and becomes 3.0F, while 1e+20 just
// gains the F. A text given by hand keeps its form, so 1.50 retains its last zero, but 0x10 is
// written anew from its value as 16.0F.
TEST(InsertCast, ANumericLiteralWantedInSinglePrecisionIsRewrittenWithItsTextAndASuffix) {
    expectRewrites(kDecls,
                   {
                       {"takeSingle(2.5);", "takeSingle(2.5F);"},
                       {"takeSingle(3);", "takeSingle(3.0F);"},
                       {"takeSingle(1e+20);", "takeSingle(1e+20F);"},
                   },
                   casts());
    struct Row {
        std::function<CG::Const*(CG::ConstFactory const&)> fMake;
        char const* fAfter;
    };
    Row const rows[] = {
        {[](CG::ConstFactory const& aConsts) { return aConsts.doubleConst(1.5, "1.50"); },
         "takeSingle(1.50F);"},
        // Kept as written: the text loses its c and gains an F.
        {[](CG::ConstFactory const& aConsts) { return aConsts.charConst(2, "2c"); },
         "takeSingle(2F);"},
        {[](CG::ConstFactory const& aConsts) { return aConsts.signedInt32Const(16, "0x10"); },
         "takeSingle(16.0F);"},
    };
    for (Row const& row : rows) {
        CastSetup setup;
        // The 0 in the body only provides a literal argument for the row's constant to replace.
        setup.fPrepare = literal(row.fMake);
        expectRewrites(kDecls, {{"takeSingle(0);", row.fAfter}}, casts(setup));
    }
}

// In each case the literal still becomes a single constant without a cast; just its text is
// absent.
TEST(InsertCast, ASingleLiteralGetsNoTextForPlcCodeNorForAValueWithoutOne) {
    CastSetup plc;
    plc.fCoding.fPLC = true;
    CastSetup flag10;
    flag10.fCoding.fCodingFlag10 = true;
    for (CastSetup const& setup : {plc, flag10}) {
        CastRun done = run("takeSingle(2.5);", setup);
        auto* literal =
            static_cast<CG::ConstExpr*>(firstOf<CG::CallExpr>(done.fRead.fFcn)->input(0));
        EXPECT_EQ(literal->value()->literalText(), nullptr);
        EXPECT_EQ(literal->type()->typeKind(), CG::TypeKind::Single);
        EXPECT_TRUE(done.casts().empty());
    }
    // 1e300 is finite in double but no single: its single form is infinite.
    for (char const* body :
         {"takeSingle(inf);", "takeSingle(-inf);", "takeSingle(nan);", "takeSingle(1e300);"}) {
        // The argument is treated as a constant for every body, so -inf has to arrive as one
        // constant and not as a negation around inf.
        CastRun done = run(body);
        auto* literal =
            static_cast<CG::ConstExpr*>(firstOf<CG::CallExpr>(done.fRead.fFcn)->input(0));
        EXPECT_EQ(literal->value()->literalText(), nullptr) << body;
        EXPECT_EQ(literal->value()->flags() & CG::kLiteralTextFlag, 0U) << body;
        EXPECT_EQ(literal->type()->typeKind(), CG::TypeKind::Single) << body;
    }
}

/// Makes w a weakly typed chart variable that behaves as int32.
void weaklyTypedW(CG::Fcn* aFcn, QV::cdr::CtxCoder& aCoder) {
    // The information is held by the coder and not by the variable, so it must be given again for
    // each run. The declarations have to contain a w.
    QV::cdr::VarInfoSettings info;
    info.fVarType = 9;
    info.fBehaviorType = CG::TypeFactory(aFcn->ctx()).sint32Type();
    aCoder.setVarInfo(QV::xform::findVarInScope(aFcn->localScope(), "w", nullptr), info);
}

// In w = y the value is first made an int32, the behaviour type, and then a double again, the
// declared type. The int32 a needs only the second step, and a as a target is ordinary and gets
// one cast.
TEST(InsertCast, AValueAssignedToAWeaklyTypedVariablePassesThroughItsBehaviourType) {
    char const* decls = "double w, y; int32 a;";
    CastSetup weak;
    weak.fWeakTyping = true;
    weak.fPrepare = weaklyTypedW;
    expectRewrites(decls,
                   {
                       {"w = y;", "w = (double)(int32)y;"},
                       {"w = a;", "w = (double)a;"},
                       {"a = y;", "a = (int32)y;"},
                   },
                   casts(weak));
    // Without weak typing in the chart, or without a chart, w is an ordinary double.
    CastSetup off = weak;
    // Both variants are copies that keep the fPrepare step, so w still carries its behaviour type
    // and only the chart's part differs.
    off.fWeakTyping = false;
    CastSetup noChart = weak;
    // Weak typing stays on in this setup, but without a chart coder the setting is never reached.
    noChart.fHasChart = false;
    for (CastSetup const& setup : {off, noChart})
        expectRewrites(decls, {{"w = y;", unchanged}, {"w = a;", "w = (double)a;"}}, casts(setup));
}

} // namespace
