/*
 * Builds small charts in memory, runs PopulateParameterScope on the chart's scope and reads the
 * outcome back from two scopes of the chart coder. A scalar parameter ends up as one static
 * variable in the parameter scope; a matrix gives a variable of its element type there and a
 * flattened one in the matrix parameter scope. Parameters must be made before the run, since the
 * transform finds them by walking the states under the top virtual state. The Chart helper holds
 * the services and the builder that these steps share.
 */
#include "construct/PopulateParameterScope.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using QV::xform::PopulateParameterScope;

/// The host's settings of a target name.
QV::cdr::CodingSettings settingsOf(char const* aTarget) {
    std::optional<QV::cdr::CodingSettings> settings = host::targetSettings(aTarget);
    // A failed expectation doesn't end the function, so an unknown target is reported by name and
    // the empty optional is still never dereferenced: default settings are returned instead.
    EXPECT_TRUE(settings.has_value()) << aTarget;
    return settings.has_value() ? *settings : QV::cdr::CodingSettings{};
}

/// A chart for generated code whose data and messages sit in the top virtual state or below it.
struct Chart {
    host::HostServices fServices;
    host::ChartBuilder fChart{"chart", settingsOf("codegen")};
    CG::TypeFactory const& types() const { return fChart.types(); }

    // An empty container stands for the top virtual state. Data made without one through the
    // builder itself belongs to the chart and is not walked.
    CG::Var* parameter(char const* aName, CG::Type* aType, QV::ir::Container aIn = {}) {
        CG::Var* var = fChart.data(aName, aType, host::kParameterData,
                                   aIn ? aIn : QV::ir::Container(fChart.topVirtualState()));
        // Without this mark the datum is ordinary data, which the transform leaves out even though
        // its scope is that of a parameter.
        fChart.makeVariableParameter(var);
        return var;
    }

    void run() { PopulateParameterScope(&fServices, &fChart.coder()).apply(fChart.scope()); }

    // Keeps the scope's own order, on which the tests rely when they compare variables by index.
    // Symbols of other kinds are passed over.
    static std::vector<CG::Var*> varsOf(CG::Scope* aScope) {
        std::vector<CG::Var*> vars;
        for (CG::Symbol* symbol : *aScope)
            if (CG::Var::isa(symbol)) vars.push_back(static_cast<CG::Var*>(symbol));
        return vars;
    }
    std::vector<CG::Var*> parameters() { return varsOf(fChart.chartCoder().getParameterScope()); }
    std::vector<CG::Var*> matrices() {
        return varsOf(fChart.chartCoder().getMatrixParameterScope());
    }

    /// The registered role and the name of the registered object.
    std::string registration(CG::Var* aVar) {
        // The result is the role's number, a space and the object's name, such as "92 p". A
        // variable that was never registered gives "none", and one registered without an object
        // ends in "-".
        QV::cdr::VarInfo const* info = fChart.coder().getVarInfo(aVar);
        if (info == nullptr) return "none";
        QV::ir::Symbol object = info->getObject();
        return std::to_string(info->getVarType()) + " " +
               (object ? std::string(fChart.ctx().cgString(object->getName())) : "-");
    }
};

TEST(PopulateParameterScope, RunsOnlyForGeneratedCode) {
    host::HostServices services;
    for (char const* target : {"sim", "jit"}) {
        host::ChartBuilder chart("chart", settingsOf(target));
        EXPECT_TRUE(PopulateParameterScope::skip(&services, &chart.coder())) << target;
    }
    for (char const* target : {"codegen", "plc"}) {
        host::ChartBuilder chart("chart", settingsOf(target));
        EXPECT_FALSE(PopulateParameterScope::skip(&services, &chart.coder())) << target;
    }
    // A missing coder is a reason to skip, not an error.
    EXPECT_TRUE(PopulateParameterScope::skip(&services, nullptr));
}

