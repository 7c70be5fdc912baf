/*
 * Exercises the helpers that classify, strip, build, compare and name IR types, and those that
 * inspect matrix expressions, math calls and constants. Types and expressions are written as text
 * and read into one context; most tests are tables whose rows pair an input with the expected
 * result, compared by address or by printed text. Expressions are read in the scope of a function,
 * so a test declares its variables before it reads any. Derived fixtures add a coder, and where
 * needed a chart, for the helpers that depend on settings.
 */
#include "type/TypeTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "support/CheckerRig.hpp"
#include "support/IrReader.hpp"
#include "type/TypeException.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace tt = QV::xform::type;

/// A context with a 32-bit target, types read as the printer spells them, and expressions read
/// in the scope of a function declared for each test.
struct TypeToolsOnIr : ::testing::Test {
    // Declared first because the type factory and the reader are initialized with its address.
    CG::Ctx ctx{QvTest::target32()};
    CG::TypeFactory types{&ctx};
    QvTest::IrReader reader{&ctx};
    // Null until declare is called, which tests that deal only in types can skip. Declaring again
    // replaces the function, and expressions read afterwards see the new variables.
    CG::Fcn* fcn = nullptr;

    CG::Type* t(std::string_view aText) { return reader.readType(aText); }
    void declare(std::string_view aDecls) { fcn = reader.readFcn(aDecls, ""); }
    CG::Expr* expr(std::string_view aText) { return reader.readExpr(fcn, aText); }
    static std::string text(CG::Type const* aType) { return QvTest::CheckerRig::text(aType); }

    /// A matrix with a symbolic first dimension N and a numeric second one.
    CG::MatrixType* symbolic(CG::Type* aBase, std::uint64_t aSecond) {
        // Dimensions take the order in which they are added between start and end, so a second
        // size of 3 gives a matrix of N by 3.
        CG::MatrixTypeCreation creation = CG::cg_type_matrix_create_start(aBase, false);
        CG::cg_type_matrix_create_add_symbolic_dimension(creation, false, ctx.symbolicSize("N"));
        CG::cg_type_matrix_create_add_dimension(creation, false, CG::Size64(aSecond));
        return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
    }
};

/// The identifier of the type exception that aCall throws, its node printed, and its integer
/// arguments; "none" when nothing is thrown.
std::string thrown(std::function<void()> const& aCall) {
    // Gives a text such as "IncompatibleMatrixShapesToStaticExpand at f(m, x, n) 0 2", so one
    // comparison covers identifier, node and arguments. Only type exceptions are caught; an
    // assertion failure passes through to the caller.
    try {
        aCall();
    } catch (ITypeException const& exception) {
        std::string text = exception.messageId().identifier();
        // The cast is unchecked, so this helper suits only exceptions raised on an expression or
        // on no node at all.
        text += " at " + (exception.node() != nullptr
                              ? CG::printExpr(static_cast<CG::Expr const*>(exception.node()))
                              : std::string("null"));
        // Expects integer arguments; std::get throws for a message that carries a string.
        for (std::size_t i = 0; i < exception.messageId().numArgs(); ++i)
            text += " " + std::to_string(std::get<long>(exception.messageId().arg(i)));
        return text;
    }
    return "none";
}

// ---------------------------------------------------------------------------------------------
// Kind tests and wrappers

TEST_F(TypeToolsOnIr, KindTestsLookThroughMatricesAndComplexValuesButNotQualifiers) {
    // The enumeration and the structure must exist before the table is built, because its rows
    // name them in text such as "enum E[2]".
    types.enumType("E", ctx.globalScope(), types.sint32Type());
    types.structType("S", ctx.globalScope());
    // One bit per predicate. A row lists the predicates that must hold, and those it leaves out
    // are expected to be false, so each row tests all seven.
    enum : unsigned {
        Struct = 1 << 0,
        CIntegral = 1 << 2,
        Integral = 1 << 3,
        Real = 1 << 4,
        NonIntegerFixpt = 1 << 5,
        Arithmetic = 1 << 6,
        Complex = 1 << 8,
    };
    struct Row {
        CG::Type* fType;
        unsigned fTrue;
    };
    CG::Type* px = types.pxArrayType();
    // A fixed-point type counts as integral when its exponent is not negative: with exponent 2 its
    // values are multiples of 4, with -3 they are multiples of 1/8. Even the whole-numbered one is
    // not C integral. The px type counts as real, while char, pointers and null satisfy no
    // predicate.
    Row const rows[] = {
        {t("int8"), CIntegral | Integral | Arithmetic},
        {t("const uint16[3]"), CIntegral | Integral | Arithmetic},
        {t("boolean"), CIntegral | Integral | Arithmetic},
        {t("enum E[2]"), CIntegral | Integral | Arithmetic},
        {t("double"), Real | Arithmetic},
        {t("complex<single>[2][2]"), Real | Arithmetic | Complex},
        {types.fixptType(true, 16, 2), Integral | Arithmetic},
        {types.matrixType(types.fixptType(true, 16, -3), {2}), NonIntegerFixpt | Arithmetic},
        {types.fixptType(true, 16, 1.5, 0, 0.0, false, nullptr), NonIntegerFixpt | Arithmetic},
        {px, Real | Arithmetic},
        {t("struct S[4]"), Struct},
        {t("char"), 0},
        {t("double*"), 0},
        {nullptr, 0},
    };
    for (Row const& row : rows) {
        // Turns the bit into a truth value and names both predicate and type on failure, since
        // many checks share the one line.
        auto expect = [&](unsigned aFlag, bool aActual, char const* aName) {
            EXPECT_EQ((row.fTrue & aFlag) != 0, aActual) << aName << " of " << text(row.fType);
        };
        expect(Struct, tt::isStrippedOffTypeAStruct(row.fType), "struct");
        expect(CIntegral, tt::isStrippedOffTypeCIntegral(row.fType), "C integral");
        expect(Integral, tt::isStrippedOffTypeIntegral(row.fType), "integral");
        expect(Real, tt::isStrippedOffTypeAReal(row.fType), "real");
        expect(NonIntegerFixpt, tt::isStrippedOffTypeANonIntegerFixpoint(row.fType), "fixpt");
        expect(Arithmetic, tt::isStrippedOffTypeArithmetic(row.fType), "arithmetic");
        expect(Complex, tt::isTypeComplexScalarOrMatrix(row.fType), "complex");
    }
}

