/*
 * Checks the rules that choose the type of a fixed-point operation, by running them on types
 * spelled by name and comparing the printed result. A rule gets its operands through its
 * constructor or its with... setters, and execute() then returns the result type, or an error type
 * after reporting a blame. Context-sensitive constants take two stages: an inference rule picks
 * the constant's type and counts the trailing zeros it stripped, and the product and quotient
 * rules take that type and count as inputs. The tables of the two stages therefore share numbers,
 * such as sfix16_E3 with 14 for the constant 8.
 */
#include "type/FixptPromotionRules.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/type/Type.hpp"
#include "foundation/Assert.hpp"
#include "support/CheckerRig.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace QV::xform;
using QvTest::CheckerRig;

class FixptPromotionRules : public ::testing::Test {
protected:
    // Names give sign, word length and exponent: sfix16_En4 is a signed 16-bit stored integer
    // times 2^-4, and ufix8_E2 an unsigned 8-bit one times 2^2. The name must spell a fixed-point
    // type, as the cast relies on it.
    CG::FixptType* fx(std::string_view aName) {
        CG::Type* type = fRig.type(aName);
        EXPECT_TRUE(CG::FixptType::isa(type)) << aName;
        return static_cast<CG::FixptType*>(type);
    }
    // Builds a type from its parts, for the bias that the names used in these tests do not
    // express.
    CG::FixptType* scaled(bool aSigned, int aBits, double aFactor, int aExponent, double aBias) {
        return fRig.types().fixptType(aSigned, aBits, aFactor, aExponent, aBias, false, nullptr);
    }
    static std::string text(CG::Type* aType) { return CheckerRig::text(aType); }

    // The two pointers below are initialised from the rig, so it has to be declared before them.
    CheckerRig fRig;
    CG::TypeFactory* fTf = &fRig.types();
    QV::ErrorManager* fEm = fRig.services().getErrorManager();
};

TEST_F(FixptPromotionRules, EachOperatorRuleGivesTheCoresResultAsAnIrType) {
    struct Row {
        char const* name;
        std::function<CG::Type*()> run;
        char const* expected;
    };
    std::vector<Row> const rows = {
        {"unary minus promotes",
         [&] {
             // Promotion widens the word to the 32-bit int and leaves the exponent at -4.
             return PromotionRuleForFixpointUnaryMinusOperation(fTf, fEm, fx("sfix16_En4"))
                 .execute();
         },
         "sfix32_En4"},
        {"bitwise not promotes",
         [&] {
             // A signed 32-bit int holds all values of ufix8, so the result is signed although the
             // operand is not.
             return PromotionRuleForFixpointUnaryBitwiseOperation(fTf, fEm, fx("ufix8")).execute();
         },
         "sfix32"},
        {"a shift keeps an unsigned int",
         [&] {
             return PromotionRuleForFixpointUnaryShiftOperation(fTf, fEm, fx("ufix32")).execute();
         },
         "ufix32"},
        {"a bit operation converts as C does",
         [&] {
             return PromotionRuleForFixpointBinaryIntegerOperation(fTf, fEm, fx("sfix8"),
                                                                   fx("ufix32"))
                 .execute();
         },
         "ufix32"},
        {"a sum keeps the finer exponent",
         [&] {
             // The exponents are -4 and 2; the smaller one is kept, so that neither operand loses
             // low bits to the scaling.
             PromotionRuleForFixpointAdditionOperation rule(fTf, fEm);
             return rule.withFirstInput(fx("sfix16_En4")).withSecondInput(fx("ufix8_E2")).execute();
         },
         "sfix32_En4"},
        {"a constant beside a minus takes the other operand's type",
         [&] {
             // The constant is passed as null, so the type rests on the other operand alone:
             // ufix16 fits a signed 32-bit int, and the exponent stays -4.
             PromotionRuleForFixpointMinusOperation rule(fTf, fEm);
             return rule.withContextSensitiveConstantInput(nullptr)
                 .withOtherOperandInput(fx("ufix16_En4"))
                 .execute();
         },
         "sfix32_En4"},
        {"complex parts unify as a sum",
         [&] {
             return PromotionRuleForFixpointComplexOperation(fTf, fEm, fx("sfix8_En2"),
                                                             fx("sfix16_En4"))
                 .execute();
         },
         "sfix32_En4"},
        {"a product adds exponents",
         [&] {
             // The exponents give -4 + -8 = -12. The null stands where the refusal test below
             // passes the expression whose operand is blamed.
             return PromotionRuleForFixpointMultiplicationOperation(
                        fTf, fEm, nullptr, fx("sfix16_En4"), fx("sfix16_En8"))
                 .execute();
         },
         "sfix32_En12"},
        {"a quotient subtracts them",
         [&] {
             // Here -4 - (-8) = 4, so the quotient is coarser than either operand.
             return PromotionRuleForFixpointDivisionOperation(fTf, fEm, nullptr, fx("sfix16_En4"),
                                                              fx("sfix8_En8"))
                 .execute();
         },
         "sfix32_E4"},
        {"branches that are not standard integers go to the core",
         [&] {
             // Moving ufix16_En2 to the finer exponent -4 takes two more bits, 18 in all, and the
             // sign of the other branch makes it 19.
             return PromotionRuleForFixpointLogicalConditionalOperation(fTf, fEm, fx("sfix16_En4"),
                                                                        fx("ufix16_En2"))
                 .execute();
         },
         "sfix19_En4"},
        // The core would answer sfix9: the unifier comes first.
        {"standard-integer branches get their common standard integer",
         [&] {
             return PromotionRuleForFixpointLogicalConditionalOperation(fTf, fEm, fx("sfix8"),
                                                                        fx("ufix8"))
                 .execute();
         },
         "sfix16"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(row.run()), row.expected);
    }
    EXPECT_TRUE(fRig.blames().empty());
}