TEST(PopulateParameterScope, DeclaresAScalarParameterInTheParameterScope) {
    Chart chart;
    CG::Var* p = chart.parameter("p", chart.types().doubleType());
    chart.run();

    std::vector<CG::Var*> parameters = chart.parameters();
    // Ends the test on a wrong count, as the indexing below needs an element to be there.
    ASSERT_EQ(parameters.size(), 1U);
    EXPECT_STREQ(parameters[0]->name(), "p");
    EXPECT_EQ(parameters[0]->type(), chart.types().doubleType());
    EXPECT_TRUE(parameters[0]->isStatic());
    // The declared variable is a new one beside the model's own p; what links the two is the
    // registration, which names the same object.
    EXPECT_NE(parameters[0], p);
    EXPECT_EQ(chart.registration(parameters[0]), "92 p");
    EXPECT_TRUE(chart.matrices().empty());
}

TEST(PopulateParameterScope, FlattensAMatrixParameterToItsElementCountInItsLayout) {
    Chart chart;
    CG::TypeFactory const& types = chart.types();
    CG::Type* int32 = types.sint32Type();
    // Builds an N by 3 matrix whose first dimension is known by name only. The type is complete
    // once the end call in the table below has run.
    CG::MatrixTypeCreation symbolic = CG::cg_type_matrix_create_start(int32, false);
    CG::cg_type_matrix_create_add_symbolic_dimension(
        symbolic, false, CG::SymbolicSizeFactory(&chart.fChart.ctx()).idSize("N"));
    CG::cg_type_matrix_create_add_dimension(symbolic, false, CG::Size64(3));
    struct Row {
        char const* fName;
        CG::Type* fType;
        // The expected name of the flattened dimension's size, compared as text so that known and
        // symbolic counts fit one column: 3 * 4 gives "12", N by 3 gives "N*3".
        char const* fCount;
        bool fColumnMajor;
    };
    Row const rows[] = {
        {"k", types.matrixType(int32, {3, 4}), "12", true},
        {"r", types.matrixType(types.doubleType(), {2, 3}, false), "6", false},
        {"d", types.dynamicMatrixType(int32, {4, 5}, {false, false}), "20", true},
        {"s", CG::cg_type_matrix_create_end(symbolic, nullptr, nullptr), "N*3", true},
    };
    // Parameters are made in table order, so index i in both scopes belongs to row i.
    for (Row const& row : rows) chart.parameter(row.fName, row.fType);
    chart.run();

    std::vector<CG::Var*> parameters = chart.parameters();
    std::vector<CG::Var*> matrices = chart.matrices();
    ASSERT_EQ(parameters.size(), std::size(rows));
    ASSERT_EQ(matrices.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Row const& row = rows[i];
        auto* type = static_cast<CG::MatrixType*>(row.fType);
        EXPECT_STREQ(parameters[i]->name(), row.fName);
        // The parameter scope gets the element type alone: k, a 3 by 4 matrix of int32, appears
        // there as a plain int32.
        EXPECT_EQ(parameters[i]->type(), type->base()) << row.fName;
        EXPECT_EQ(chart.registration(parameters[i]), std::string("92 ") + row.fName);

        EXPECT_STREQ(matrices[i]->name(), row.fName);
        // Holds for d as well, whose declared type is a dynamic matrix: its upper bounds 4 and 5
        // give a fixed count of 20. The cast below depends on this check.
        ASSERT_TRUE(CG::StaticMatrixType::isa(matrices[i]->type())) << row.fName;
        auto* flat = static_cast<CG::MatrixType*>(matrices[i]->type());
        EXPECT_EQ(flat->base(), type->base()) << row.fName;
        ASSERT_EQ(flat->numDimensions(), 1) << row.fName;
        EXPECT_STREQ(flat->dimensionUpperBoundSymbolicSize(0)->getName(), row.fCount) << row.fName;
        // Only r is row-major, so a transform that dropped the layout for a default would fail on
        // one row or the others.
        EXPECT_EQ(flat->isColumnMajor(), row.fColumnMajor) << row.fName;
        EXPECT_TRUE(matrices[i]->isStatic());
        EXPECT_EQ(chart.registration(matrices[i]), std::string("92 ") + row.fName);
    }
}

