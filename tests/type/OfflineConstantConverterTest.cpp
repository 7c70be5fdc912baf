// Offline conversion of context-sensitive constants: the minus signs folded into the value, the new
// constant's type, value and literal text, the range warning, and what leaves the tree.

#include "type/OfflineConstantConverter.hpp"

#include "support/CheckerRig.hpp"
#include "support/IrReader.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "foundation/Assert.hpp"
#include "host/HostServices.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using ConstantOfflineConverter =
    QV::xform::QuorvelContextSensitiveTypeChecking::ConstantOfflineConverter;

// Offers an assignable variable for the common target types. The structure S doubles as the target
// that has no fixed-point form.
constexpr char kDecls[] =
    "int16 a; uint8 b; single s; double x; unknown u; struct S { int32 f; } t;";

// Reads assignments into a single function and collects the diagnostics of all conversions in a
// test, so warnings() returns them in the order they arose.
class OfflineConversion : public ::testing::Test {
protected:
    OfflineConversion()
        : fCtx(std::make_unique<CG::Ctx>(QvTest::target32())), fTypes(fCtx.get()),
          fReader(fCtx.get()), fFcn(fReader.readFcn(kDecls, "")) {}

    /// Reads an assignment and converts its right side to the type of that text.
    CG::Expr* convert(char const* aAssign, char const* aType) {
        // The converter gets the right-hand node, which may be a minus that the conversion takes
        // out of the tree. Callers therefore receive the root and look up slot 1 again.
        CG::Expr* root = fReader.readExpr(fFcn, aAssign);
        ConstantOfflineConverter::convertConstantExpressionTo(root->slot(1),
                                                              fReader.readType(aType), &fErrors);
        return root;
    }

    /// The warnings' arguments, one line each.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (host::Diagnostic const& diagnostic : fErrors.diagnostics()) {
            EXPECT_EQ(diagnostic.fMessage.identifier(),
                      "UnableToRepresentTheConstantValuePrecisely");
            EXPECT_EQ(diagnostic.fSeverity, host::Severity::Warning);
            EXPECT_TRUE(CG::ConstExpr::isa(diagnostic.fNode));
            auto const& args = diagnostic.fMessage.args();
            out.push_back(std::get<std::string>(args.at(0)) + " " +
                          std::get<std::string>(args.at(1)));
        }
        return out;
    }

    // The type factory and the reader both work on this context, so it is declared first to be
    // built before them and destroyed after them.
    std::unique_ptr<CG::Ctx> fCtx;
    CG::TypeFactory fTypes;
    QvTest::IrReader fReader;
    CG::Fcn* fFcn;
    host::CollectingErrorManager fErrors;
};

// Signs cancel in pairs: two minuses before 3 leave 3, and three before 4 leave -4. Integer
// targets print in fixed-point form, such as fixpt<sfix16>(-3) for int16, and an unknown target
// gives a plain 1.5.
TEST_F(OfflineConversion, MinusSignsFoldIntoANewConstantOfTheTarget) {
    struct Row {
        char const* fAssign;
        char const* fType;
        char const* fAfter;
    };
    Row const rows[] = {
        {"a = - 3", "int16", "a = fixpt<sfix16>(-3)"},
        {"a = - - 3", "int16", "a = fixpt<sfix16>(3)"},
        {"a = 7", "int16", "a = fixpt<sfix16>(7)"},
        {"s = - 2.5", "single", "s = -2.5f"},
        {"x = - - - 4", "double", "x = -4.0"},
        {"u = 1.5f", "unknown", "u = 1.5"},
        {"a = - 1.5", "sfix16_En4", "a = fixpt<sfix16_En4>(-1.5)"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fAssign);
        CG::Expr* root = convert(row.fAssign, row.fType);
        EXPECT_EQ(CG::printExpr(root), row.fAfter);
        CG::Expr* constant = root->slot(1);
        ASSERT_TRUE(CG::ConstExpr::isa(constant));
        // The expression and the constant it holds carry separate types that must be the same
        // object, not merely print alike.
        EXPECT_EQ(constant->type(), static_cast<CG::ConstExpr*>(constant)->value()->type());
        EXPECT_EQ(constant->parent(), root);
    }
    EXPECT_TRUE(fErrors.diagnostics().empty());
}

