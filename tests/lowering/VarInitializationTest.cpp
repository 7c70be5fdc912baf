// The assignments that give a datum its initial value: the literal value against the declared
// size, the equal-values shortcut, parameter copies in either element order and structure
// defaults; run where what matters is the value that lands.

#include "lowering/VarInitialization.hpp"

#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "lowering/DataInitRig.hpp"
#include "support/Evaluator.hpp"

#include <cmath>
#include <limits>

namespace {

using QvTest::DataInitRig;
using QvTest::pxValue;

// The shortcut puts a single double in place of all the elements, so it may be taken only if that
// double can stand for each of them.
TEST(VarInitialization, EqualValuesShortcutOnlyWhereOneDoubleLosesNothing) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Near 1e6 neighbouring doubles lie about 1.2e-10 apart. std::nextafter moves by one such gap,
    // while adding 1e-6 moves by about 8600 of them, far beyond the limit of 42.
    double const big = 1e6;
    struct Row {
        char const* fWhat;
        std::vector<double> fValues;
        bool fShortcut;
    } const rows[] = {
        {"all equal", {2, 2, 2, 2}, true},
        {"within 42 doubles beyond 1", {big, std::nextafter(big, 2 * big), big, big}, true},
        {"more than 42 doubles apart", {big, big + 1e-6, big, big}, false},
        {"distinct", {1, 2, 1, 1}, false},
        // NaN beside numbers would become the number.
        {"NaN after a number", {2, nan, 2, 2}, false},
        {"NaN first", {nan, 2, 2, 2}, false},
        {"all NaN", {nan, nan, nan, nan}, true},
        // Near zero the relative comparison is absolute: distinct small values stay distinct.
        {"distinct tiny values", {1e-20, 2e-20, 1e-20, 1e-20}, false},
        {"neighbouring doubles below 1", {0.5, std::nextafter(0.5, 1.0), 0.5, 0.5}, false},
        {"equal tiny values", {1e-20, 1e-20, 1e-20, 1e-20}, true},
    };
    for (Row const& row : rows) {
        // A new rig for each row, so that the datum v and its literal start afresh.
        DataInitRig rig;
        CG::Var* v = rig.datum("v", rig.types().matrixType(rig.types().doubleType(), {4}));
        rig.literal(v, pxValue({1, 4}, row.fValues), {4});
        // Only the question is put here; nothing is lowered, so the answer depends on the literal
        // and the type of v alone.
        EXPECT_EQ(QV::xform::allElementsRelativelyEqual(&rig.chart().coder(), rig.variable(v)),
                  row.fShortcut)
            << row.fWhat;
    }

    // Equal values of a datum of three dimensions, or of a variable-size one, keep their shape.
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    // All eight values are equal, so only the number of dimensions can be the reason for refusing
    // the shortcut.
    CG::Var* cube = rig.datum("cube", types.matrixType(types.doubleType(), {2, 2, 2}));
    rig.literal(cube, pxValue({2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}), {2, 2, 2});
    CG::Var* bounded =
        rig.datum("bounded", types.dynamicMatrixType(types.doubleType(), {4}, {false}));
    // The same four equal values pass for a fixed-size vector in the table above; here the
    // variable-size type alone makes the difference.
    rig.literal(bounded, pxValue({1, 4}, {2, 2, 2, 2}), {4});
    for (CG::Var* var : {cube, bounded})
        EXPECT_FALSE(QV::xform::allElementsRelativelyEqual(&rig.chart().coder(), rig.variable(var)))
            << var->name();
}

TEST(VarInitialization, ComplexValuesWithAnImaginaryPartKeepIt) {
    struct Row {
        std::vector<double> fImag;
        bool fShortcut;
    } const rows[] = {{{0, 0, 0}, true}, {{1, 1, 1}, false}, {{0, 1, 0}, false}};
    // The row with all imaginary parts equal to 1 is the telling one: the elements are equal to
    // each other, yet one double would lose the 1, so the shortcut must be refused.
    for (Row const& row : rows) {
        DataInitRig rig;
        CG::TypeFactory const& types = rig.types();
        CG::Var* v = rig.datum("v", types.matrixType(types.complexType(types.doubleType()), {3}));
        std::shared_ptr<pxArray> value = pxCreateNumericMatrix(1, 3, pxDOUBLE_CLASS, pxCOMPLEX);
        // The real parts are equal in every row, which leaves the decision to the imaginary parts.
        std::fill(pxGetPr(value.get()), pxGetPr(value.get()) + 3, 2.0);
        std::copy(row.fImag.begin(), row.fImag.end(), pxGetPi(value.get()));
        rig.literal(v, value, {3});
        EXPECT_EQ(QV::xform::allElementsRelativelyEqual(&rig.chart().coder(), rig.variable(v)),
                  row.fShortcut);
        // Lowered in every row, with the shortcut or without it, so that both ways are held to the
        // same values below.
        rig.lower({v});
        // What runs keeps the imaginary parts.
        QvTest::Evaluator run(&rig.chart().ctx());
        run.call(rig.fcn());
        for (std::size_t k = 0; k < 3; ++k) {
            // A complex element is held as two parts, the real one at 0 and the imaginary one at
            // 1. In the row with the shortcut the imaginary part must come out as 0.
            QvTest::Value const& element = run.global(v).elements()[k];
            EXPECT_EQ(element.elements()[0].asDouble(), 2.0);
            EXPECT_EQ(element.elements()[1].asDouble(), row.fImag[k]);
        }
    }
}

