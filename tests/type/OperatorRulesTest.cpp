/*
 * Types small expressions given as declarations plus text, and compares the printed result type
 * and the list of diagnostics with expected ones. For standard integers the expectations come from
 * the C++ compiler itself, through decltype on the same operators. The other rules are checked
 * mostly through tables, which a shared helper runs with a fresh rig for each row, so that
 * diagnostics cannot leak between rows. Where an operand needs a type that is set by hand, a test
 * first types a plain expression, then overwrites operand types in the resulting tree and asks the
 * checker for the root's type again. That order matters, because the tree exists only after the
 * first typing.
 */
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/type/Type.hpp"
#include "framework/Exceptions.hpp"
#include "support/CheckerRig.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using QvTest::Blame;
using QvTest::CheckerRig;
using enum QvTest::Delivery;

// Standard integers.

/// The IR name of a C++ integer type.
template <class T>
std::string irName() {
    // bool needs its own branch: it is an unsigned type to is_signed_v, so the general rule would
    // name it like an unsigned integer. That rule turns int16_t into "int" plus 2 * 8, "int16".
    if constexpr (std::is_same_v<T, bool>)
        return "boolean";
    else
        return std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
}

// Owns its strings because they are assembled at run time, unlike the table rows further down,
// which point at literals.
struct IntegerCase {
    std::string decls;
    std::string expr;
    std::string expected;
};

/// Every operator on operands of L and R, with the type that C++ gives the expression.
template <class L, class R>
void appendPair(std::vector<IntegerCase>& aCases) {
    std::string decls = irName<L>() + " a; " + irName<R>() + " b;";
    // The operands appear only inside decltype, which evaluates nothing, so their zero values
    // never reach a / b or a % b.
    L const a{};
    R const b{};
    // The text and the decltype of an entry must stay the same operator, since nothing else ties
    // them together. For int8 and uint32, a + b gives uint32 by the usual conversions, while a <<
    // b gives int32, the promoted left operand alone. The IR's >>a is paired with the C++ >>.
    std::vector<std::pair<char const*, std::string>> const results = {
        {"a + b", irName<decltype(a + b)>()},   {"a - b", irName<decltype(a - b)>()},
        {"a * b", irName<decltype(a * b)>()},   {"a / b", irName<decltype(a / b)>()},
        {"a % b", irName<decltype(a % b)>()},   {"a & b", irName<decltype(a & b)>()},
        {"a | b", irName<decltype(a | b)>()},   {"a ^ b", irName<decltype(a ^ b)>()},
        {"a << b", irName<decltype(a << b)>()}, {"a >>a b", irName<decltype(a >> b)>()},
    };
    for (auto const& [expr, expected] : results) aCases.push_back({decls, expr, expected});
}

// Folds over the comma operator, so L stays the left operand while each R in turn is the right
// one.
template <class L, class... Rs>
void appendPairsWithLeft(std::vector<IntegerCase>& aCases) {
    (appendPair<L, Rs>(aCases), ...);
}

// The pointer only lets the compiler deduce Ts and is never read, so callers may pass null. In the
// fold, the inner Ts... expands to the whole list for each single outer Ts, giving ordered pairs:
// 7 types make 49 pairs, and with 10 operators 490 cases.
template <class... Ts>
std::vector<IntegerCase> allPairs(std::tuple<Ts...> const*) {
    std::vector<IntegerCase> cases;
    (appendPairsWithLeft<Ts, Ts...>(cases), ...);
    return cases;
}

using StandardIntegers = std::tuple<bool, std::int8_t, std::int16_t, std::int32_t, std::uint8_t,
                                    std::uint16_t, std::uint32_t>;

// The host's int is the rig's 32-bit target int, so C++ answers for that target.
static_assert(sizeof(int) == 4);

