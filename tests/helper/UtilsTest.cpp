/*
 * Holds the helpers against literal results: finding a variable in a scope, sorting kinds and
 * state variables, deciding whether a datum needs runtime instrumentation, and comparing
 * floating-point numbers with a tolerance. The tests share nothing and build the contexts they
 * need themselves. In the instrumentation test, rows often differ from another row in one input,
 * which shows what that input decides.
 */
#include "helper/Utils.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "chart/Model.hpp"
#include "coder/CtxCoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using QV::xform::helper::areRelativelyEqual;

TEST(Utils, FindVarInScopeAnswersTheFirstMatchOfTheScopeItself) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Scope* scope = ctx.globalScope()->createChild("s");
    CG::VarFactory vars(&ctx, scope);
    // Two variables of one name in one scope, told apart by type alone. Without a type the first
    // one made is the answer; asking for the double type skips it and gives the second.
    CG::Var* first = vars.createVar("x", types.sint32Type());
    CG::Var* second = vars.createVar("x", types.doubleType());
    // Lies one scope deeper and must not be found from the outer scope: the search does not go
    // down into children.
    CG::VarFactory(&ctx, scope->createChild("inner")).createVar("y", types.doubleType());
    EXPECT_EQ(QV::xform::findVarInScope(scope, "x", nullptr), first);
    EXPECT_EQ(QV::xform::findVarInScope(scope, "x", types.doubleType()), second);
    // The name matches twice but the type does not, and the answer is null rather than a variable
    // of another type.
    EXPECT_EQ(QV::xform::findVarInScope(scope, "x", types.boolType()), nullptr);
    EXPECT_EQ(QV::xform::findVarInScope(scope, "y", nullptr), nullptr);
    // A null scope counts as a scope without a match, while a null name, further down, fails an
    // assertion.
    EXPECT_EQ(QV::xform::findVarInScope(nullptr, "x", nullptr), nullptr);
    EXPECT_EQ(QV::xform::findVarInScope(ctx.globalScope()->createChild("empty"), "x", nullptr),
              nullptr);
    try {
        QV::xform::findVarInScope(scope, nullptr, nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_EQ(failure.message(), "In findVarInScope: Assertion failed: aName != nullptr");
    }
}

TEST(Utils, KindSetsAndStateRoles) {
    // Kinds are plain numbers here. 183 and 184 are neighbours with different answers, so they pin
    // an edge of the instrumentation set.
    EXPECT_TRUE(QV::xform::isInExecutionLoop(45));
    EXPECT_TRUE(QV::xform::isInExecutionLoop(200));
    EXPECT_FALSE(QV::xform::isInExecutionLoop(32));
    EXPECT_TRUE(QV::xform::isInstrumentation(183));
    EXPECT_FALSE(QV::xform::isInstrumentation(184));
    EXPECT_FALSE(QV::xform::isInstrumentation(128));

    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Var scalar(&ctx, "x", types.sint32Type());
    CG::Var pointer(&ctx, "p", types.pointerType(types.sint32Type()));
    // The two infos differ in fVarType alone: 6 makes a state variable, 7 does not.
    QV::cdr::VarInfo state({.fVarType = 6});
    QV::cdr::VarInfo local({.fVarType = 7});
    EXPECT_TRUE(QV::xform::isStateVar(&scalar, &state));
    EXPECT_FALSE(QV::xform::isStateVar(&scalar, &local));
    // Without an info the answer is no.
    EXPECT_FALSE(QV::xform::isStateVar(&scalar, nullptr));
    // The info alone is not enough. A pointer is refused even with type 6, and so are the three
    // types in the loop below.
    EXPECT_FALSE(QV::xform::isStateVar(&pointer, &state));
    for (CG::Type* unknown : {types.unknownType(), types.blockStringType(), types.untypedType()}) {
        CG::Var var(&ctx, "u", unknown);
        EXPECT_FALSE(QV::xform::isStateVar(&var, &state)) << unknown->toString();
    }
}