TEST_F(OfflineConversion, RemovedMinusesAreMarkedAndDetached) {
    CG::Expr* root = fReader.readExpr(fFcn, "a = - - 3");
    CG::Expr* outer = root->slot(1);
    CG::Expr* inner = outer->slot(0);
    CG::Expr* constant = inner->slot(0);
    ConstantOfflineConverter converter(outer, &fErrors);
    // Asked before the conversion, while both minuses are still in the tree: 3 negated twice is 3.
    EXPECT_EQ(converter.getNewValue(), 3.0);
    converter.convertConstantExpressionTo(fTypes.sint16Type());
    // The expression node itself is kept and moves up into the place of the outer minus, so it
    // stays unmarked while the two minuses are flagged as replaced.
    EXPECT_EQ(root->slot(1), constant);
    for (CG::Expr* minus : {outer, inner}) EXPECT_NE(minus->flags() & CG::kReplacedFlag, 0U);
    EXPECT_EQ(outer->parent(), nullptr);
    EXPECT_EQ(constant->flags() & CG::kReplacedFlag, 0U);
}

// 300 does not fit uint8 and wraps to 300 - 256 = 44. Five conversions give three warnings: -32768
// is exactly the least int16 and 1e300 fits a double. The values are printed with 17 significant
// digits, which is why 0.1 shows a tail.
TEST_F(OfflineConversion, ValuesOutsideTheRangeWarnAndConvertAllTheSame) {
    CG::Expr* wrapped = convert("b = 300", "uint8");
    EXPECT_EQ(CG::printExpr(wrapped), "b = fixpt<ufix8>(44)");
    convert("s = 1e300", "single");
    convert("b = - 0.1", "uint8");
    convert("a = - 32768", "int16");
    convert("x = 1e300", "double");
    EXPECT_EQ(warnings(), (std::vector<std::string>{"300 uint8", "1.0000000000000001e+300 single",
                                                    "-0.10000000000000001 uint8"}));
}

// Comparisons with NaN are false, so it lies neither below nor above a range. The answer stays
// false even for an inferred type or a null target.
TEST_F(OfflineConversion, NanIsNeverOutOfBound) {
    CG::Expr* root = fReader.readExpr(fFcn, "b = nan");
    ConstantOfflineConverter converter(root->slot(1), &fErrors);
    EXPECT_FALSE(converter.isNewValueOutOfBoundFor(fTypes.uint8Type()));
    EXPECT_FALSE(converter.isNewValueOutOfBoundFor(fTypes.inferredType()));
    EXPECT_FALSE(converter.isNewValueOutOfBoundFor(nullptr));
}