TEST(OperatorRules, StandardIntegerResultsAreThoseOfC) {
    CheckerRig rig;
    // The vector returned by allPairs lives until the loop ends, so binding row by reference is
    // valid.
    for (IntegerCase const& row : allPairs(static_cast<StandardIntegers const*>(nullptr))) {
        CG::Type* type = rig.typeExpr(row.decls, row.expr);
        EXPECT_EQ(CheckerRig::text(type), row.expected) << row.decls << "  " << row.expr;
    }
    // One check after the loop is enough, because no row may raise a diagnostic.
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

// Everything else, as tables of input, result and diagnostics.

struct Row {
    char const* decls;
    char const* expr;
    char const* type;
    // Compared as a whole vector, so the order and the number of diagnostics count, and an empty
    // list demands that there are none.
    std::vector<Blame> blames;
};

void expectRows(std::vector<Row> const& aRows, CG::TargetWordLengths aTarget = QvTest::target32()) {
    for (Row const& row : aRows) {
        // A new rig for each row keeps the blames read below to this row's expression.
        CheckerRig rig(aTarget);
        CG::Type* type = rig.typeExpr(row.decls, row.expr);
        // Adds the row's source to the failure message of the two checks below, which would
        // otherwise point at the same lines for every row.
        SCOPED_TRACE(std::string(row.decls) + "  " + row.expr);
        EXPECT_EQ(CheckerRig::text(type), row.type);
        EXPECT_EQ(rig.blames(), row.blames);
    }
}

// In the fixed-point rows a sum keeps the finer fraction, so 4 and 2 fraction bits give 4, while a
// product adds them, 4 + 8 = 12. A scalar beside a matrix takes on the matrix's dimensions, and
// integer elements are still promoted to int32.
TEST(OperatorRules, ArithmeticPromotesToFloatingPointAndKeepsTheMatrixShape) {
    expectRows({
        {"int32 a; double b;", "a + b", "double", {}},
        {"single a; int16 b;", "a * b", "single", {}},
        {"double[2][3] m; int8 b;", "m + b", "double[2][3]", {}},
        {"int8 a; uint8[4] m;", "a - m", "int32[4]", {}},
        {"unknown u; sfix16_En4 f;", "u + f", "double", {}},
        {"unknown u; int8 b;", "u * b", "unknown", {}},
        {"sfix16_En4 f; sfix8_En2 g;", "f + g", "sfix32_En4", {}},
        {"sfix16_En4 f; sfix16_En8 g;", "f * g", "sfix32_En12", {}},
        {"string t; int8 b;",
         "t + b",
         "error",
         {{"InvalidDKStringArgument", "t"}, {"ArithmeticOperatorAppliedToNonArithmeticType", "t"}}},
    });
    // Without a 64-bit hardware word an int64 takes two, which an unknown type cannot meet.
    CG::TargetWordLengths narrow = QvTest::target32();
    narrow.fLongLong = 32;
    // The int32 row is the counterpart: on the same narrowed target it combines with the unknown
    // type without a diagnostic.
    expectRows({{"unknown u; int64 l;",
                 "u + l",
                 "unknown",
                 {{"AttemptedTypeConversionBetweenUnsupportedTypes", "u + l"}}},
                {"unknown u; int32 i;", "u + i", "unknown", {}}},
               narrow);
}

// Addition accepts the pointer on either side, subtraction only on the left. An unsupported
// operator is blamed on the whole expression, as in "p * 2", but a bad operand on that operand
// alone, as in "p + d".
TEST(OperatorRules, PointerArithmeticTakesOnlyIntegerOffsets) {
    char const* decls = "int32* p; int32 i; double d;";
    expectRows({
        {decls, "p + i", "int32*", {}},
        {decls, "i + p", "int32*", {}},
        {decls, "p - i", "int32*", {}},
        {decls, "i - p", "error", {{"RHSOfMinusIsAPointer", "p"}}},
        {decls,
         "p * 2",
         "error",
         {{"PointerArithmeticWithAMultiplyOperationIsNotSupported", "p * 2"}}},
        {decls,
         "p / i",
         "error",
         {{"PointerArithmeticWithADivisionOperationIsNotSupported", "p / i"}}},
        {decls, "p + d", "error", {{"ArithmeticCombiningPointerAndNonInteger", "d"}}},
        {decls, "p - p", "error", {{"ArithmeticCombiningPointerAndNonInteger", "p"}}},
    });
}

TEST(OperatorRules, ArithmeticOnANonArithmeticOperandBlamesTheLeftOneFirst) {
    char const* decls = "struct S { int32 x; } s; struct T { int32 y; } t; int32 i;";
    // The second row shows that the right operand is checked once the left one passes. In the last
    // row both are structs, yet only s is blamed, so the rule stops at the first refusal.
    expectRows({
        {decls, "s + i", "error", {{"ArithmeticOperatorAppliedToNonArithmeticType", "s"}}},
        {decls, "i * t", "error", {{"ArithmeticOperatorAppliedToNonArithmeticType", "t"}}},
        {decls, "s - t", "error", {{"ArithmeticOperatorAppliedToNonArithmeticType", "s"}}},
    });
}

// The result is an integer type even when an operand is refused: a struct or pointer beside an
// int16 still yields int32. Complex operands keep their complexity with a promoted element,
// complex<int16> becoming complex<int32>, and a double is replaced without any diagnostic.
TEST(OperatorRules, IntegerOnlyOperatorsReplaceNonIntegersAndReportWhatTheyCannotTake) {
    char const* decls =
        "double d; int16 h; complex<int16> z, w; int32* p; struct S { int32 x; } s;";
    expectRows({
        {decls, "d & h", "int32", {}},
        // Reports do not end the rule: both operands are blamed, and the expression is typed.
        {decls,
         "z & w",
         "complex<int32>",
         {{"InvalidComplexArgument", "z", Reported}, {"InvalidComplexArgument", "w", Reported}}},
        {decls, "z | h", "complex<int32>", {{"InvalidComplexArgument", "z"}}},
        {decls, "s ^ h", "int32", {{"InvalidNonArithmeticArgument", "s"}}},
        {decls, "p % h", "int32", {{"PointerArithmeticWithThisOperationIsNotSupported", "p % h"}}},
        {decls, "~d", "int32", {}},
        {decls, "~h", "int32", {}},
        {decls, "~z", "complex<int32>", {{"InvalidComplexArgument", "z"}}},
        {"unknown u;", "~u", "int32", {}},
        {"int8[3] m; int8 b;", "m & b", "int32[3]", {}},
    });
}

TEST(OperatorRules, ShiftsTakeTheTypeOfThePromotedLeftOperand) {
    char const* decls = "int8 a; uint32 w; int64 l; unknown u;";
    // The type of the count has no influence: an int8 shifted by an int64 is int32, not int64. A
    // negated literal is judged by its value, so "- 0" passes where "- 3" is refused.
    expectRows({
        {decls, "a << l", "int32", {}},
        {decls, "w >>a a", "uint32", {}},
        {decls, "u >>a a", "int32", {}},
        {decls, "a << -2", "error", {{"NegativeValueCannotBeUsedInRHSOfShift", "-2"}}},
        {decls, "a << - 3", "error", {{"NegativeValueCannotBeUsedInRHSOfShift", "-3"}}},
        {decls, "a << - 0", "int32", {}},
    });
    CG::TargetWordLengths logical = QvTest::target32();
    logical.fShiftRightIsArithmetic = false;
    // With only this flag changed, an unknown left operand no longer has a type for >>a, while <<
    // still gives int32.
    expectRows({{decls, "u >>a a", "error", {{"CannotDetermineTypeForLHSOfShiftRight", "u"}}},
                {decls, "u << a", "int32", {}}},
               logical);
}

// Equality accepts complex operands. Ordering blames both of them but still gives a boolean,
// whereas structs end in the error type.
TEST(OperatorRules, ComparisonsGiveABooleanOfTheCombinedShape) {
    char const* decls = "complex<double> x, y; double[3] m; int8 a; struct S { int32 f; } s, t;";
    expectRows({
        {decls, "x == y", "boolean", {}},
        {decls,
         "x < y",
         "boolean",
         {{"InvalidComplexArgument", "x"}, {"InvalidComplexArgument", "y"}}},
        {decls, "m > a", "boolean[3]", {}},
        {decls,
         "s == t",
         "error",
         {{"RelationalOperatorsCannotOperateOnAggregateTypes", "s == t"}}},
    });
}

TEST(OperatorRules, AnOperandThatIsAlreadyIllTypedDrawsNoSecondDiagnostic) {
    // s + a is refused first; what each rule then makes of its error type is its own.
    char const* decls = "boolean c; int8 a; struct S { int32 x; } s;";
    // The diagnostic of the inner s + a, which is expected first in every row below. Where it
    // stands alone, the outer operator added nothing of its own.
    Blame const inner{"ArithmeticOperatorAppliedToNonArithmeticType", "s", Logged};
    expectRows({
        {decls, "(s + a) & a", "error", {inner}},
        {decls, "a % (s + a)", "error", {inner}},
        {decls, "(s + a) << a", "error", {inner}},
        {decls, "a >>a (s + a)", "error", {inner}},
        {decls, "(s + a) < a", "error", {inner}},
        {decls, "a == (s + a)", "error", {inner}},
        {decls, "(s + a) ? a : a", "error", {inner}},
        {decls, "c ? (s + a) : a", "unknown", {inner}},
        {decls, "c ? a : (s + a)", "unknown", {inner}},
        {decls, "~(s + a)", "int32", {inner}},
        // Only arithmetic takes the error type for a type that is not arithmetic.
        {decls,
         "(s + a) + a",
         "error",
         {inner, {"ArithmeticOperatorAppliedToNonArithmeticType", "s + a", Logged}}},
    });
}

// The side matters for a complex operand here: z / d is reported, d * z is not. For a string it is
// the operator that matters: ordering reports it on either side, while == and != take it silently.
// The reports do not change the result type.
TEST(OperatorRules, DivisionAndOrderingReportWhatTheyCannotTakeAndGoOn) {
    char const* decls = "complex<double> z; double d; string t; int8 b;";
    expectRows({
        {decls, "z / d", "complex<double>", {{"InvalidComplexArgument", "z", Reported}}},
        {decls, "d * z", "complex<double>", {}},
        {decls, "t < b", "boolean", {{"InvalidDKStringArgument", "t", Reported}}},
        {decls, "b >= t", "boolean", {{"InvalidDKStringArgument", "t", Reported}}},
        {decls, "t == b", "boolean", {}},
        {decls, "b != t", "boolean", {}},
    });
}

TEST(OperatorRules, ComparisonsOfFixedPointTypesNeedEqualBiases) {
    CheckerRig rig;
    rig.typeExpr("int16 a, b;", "a == b");
    // The cast is unchecked, so the expression typed above must have a binary operator at its
    // root.
    auto* comparison = static_cast<CG::BinaryExpr*>(rig.root());
    // The two types differ in one argument, 0.0 against 0.5, so nothing but the bias can cause the
    // refusal.
    comparison->lhs()->setType(rig.types().fixptType(true, 16, 1.0, -4, 0.0, false, nullptr));
    comparison->rhs()->setType(rig.types().fixptType(true, 16, 1.0, -4, 0.5, false, nullptr));
    EXPECT_TRUE(CG::ErrorType::isa(rig.checker().expectedType(comparison)));
    EXPECT_EQ(rig.blames(),
              (std::vector<Blame>{
                  {"ComparisonsOfFixpointTypesWithMismatchedBiasesAreNotSupported", "a == b"}}));
}

// A refused operand gives the error type for &&, || and !, but check<2> still gives boolean.
// check<6> passes on the type of its operand, here the whole matrix.
TEST(OperatorRules, LogicalOperatorsNeedNumericOperands) {
    char const* decls = "int8 a; double[2] m; struct S { int32 f; } s;";
    expectRows({
        {decls, "a && m", "boolean[2]", {}},
        {decls, "s || a", "error", {{"InvalidTypeForLogicalExpression", "s"}}},
        {decls, "a || s", "error", {{"InvalidTypeForLogicalExpression", "s"}}},
        {decls, "!m", "boolean[2]", {}},
        {decls, "!s", "error", {{"InvalidTypeForLogicalExpression", "s"}}},
        {decls, "check<2>(s)", "boolean", {{"InvalidTypeForLogicalExpression", "s"}}},
        {decls, "check<2>(a)", "boolean", {}},
        {decls, "check<6>(m)", "double[2]", {}},
    });
}

// Branches are unified without promotion to int32: int8 and uint8 together span -128 to 255, which
// int16 holds. For g and h the result needs the 14 integer bits of ufix16_En2, the 4 fraction bits
// of sfix16_En4 and a sign bit, 19 in all. An inferred branch takes the type of the other one.
TEST(OperatorRules, ConditionalsUnifyTheirBranches) {
    char const* decls = "boolean c; int8 a; uint8 b; inferred k, l; double d; single f; "
                        "double[3] m; double[4] n; complex<double> z; struct S { int32 x; } s; "
                        "sfix16_En4 g; ufix16_En2 h;";
    expectRows({
        {decls, "c ? a : b", "int16", {}},
        {decls, "c ? a : k", "int8", {}},
        {decls, "c ? k : b", "uint8", {}},
        {decls,
         "c ? k : l",
         "error",
         {{"BothBranchTypesInATernaryLogicalConditionCannotBeInferred", "c ? k : l"}}},
        {decls, "c ? s : a", "unknown", {}},
        {decls, "c ? f : a", "single", {}},
        {decls, "c ? d : f", "double", {}},
        {decls, "c ? g : h", "sfix19_En4", {}},
        {decls, "c ? m : a", "double[3]", {}},
        // A complex scalar beside a real matrix makes the matrix complex, not scalar.
        {decls, "c ? m : z", "complex<double>[3]", {}},
        {decls, "c ? z : m", "complex<double>[3]", {}},
    });
}

TEST(OperatorRules, ConditionalBranchesOfDifferentShapesAreRejected) {
    // Whatever else would end the rule, the shapes are compared first.
    char const* decls = "boolean c; unknown u; double[3] m; double[4] n; double[1][3] r; "
                        "struct S { int32 x; }; struct S[3] sm;";
    // The unknown condition and the struct elements would each lead to an unknown result, as the
    // rows after the loop show with matching shapes. Here the mismatch must throw before either
    // takes effect.
    for (char const* expr : {"c ? m : n", "u ? m : n", "c ? sm : n", "u ? n : sm"}) {
        CheckerRig rig;
        try {
            rig.typeExpr(decls, expr);
            // Reached only if typing did not throw. The failure is not fatal, so the remaining
            // expressions are still tried.
            ADD_FAILURE() << expr << ": no type exception";
        } catch (ITypeException const& failure) {
            EXPECT_EQ(failure.messageId().identifier(), "IncompatibleMatrixShapes") << expr;
        }
    }
    // A row of three is castably a vector of three.
    expectRows({
        {decls, "c ? m : r", "double[3]", {}},
        {decls, "u ? r : m", "unknown", {}},
        {decls, "c ? sm : m", "unknown", {}},
    });
}

TEST(OperatorRules, ARefusedPromotionGivesThePlainErrorType) {
    CheckerRig rig;
    rig.typeExpr("int16[3] m; int16 b;", "m * b");
    auto* product = static_cast<CG::BinaryExpr*>(rig.root());
    CG::Type* biased = rig.types().fixptType(true, 16, 1.0, -4, 0.5, false, nullptr);
    // The biased type sits below the matrix type, so the refusal concerns the element. The
    // expected text is "error" without the [3], though the blame names the matrix operand m.
    product->lhs()->setType(rig.types().matrixType(biased, {3}));
    EXPECT_EQ(CheckerRig::text(rig.checker().expectedType(product)), "error");
    EXPECT_EQ(rig.blames(),
              (std::vector<Blame>{{"FixedPointMultiplicationDoesNotSupportNonZeroBiases", "m"}}));
}

/// Types aExpr, then types its root again with operand aConstant read as a context-sensitive
/// constant, whose type is settled by its use.
CG::Type* typeWithInferredOperand(CheckerRig& aRig, char const* aDecls, char const* aExpr,
                                  unsigned aConstant) {
    aRig.typeExpr(aDecls, aExpr);
    // The first typing is needed to build the tree. After it, the constant's own type is replaced,
    // so the second typing has to settle it from the literal's value and the other operand.
    aRig.root()->slot(aConstant)->setType(aRig.types().inferredType());
    return aRig.checker().expectedType(aRig.root());
}

TEST(OperatorRules, ContextSensitiveConstantsTakeTheirTypeFromTheOtherOperand) {
    struct ConstantRow {
        char const* decls;
        char const* expr;
        // The slot of the literal in the binary expression: 0 for the left operand, as in "8 / x",
        // and 1 for the right.
        unsigned constant;
        char const* type;
    };
    // In the division rows a signed 32-bit result has 31 bits below its sign. A quotient below 2^9
    // therefore gets exponent 9 - 31 = -22. One that reaches 128 itself needs 8 bits, hence 8 - 31
    // = -23.
    std::vector<ConstantRow> const rows = {
        // 8 beside sfix16_En4 is sfix16_E3 once its 14 trailing zeros are gone; the product keeps
        // x's stored integer at exponent -4 + 3.
        {"sfix16_En4 x;", "x * 8", 1, "sfix32_En1"},
        // The largest quotient, 2^16 - 1 over 8 in x's precision, below 2^9 needs exponent -22.
        {"sfix16_En4 x;", "x / 8", 1, "sfix32_En22"},
        // 8 / x at most 128 in magnitude, from 2^-23 on for the signed result.
        {"sfix16_En4 x;", "8 / x", 0, "sfix32_En23"},
        // Dividing by zero gives an infinite largest quotient, whose exponent is 0.
        {"sfix16_En4 x;", "x / 0", 1, "int32"},
        {"sfix16_En4 x;", "x + 3", 1, "sfix32_En4"},
        {"ufix8 x;", "5 - x", 0, "int32"},
        {"int16 x;", "x & 3", 1, "int32"},
        {"uint32 x;", "3 % x", 0, "uint32"},
        {"int16 x;", "x < 3", 1, "boolean"},
        {"int16 x; double d;", "d * 2", 1, "double"},
    };
    for (ConstantRow const& row : rows) {
        CheckerRig rig;
        SCOPED_TRACE(std::string(row.decls) + "  " + row.expr);
        EXPECT_EQ(CheckerRig::text(typeWithInferredOperand(rig, row.decls, row.expr, row.constant)),
                  row.type);
        // Covers both typings of the row, with the literal's own type and with the inferred one.
        EXPECT_EQ(rig.blames(), std::vector<Blame>{});
    }
}

TEST(OperatorRules, AConstantThatCannotBeReadGivesTheErrorTypeAndTwoCannotBeInferred) {
    // A variable of inferred type has no value to read: the rule gives up without a diagnostic.
    CheckerRig rig;
    EXPECT_EQ(CheckerRig::text(rig.typeExpr("int16 x; inferred k;", "x * k")), "error");
    EXPECT_EQ(CheckerRig::text(rig.typeExpr("int16 x; inferred k;", "k / x")), "error");
    // Read before the last expression, so it speaks only for the two cases with one inferred
    // operand.
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
    // With both operands inferred there is no other type to take one from, and the rule throws
    // instead of returning the error type.
    EXPECT_THROW(rig.typeExpr("inferred k, l;", "k + l"), ITypeException);
}

TEST(OperatorRules, ABiasedOperandBesideAConstantIsTheOneBlamed) {
    CheckerRig rig;
    rig.typeExpr("int16 x;", "8 / x");
    auto* quotient = static_cast<CG::BinaryExpr*>(rig.root());
    // The constant goes on the left and the biased type on the right, so blaming "x" shows that
    // the operand with the bias is picked, not simply the first one.
    quotient->lhs()->setType(rig.types().inferredType());
    quotient->rhs()->setType(rig.types().fixptType(true, 16, 1.0, -4, 0.5, false, nullptr));
    EXPECT_EQ(CheckerRig::text(rig.checker().expectedType(quotient)), "error");
    EXPECT_EQ(rig.blames(),
              (std::vector<Blame>{{"FixedPointDivisionDoesNotSupportNonZeroBiases", "x"}}));
}

} // namespace