TEST_F(TypeToolsOnIr, PointersAndStringsAndTargetIntegers) {
    CG::Type* px = types.pxArrayType();
    CG::Type* blockString = types.blockStringType();
    EXPECT_TRUE(tt::isPxArray(px));
    EXPECT_FALSE(tt::isPxArray(t("double*")));
    EXPECT_TRUE(tt::isaNonPxArrayPointerType(t("double*")));
    EXPECT_TRUE(tt::isaNonPxArrayPointerType(t("opaque<FILE>")));
    EXPECT_FALSE(tt::isaNonPxArrayPointerType(px));
    EXPECT_TRUE(tt::is_dk_string_type(blockString));
    // Pointers are followed, here two levels deep, but a matrix of block strings, tested last, is
    // not looked into.
    EXPECT_TRUE(tt::is_dk_string_type(types.pointerType(types.pointerType(blockString))));
    EXPECT_FALSE(tt::is_dk_string_type(types.stringType()));
    EXPECT_FALSE(tt::is_dk_string_type(t("opaque<FILE>")));
    EXPECT_FALSE(tt::is_dk_string_type(types.matrixType(blockString, {2})));

    declare("double[:4] p; double q;");
    // The px type is set on the variable directly, over the matrix type it was declared with. The
    // answer for p therefore comes from its current type.
    fcn->localScope()->findVar("p")->setType(px);
    EXPECT_TRUE(tt::isQVPellamVar(fcn->localScope()->findVar("p")));
    EXPECT_FALSE(tt::isQVPellamVar(fcn->localScope()->findVar("q")));
    EXPECT_FALSE(tt::isQVPellamVar(nullptr));
}

TEST_F(TypeToolsOnIr, AComplexValueGoesOnlyWhereAComplexValueOrAPxArrayIs) {
    CG::Type* real = t("double[3]");
    CG::Type* complex = t("complex<double>[3]");
    EXPECT_TRUE(tt::areComplexitiesCompatibleForAssignment(real, real));
    // The target comes first and the source second. Only the last case fails, a complex source for
    // a real target.
    EXPECT_TRUE(tt::areComplexitiesCompatibleForAssignment(complex, real));
    // Shape and precision play no part: a complex<single> scalar accepts a complex<double>[3].
    EXPECT_TRUE(tt::areComplexitiesCompatibleForAssignment(t("complex<single>"), complex));
    EXPECT_TRUE(tt::areComplexitiesCompatibleForAssignment(types.pxArrayType(), complex));
    EXPECT_FALSE(tt::areComplexitiesCompatibleForAssignment(real, t("complex<double>")));
}