// The biased type is the first operand of the product and the second of the quotient, so the
// blames have to move from a to b. The expressions are read untyped because the rules get the
// operand types as separate arguments.
TEST_F(FixptPromotionRules, ProductsAndQuotientsRefuseBiasesAtTheBiasedOperand) {
    QvTest::IrReader reader(&fRig.ctx(), QvTest::Typing::None);
    CG::Fcn* fcn = reader.readFcn("int16 a, b;", "");
    auto* product = static_cast<CG::MultiplyExpr*>(reader.readExpr(fcn, "a * b"));
    auto* quotient = static_cast<CG::DivideExpr*>(reader.readExpr(fcn, "a / b"));
    CG::FixptType* biased = scaled(true, 16, 1.0, -4, 0.5);

    CG::Type* first =
        PromotionRuleForFixpointMultiplicationOperation(fTf, fEm, product, biased, fx("sfix16"))
            .execute();
    CG::Type* second =
        PromotionRuleForFixpointDivisionOperation(fTf, fEm, quotient, fx("sfix16"), biased)
            .execute();
    EXPECT_TRUE(CG::ErrorType::isa(first));
    EXPECT_TRUE(CG::ErrorType::isa(second));
    EXPECT_EQ(fRig.blames(), (std::vector<QvTest::Blame>{
                                 {"FixedPointMultiplicationDoesNotSupportNonZeroBiases", "a"},
                                 {"FixedPointDivisionDoesNotSupportNonZeroBiases", "b"},
                             }));
}

// The minus rule above accepts a constant through this same setter; a rule that does not override
// it runs into the assertion of the base class.
TEST_F(FixptPromotionRules, OnlyTheRulesWithConstantOperandsTakeOne) {
    PromotionRuleForFixpointBinaryIntegerOperation rule(fTf, fEm, fx("sfix8"), fx("sfix8"));
    try {
        rule.withContextSensitiveConstantInput(nullptr);
        FAIL() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(failure.message().find("You should override it in the derived class."),
                  std::string::npos);
    }
}

