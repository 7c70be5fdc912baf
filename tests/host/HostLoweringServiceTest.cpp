// The host's lowering service: initial values as constants, counters under their keys, the
// caller's delegated lowerings; and the names by which the host reports chart objects.

#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "px/PxArray.hpp"

#include <gtest/gtest.h>

namespace {

// Gives the elements in the order the constant stores them, which makes its layout visible. The
// constant has to be a static matrix of numeric elements, as the casts do not check it.
std::vector<double> elementValues(CG::Const* aConst) {
    std::vector<double> values;
    for (CG::Const* element : static_cast<CG::StaticMatrixConst*>(aConst)->elements())
        values.push_back(static_cast<CG::QuasiNumericConst*>(element)->toDouble());
    return values;
}

class HostLoweringServiceTest : public ::testing::Test {
protected:
    host::ChartBuilder fChart{"chart", QV::cdr::CodingSettings{.fSimulation = true}};
    // Keeps the counters added to it. GoogleTest makes a new fixture for each test, so their
    // numbering starts afresh.
    host::HostLoweringService fService;
    // Left default-constructed; the tests pass it on just to fill the parameter.
    QV::ir::Variable fVariable;
};

TEST_F(HostLoweringServiceTest, MatrixValueKeepsItsDimensionsInTheTypesOrder) {
    // [1 2 3; 4 5 6], stored column by column.
    std::unique_ptr<pxArray> value = pxCreateNumericMatrix(2, 3, pxDOUBLE_CLASS, pxREAL);
    std::vector<double> columns = {1, 4, 2, 5, 3, 6};
    std::copy(columns.begin(), columns.end(), pxGetPr(value.get()));
    CG::TypeFactory const& types = fChart.types();

    // The requested type has a single dimension of 6, but the constant gets 2 by 3 from the value
    // itself. The type supplies the base, here 16-bit integers made from doubles, and the column
    // order.
    CG::Const* columnMajor =
        fService.createInitialValueConst(&fChart.ctx(), fChart.scope(), fVariable, value.get(),
                                         types.matrixType(types.sint16Type(), {6}, true));
    auto* type = static_cast<CG::MatrixType*>(columnMajor->type());
    EXPECT_EQ(type->dimensions(), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(type->base(), types.sint16Type());
    EXPECT_EQ(elementValues(columnMajor), columns);

    CG::Const* rowMajor =
        fService.createInitialValueConst(&fChart.ctx(), fChart.scope(), fVariable, value.get(),
                                         types.matrixType(types.doubleType(), {2, 3}, false));
    // Asked for in row order, the elements are rearranged: the 2 in the first row and second
    // column stands at index 2 of the stored columns and at index 1 here.
    EXPECT_EQ(elementValues(rowMajor), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(HostLoweringServiceTest, ScalarComplexAndEnumerationValues) {
    std::unique_ptr<pxArray> value = pxCreateNumericMatrix(1, 1, pxDOUBLE_CLASS, pxCOMPLEX);
    // Real and imaginary parts lie in separate arrays, so each is written through its own pointer.
    pxGetPr(value.get())[0] = 2.0;
    pxGetPi(value.get())[0] = -1.5;
    CG::TypeFactory const& types = fChart.types();
    auto* complex = static_cast<CG::ComplexConst*>(
        fService.createInitialValueConst(&fChart.ctx(), fChart.scope(), fVariable, value.get(),
                                         types.complexType(types.doubleType())));
    // Stands before the first use of the cast pointer and ends the test if the constant is of
    // another class.
    ASSERT_TRUE(CG::ComplexConst::isa(complex));
    EXPECT_EQ(complex->real()->toDouble(), 2.0);
    EXPECT_EQ(complex->imag()->toDouble(), -1.5);

    // An empty value reads as zero rather than past its end.
    std::unique_ptr<pxArray> empty = pxCreateNumericMatrix(0, 0, pxDOUBLE_CLASS, pxREAL);
    auto* zero = static_cast<CG::QuasiNumericConst*>(fService.createInitialValueConst(
        &fChart.ctx(), fChart.scope(), fVariable, empty.get(), types.uint8Type()));
    EXPECT_TRUE(zero->isZero());

    auto* colour =
        fChart.ctx().pool()->make<CG::EnumType>(&fChart.ctx(), "Colour", types.sint32Type());
    colour->addEnumerator("Red", 0);
    // The value 7 differs from the position 1, so a lookup by position could not find Green.
    colour->addEnumerator("Green", 7);
    std::unique_ptr<pxArray> green = pxCreateObjectScalar("Colour", 7);
    auto* member = static_cast<CG::EnumConst*>(fService.createInitialValueConst(
        &fChart.ctx(), fChart.scope(), fVariable, green.get(), colour));
    ASSERT_TRUE(CG::EnumConst::isa(member));
    // The array carries just the number; the name comes from the enumerator with that value.
    EXPECT_EQ(member->value(), 7);
    EXPECT_STREQ(member->name(), "Green");
}

TEST_F(HostLoweringServiceTest, CountersAreFoundUnderTheirKeysInOrder) {
    QV::TemporalCounterRecord first;
    first.bitWidth = 8;
    QV::TemporalCounterRecord second;
    second.bitWidth = 16;
    // The result is the position among the counters of the same key pair, so the second record
    // gets 1.
    EXPECT_EQ(fService.addTemporalCounter(1, 2, first), 0U);
    EXPECT_EQ(fService.addTemporalCounter(1, 2, second), 1U);
    // The keys are asked for the later one first.
    EXPECT_EQ(fService.getTemporalCounters(nullptr, 2, 1).size(), 2U);
    EXPECT_EQ(fService.getTemporalCounters(nullptr, 2, 1)[1].bitWidth, 16U);
    // The singular form gives the first record under the keys, the one with 8 bits.
    EXPECT_EQ(fService.getTemporalCounter(nullptr, 2, 1).bitWidth, 8U);
    // With the keys exchanged nothing is found, so their order matters.
    EXPECT_TRUE(fService.getTemporalCounters(nullptr, 1, 2).empty());
}

TEST(HostErrorManagerTest, FullNameRunsFromTheChartToTheObject) {
    host::ChartBuilder chart("boiler", QV::cdr::CodingSettings{.fSimulation = true});
    QV::ir::State heating = chart.state("Heating");
    // Placed under the state, which puts the state's name into the path below.
    CG::Var* level = chart.data("level", chart.types().doubleType(), host::kLocalData, heating);
    QV::ir::Symbol datum = chart.coder().getVarInfo(level)->getObject();
    host::CollectingErrorManager errors;
    EXPECT_EQ(errors.getObjectFullName(datum), u"boiler/Heating/level");
    // Goes full circle: from the variable to its info, on to the chart object and that object's
    // variable, and back through the second info to the same variable.
    EXPECT_EQ(chart.coder().getVariableInfo(datum->getVariable())->getCGVar(), level);

    errors.reportErrorOnObject(datum, resource_core::BaseMsgID("Quorvel:cdr", "Example", 0));
    ASSERT_EQ(errors.diagnostics().size(), 1U);
    EXPECT_EQ(errors.diagnostics()[0].fObject.impl(), datum.impl());
    // The place gives the object's number, not its path; the path has to be asked for separately.
    EXPECT_EQ(errors.diagnostics()[0].fPlace, "object " + std::to_string(datum->getTarid()));

    // A report on the chart keeps which chart, and prints its name.
    QV::ir::Chart const whole = chart.chart();
    errors.reportErrorOnChart(whole, resource_core::BaseMsgID("Quorvel:cdr", "Example", 0));
    ASSERT_EQ(errors.diagnostics().size(), 2U);
    // The diagnostics are still those of this manager, so the chart's report is the second one.
    EXPECT_EQ(errors.diagnostics()[1].fObject.impl(), whole.impl());
    // The parentheses are empty because the message was made without arguments.
    EXPECT_EQ(host::CollectingErrorManager::format(errors.diagnostics()[1]),
              "error Quorvel:cdr:Example() at chart \"boiler\"");
}

TEST(PxArrayTest, ShapeQueries) {
    std::unique_ptr<pxArray> array = pxCreateNumericArray({2, 3, 4}, pxINT64_CLASS, pxREAL);
    EXPECT_EQ(pxGetM(array.get()), 2U);
    // For more than two dimensions this is the product of all after the first: 3 * 4 = 12, so that
    // rows times columns still give the 24 elements.
    EXPECT_EQ(pxGetN(array.get()), 12U);
    EXPECT_EQ(pxGetNumberOfElements(array.get()), 24U);
    EXPECT_STREQ(pxGetClassName(array.get()), "int64");
    // A real array has no imaginary part, and the query answers null.
    EXPECT_EQ(pxGetPi(array.get()), nullptr);
    // A vector is kept with two dimensions.
    std::unique_ptr<pxArray> vector = pxCreateNumericArray({5}, pxDOUBLE_CLASS, pxREAL);
    EXPECT_EQ(pxGetNumberOfDimensions(vector.get()), 2U);
    EXPECT_EQ(pxGetN(vector.get()), 1U);
    EXPECT_FALSE(pxIsScalar(vector.get()));
    // The temporary array lives until the whole expression has been evaluated, so the raw pointer
    // is valid during the call.
    EXPECT_TRUE(pxIsScalar(pxCreateDoubleScalar(3.0).get()));
}

TEST_F(HostLoweringServiceTest, CopiesAnEnumerationIntoAnotherScope) {
    CG::TypeFactory const& types = fChart.types();
    CG::EnumType* original = types.enumType("Mode", fChart.scope(), types.uint8Type());
    original->addEnumerator("Off", 0);
    original->addEnumerator("On", 3);
    // Neither zero nor the first member, so a copy that lost the default would show it below.
    original->setDefaultElement(3);
    CG::Scope* global = fChart.ctx().globalScope();

    CG::Type* copy = fService.copyTypeToScope(original, global, false);
    ASSERT_TRUE(CG::EnumType::isa(copy));
    auto* copied = static_cast<CG::EnumType*>(copy);
    EXPECT_NE(copied, original);
    EXPECT_EQ(copied->scope(), global);
    // The lookup asks for a type declaration, so the copy must be registered in the new scope and
    // not merely point to it.
    EXPECT_NE(global->findByName("Mode", CG::SymbolKind::TypeDecl), nullptr);
    EXPECT_STREQ(copied->name(), "Mode");
    // Compared by address: the copy uses the same base type object and does not duplicate it.
    EXPECT_EQ(copied->getBaseType(), types.uint8Type());
    ASSERT_EQ(copied->enumerators().size(), 2U);
    EXPECT_STREQ(copied->enumerators()[1].fName, "On");
    EXPECT_EQ(copied->enumerators()[1].fValue, 3);
    EXPECT_EQ(copied->getDefaultElement(), 3);
    // The original keeps its scope and members.
    EXPECT_EQ(original->scope(), fChart.scope());
    EXPECT_EQ(original->enumerators().size(), 2U);
}

} // namespace