TEST(PopulateParameterScope, DeclaresAndRegistersTheElementVariableBeforeTheFlattenedOne) {
    Chart chart;
    CG::Type* matrix = chart.types().matrixType(chart.types().sint32Type(), {3, 4});
    chart.parameter("k", matrix);
    chart.parameter("p", chart.types().doubleType());
    // With one scope for both, its members show the order in which the variables were made.
    QV::cdr::ChartCoder& chartCoder = chart.fChart.chartCoder();
    // Must come before the run, which asks the coder for its scopes.
    chartCoder.vars().fMatrixParameterScope = chartCoder.getParameterScope();
    chart.run();

    std::vector<CG::Var*> vars = chart.parameters();
    // Two variables for k and one for p.
    ASSERT_EQ(vars.size(), 3U);
    // Both variables of k carry the same name and registration, so the type is what tells the
    // element variable from the flattened one.
    EXPECT_EQ(vars[0]->type(), chart.types().sint32Type());
    EXPECT_EQ(chart.registration(vars[0]), "92 k");
    EXPECT_STREQ(vars[1]->name(), "k");
    EXPECT_TRUE(CG::MatrixType::isa(vars[1]->type()));
    EXPECT_EQ(chart.registration(vars[1]), "92 k");
    EXPECT_EQ(chart.registration(vars[2]), "92 p");
}

TEST(PopulateParameterScope, WalksMessagesAndNestedStatesDepthFirst) {
    Chart chart;
    CG::Type* dbl = chart.types().doubleType();
    QV::ir::State outer = chart.fChart.state("outer", chart.fChart.topVirtualState());
    QV::ir::State inner = chart.fChart.state("inner", outer);
    QV::ir::State sibling = chart.fChart.state("sibling", chart.fChart.topVirtualState());
    // The parameters are made in the order c, d, b, a, m, unlike the expected walk a, b, m, c, d,
    // so order of creation can't pass for order of the walk.
    chart.parameter("c", dbl, inner);
    chart.parameter("d", dbl, sibling);
    chart.parameter("b", dbl, outer);
    chart.parameter("a", dbl);
    CG::Var* m = chart.fChart.message("m", dbl, host::kParameterData, outer);
    chart.fChart.makeVariableParameter(m);
    chart.run();

    // Each container's symbols before its nested containers, in order.
    std::string names;
    for (CG::Var* var : chart.parameters()) names += std::string(var->name()) + " ";
    EXPECT_EQ(names, "a b m c d ");
    // A message is registered just as a datum is.
    EXPECT_EQ(chart.registration(chart.parameters()[2]), "92 m");
}

TEST(PopulateParameterScope, LeavesOutWhatIsNoVariableParameterOrHasNoVariable) {
    Chart chart;
    CG::Type* dbl = chart.types().doubleType();
    QV::ir::State top = chart.fChart.topVirtualState();
    // Has the parameter scope but was never made a variable parameter.
    chart.fChart.data("plain", dbl, host::kParameterData, top);
    CG::Var* unbound = chart.parameter("unbound", dbl);
    // Replaces the link from the model's datum to its variable with an empty one, so the walk
    // meets a parameter that has no variable to declare from.
    chart.fChart.coder().setVariableInfo(chart.fChart.modelVariable(unbound), {});
    // A datum of the chart itself, outside the top virtual state, is not walked.
    chart.fChart.makeVariableParameter(chart.fChart.data("outside", dbl, host::kParameterData));
    chart.run();
    EXPECT_TRUE(chart.parameters().empty());
    EXPECT_TRUE(chart.matrices().empty());
}

TEST(PopulateParameterScope, DoesNothingWithoutAChartToWalk) {
    host::HostServices services;
    host::ChartBuilder chart("chart", settingsOf("codegen"));
    // No top virtual state.
    PopulateParameterScope(&services, &chart.coder()).apply(chart.scope());
    // A null first member means that the scope is empty.
    EXPECT_EQ(chart.chartCoder().getParameterScope()->first(), nullptr);
    // No chart coder.
    QV::cdr::CtxCoder alone(&chart.ctx(), settingsOf("codegen"));
    // This coder shares the chart's context but has no chart coder attached. The check looks at
    // the builder's chart coder, whose scope would show any variable made by mistake.
    PopulateParameterScope(&services, &alone).apply(chart.scope());
    EXPECT_EQ(chart.chartCoder().getParameterScope()->first(), nullptr);
}

} // namespace