TEST_F(OfflineConversion, LiteralTextCarriesOverToFloatingTargets) {
    struct Row {
        char const* fAssign;
        char const* fLiteral;
        char const* fType;
        char const* fAfter;
        // Whether the new constant is flagged as carrying literal text, which is what decides
        // between the two ways of printing.
        bool fHasText;
    };
    Row const rows[] = {
        {"s = 2.5", "2.5", "single", "s = 2.5F", true},
        {"x = - 2.5", "2.5", "double", "x = - 2.5", true},
        // The text's own sign keeps a blank after the folded minus: --2.5 would be a decrement.
        {"x = - -2.5", "-2.5", "double", "x = - -2.5", true},
        {"a = 2.5", "2.5", "int16", "a = fixpt<sfix16>(2)", false},
        // A context-sensitive literal's c is no part of the number.
        {"x = 2", "2c", "double", "x = 2", true},
        {"s = 2", "2c", "single", "s = 2F", true},
        // 0x10F would be another number, and 1e300 no single.
        {"s = 16", "0x10", "single", "s = 16.0f", false},
        {"x = 16", "0x10", "double", "x = 0x10", true},
        {"s = 1e300", "1e300", "single", "s = inff", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fAssign);
        CG::Expr* root = fReader.readExpr(fFcn, row.fAssign);
        CG::Expr* constant = root->slot(1);
        while (!CG::ConstExpr::isa(constant)) constant = constant->slot(0);
        // Constants from the reader have no literal text, so it is planted here. It has to happen
        // before the conversion, which derives the new text from the old constant.
        static_cast<CG::ConstExpr*>(constant)->value()->setLiteralText(row.fLiteral);
        ConstantOfflineConverter::convertConstantExpressionTo(
            root->slot(1), fReader.readType(row.fType), &fErrors);
        // Without usable text the value is printed instead: 0x10 becomes 16.0f, and 1e300
        // overflows a single to infinity, shown as inff.
        EXPECT_EQ(CG::printExpr(root), row.fAfter);
        CG::Const* created = static_cast<CG::ConstExpr*>(root->slot(1))->value();
        EXPECT_EQ((created->flags() & CG::kLiteralTextFlag) != 0, row.fHasText);
    }
}

// An empty name means there is no text to carry over. The constant created from it then has a null
// literal text, not an empty one, and lacks the flag.
TEST_F(OfflineConversion, AConstantWithoutLiteralTextKeepsItsOwnName) {
    CG::Expr* root = fReader.readExpr(fFcn, "s = - 2.5");
    CG::Const* old = static_cast<CG::ConstExpr*>(root->slot(1)->slot(0))->value();
    ConstantOfflineConverter converter(root->slot(1), &fErrors);
    EXPECT_EQ(converter.findNameForNewConst(old, true, fTypes.singleType()), "");
    CG::Const* created = converter.createConstToReplace(old, true, fTypes.singleType());
    EXPECT_EQ(created->literalText(), nullptr);
    EXPECT_EQ(created->flags() & CG::kLiteralTextFlag, 0U);
}

// The right side is the coverage wrapper, not a constant. The conversion goes on to its second
// operand and leaves the wrapper and its first operand as they were.
TEST_F(OfflineConversion, CoverageDefinitionsConvertTheirCoveredOperand) {
    CG::Expr* root = fReader.readExpr(fFcn, "a = @AssignmentConditionCoverageDef(a, - 3)");
    ConstantOfflineConverter::convertConstantExpressionTo(root->slot(1), fTypes.sint16Type(),
                                                          &fErrors);
    EXPECT_EQ(CG::printExpr(root), "a = @AssignmentConditionCoverageDef(a, fixpt<sfix16>(-3))");
}

// Just minus signs may stand above the constant. A cast breaks the chain although its operand is
// constant, as does a sum or a variable. Null is accepted and counts as no chain.
TEST_F(OfflineConversion, ConstantChains) {
    struct Row {
        char const* fExpr;
        bool fIsChain;
    };
    Row const rows[] = {
        {"3", true}, {"- - 3", true}, {"- a", false}, {"- (a + 1)", false}, {"(int16)3", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fExpr);
        EXPECT_EQ(ConstantOfflineConverter::isAConstantOrASequenceOfUnaryMinusesEndingWithAConstant(
                      fReader.readExpr(fFcn, row.fExpr)),
                  row.fIsChain);
    }
    EXPECT_FALSE(
        ConstantOfflineConverter::isAConstantOrASequenceOfUnaryMinusesEndingWithAConstant(nullptr));
}

TEST_F(OfflineConversion, ATargetWithoutAFixedPointFormIsAnInvariant) {
    try {
        // A structure cannot be mapped to a fixed-point type, so the conversion stops at an
        // assertion. Reaching the next line means that it returned normally.
        convert("a = 1", "struct S");
        ADD_FAILURE() << "converted to a structure";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(failure.message().find("CG::FixptType::isa(fixpointType)"), std::string::npos);
    }
}

} // namespace
