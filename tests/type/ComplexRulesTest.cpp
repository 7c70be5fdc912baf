#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "support/CheckerRig.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TypingTable.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QvTest::Blame;
using QvTest::CheckerRig;
using QvTest::expectTyping;

TEST(ComplexRules, AComplexValueTakesTheCommonTypeOfItsParts) {
    expectTyping({
        {"int8 a, b;", "complex(a, b)", "complex<int8>", {}},
        {"double d; int8 b;", "complex(d, b)", "complex<double>", {}},
        {"int8 b; single f;", "complex(b, f)", "complex<single>", {}},
        // Integers of different widths meet as C's usual arithmetic conversions have it.
        {"int8 a; int16 b;", "complex(a, b)", "complex<int32>", {}},
        {"uint8 a; boolean b;", "complex(a, b)", "complex<int32>", {}},
    });
}

TEST(ComplexRules, TheComplexPartsMustBeRealNumericScalars) {
    expectTyping({
        {"struct S { int32 x; } s; int8 b;",
         "complex(s, b)",
         "error",
         {{"ComplexOperatorNeedsNonComplexNumericTypes", "s"}}},
        {"complex<double> c; double d;",
         "complex(c, d)",
         "error",
         {{"ComplexOperatorNeedsNonComplexNumericTypes", "c"}}},
        {"double d; int8[2] m;",
         "complex(d, m)",
         "error",
         {{"ComplexOperatorNeedsNonComplexNumericTypes", "m"}}},
        // The real part is blamed first.
        {"string s; int8[2] m;",
         "complex(s, m)",
         "error",
         {{"ComplexOperatorNeedsNonComplexNumericTypes", "s"}}},
    });
}

TEST(ComplexRules, RealAndImaginaryPartsKeepTheShape) {
    expectTyping({
        {"complex<int16>[2][2] m;", "imag(m)", "int16[2][2]", {}},
        {"complex<double> c;", "real(c)", "double", {}},
        {"double d;", "real(d)", "error", {{"RealImagOperatorNeedComplexInput", "d"}}},
        {"double[3] v;", "imag(v)", "error", {{"RealImagOperatorNeedComplexInput", "v"}}},
    });
}

TEST(UnaryMinusRules, NegationPromotesAsCDoesAndKeepsShapeAndComplexity) {
    expectTyping({
        {"int8 b;", "-b", "int32", {}},
        {"int16[2][3] m;", "-m", "int32[2][3]", {}},
        {"double[2] v;", "-v", "double[2]", {}},
        {"complex<single> c;", "-c", "complex<single>", {}},
        {"int32 a;", "-a", "int32", {}},
        {"unknown u;", "-u", "unknown", {}},
        {"struct S { int32 x; } s;",
         "-s",
         "error",
         {{"UnaryMinusAppliedToNonArithmeticType", "s"}}},
        {"int32* p;", "-p", "error", {{"UnaryMinusAppliedToNonArithmeticType", "p"}}},
    });
}