TEST(VarInitialization, LiteralValuesAgainstTheDeclaredSize) {
    struct Row {
        char const* fWhat;
        // The size the datum is declared with. It also gives the type of m, while fValueDims
        // shapes only the literal, so the two can disagree.
        std::vector<std::uint64_t> fDeclared;
        std::vector<std::size_t> fValueDims;
        // In the messages the declared number comes before the value's name and the value's own
        // number after it: the swapped row declares 2 rows and its value has 3.
        std::vector<std::string> fDiagnostics;
    } const rows[] = {
        {"fits", {2, 3}, {2, 3}, {}},
        {"rows and columns swapped",
         {2, 3},
         {3, 2},
         {"InitValRowsMismatch(\"chart/m\", 2, \"v\", 3)",
          "InitValColsMismatch(\"chart/m\", 3, \"v\", 2)"}},
        {"a row for a matrix",
         {3, 3},
         {1, 9},
         {"InitValRowsMismatch(\"chart/m\", 3, \"v\", 1)",
          "InitValColsMismatch(\"chart/m\", 3, \"v\", 9)"}},
        {"a matrix for a vector", {6}, {2, 3}, {}},
        {"too short a vector", {6}, {1, 5}, {"InitValSizeMismatch(\"chart/m\", 6, \"v\", 5)"}},
        {"three dimensions", {2, 2, 2}, {2, 2, 2}, {"InitValCantBeND(\"chart/m\", \"v\")"}},
    };
    for (Row const& row : rows) {
        DataInitRig rig;
        // The language decides the wording for values of three dimensions: 0 gives the message
        // with the datum's path and the value's name, 1 the one without arguments.
        rig.chart().chart()->fActionLanguage = 0;
        CG::Var* m =
            rig.datum("m", rig.types().matrixType(rig.types().sint16Type(), row.fDeclared));
        std::vector<double> values;
        std::size_t count = 1;
        for (std::size_t dim : row.fValueDims) count *= dim;
        // Counts up from 1, so an element's value tells its place in the literal, and no row with
        // several values can take the equal-values shortcut.
        for (std::size_t k = 0; k < count; ++k) values.push_back(static_cast<double>(k + 1));
        rig.literal(m, pxValue(row.fValueDims, values), row.fDeclared);
        rig.lower({m});
        // The row with three dimensions gets its message although its sizes agree, and a 2 by 3
        // matrix gets none for a vector of 6, since only the element count matters there.
        EXPECT_EQ(QvTest::summaries(rig.diagnostics()), row.fDiagnostics) << row.fWhat;
        for (host::Diagnostic const& diagnostic : rig.diagnostics()) {
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            // The message is attached to the datum's own object, so it points the user to the
            // datum and not to the chart.
            EXPECT_EQ(diagnostic.fObject, rig.chart().coder().getVarInfo(m)->getObject());
        }
        // The lowering goes on; what it emits runs without reading beyond the value.
        QvTest::Evaluator run(&rig.chart().ctx());
        run.call(rig.fcn());
        std::vector<QvTest::Value> const& elements = run.global(m).elements();
        // The counts agree even for most rows with a message: 3 by 2 against 2 by 3 is 6 and 6,
        // and 1 by 9 against 3 by 3 is 9 and 9. Such values are still laid in completely.
        if (count == elements.size()) {
            // Column by column, as the value holds them.
            for (std::size_t k = 0; k < count; ++k)
                EXPECT_EQ(elements[k].asInt(), static_cast<std::int64_t>(k + 1)) << row.fWhat;
        } else {
            // Only the vector that is too short comes here, with 5 values for 6 elements. The
            // literal's first value, 1, then fills the whole vector instead of the sixth element
            // being read from beyond its end.
            for (QvTest::Value const& element : elements) EXPECT_EQ(element.asInt(), 1);
        }
    }
}