TEST_F(TypeToolsOnIr, StrippingRemovesOneWrapperAtATime) {
    CG::Type* complex = t("complex<int16>");
    CG::Type* matrix = types.matrixType(complex, {2, 2});
    CG::Type* fixpt = types.fixptType(false, 12, -4);
    CG::Type* scalar = t("const double");
    // Without a matrix the type comes back as it is, const included.
    EXPECT_EQ(tt::cdr_type_strip_off_matrix(scalar), scalar);
    EXPECT_EQ(tt::cdr_type_strip_off_matrix(matrix), complex);
    EXPECT_EQ(tt::cdr_type_strip_off_matrix(types.makeReadOnly(matrix)), complex);
    // Types are compared by address. This works because the context hands out the same object when
    // an equal type is asked for again.
    EXPECT_EQ(tt::cdr_type_strip_off_complex_and_matrix(matrix), t("int16"));
    // Matrix, complex and scaling all go, while signedness and word length remain: an unsigned
    // 12-bit type with exponent -4 becomes uint12. The int16 case after it shows that an element
    // which is not fixed-point passes through.
    EXPECT_EQ(tt::cdr_type_strip_off_fixpt(types.matrixType(types.complexType(fixpt), {3})),
              t("uint12"));
    EXPECT_EQ(tt::cdr_type_strip_off_fixpt(matrix), t("int16"));
    EXPECT_EQ(tt::cdr_type_strip_off_matrix(nullptr), nullptr);
    EXPECT_EQ(tt::cdr_type_strip_off_complex_and_matrix(nullptr), nullptr);
    EXPECT_EQ(tt::cdr_type_strip_off_fixpt(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Building types

TEST_F(TypeToolsOnIr, ExpandingToAShapeKeepsTheShapesLayoutFlagsAndSymbolicSizes) {
    CG::Type* px = types.pxArrayType();
    // N by 3 of double; the matching row expects N by 3 of int8, so the symbolic size must survive
    // the change of element type.
    CG::MatrixType* bySymbol = symbolic(types.doubleType(), 3);
    struct Row {
        CG::Type* fType;
        CG::Type* fShape;
        CG::Type* fExpected;
    };
    // The first four rows copy layout, upper bounds, unknown and symbolic sizes from the shape.
    // The rest return the type unchanged: it is already a matrix, it is the px type, or the shape
    // is a scalar or null.
    Row const rows[] = {
        {t("int8"), t("double[2][3] rowmajor"), t("int8[2][3] rowmajor")},
        {t("int8"), t("double[<:4][:2]"), t("int8[<:4][:2]")},
        {t("int8"), t("double[?]"), t("int8[?]")},
        {t("int8"), bySymbol, symbolic(types.sint8Type(), 3)},
        {t("int8[5]"), t("double[2]"), t("int8[5]")},
        {px, t("double[2]"), px},
        {t("int8"), t("double"), t("int8")},
        {t("int8"), nullptr, t("int8")},
    };
    for (Row const& row : rows)
        EXPECT_EQ(text(tt::cdr_expand_type_to_matrix(row.fType, row.fShape)), text(row.fExpected))
            << text(row.fType) << " to " << text(row.fShape);
    // Stronger than the table, which compares printed text: here the result must be the very same
    // type object.
    EXPECT_EQ(tt::cdr_expand_type_to_matrix(t("int8"), bySymbol), symbolic(types.sint8Type(), 3));
}

TEST_F(TypeToolsOnIr, ExpandingWithShapeAndComplexity) {
    CG::Type* shape = t("double[2]");
    // Complexity is applied to the element before the shape, so int8 becomes complex<int8> and
    // then complex<int8>[2]. Shape and complexity are independent: a null shape with the flag set
    // still gives a complex scalar.
    EXPECT_EQ(tt::expandWithShapeAndComplexity(t("int8"), tt::ShapeAndComplexityInfo{shape, true}),
              t("complex<int8>[2]"));
    EXPECT_EQ(
        tt::expandWithShapeAndComplexity(t("int8"), tt::ShapeAndComplexityInfo{nullptr, true}),
        t("complex<int8>"));
    EXPECT_EQ(tt::expandWithShapeAndComplexity(t("int8"), tt::ShapeAndComplexityInfo{shape, false}),
              t("int8[2]"));
    // Like a complex type: the matrix is dropped, the element made complex and expanded again.
    EXPECT_EQ(tt::expandWithShapeAndComplexity(t("int8[4]"), t("complex<double>[2][2]")),
              t("complex<int8>[2][2]"));
    EXPECT_EQ(tt::expandWithShapeAndComplexity(t("int8"), t("complex<double>")),
              t("complex<int8>"));
    // An element that is already complex is not wrapped a second time.
    EXPECT_EQ(tt::expandWithShapeAndComplexity(t("complex<int8>"), t("complex<double>[3]")),
              t("complex<int8>[3]"));
    // A real model type adds its shape only and leaves the element real.
    EXPECT_EQ(tt::expandWithShapeAndComplexity(t("int8"), t("double[3]")), t("int8[3]"));
}

TEST_F(TypeToolsOnIr, IntegersBecomeStandardFixedPointAndBack) {
    CG::Type* enumeration = types.enumType("E", ctx.globalScope(), types.uint8Type());
    types.structType("S", ctx.globalScope());
    // Exponent 0 makes a fixed-point type that holds plain integers. It is built once because the
    // enumeration row, the name check and the way back to int32 all use it.
    CG::Type* int32Fixpt = types.fixptType(true, 32, 0);
    struct Row {
        CG::Type* fType;
        bool fConverted;
        CG::Type* fResult;
    };
    // The type is stripped of matrix and complex in either case, and the result only says whether
    // an integer was converted: int16[3] gives true and a 16-bit fixed-point type, while double[3]
    // gives false and yet becomes double.
    Row const rows[] = {
        {t("int16[3]"), true, types.fixptType(true, 16, 0)},
        {t("complex<uint8>"), true, types.fixptType(false, 8, 0)},
        {t("boolean"), true, types.fixptType(false, 8, 0)},
        // An enumeration computes in the target's int, whatever its base.
        {enumeration, true, int32Fixpt},
        {t("double[3]"), false, t("double")},
        {types.fixptType(true, 16, -2), false, types.fixptType(true, 16, -2)},
        {t("struct S"), false, t("struct S")},
        {nullptr, false, nullptr},
    };
    for (Row const& row : rows) {
        // A copy, since the function writes its result through the pointer and the rows are const.
        CG::Type* type = row.fType;
        EXPECT_EQ(tt::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(&type),
                  row.fConverted)
            << text(row.fType);
        EXPECT_EQ(type, row.fResult) << text(row.fType);
    }
    EXPECT_STREQ(int32Fixpt->name(), "sfix32");

    CG::Type* px = types.pxArrayType();
    // False although the type did change, from px to double. A caller must read the type back and
    // not rely on the result to learn whether it was replaced.
    EXPECT_FALSE(tt::normalizeType(&px));
    EXPECT_EQ(px, t("double"));
    CG::Type* integer = t("uint32[2]");
    EXPECT_TRUE(tt::normalizeType(&integer));
    EXPECT_EQ(integer, types.fixptType(false, 32, 0));

    // The way back keeps matrix, layout and complexity and changes only the element.
    EXPECT_EQ(tt::simplifyType(types.fixptType(true, 16, 0)), t("int16"));
    EXPECT_EQ(tt::simplifyType(types.matrixType(types.fixptType(false, 8, 0), {2, 3}, false)),
              t("uint8[2][3] rowmajor"));
    EXPECT_EQ(tt::simplifyType(types.matrixType(types.complexType(int32Fixpt), {4})),
              t("complex<int32>[4]"));
    CG::Type* scaled = types.matrixType(types.fixptType(true, 16, -4), {2});
    // A scaled type has no integer equivalent, since exponent -4 means steps of 1/16, and is
    // returned untouched. So is the 12-bit type below, whose exponent is 0 but whose width is not
    // a standard one.
    EXPECT_EQ(tt::simplifyType(scaled), scaled);
    EXPECT_EQ(tt::simplifyType(types.fixptType(true, 12, 0)), types.fixptType(true, 12, 0));
    EXPECT_EQ(tt::simplifyType(t("double")), t("double"));
}

// Sets up a function with three variables whose behaviour types differ from their declared types,
// and a coder with a chart on which weak typing is enabled. The tests ask for the type of an
// expression and switch these conditions off one by one.
struct WeakTyping : TypeToolsOnIr {
    QV::cdr::CtxCoder coder{&ctx, QV::cdr::CodingSettings{}};
    QV::cdr::ChartCoder chartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
    CG::Type* behavior = nullptr;

    void SetUp() override {
        declare("double[3] m; double x; double y;");
        behavior = t("single[3]");
        // Roles 9 and 10, for m and x, are those for which the behaviour type is used. The role of
        // y is 3, so its int8 must be ignored.
        coder.setVarInfo(var("m"), {.fVarType = 9, .fBehaviorType = behavior});
        coder.setVarInfo(var("x"), {.fVarType = 10, .fBehaviorType = t("int8")});
        coder.setVarInfo(var("y"), {.fVarType = 3, .fBehaviorType = t("int8")});
        chartCoder.getChart()->weakTypingEnabled = true;
        // The switch for weak typing sits on the chart, which is reached only through this
        // pointer.
        coder.setChartCoder(&chartCoder);
    }
    CG::Var* var(char const* aName) { return fcn->localScope()->findVar(aName); }
    CG::Type* behaviorOf(CG::Expr* aExpr) {
        return tt::getBehaviorTypeAccountingForWeakTyping(aExpr, &types, &coder);
    }
    /// The subscript under the read of m[1].
    CG::Expr* element() { return static_cast<CG::UnaryExpr*>(expr("m[1]"))->expr(); }
};

TEST_F(WeakTyping, AWeaklyTypedVariableIsAddressedAsItsBehaviourType) {
    ASSERT_TRUE(CG::MatrixRefExpr::isa(element()));
    // The pointer is built anew around the behaviour type: double[3]* becomes a pointer to
    // single[3], and the address of an element becomes single*.
    EXPECT_EQ(behaviorOf(expr("&m")), types.pointerType(behavior));
    EXPECT_EQ(behaviorOf(element()), t("single*"));
    EXPECT_EQ(behaviorOf(expr("&x")), t("int8*"));
    // Other roles, other expressions and a null expression keep their own type.
    EXPECT_EQ(behaviorOf(expr("&y")), t("double*"));
    // Only addresses are retyped; x read as a value stays double although its behaviour type is
    // int8.
    EXPECT_EQ(behaviorOf(expr("x")), t("double"));
    EXPECT_EQ(behaviorOf(nullptr), nullptr);
}

TEST_F(WeakTyping, WithoutWeakTypingOrWithoutAChartEveryExpressionKeepsItsType) {
    chartCoder.getChart()->weakTypingEnabled = false;
    EXPECT_EQ(behaviorOf(expr("&m")), t("double[3]*"));
    EXPECT_EQ(behaviorOf(element()), t("double*"));
    // The chart is now removed altogether, and after that the coder too. A null coder is accepted
    // and means the expression's own type.
    coder.setChartCoder(nullptr);
    EXPECT_EQ(behaviorOf(expr("&x")), t("double*"));
    EXPECT_EQ(tt::getBehaviorTypeAccountingForWeakTyping(expr("&x"), &types, nullptr),
              t("double*"));
}

// ---------------------------------------------------------------------------------------------
// Shapes

TEST_F(TypeToolsOnIr, ShapesAreEqualWhenTheyDifferOnlyInTrailingSingletons) {
    CG::Type* px = types.pxArrayType();
    struct Row {
        CG::Type* fA;
        CG::Type* fB;
        // The result when ranks may differ. Trailing sizes of 1 are then ignored, so [3] equals
        // [3][1], but a leading one counts: [3] differs from [1][3].
        bool fAnyRank;
        // The result when the ranks must agree as well, which makes [3] and [3][1] different.
        bool fSameRank;
    };
    // An upper bound equals a fixed size of the same number, as in [:4] and [4], but an unknown
    // size equals only another unknown one. A scalar is not a matrix of one element. Null and the
    // px type match whatever they are compared with here.
    Row const rows[] = {
        {t("double[3]"), t("int8[3][1]"), true, false},
        {t("double[3][1][1]"), t("int8[3]"), true, false},
        {t("double[3]"), t("int8[1][3]"), false, false},
        {t("double[2][3]"), t("int8[2][3] rowmajor"), true, true},
        {t("double[?]"), t("int8[?]"), true, true},
        {t("double[?]"), t("int8[4]"), false, false},
        {t("double[:4]"), t("int8[4]"), true, true},
        {t("double[3][?]"), t("int8[3]"), false, false},
        {t("double"), t("int8"), true, true},
        {t("double"), t("int8[1]"), false, false},
        {t("double[1]"), t("int8"), false, false},
        {nullptr, t("int8"), true, true},
        {t("double[2]"), px, true, true},
        {px, t("double"), true, true},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(tt::areShapesEqual(row.fA, row.fB, false), row.fAnyRank)
            << text(row.fA) << " and " << text(row.fB);
        EXPECT_EQ(tt::areShapesEqual(row.fA, row.fB, true), row.fSameRank)
            << text(row.fA) << " and " << text(row.fB) << " of the same rank";
    }
}

TEST_F(TypeToolsOnIr, CastablyEqualShapesHaveTheSameNonSingletonSizesInOrder) {
    // The cast asserts, so a row with a misspelt or scalar type fails at once and is not compared
    // as a matrix.
    auto matrix = [&](std::string_view aText) {
        return CG::assertingCast<CG::MatrixType>(t(aText));
    };
    struct Row {
        CG::MatrixType const* fA;
        CG::MatrixType const* fB;
        bool fEqual;
        // The result when the flag is set that lets an unknown first size of the first matrix
        // match any size. It changes only the row [?][3] against [5][3].
        bool fLeadingUnknownMatchesAny;
    };
    // Sizes of 1 are dropped and the rest compared in order: [2][1][3] and [1][2][3][1] both leave
    // 2, 3 and agree, while [2][3] and [3][2] do not. With a symbolic size the numbers are
    // ignored: N by 3 agrees with [7][2], two dimensions each, but not with [7].
    Row const rows[] = {
        {matrix("double[1][3]"), matrix("int8[3]"), true, true},
        {matrix("double[2][1][3]"), matrix("int8[1][2][3][1]"), true, true},
        {matrix("double[2][3]"), matrix("int8[3][2]"), false, false},
        {matrix("double[2][3]"), matrix("int8[2][3][2]"), false, false},
        {matrix("double[1][1]"), matrix("int8[1]"), true, true},
        {matrix("double[:2][:3]"), matrix("double[:3][:2]"), false, false},
        {matrix("double[:2][:3]"), matrix("double[:2][:3]"), true, true},
        {matrix("double[:1][:3]"), matrix("int8[:3]"), false, false},
        {matrix("double[:1][:3]"), matrix("int8[3]"), true, true},
        // Only the leading unknown size of the first matches any size.
        {matrix("double[?][3]"), matrix("int8[5][3]"), false, true},
        {matrix("double[5][?]"), matrix("int8[5][3]"), false, false},
        // With symbolic dimensions only the number of non-singleton dimensions counts.
        {symbolic(types.doubleType(), 3), matrix("int8[7][2]"), true, true},
        {symbolic(types.doubleType(), 3), matrix("int8[7]"), false, false},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(tt::areShapesCastablyEqual(row.fA, row.fB, false), row.fEqual)
            << text(row.fA) << " and " << text(row.fB);
        EXPECT_EQ(tt::areShapesCastablyEqual(row.fA, row.fB, true), row.fLeadingUnknownMatchesAny)
            << text(row.fA) << " and " << text(row.fB) << ", a leading unknown matching any";
    }
    // The cast forges a matrix pointer to a scalar type, which the signature would otherwise not
    // admit, to reach the assertion on the second argument.
    EXPECT_THROW(tt::areShapesCastablyEqual(matrix("double[2]"),
                                            reinterpret_cast<CG::MatrixType const*>(t("double")),
                                            false),
                 foundation::AssertionFailure);
}

TEST_F(TypeToolsOnIr, ATypeIsEmptyWhenEveryPathEndsAtAnEmptyMatrix) {
    CG::StructType* holder = types.structType("Holder", nullptr);
    holder->addField("nothing", t("double[0]"));
    // One field with a value is enough to make the whole structure count as not empty, whatever
    // the other fields are.
    CG::StructType* mixed = types.structType("Mixed", nullptr);
    mixed->addField("nothing", t("double[0][2]"));
    mixed->addField("value", t("double"));
    // Refers to itself through a pointer. The search has to end, and the path that leads back to
    // the structure does not count as ending at an empty matrix, so the answer is false.
    CG::StructType* looped = types.structType("Looped", nullptr);
    looped->addField("nothing", t("double[0]"));
    looped->addField("self", types.pointerType(looped));
    // Reaches the same structure twice without a cycle, once by value and once through a pointer.
    // Meeting it again must not be mistaken for a loop, so the answer is true.
    CG::StructType* twice = types.structType("Twice", nullptr);
    twice->addField("a", holder);
    twice->addField("b", types.pointerType(holder));
    struct Row {
        CG::Type* fType;
        bool fEmpty;
    };
    // A structure without fields is empty because no path speaks against it. A size whose upper
    // bound is 0 is not treated as empty, unlike a fixed size of 0, and neither is null.
    Row const rows[] = {
        {t("double[2][0]"), true},
        {types.pointerType(types.pointerType(t("double[0]"))), true},
        {types.pointerType(holder), true},
        {twice, true},
        {types.structType("NoFields", nullptr), true},
        {mixed, false},
        {looped, false},
        {t("double[:0]"), false},
        {t("double[3]"), false},
        {t("opaque<FILE>"), false},
        {t("double"), false},
        {nullptr, false},
    };
    for (Row const& row : rows)
        EXPECT_EQ(tt::cdr_type_is_empty(row.fType), row.fEmpty) << text(row.fType);
}

TEST_F(TypeToolsOnIr, StructuresAreRowMajorCompatibleWhenTheirRowMajorFormsAgree) {
    // A second scope, so that two structures can share a name and still be distinct types.
    CG::Scope* other = ctx.globalScope()->createChild("other");
    // Each structure also points to itself, so the comparison must cope with recursive types.
    auto structure = [&](char const* aName, CG::Scope* aScope, CG::Type* aField) {
        CG::StructType* type = types.structType(aName, aScope);
        type->addField("m", aField);
        type->addField("next", types.pointerType(type));
        return type;
    };
    CG::Type* columns = structure("S", ctx.globalScope(), t("double[2][3]"));
    CG::Type* rows = structure("S", other, t("double[2][3] rowmajor"));
    // Asked in both directions, because either side may be the one that is column-major.
    EXPECT_TRUE(tt::areStructTypesRowMajorCompatible(columns, rows));
    EXPECT_TRUE(tt::areStructTypesRowMajorCompatible(rows, columns));
    // Scopes may differ but field shapes may not: [3][2] is not a row-major form of [2][3]. The
    // next case has equal fields and fails on the name, T against S.
    EXPECT_FALSE(
        tt::areStructTypesRowMajorCompatible(columns, structure("S", other, t("double[3][2]"))));
    EXPECT_FALSE(
        tt::areStructTypesRowMajorCompatible(columns, structure("T", other, t("double[2][3]"))));
    // Two identical types are still rejected when they are not structures.
    EXPECT_FALSE(tt::areStructTypesRowMajorCompatible(t("double[2][3]"), t("double[2][3]")));
}

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(TypeToolsOnIr, ChartDataTypesOfIrTypes) {
    types.enumType("E", ctx.globalScope(), types.sint32Type());
    struct Row {
        CG::Type* fType;
        int fDataType;
        char const* fName;
        char const* fDisplay;
    };
    // The number follows the element, so matrix and complex make no difference, and a fixed-point
    // type takes the number of the integer of its width and sign: 16 bits signed gives 6, as int16
    // does. Both 64-bit integers share 23, and only the name tells them apart.
    Row const rows[] = {
        {t("boolean"), 1, "boolean", "boolean"},
        {t("uint8"), 3, "uint8", "uint8"},
        {t("char"), 4, "int8", "int8"},
        {t("int16[2][2]"), 6, "int16", "int16"},
        {t("uint32"), 7, "uint32", "uint32"},
        {t("double[3]"), 10, "double", "double"},
        {t("complex<single>"), 9, "single", "single"},
        {types.pxArrayType(), 12, "pl", "pl"},
        {t("enum E"), 14, "enumerated", "E"},
        {types.blockStringType(), 19, "string", "string"},
        {types.stringType(), 19, "string", "string"},
        {t("int64"), 23, "int64", "int64"},
        {t("uint64[4]"), 23, "uint64", "uint64"},
        {types.fixptType(true, 16, -4), 6, "sfix16_En4", "pellam.fxo (sfix16_En4)"},
        {types.matrixType(types.fixptType(false, 8, -2), {2}), 3, "uint8", "uint8"},
        {t("double*"), 21, "nonvoid", "nonvoid"},
        {t("void"), 21, "nonvoid", "nonvoid"},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(tt::cdr_cg_type_to_qvir_type_enum(row.fType), row.fDataType) << text(row.fType);
        EXPECT_STREQ(tt::cdr_cg_type_to_qv_type_name(row.fType), row.fName) << text(row.fType);
        EXPECT_STREQ(tt::stringFromType(row.fType), row.fDisplay) << text(row.fType);
    }
    EXPECT_THROW(tt::cdr_cg_type_to_qvir_type_enum(nullptr), foundation::AssertionFailure);
    // The name returned is the context's own string for that text, so the caller has nothing to
    // free.
    EXPECT_EQ(tt::cdr_cg_type_to_qv_type_name(t("int8")), ctx.cgString("int8"));
}

TEST_F(TypeToolsOnIr, StructuresShowTheirNameUnlessAFunctionDeclaresThem) {
    // Even an empty function is needed here, for the local scope in which the types below are
    // declared.
    declare("");
    CG::Type* global = types.structType("G", ctx.globalScope());
    CG::Type* local = types.structType("L", fcn->localScope());
    EXPECT_STREQ(tt::stringFromType(global), "G");
    // The prefix is for structures of a function's scope only; the enumeration below is declared
    // in the same scope and shows its bare name.
    EXPECT_STREQ(tt::stringFromType(local), "struct L");
    EXPECT_STREQ(tt::stringFromType(types.enumType("E", fcn->localScope(), types.uint8Type())),
                 "E");
    EXPECT_THROW(tt::stringFromType(nullptr), foundation::AssertionFailure);
}

TEST_F(TypeToolsOnIr, ShapeStringsListTheSizes) {
    // A scalar and a null type both read as "scalar", which differs from a matrix without
    // dimensions, printed as "[]".
    EXPECT_STREQ(tt::cdr_string_from_shape(t("double")), "scalar");
    EXPECT_STREQ(tt::cdr_string_from_shape(nullptr), "scalar");
    EXPECT_STREQ(tt::cdr_string_from_shape(t("double[2][3]")), "[2 3]");
    // An unknown size is shown as -1, while the next case shows a bounded size as its bound, 5 for
    // [:5].
    EXPECT_STREQ(tt::cdr_string_from_shape(t("double[2][?]")), "[2 -1]");
    EXPECT_STREQ(tt::cdr_string_from_shape(t("double[:5]")), "[5]");
    EXPECT_STREQ(tt::cdr_string_from_shape(types.matrixType(types.doubleType(), {})), "[]");
    // The size is 2 to the power of 32, one more than an unsigned 32-bit number can hold. It is
    // refused and not cut down to 0.
    EXPECT_THROW(tt::cdr_string_from_shape(t("double[4294967296]")), foundation::AssertionFailure);
}

// ---------------------------------------------------------------------------------------------
// Matrix expressions and constants

TEST_F(TypeToolsOnIr, ABinaryMatrixExpressionTakesTheShapeOfItsMatrixOperand) {
    declare("double[3] v; double[1][3] r; double[2][3] m; complex<double> c; double x;"
            "fcn g(double) -> (double);");
    struct Row {
        char const* fExpr;
        char const* fShape;
        bool fComplex;
    };
    // When both operands are matrices the left one gives the shape: v - r yields [3], not [1][3].
    // Without a matrix the shape is null. Complexity is collected separately, so m * c takes its
    // shape from the left operand and its complexity from the right.
    Row const rows[] = {
        {"v + x", "double[3]", false}, {"x * r", "double[1][3]", false},
        {"v - r", "double[3]", false}, {"c + x", "null", true},
        {"x + g(x)", "null", false},   {"m * c", "double[2][3]", true},
    };
    for (Row const& row : rows) {
        // The cast is unchecked, so each row has to be a binary expression at its root.
        auto* binary = static_cast<CG::BinaryExpr*>(expr(row.fExpr));
        tt::ShapeAndComplexityInfo info = tt::getCombinedShapeAndComplexity(binary);
        EXPECT_EQ(text(info.shape), row.fShape) << row.fExpr;
        EXPECT_EQ(info.isComplex, row.fComplex) << row.fExpr;
    }
}

TEST_F(TypeToolsOnIr, AMatrixExpressionRejectsMismatchedShapesCustomCodeAndUnknownOperands) {
    declare("double[3] v; double[2][3] m; double x; fcn g(double) -> (double);");
    CG::TypeFactory& factory = types;
    // Lets a case retype parts of the expression between reading it and examining it, and returns
    // the description of what was thrown.
    auto combined = [&](char const* aText, std::function<void(CG::BinaryExpr*)> aPrepare) {
        auto* binary = static_cast<CG::BinaryExpr*>(expr(aText));
        aPrepare(binary);
        return thrown([&] { tt::getCombinedShapeAndComplexity(binary); });
    };
    // A call whose type is unknown is what the helpers take for a call to custom code, so changing
    // the type is enough to prepare one.
    auto asCustomCode = [&](CG::Expr* aCall) { aCall->setType(factory.unknownType()); };
    EXPECT_EQ(combined("v + m", [](CG::BinaryExpr*) {}), "IncompatibleMatrixShapes at v + m");
    EXPECT_EQ(combined("v + g(x)", [&](CG::BinaryExpr* aExpr) { asCustomCode(aExpr->rhs()); }),
              "CustomCodeFcnUsedInMatrixContext at g(x)");
    // The call sits one level down in a scalar operand, so the whole operand is searched. The
    // error names the call itself and not the operand.
    EXPECT_EQ(combined("(x + g(x)) * v",
                       [&](CG::BinaryExpr* aExpr) {
                           asCustomCode(static_cast<CG::BinaryExpr*>(aExpr->lhs())->rhs());
                       }),
              "CustomCodeFcnUsedInMatrixContext at g(x)");
    // The same unknown type on a variable gives a different error, because there is no call to
    // blame.
    EXPECT_EQ(
        combined("v + x",
                 [&](CG::BinaryExpr* aExpr) { aExpr->rhs()->setType(factory.unknownType()); }),
        "UnknownTypeInMatrixExpression at x");
    // Between scalars nothing is validated.
    EXPECT_EQ(combined("x + g(x)", [&](CG::BinaryExpr* aExpr) { asCustomCode(aExpr->rhs()); }),
              "none");
}

TEST_F(TypeToolsOnIr, CustomCodeCallsAreNotLookedForInsideMatrices) {
    declare("double[3] v; double x; fcn g(double) -> (double); fcn h(double) -> (double[3]);");
    CG::Expr* plain = expr("x + g(x)");
    static_cast<CG::BinaryExpr*>(plain)->rhs()->setType(types.unknownType());
    // The root has a scalar type, so its operands are searched and the call is returned as the
    // node itself.
    EXPECT_EQ(CG::printExpr(tt::getCallToCustomCodeFunctionInSubtree(plain)), "g(x)");

    // h returns a matrix, so the search stops at its call and does not reach g(x) below, although
    // that call has the unknown type.
    CG::Expr* inMatrix = expr("v + h(g(x))");
    auto* outer = static_cast<CG::CallExpr*>(static_cast<CG::BinaryExpr*>(inMatrix)->rhs());
    outer->input(0)->setType(types.unknownType());
    EXPECT_EQ(tt::getCallToCustomCodeFunctionInSubtree(inMatrix), nullptr);
    // A string-typed call is not custom code, and a matrix-typed root is not entered.
    CG::Expr* stringCall = expr("g(x)");
    stringCall->setType(types.blockStringType());
    EXPECT_EQ(tt::getCallToCustomCodeFunctionInSubtree(stringCall), nullptr);
    CG::Expr* root = expr("h(g(x))");
    static_cast<CG::CallExpr*>(root)->input(0)->setType(types.unknownType());
    EXPECT_EQ(tt::getCallToCustomCodeFunctionInSubtree(root), nullptr);
    EXPECT_EQ(tt::getCallToCustomCodeFunctionInSubtree(nullptr), nullptr);
}

TEST_F(TypeToolsOnIr, OnlyOneOperandOfABinaryExpressionMayBeAnInferredConstant) {
    declare("double x; double y;");
    // Uses the plain inferred type on the left and a custom one on the right, so that both kinds
    // are seen to count as inferred.
    auto inferred = [&](char const* aText, bool aLhs, bool aRhs) {
        auto* binary = static_cast<CG::BinaryExpr*>(expr(aText));
        if (aLhs) binary->lhs()->setType(types.inferredType());
        if (aRhs) binary->rhs()->setType(types.customInferredType("k"));
        return binary;
    };
    CG::BinaryExpr* left = inferred("x - y", true, false);
    // The operand itself is returned, so a caller can compare it with lhs or rhs to learn which
    // side has to be inferred.
    EXPECT_EQ(tt::getInferredConstantExpressionIfItExistsIn(left), left->lhs());
    CG::BinaryExpr* right = inferred("x / y", false, true);
    EXPECT_EQ(tt::getInferredConstantExpressionIfItExistsIn(right), right->rhs());
    EXPECT_EQ(tt::getInferredConstantExpressionIfItExistsIn(inferred("x + y", false, false)),
              nullptr);
    // An arithmetic, a comparing and a bitwise operator, all refused alike. The exception carries
    // the whole binary expression, since neither operand alone is at fault.
    for (char const* both : {"x + y", "x == y", "x & y"}) {
        CG::BinaryExpr* binary = inferred(both, true, true);
        EXPECT_EQ(thrown([&] { tt::getInferredConstantExpressionIfItExistsIn(binary); }),
                  "BothInputTypesToAnArithmeticOperatorCannotBeInferred at " +
                      CG::printExpr(binary));
    }
}

// ---------------------------------------------------------------------------------------------
// Math calls

/// A function as "name fcn(inputs)->(outputs)", with the intrinsic or library id; "null" for none.
std::string describe(CG::Fcn const* aFcn) {
    // Gives for example "sqrt#16 fcn(single)->(single)", so one comparison covers name, id and
    // signature, and a lookup that finds nothing can be a row like any other.
    if (aFcn == nullptr) return "null";
    return std::string(aFcn->name()) + "#" + std::to_string(aFcn->intrinsicId()) + " " +
           CG::printType(aFcn->type());
}

struct MathCalls : TypeToolsOnIr {
    QV::cdr::CtxCoder coder{&ctx, QV::cdr::CodingSettings{}};

    void SetUp() override {
        // call1 and call2 only supply arguments: the name to look up is passed separately, so one
        // prototype per arity is enough.
        declare("single s; double d; int8 i8; int16 i16; boolean b; double[3] v;"
                "complex<single>[2] cs; single[2][2] sm; boolean t; enum E { A, B } e; "
                "struct S { int32 f; } st;"
                "fcn call1(double) -> (double); fcn call2(double, double) -> (double);");
        // From here on b stands for a px value and no longer for a boolean, which is why floor on
        // it is found for double. The variable that stays boolean is t.
        fcn->localScope()->findVar("b")->setType(types.pxArrayType());
    }
    /// The function found for aName on the call written with the prototype of its arity.
    std::string found(char const* aName, std::string_view aCall) {
        auto* call = static_cast<CG::CallExpr*>(expr(aCall));
        return describe(tt::getMathFunction(&coder, call, aName, &types));
    }
};

TEST_F(MathCalls, AMathCallFindsTheIntrinsicForItsOperandTypes) {
    struct Row {
        char const* fName;
        char const* fCall;
        char const* fFound;
    };
    // The element type decides, so a matrix or complex argument selects the scalar function. Types
    // that are not floating point fall back to double for sin, and mixed single and double give
    // double. Some signatures are fixed in part: the second input of ldexp is int32, rand takes no
    // input, and pow has two even for a call with one argument.
    Row const rows[] = {
        {"sqrt", "call1(s)", "sqrt#16 fcn(single)->(single)"},
        {"sqrt", "call1(sm)", "sqrt#16 fcn(single)->(single)"},
        {"sin", "call1(i8)", "sin#0 fcn(double)->(double)"},
        {"floor", "call1(b)", "floor#22 fcn(double)->(double)"},
        {"exp", "call1(cs)", "exp#13 fcn(single)->(single)"},
        // fabs is no intrinsic name of its own: it is abs on double, whatever the argument.
        {"fabs", "call1(s)", "abs#18 fcn(double)->(double)"},
        {"abs", "call1(i16)", "abs#18 fcn(int16)->(int16)"},
        {"abs", "call1(cs)", "abs#18 fcn(single)->(single)"},
        {"abs", "call1(v)", "abs#18 fcn(double)->(double)"},
        {"abs", "call1(st)", "abs#18 fcn(double)->(double)"},
        // Booleans and enumerations are arithmetic and are looked up as they are, not as
        // double; the IR's abs takes neither.
        {"abs", "call1(t)", "null"},
        {"abs", "call1(e)", "null"},
        {"atan2", "call2(s, s)", "atan2#23 fcn(single,single)->(single)"},
        {"atan2", "call2(s, d)", "atan2#23 fcn(double,double)->(double)"},
        {"pow", "call1(s)", "pow#25 fcn(single,single)->(single)"},
        {"fmod", "call2(d, s)", "fmod#24 fcn(double,double)->(double)"},
        {"ldexp", "call2(s, i8)", "ldexp#27 fcn(single,int32)->(single)"},
        {"ldexp", "call2(i8, i8)", "ldexp#27 fcn(double,int32)->(double)"},
        {"labs", "call1(i16)", "labs#43 fcn(int16)->(int16)"},
        {"labs", "call1(d)", "labs#43 fcn(int32)->(int32)"},
        {"rand", "call2(s, d)", "rand#55 fcn()->(int32)"},
        {"min", "call2(s, s)", "null"},
        {"rem", "call2(d, d)", "null"},
        {"hypot", "call2(d, d)", "null"},
    };
    for (Row const& row : rows) EXPECT_EQ(found(row.fName, row.fCall), row.fFound) << row.fName;
    EXPECT_EQ(found("sqrt", "call1(s)"), found("sqrt", "call1(sm)"));
}

TEST_F(MathCalls, TheIntrinsicSaturatesWhenTheChartDoes) {
    // Looks the function up again on each call, so that the result reflects the chart's settings
    // at that moment.
    auto modes = [&] {
        auto* call = static_cast<CG::CallExpr*>(expr("call1(i16)"));
        auto* abs =
            static_cast<CG::IntrinsicFcn*>(tt::getMathFunction(&coder, call, "abs", &types));
        return abs->mathModes();
    };
    EXPECT_EQ(modes(), (CG::MathModes{0, 4}));
    QV::cdr::ChartCoder chartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
    coder.setChartCoder(&chartCoder);
    // Having a chart is not enough: the first mode stays 0 until the overflow setting is switched
    // on below, and then becomes 1.
    EXPECT_EQ(modes(), (CG::MathModes{0, 4}));
    chartCoder.getChart()->saturateOnIntegerOverflow = true;
    EXPECT_EQ(modes(), (CG::MathModes{1, 4}));
    // The chart coder is local to this test while the coder belongs to the fixture and outlives
    // it, so the pointer is taken out before it would dangle.
    coder.setChartCoder(nullptr);
}

TEST_F(MathCalls, OnlyAnUnboundCallOfAMathNameIsReplaced) {
    for (char const* name : {"rand", "fabs", "sin", "log10", "atan2", "ldexp", "labs", "ceil"})
        EXPECT_TRUE(tt::isMathFunction(&coder, name)) << name;
    // The names are case-sensitive, and an empty or null name is simply no match. The coder may be
    // null too.
    for (char const* name :
         {"min", "max", "rem", "Sin", "hypot", "", static_cast<char const*>(nullptr)})
        EXPECT_FALSE(tt::isMathFunction(nullptr, name)) << (name != nullptr ? name : "null");

    auto* sqrtFcn = CG::FcnBuilderEz(ctx.globalScope(), "sqrt").kind(2).create();
    auto* call = static_cast<CG::CallExpr*>(expr("call1(d)"));
    call->setCalleeFcn(sqrtFcn);
    // The callee's name alone is not enough. The call has type double, so nothing is offered; once
    // its type is unknown, the next lookup finds the intrinsic by the same name.
    EXPECT_EQ(tt::getMathFunctionIfItExists(&coder, call, &types), nullptr);
    call->setType(types.unknownType());
    EXPECT_EQ(describe(tt::getMathFunctionIfItExists(&coder, call, &types)),
              "sqrt#16 fcn(double)->(double)");
}

TEST_F(MathCalls, AReinterpretingCastIsACallOfItsLibraryFunction) {
    auto* call = static_cast<CG::CallExpr*>(expr("call1(d)"));
    EXPECT_FALSE(tt::isReinterpCastE(call));
    // The id of the library function decides: the RAND function below comes from the same lookup
    // and does not count. An expression that is not a call, or null, gives false.
    call->setCalleeFcn(
        CG::LibraryFcn::lookup(&ctx, CG::AlgorithmIntrinsic::REINTERPRET_CAST, types.uint32Type()));
    EXPECT_TRUE(tt::isReinterpCastE(call));
    call->setCalleeFcn(
        CG::LibraryFcn::lookup(&ctx, CG::AlgorithmIntrinsic::RAND, types.sint32Type()));
    EXPECT_FALSE(tt::isReinterpCastE(call));
    EXPECT_FALSE(tt::isReinterpCastE(expr("d")));
    EXPECT_FALSE(tt::isReinterpCastE(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Static expansion

struct StaticExpand : TypeToolsOnIr {
    QV::cdr::CtxCoder coder{&ctx, QV::cdr::CodingSettings{}};

    void SetUp() override {
        // f has scalar parameters only and is the one that expands. The others each bring in a
        // structure, a string, a matrix or a plain pointer, to show which of these prevent it.
        declare("struct S { double a; } s; char c; double x; double[3] v; double[1][3] r;"
                "double[2][3] m; double[3][2] n; fcn f(double, double, double) -> (double);"
                "fcn g(struct S, double) -> (double); fcn h(char*, double) -> (double);"
                "fcn k(double*, double) -> (double[2]); fcn p(double*, double) -> (double);");
    }
    std::string expanded(std::string_view aCall) {
        auto* call = static_cast<CG::CallExpr*>(expr(aCall));
        return thrownOr(call);
    }
    // Kept apart from the reading of the call, so that a test can prepare the call or its callee
    // first.
    std::string thrownOr(CG::CallExpr* aCall) {
        std::string result;
        std::string exception = thrown([&] {
            result = text(tt::getMatrixTypeIfCallRepresentsAStaticExpand(
                aCall, aCall->calleeFcnType(), &coder));
        });
        // With no exception the printed matrix type is returned, which is "null" when the call is
        // no static expansion.
        return exception == "none" ? result : exception;
    }
};

TEST_F(StaticExpand, AScalarFunctionCalledOnMatricesExpandsToTheirCommonShape) {
    // Scalars are passed over. [3] and [1][3] are compatible, and the result is the shape of r,
    // not that of the first matrix.
    EXPECT_EQ(expanded("f(x, v, r)"), "double[1][3]");
    EXPECT_EQ(expanded("f(v, x, x)"), "double[3]");
    EXPECT_EQ(expanded("f(x, x, x)"), "null");
    // The two numbers are the positions of the clashing arguments, counted from 0. The scalar x in
    // between keeps its position, so m and n are 0 and 2.
    EXPECT_EQ(expanded("f(m, x, n)"), "IncompatibleMatrixShapesToStaticExpand at f(m, x, n) 0 2");
    EXPECT_EQ(expanded("f(v, m, x)"), "IncompatibleMatrixShapesToStaticExpand at f(v, m, x) 0 1");
    // A structure, a string or a matrix among the parameters rules the expansion out.
    EXPECT_EQ(expanded("g(s, v)"), "null");
    EXPECT_EQ(expanded("h(&c, v)"), "null");
    // The parameters of k are the same as those of p, which does expand; what differs is the
    // matrix that k returns.
    EXPECT_EQ(expanded("k(&x, v)"), "null");
    EXPECT_EQ(expanded("p(&x, v)"), "double[3]");
}

TEST_F(StaticExpand, AFunctionMarkedNeverToExpandIsNotExpanded) {
    auto* call = static_cast<CG::CallExpr*>(expr("f(x, v, x)"));
    // Having information on the callee changes nothing by itself; only the flag set in the next
    // step prevents the expansion.
    coder.setFcnInfo(call->calleeFcn(), {});
    EXPECT_EQ(thrownOr(call), "double[3]");
    coder.setFcnInfo(call->calleeFcn(), {.fFlag58 = true});
    EXPECT_EQ(thrownOr(call), "null");
    // A forged function type, passed to reach the assertion that guards the argument.
    EXPECT_THROW(tt::getMatrixTypeIfCallRepresentsAStaticExpand(
                     call, reinterpret_cast<CG::FcnType*>(types.doubleType()), &coder),
                 foundation::AssertionFailure);
}

// ---------------------------------------------------------------------------------------------
// Constants

TEST_F(TypeToolsOnIr, AContextSensitiveConstantIsANumberUnderAnyNumberOfMinuses) {
    declare("double x;");
    struct Row {
        char const* fExpr;
        double fValue;
    };
    // Each minus flips the sign: two in front of 2.5 cancel out, and two in front of -4 leave -4.
    // A boolean constant counts as a number, so true gives 1.
    Row const rows[] = {
        {"2.5", 2.5}, {"- 2.5", -2.5}, {"- - 2.5", 2.5}, {"- - -4", -4}, {"-3", -3}, {"true", 1},
    };
    for (Row const& row : rows)
        EXPECT_EQ(tt::extractValueAsDoubleFromConstantExpression(expr(row.fExpr)), row.fValue)
            << row.fExpr;
}

TEST_F(TypeToolsOnIr, OnlyNumbersThatADoubleHoldsAreContextSensitiveConstants) {
    declare("double x;");
    auto value = [&](CG::Expr* aExpr) {
        return thrown([&] { tt::extractValueAsDoubleFromConstantExpression(aExpr); });
    };
    std::string const doubleOnly = "ContextSensitiveConstantsCanOnlyBeUsedToRepresentDoubleValues";
    EXPECT_EQ(value(expr("x")), doubleOnly + " at x");
    // The failure is reported on the whole expression, minus included, and not on the operand
    // found beneath it.
    EXPECT_EQ(value(expr("- x")), doubleOnly + " at -x");
    EXPECT_EQ(value(expr("x + 1")), doubleOnly + " at x + 1");
    // A string is a constant but not a number, so it gets a message of its own.
    EXPECT_EQ(value(expr("- \"text\"")),
              "ContextSensitiveConstantsMustBeNumericalConstants at -\"text\"");
    CG::ConstFactory constants(&ctx, ctx.globalScope());
    // Read as 1 and then overwritten with the largest unsigned 64-bit value, 2 to the power of 64
    // less 1. A double has 53 significant bits and would round it up to 2 to the power of 64, so
    // it is refused.
    CG::Expr* huge = reader.readExpr(fcn, "1");
    static_cast<CG::ConstExpr*>(huge)->setValue(
        constants.valueConst(types.uint64Type(), FXP::DataValue::ofUnsigned(~std::uint64_t{0})));
    EXPECT_EQ(value(huge), doubleOnly + " at " + CG::printExpr(huge));
    // Null is reported like any other unsuitable expression, with no node in the exception.
    EXPECT_EQ(value(nullptr), doubleOnly + " at null");
}

} // namespace