TEST(UnaryMinusRules, ABooleanIsNegatedAsAnUnsignedByteAndAMatrixAsItsElements) {
    CheckerRig rig;
    CG::Type* boolean = rig.typeExpr("boolean b;", "-b");
    EXPECT_EQ(boolean, rig.typeExpr("uint8 u;", "-u"));
    CG::Type* element = rig.typeExpr("sfix16_En4 x;", "-x");
    ASSERT_TRUE(CG::FixptType::isa(element)) << CheckerRig::text(element);
    EXPECT_EQ(rig.typeExpr("sfix16_En4[2][2] m;", "-m"), rig.types().matrixType(element, {2, 2}));
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

TEST(UnaryMinusRules, TheNegationOfAContextSensitiveConstantStaysInferred) {
    CheckerRig rig;
    EXPECT_TRUE(CG::InferredType::isa(rig.typeExpr("inferred k;", "-k")));
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

TEST(CastRules, ACastGivesItsTargetWithTheOperandsShapeAndComplexity) {
    expectTyping({
        {"double d;", "(int32)d", "int32", {}},
        {"double[2][3] m;", "(int32)m", "int32[2][3]", {}},
        {"complex<double> c;", "(single)c", "complex<single>", {}},
        {"enum E { A, B } e; double d;", "(enum E)d", "enum E", {}},
        {"inferred k;", "(uint8)k", "uint8", {}},
        {"unknown u;", "(int16)u", "int16", {}},
        {"blockstring b;", "(string)b", "string", {}},
        {"int32* p;", "(int32)p", "int32", {}},
        {"int32* p;", "(void*)p", "void*", {}},
        {"int32 a;", "(int8*)a", "int8*", {}},
    });
}

TEST(CastRules, ACastBlamesItselfForConversionsThatCannotBe) {
    expectTyping({
        {"blockstring b;", "(int32)b", "error", {{"CannotCastStringToNumericalType", "(error)b"}}},
        {"double d;",
         "(int32*)d",
         "error",
         {{"CannotConvertNonIntegralValueToPointerType", "(error)d"}}},
        {"int32* p;",
         "(double)p",
         "error",
         {{"CannotConvertPointerValueToNonIntegralType", "(error)p"}}},
        {"string s;",
         "(int32)s",
         "error",
         {{"AttemptedTypeConversionBetweenUnsupportedTypes", "(error)s"}}},
        {"struct S { int32 x; } s;",
         "(int32)s",
         "error",
         {{"TypeConversionInvolvingStructTypeIsNotAllowed", "(error)s"}}},
        // An operand that is already ill-typed is not blamed again.
        {"double d;", "(int32)real(d)", "error", {{"RealImagOperatorNeedComplexInput", "d"}}},
    });
}

TEST(CastRules, ACastWithoutTargetKeepsWhatItCannotCheck) {
    CheckerRig rig;
    auto untargeted = [&](std::string_view aDecls, std::string_view aExpr) {
        rig.typeExpr(aDecls, aExpr);
        rig.root()->setType(nullptr);
        return CheckerRig::text(rig.checker().expectedType(rig.root()));
    };
    EXPECT_EQ(untargeted("unknown u;", "(int32)u"), "null");
    EXPECT_EQ(untargeted("double d;", "(int32)real(d)"), "error");
    rig.services().errors().clear();
    EXPECT_EQ(untargeted("int32 a;", "(int32)a"), "error");
    EXPECT_EQ(rig.blames(),
              (std::vector<Blame>{{"AttemptedTypeConversionBetweenUnsupportedTypes", "(?)a"}}));
}

/// What the statement check says of an if or a switch on a value over the declarations.
struct StatementCheck {
    bool fValid;
    std::vector<Blame> fBlames;
};

StatementCheck checkIf(std::string_view aDecls, std::string_view aCondition) {
    CheckerRig rig;
    rig.typeExpr(aDecls, aCondition);
    CG::NodeFactory nodes(rig.fcn()->cfg(), nullptr);
    bool valid = rig.checker().doExtraTypeCheckingForStatement(nodes.ifStmt(rig.root()));
    return {valid, rig.blames()};
}

StatementCheck checkSwitch(std::string_view aDecls, std::string_view aValue) {
    CheckerRig rig;
    rig.typeExpr(aDecls, aValue);
    CG::NodeFactory nodes(rig.fcn()->cfg(), nullptr);
    std::int64_t const cases[] = {0, 1};
    bool valid = rig.checker().doExtraTypeCheckingForStatement(nodes.switchStmt(rig.root(), cases));
    return {valid, rig.blames()};
}

void expectValid(StatementCheck const& aCheck, std::string_view aWhere) {
    EXPECT_TRUE(aCheck.fValid) << aWhere;
    EXPECT_EQ(aCheck.fBlames, std::vector<Blame>{}) << aWhere;
}

void expectBlamed(StatementCheck const& aCheck, Blame const& aBlame, std::string_view aWhere) {
    EXPECT_FALSE(aCheck.fValid) << aWhere;
    EXPECT_EQ(aCheck.fBlames, std::vector<Blame>{aBlame}) << aWhere;
}

TEST(StatementChecks, AnIfBranchesOnARealScalar) {
    expectValid(checkIf("int32 a;", "a"), "int32");
    expectValid(checkIf("double d;", "d"), "double");
    expectValid(checkIf("unknown u;", "u"), "unknown");
    expectBlamed(checkIf("int32[1][2] m;", "m"), {"InvalidTypeForLogicalExpression", "m"},
                 "matrix");
    expectBlamed(checkIf("complex<double> c;", "c"), {"InvalidTypeForLogicalExpression", "c"},
                 "complex");
    expectBlamed(checkIf("struct S { int32 x; } s;", "s"), {"InvalidTypeForLogicalExpression", "s"},
                 "structure");
}

TEST(StatementChecks, ASwitchBranchesOnAScalarWithoutFractionBits) {
    expectValid(checkSwitch("int32 a;", "a"), "int32");
    expectValid(checkSwitch("double d;", "d"), "double");
    expectValid(checkSwitch("sfix16_E2 x;", "x"), "sfix16_E2");
    expectValid(checkSwitch("unknown u;", "u"), "unknown");
    expectBlamed(checkSwitch("sfix16_En4 x;", "x"), {"InvalidTypeInSwitchStatement", "x"},
                 "sfix16_En4");
    expectBlamed(checkSwitch("int32[2] m;", "m"), {"InvalidTypeInSwitchStatement", "m"}, "matrix");
    expectBlamed(checkSwitch("complex<int16> c;", "c"), {"InvalidTypeInSwitchStatement", "c"},
                 "complex");
}

TEST(StatementChecks, OtherStatementsAreWellTyped) {
    CheckerRig rig;
    rig.typeExpr("int32[2] m;", "m");
    CG::NodeFactory nodes(rig.fcn()->cfg(), nullptr);
    EXPECT_TRUE(rig.checker().doExtraTypeCheckingForStatement(nodes.exprStmt(rig.root())));
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

} // namespace