TEST_F(FixptPromotionRules, AConstantGetsTheBestPrecisionAndLosesItsTrailingZeros) {
    enum class Use { Factor, Divisor, Dividend };
    struct Row {
        char const* name;
        Use use;
        char const* other;
        double value;
        char const* expected;
        unsigned stripped;
    };
    double const inf = std::numeric_limits<double>::infinity();
    // The exponent starts as fine as the word allows, and each halving raises it by one. For -3 in
    // 8 signed bits the stored integer is -96 at exponent -5, since -192 would not fit; five
    // halvings give -3 at exponent 0. Halving zero never reaches an odd number, so the count ends
    // at the word length, 16. Infinity is stored as 32767, which is odd and is not halved at all.
    std::vector<Row> const rows = {
        // 8 is stored as 2^14 at exponent -11, and ends at 1 after 14 halvings.
        {"a power of two", Use::Factor, "sfix16", 8.0, "sfix16_E3", 14},
        {"0.75 = 3 * 2^14 at -16", Use::Factor, "ufix16", 0.75, "ufix16_En2", 14},
        {"a negative value makes it signed", Use::Factor, "ufix8", -3.0, "sfix8", 5},
        {"zero is halved once per bit", Use::Factor, "sfix16", 0.0, "sfix16_E16", 16},
        {"NaN is stored as zero", Use::Factor, "sfix16", std::nan(""), "sfix16_E16", 16},
        {"infinity saturates to an odd stored integer", Use::Factor, "sfix16", inf, "sfix16", 0},
        {"a divisor is stripped", Use::Divisor, "sfix16", 8.0, "sfix16_E3", 14},
        {"a dividend is not", Use::Dividend, "sfix16", 8.0, "sfix16_En11", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        CG::FixptType* other = fx(row.other);
        if (row.use == Use::Factor) {
            PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointMultiplicationOperation
                rule(fTf, fEm, other, row.value);
            EXPECT_EQ(text(rule.execute()), row.expected);
            EXPECT_EQ(rule.getNumberOfZeroesStrippedWhenInferringTheContextSensitiveConstantType(),
                      row.stripped);
        } else {
            // The quotient rule has to be told which side the constant is on, because a dividend
            // keeps its trailing zeros: 8 stays 2^14 at exponent -11.
            PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation
                rule(fTf, fEm, other, row.value, row.use == Use::Divisor);
            EXPECT_EQ(text(rule.execute()), row.expected);
            EXPECT_EQ(rule.getNumberOfZeroesStrippedWhenInferringTheContextSensitiveConstantType(),
                      row.stripped);
        }
    }
}

TEST_F(FixptPromotionRules, ResultsWithAnInferredConstantFollowTheStrippedConstant) {
    // x * 8 with x of sfix16_En4: the product is x's stored integer at exponent -4 + 3.
    EXPECT_EQ(
        text(
            PromotionRuleForFixpointMultiplicationOperationInvolvingAnInferredContextSensitiveConstant(
                fTf, fEm, fx("sfix16_E3"), fx("sfix16_En4"), 14)
                .execute()),
        "sfix32_En1");
    struct Row {
        char const* name;
        char const* constant;
        char const* other;
        unsigned stripped;
        int constantIsTheDividend;
        double value;
        char const* expected;
    };
    // The unsigned dividend gains one bit over the signed one: 128 * 2^24 = 2^31 still fits
    // ufix32, while 2^25 would need 2^32. The constant types and counts are those that the
    // inference rule finds for the same values, such as sfix16_E16 with 16 for zero.
    std::vector<Row> const rows = {
        // y = 8 * 2^11 * 2^(-11 + 4) = 128; the signed result holds 128 and -128 from 2^-23 on.
        {"a signed quotient of a constant", "sfix16_En11", "sfix16_En4", 0, 1, 8.0, "sfix32_En23"},
        {"an unsigned one", "ufix16_En12", "ufix16_En4", 0, 1, 8.0, "ufix32_En24"},
        // The largest quotient is infinite or zero, which both have exponent 0.
        {"a divisor of zero", "sfix16_E16", "sfix16_En4", 16, 0, 0.0, "sfix32"},
        {"an infinite divisor", "sfix16", "sfix16_En4", 0, 0,
         std::numeric_limits<double>::infinity(), "sfix32"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            text(
                PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant(
                    fTf, fEm, fx(row.constant), fx(row.other), row.stripped,
                    row.constantIsTheDividend, row.value)
                    .execute()),
            row.expected);
    }
}

// Both zeros count as even, which is why a zero constant needs a limit on its halvings. 2^60 shows
// that the test also holds beyond 32 bits, and 2.5 and 0.5 that a fraction has no trailing zero.
TEST_F(FixptPromotionRules, TrailingZerosAreThoseOfEvenIntegers) {
    using Rule = PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant;
    for (double even : {0.0, -0.0, 2.0, -2.0, 4096.0, std::ldexp(1.0, 60)})
        EXPECT_TRUE(Rule::hasATrailingZero(even)) << even;
    for (double odd : {1.0, -1.0, 3.0, 2.5, 0.5, 32767.0})
        EXPECT_FALSE(Rule::hasATrailingZero(odd)) << odd;
}

// Below int the pair gets the smallest standard integer that holds both: sfix8 with ufix16 needs
// sfix32. From int on, C's conversions decide, so sfix32 with ufix32 gives ufix32 even though
// negative values do not fit. A scaled type or a width such as 12 bits has no common standard
// integer, and the answer is null.
TEST_F(FixptPromotionRules, CommonStandardIntegersConvertAsCDoesFromIntOn) {
    struct Row {
        char const* a;
        char const* b;
        char const* expected;
    };
    std::vector<Row> const rows = {
        {"sfix8", "ufix8", "sfix16"},   {"ufix8", "ufix16", "ufix16"},
        {"sfix16", "ufix8", "sfix16"},  {"sfix8", "ufix16", "sfix32"},
        {"sfix16", "ufix16", "sfix32"}, {"sfix32", "ufix32", "ufix32"},
        {"ufix32", "sfix8", "ufix32"},  {"ufix16", "sfix32", "sfix32"},
        {"sfix64", "ufix32", "sfix64"}, {"ufix64", "sfix32", "ufix64"},
        {"ufix8", "ufix64", "ufix64"},  {"sfix8", "sfix8_En2", "null"},
        {"ufix12", "ufix16", "null"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " with " + row.b);
        EXPECT_EQ(text(findCommonStandardIntegerType(fx(row.a), fx(row.b))), row.expected);
        // The operands are swapped to show that their order does not matter.
        EXPECT_EQ(text(findCommonStandardIntegerType(fx(row.b), fx(row.a))), row.expected);
    }
    // A type paired with itself comes back as the same object, even though sfix16_En4 is scaled
    // and is no standard integer.
    CG::FixptType* same = fx("sfix16_En4");
    EXPECT_EQ(findCommonStandardIntegerType(same, same), same);
}

} // namespace