TEST(VarInitialization, AScalarVariableWithADeclaredSizeTakesTheFirstElementOfALongerValue) {
    DataInitRig rig;
    rig.chart().chart()->fActionLanguage = 0;
    CG::Var* x = rig.datum("x", rig.types().doubleType());
    // The last argument is the declared size of one element. The value has three, which gives the
    // message, but the assignment is still emitted with the 7.
    rig.literal(x, pxValue({1, 3}, {7, 8, 9}), {1});
    rig.lower({x});
    EXPECT_EQ(QvTest::summaries(rig.diagnostics()),
              std::vector<std::string>{"InitValSizeMismatch(\"chart/x\", 1, \"v\", 3)"});
    QvTest::Evaluator run(&rig.chart().ctx());
    run.call(rig.fcn());
    EXPECT_EQ(run.global(x).asDouble(), 7.0);
}

TEST(VarInitialization, AVectorTakesARowOrAColumnAsItIsAndLaysAnyOtherShapeIntoItself) {
    // Each shape holds six elements, so the count agrees with the vector and no message is due.
    // Only the form of the assignment differs.
    struct Row {
        std::vector<std::size_t> fValueDims;
        bool fReshaped;
    } const rows[] = {
        {{1, 6}, false},
        {{6, 1}, false},
        {{2, 3}, true},
        {{1, 2, 3}, true},
    };
    for (Row const& row : rows) {
        DataInitRig rig;
        CG::Var* v = rig.datum("v", rig.types().matrixType(rig.types().doubleType(), {6}));
        // The values are all different, which keeps the equal-values shortcut from hiding whether
        // a reshape is emitted.
        rig.literal(v, pxValue(row.fValueDims, {1, 2, 3, 4, 5, 6}), {6});
        std::string const body = rig.lower({v});
        EXPECT_EQ(body.starts_with("v = reshape("), row.fReshaped) << body;
        EXPECT_TRUE(rig.diagnostics().empty()) << body;
    }
}

TEST(VarInitialization, ThreeDimensionsInTheNumericLanguageHaveTheirOwnMessage) {
    DataInitRig rig;
    // The only setting that matters here: under language 0 the same shape and declared size give
    // the message that names the datum and the value.
    rig.chart().chart()->fActionLanguage = 1;
    CG::Var* m = rig.datum("m", rig.types().matrixType(rig.types().doubleType(), {2, 2, 2}));
    // Value and declared size agree, so the message comes from the number of dimensions and not
    // from a mismatch.
    rig.literal(m, pxValue({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), {2, 2, 2});
    rig.lower({m});
    EXPECT_EQ(QvTest::summaries(rig.diagnostics()),
              std::vector<std::string>{"InitValCantBeNDPXL()"});
}

TEST(VarInitialization, ScalarsAndEqualValuesAreOneAssignment) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    CG::Var* x = rig.datum("x", types.sint16Type());
    // No declared size is given for this scalar, so there is nothing to compare the value with.
    rig.literal(x, pxValue({1, 1}, {3}));
    CG::Var* m = rig.datum("m", types.matrixType(types.doubleType(), {3, 3}));
    // A single value for a 3 by 3 matrix counts as a value for every element and not as a size
    // mismatch.
    rig.literal(m, pxValue({1, 1}, {5}), {3, 3});
    CG::Var* v = rig.datum("v", types.matrixType(types.doubleType(), {4}));
    rig.literal(v, pxValue({1, 4}, {2, 2, 2, 2}), {4});
    // The assignments follow the order of the list handed to lower. The literal takes the element
    // type of its target, so the double 3 becomes 3i16, and a scalar assigned to a matrix sets all
    // its elements.
    EXPECT_EQ(rig.lower({x, m, v}), "x = 3i16; m = 5.0; v = 2.0;");
    EXPECT_TRUE(rig.diagnostics().empty());
}