TEST(Utils, DataNeedsRuntimeInstrumentationByScopeAndFlags) {
    CG::Ctx ctx;
    QV::cdr::CtxCoder coder(&ctx, {});
    // Differs from the first coder in this one flag, which matters for scope 1 but not for scope
    // 7.
    QV::cdr::CtxCoder flag10(&ctx, {.fCodingFlag10 = true});
    QV::ir::Chart chart(new QV::ir::Chart::Impl());
    // Sets scope, two of the datum's flags and the variable's flags. Flags C and D keep their
    // initial values, and each call makes a new datum, so changing one does not touch another.
    auto datum = [](std::uint32_t aScope, bool aFlagA, bool aFlagB, bool aVariableFlagA,
                    bool aVariableFlagB = false) {
        QV::ir::Data data(new QV::ir::Data::Impl());
        data->dataScope = aScope;
        data->dataFlagA = aFlagA;
        data->dataFlagB = aFlagB;
        data->fVariable = QV::ir::Variable(new QV::ir::Variable::Impl());
        data->fVariable->variableFlagA = aVariableFlagA;
        data->fVariable->variableFlagB = aVariableFlagB;
        return data;
    };
    // Scopes 7 and 10 decide by the two flags alone, flag B first.
    for (std::uint32_t scope : {7U, 10U}) {
        EXPECT_TRUE(QV::xform::dataNeedsRuntimeInstrumentation(datum(scope, false, false, false),
                                                               chart, &coder));
        // The variable's flag A is set as well and does not outweigh flag B.
        EXPECT_FALSE(QV::xform::dataNeedsRuntimeInstrumentation(datum(scope, false, true, true),
                                                                chart, &coder));
    }
    // Scope 1 falls back on the variable's second flag, and any datum flag says no.
    EXPECT_TRUE(QV::xform::dataNeedsRuntimeInstrumentation(datum(1, false, false, false, true),
                                                           chart, &coder));
    // Pointers to members let one loop raise each of the four flags in turn. The datum is
    // otherwise one that gets a yes further down, so the raised flag alone turns the answer.
    for (bool QV::ir::Data::Impl::* flag :
         {&QV::ir::Data::Impl::dataFlagA, &QV::ir::Data::Impl::dataFlagB,
          &QV::ir::Data::Impl::dataFlagC, &QV::ir::Data::Impl::dataFlagD}) {
        QV::ir::Data flagged = datum(1, false, false, true);
        (*flagged.impl()).*flag = true;
        EXPECT_FALSE(QV::xform::dataNeedsRuntimeInstrumentation(flagged, chart, &coder));
    }
    // The same datum is accepted below with a chart; without one the answer is no.
    EXPECT_FALSE(QV::xform::dataNeedsRuntimeInstrumentation(datum(1, false, false, true),
                                                            QV::ir::Chart(), &coder));
    EXPECT_TRUE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(7, false, false, false), chart, &flag10));
    // Flag A refuses in scope 7 as well, again with the variable's flag set.
    EXPECT_FALSE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(7, true, false, true), chart, &coder));
    EXPECT_TRUE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(1, false, false, true), chart, &coder));
    EXPECT_FALSE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(1, false, false, true), chart, &flag10));
    // With neither flag of the variable set, scope 1 answers no.
    EXPECT_FALSE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(1, false, false, false), chart, &coder));
    EXPECT_FALSE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(2, false, false, true), chart, &coder));
    // Scope 3 also depends on this flag of the chart. The chart is shared by all rows, so the flag
    // is taken back before the next one.
    chart->chartFlagA = true;
    EXPECT_FALSE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(3, false, false, true), chart, &coder));
    chart->chartFlagA = false;
    EXPECT_TRUE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(3, false, false, true), chart, &coder));
    // Turns even the plain scope 7 case into a no. The value stays for the rest of the test, so
    // this comes after the rows that expect a yes.
    chart->fActionLanguage = 0;
    EXPECT_FALSE(
        QV::xform::dataNeedsRuntimeInstrumentation(datum(7, false, false, false), chart, &coder));
    EXPECT_FALSE(QV::xform::dataNeedsRuntimeInstrumentation(QV::ir::Data(), chart, &coder));
}

TEST(Utils, RelativeEqualityOfDoubles) {
    double const infinity = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Moves a positive number up by that many neighbouring doubles, since the target 2 * aValue
    // lies above it.
    auto above = [](double aValue, int aSteps) {
        for (int i = 0; i < aSteps; ++i) aValue = std::nextafter(aValue, 2 * aValue);
        return aValue;
    };
    struct Row {
        double fA, fB;
        bool fEqual;
    };
    // Near 1000 neighbouring doubles are 2^-43 apart, about 1.14e-13: 42 steps, about 4.77e-12,
    // still count as equal and 43 do not. At 0.5 a distance of 4e-16, four steps after rounding,
    // is already too much. The tiny pair of opposite sign is equal although its relative
    // difference is large. Unlike with ==, two NaNs are equal.
    for (Row row :
         {Row{nan, nan, true}, Row{nan, 1, false}, Row{1, nan, false}, Row{0.0, -0.0, true},
          Row{1e-17, -1e-17, true}, Row{0.5, 0.5 + 4e-16, false}, Row{1000, above(1000, 1), true},
          Row{1000, above(1000, 42), true}, Row{1000, above(1000, 43), false},
          Row{infinity, infinity, true}, Row{infinity, -infinity, false},
          Row{std::numeric_limits<double>::max(), infinity, false}, Row{-2, 2, false}})
        EXPECT_EQ(areRelativelyEqual<double>(row.fA, row.fB), row.fEqual)
            << row.fA << " " << row.fB;
    // The same distance of 2^-23 is two steps at 0.5 but one step at 1, and the answers differ.
    EXPECT_FALSE(areRelativelyEqual<float>(0.5F, 0.5F + std::ldexp(1.0F, -23)));
    EXPECT_TRUE(areRelativelyEqual<float>(1.0F, 1.0F + std::ldexp(1.0F, -23)));
}

} // namespace