// The parameter is a flat vector while the datum has rows and columns. The element order says
// which subscripts belong to parameter element k.
TEST(VarInitialization, ParameterElementKGoesToTheKthSubscriptsOfTheLayout) {
    for (bool rowMajor : {true, false}) {
        DataInitRig rig("codegen");
        CG::TypeFactory const& types = rig.types();
        CG::Var* m = rig.datum("m", types.matrixType(types.sint32Type(), {2, 3}));
        // Created straight in the chart's scope rather than through the rig, as it is the source
        // of the copy and not a datum to be initialized.
        CG::Var* p = CG::VarFactory(&rig.chart().ctx(), rig.chart().scope())
                         .createVar("p", types.matrixType(types.sint32Type(), {6}));
        // The init code is generated directly into a function of its own, without the rig's
        // lowering, so that the element order can be chosen by the test.
        rig.chart().function("init", 1, [&](CG::CoreConstructionFacade& aFacade) {
            QV::xform::generate_init_code_of_vector_params(
                m, static_cast<CG::StaticMatrixType*>(m->type()), p, false, aFacade, rowMajor);
        });
        QvTest::Evaluator run(&rig.chart().ctx());
        // Element k holds 10 * k, so the number found in m tells which parameter element has
        // landed there.
        for (int k = 0; k < 6; ++k)
            run.global(p).elements()[static_cast<std::size_t>(k)] =
                QvTest::Value::integer(types.sint32Type(), 10 * k);
        // The function was only built above; it is looked up by name here, after the parameter has
        // been filled.
        run.call(static_cast<CG::Fcn*>(rig.chart().scope()->findByName("init")));
        // Row-major: the last index varies fastest over the parameter's elements.
        std::vector<std::vector<std::uint64_t>> const order =
            rowMajor ? std::vector<std::vector<std::uint64_t>>{{0, 0}, {0, 1}, {0, 2},
                                                               {1, 0}, {1, 1}, {1, 2}}
                     : std::vector<std::vector<std::uint64_t>>{{0, 0}, {1, 0}, {0, 1},
                                                               {1, 1}, {0, 2}, {1, 2}};
        // For k = 1 the value 10 belongs in m[0][1] when row-major and in m[1][0] when
        // column-major; k = 0 and k = 5 fall on the same place in both orders.
        for (std::size_t k = 0; k < order.size(); ++k)
            EXPECT_EQ(run.global(m).at(order[k]).asInt(), static_cast<std::int64_t>(10 * k))
                << (rowMajor ? "row-major " : "column-major ") << k;
    }
}

// A structure without a literal gets the default of each field's type, and a nested structure is
// followed down to its own fields.
TEST(VarInitialization, StructureDefaultsHoldAfterRunning) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    CG::StructType* inner = types.structType("Inner", rig.chart().scope());
    inner->addField("d", types.boolType());
    CG::StructType* outer = types.structType("Outer", rig.chart().scope());
    outer->addField("a", types.doubleType());
    outer->addField("b", types.matrixType(types.sint8Type(), {3}));
    outer->addField("c", inner);
    CG::Var* s = rig.datum("s", outer);
    // Marks the datum as a structure for the lowering; the type of the variable alone is not what
    // the test relies on.
    rig.variable(s)->fDataType = QV::ir::DataType::QV_STRUCT_TYPE;
    EXPECT_EQ(rig.lower({s}), "s.a = 0.0; s.b = expand<int8[3]>(0i8); s.c.d = false;");
    QvTest::Evaluator run(&rig.chart().ctx());
    // Puts other values into the fields first. Otherwise a run that assigned nothing could leave
    // zeros behind and still pass.
    run.global(s).field("a") = QvTest::Value::floating(types.doubleType(), 7.5);
    run.global(s).field("b").elements()[1] = QvTest::Value::integer(types.sint8Type(), 4);
    run.global(s).field("c").field("d") = QvTest::Value::integer(types.boolType(), 1);
    // The generated defaults run over those values and have to replace each of them, including the
    // one element changed in the middle of b.
    run.call(rig.fcn());
    EXPECT_EQ(run.global(s).field("a").asDouble(), 0.0);
    for (QvTest::Value const& element : run.global(s).field("b").elements())
        EXPECT_EQ(element.asInt(), 0);
    EXPECT_FALSE(run.global(s).field("c").field("d").isTrue());
}

TEST(VarInitialization, MatrixOfStructuresFillsOneTemporaryAndExpandsIt) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    CG::StructType* element = types.structType("E", rig.chart().scope());
    element->addField("x", types.sint32Type());
    // Two elements, so that filling the elements one by one would show in the text as repeated
    // field assignments.
    CG::Var* s = rig.datum("s", types.matrixType(element, {1, 2}));
    rig.variable(s)->fDataType = QV::ir::DataType::QV_STRUCT_TYPE;
    // The field defaults are written once, to the temporary, before it is expanded over the
    // matrix. The number of field assignments thus does not grow with the matrix.
    EXPECT_EQ(rig.lower({s}), "struct_temp.x = 0; s = expand<struct E[1][2]>(struct_temp);");
}

TEST(VarInitialization, FieldDefaultsOfEveryKind) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    CG::EnumType* colour = types.enumType("Colour", rig.chart().scope(), types.sint32Type());
    colour->addEnumerator("Red", 0);
    colour->addEnumerator("Green", 1);
    // Chosen to differ from Red, the first enumerator and the one with value 0, so the expected
    // text shows that the default set here is used.
    colour->setDefaultElement(1);
    CG::StructType* record = types.structType("R", rig.chart().scope());
    record->addField("z", types.complexType(types.doubleType()));
    record->addField("t", types.blockStringType());
    record->addField("e", colour);
    // A variable-size field is empty in each of its dimensions.
    record->addField("v", types.dynamicMatrixType(types.doubleType(), {3, 4}, {false, false}));
    CG::Var* r = rig.datum("r", record);
    rig.variable(r)->fDataType = QV::ir::DataType::QV_STRUCT_TYPE;
    // Fields are assigned in the order in which they were added. The variable-size field is given
    // the size 0 by 0 and not its bounds of 3 and 4.
    EXPECT_EQ(rig.lower({r}), "r.z = complex(0.0, 0.0); r.t = \"\"; r.e = Green; "
                              "r.v = matrixexpand(0.0, [0, 0]);");
}

} // namespace

namespace {

TEST(VarInitialization, VariableSizeDataKeepTheirValuesOwnSize) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    // One type object serves both matrices, with bounds of 3 in each dimension; the size a datum
    // really gets comes from its value.
    CG::Type* matrix = types.dynamicMatrixType(types.doubleType(), {3, 3}, {false, false});
    CG::Var* scalar = rig.datum("a", matrix);
    rig.literal(scalar, pxValue({1, 1}, {5}), {3, 3});
    CG::Var* empty = rig.datum("b", matrix);
    // No value at all: b is still handed to lower with the others but must leave no trace in the
    // text.
    rig.literal(empty, nullptr, {3, 3});
    CG::Var* vector = rig.datum("c", types.dynamicMatrixType(types.doubleType(), {6}, {false}));
    // Four values within a bound of 6 are no mismatch, whereas a fixed-size vector of 6 gets a
    // message for five.
    rig.literal(vector, pxValue({1, 4}, {1, 2, 3, 4}), {6});
    // A scalar is expanded to one element in every dimension; an empty value gives no code; a
    // vector within the bound keeps its four elements.
    EXPECT_EQ(rig.lower({scalar, empty, vector}),
              "a = matrixexpand(5.0, [1, 1]); c = reshape([1.0, 2.0, 3.0, 4.0], [1u, 4u]);");
    EXPECT_TRUE(rig.diagnostics().empty());
}

TEST(VarInitialization, AVariableSizeMatrixWantsAValueOfItsNumberOfDimensions) {
    struct Row {
        char const* fWhat;
        std::vector<std::uint64_t> fBounds;
        // The number of entries is what counts here. The 2 by 2 value is smaller than the bounds
        // of 3 by 3 and still passes.
        std::vector<std::size_t> fValueDims;
        std::vector<std::string> fDiagnostics;
    } const rows[] = {
        {"two for two", {3, 3}, {2, 2}, {}},
        {"three for two", {3, 3}, {1, 1, 2}, {"DynMatrixNumDimsMismatch(\"chart/m\", 2, 3)"}},
    };
    for (Row const& row : rows) {
        DataInitRig rig;
        rig.chart().chart()->fActionLanguage = 0;
        CG::TypeFactory const& types = rig.types();
        // One entry for each bound, as the type takes the two lists side by side.
        std::vector<bool> const unbounded(row.fBounds.size(), false);
        CG::Var* m =
            rig.datum("m", types.dynamicMatrixType(types.doubleType(), row.fBounds, unbounded));
        std::vector<double> values;
        std::size_t count = 1;
        for (std::size_t dim : row.fValueDims) count *= dim;
        for (std::size_t k = 0; k < count; ++k) values.push_back(static_cast<double>(k + 1));
        // The bounds serve as the declared size too, so the message names 2 dimensions for the
        // datum and 3 for the 1 by 1 by 2 value.
        rig.literal(m, pxValue(row.fValueDims, values), row.fBounds);
        rig.lower({m});
        EXPECT_EQ(QvTest::summaries(rig.diagnostics()), row.fDiagnostics) << row.fWhat;
    }
}

} // namespace
