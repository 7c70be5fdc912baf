/*
 * Checks how types are classified, interned, compared, printed, sized and transformed. The fixture
 * gives a test its own context and a factory on it, so equal types can be compared by pointer,
 * while structures, enumerations and named unknown types are declarations and stay distinct.
 * Tables of rows drive many of the tests, with a label or the printed type naming the row that
 * failed. Declarations are created first and given fields or enumerators afterwards, which is what
 * lets a structure point to itself.
 */
#include "cg_ir/type/Type.hpp"
#include "cg_ir/IrFixture.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The context is declared before the factory because members are initialised in that order and the
// factory takes the context's address.
struct Types : ::testing::Test {
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
};

/// The class tests by type kind.
bool expectedIsa(std::string_view aClass, unsigned aKind) {
    // The range runs from bool (14) to fixed point (23) and takes in the inferred type (19);
    // enumerations (10) and pointers (12) fall outside it.
    if (aClass == "QuasiNumericType") return aKind >= 14 && aKind <= 23;
    if (aClass == "IntegerType") return aKind == 20 || aKind == 21;
    if (aClass == "MatrixType") return aKind == 8 || aKind == 9;
    if (aClass == "StaticMatrixType") return aKind == 8;
    if (aClass == "DynamicMatrixType") return aKind == 9;
    // Both function kinds count: 24 for a fixed list of inputs, 25 for a function that takes more
    // inputs than it declares.
    if (aClass == "FcnType") return aKind == 24 || aKind == 25;
    if (aClass == "FixptType") return aKind == 23;
    if (aClass == "InferredType") return aKind == 19;
    if (aClass == "PointerType") return aKind == 12;
    if (aClass == "EnumType") return aKind == 10;
    if (aClass == "ComplexType") return aKind == 6;
    if (aClass == "ErrorType") return aKind == 7;
    if (aClass == "UntypedType") return aKind == 4;
    if (aClass == "UnionType") return aKind == 26;
    if (aClass == "ClassType") return aKind == 27;
    if (aClass == "StructType") return aKind == 29;
    // A name without a line above is expected to match no kind, so a class added to kTypeClasses
    // needs its rule here as well.
    return false;
}

// Pairs a class name with that class's own test, so one loop can hold each test against
// expectedIsa.
struct ClassTest {
    std::string_view fName;
    bool (*fIsa)(CG::Type const*);
};
// The macro makes the string and the function from one token, so the name given to expectedIsa
// cannot drift from the class tested.
#define CG_TEST_TYPE_CLASS(Name) {#Name, &CG::Name::isa}
constexpr ClassTest kTypeClasses[] = {
    CG_TEST_TYPE_CLASS(QuasiNumericType),  CG_TEST_TYPE_CLASS(IntegerType),
    CG_TEST_TYPE_CLASS(MatrixType),        CG_TEST_TYPE_CLASS(StaticMatrixType),
    CG_TEST_TYPE_CLASS(DynamicMatrixType), CG_TEST_TYPE_CLASS(FcnType),
    CG_TEST_TYPE_CLASS(FixptType),         CG_TEST_TYPE_CLASS(InferredType),
    CG_TEST_TYPE_CLASS(PointerType),       CG_TEST_TYPE_CLASS(EnumType),
    CG_TEST_TYPE_CLASS(ComplexType),       CG_TEST_TYPE_CLASS(ErrorType),
    CG_TEST_TYPE_CLASS(UntypedType),       CG_TEST_TYPE_CLASS(UnionType),
    CG_TEST_TYPE_CLASS(ClassType),         CG_TEST_TYPE_CLASS(StructType),
};
#undef CG_TEST_TYPE_CLASS

TEST_F(Types, TheTypeKindIsTheLowSixBitsOfTheKindByte) {
    struct Row {
        CG::Type* fType;
        unsigned fKind;
    };
    // The kinds are written as plain numbers, so renumbering a type kind fails here even if the
    // code still agrees with itself.
    Row const rows[] = {
        {types.stringType(), 1},
        {types.unknownType(), 2},
        {types.blockStringType(), 3},
        {types.untypedType(), 4},
        {types.voidType(), 5},
        {types.complexType(types.doubleType()), 6},
        {types.errorType(), 7},
        {types.matrixType(types.doubleType(), {3}), 8},
        {types.dynamicMatrixType(types.doubleType(), {3}, {false}), 9},
        {types.enumType("E", nullptr, types.sint32Type()), 10},
        {types.pointerType(types.doubleType()), 12},
        {types.boolType(), 14},
        {types.charType(), 15},
        {types.doubleType(), 16},
        {types.singleType(), 17},
        {types.inferredType(), 19},
        {types.sint16Type(), 20},
        {types.uint16Type(), 21},
        {types.fixptType(true, 16, -4), 23},
        {types.fcnType({types.doubleType()}, {}), 24},
        {types.fcnType({types.doubleType()}, {}, true), 25},
        {types.unionType("U", nullptr), 26},
        {types.classType("C", nullptr), 27},
        {types.structType("S", nullptr), 29},
    };
    for (Row const& row : rows) {
        // These are the four settings of the top two bits. The largest kind in the table, 29, is
        // below 0x40, so joining the two with | never mixes them.
        for (std::uint8_t qualifiers : {0x00, 0x40, 0x80, 0xC0}) {
            CG::Type* type = types.qualified(row.fType, qualifiers);
            EXPECT_EQ(type->kindByte(), row.fKind | qualifiers) << row.fType->toString();
            EXPECT_EQ(type->kind(), row.fKind) << type->toString();
            // The class tests must go by the low six bits alone: a qualified type belongs to the
            // same classes as its plain form.
            for (ClassTest const& test : kTypeClasses)
                EXPECT_EQ(test.fIsa(type), expectedIsa(test.fName, row.fKind))
                    << type->toString() << " isa " << test.fName;
        }
    }
    // Double has kind 16, which is 0x10, and the read-only bit is 0x40; together they give the
    // kind byte 0x50.
    CG::Type* readOnlyDouble = types.makeReadOnly(types.doubleType());
    EXPECT_EQ(readOnlyDouble->kindByte(), 0x50);
    EXPECT_EQ(readOnlyDouble->typeKind(), CG::TypeKind::Double);
}

TEST_F(Types, ScalarsCarryTheirBuiltinIdsAlsoWhenQualified) {
    struct Row {
        CG::Type* fType;
        unsigned fId;
    };
    Row const rows[] = {
        {types.singleType(), 2}, {types.doubleType(), 3},  {types.sint8Type(), 4},
        {types.sint16Type(), 5}, {types.sint32Type(), 6},  {types.uint8Type(), 8},
        {types.uint16Type(), 9}, {types.uint32Type(), 10}, {types.boolType(), 12},
        {types.charType(), 13},  {types.stringType(), 14}, {types.pxArrayType(), 23},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(static_cast<unsigned>(row.fType->builtinId()), row.fId) << row.fType->toString();
        // The read-only form has a different kind byte, yet it must report the id of the type it
        // was made from.
        CG::Type* readOnly = types.makeReadOnly(row.fType);
        EXPECT_EQ(static_cast<unsigned>(readOnly->builtinId()), row.fId) << readOnly->toString();
    }
    // This test must see through the qualifier too, and not just compare the pointer with the
    // plain type.
    EXPECT_TRUE(CG::PointerType::isanPxArrayType(types.makeReadOnly(types.pxArrayType())));
}

// Interning.

TEST_F(Types, EqualTypesAreOneObject) {
    // A second factory on the same context must hand out the same objects, so the interning
    // belongs to the context and not to the factory.
    CG::TypeFactory other(&ctx);
    CG::Type* fcn = types.fcnType({types.doubleType()}, {types.sint32Type()});
    struct Row {
        char const* fWhat;
        CG::Type* fLeft;
        CG::Type* fRight;
    };
    // The left side comes from one factory and the right side from the other. The row "qualified"
    // also ties makeReadOnly to the qualifier bit 0x40.
    Row const rows[] = {
        {"integer", types.intType(24, true), other.intType(24, true)},
        {"fixed point", types.fixptType(false, 12, -3), other.fixptType(false, 12, -3)},
        {"complex", types.complexType(types.singleType()), other.complexType(other.singleType())},
        {"matrix", types.matrixType(types.doubleType(), {2, 3}),
         other.matrixType(other.doubleType(), {2, 3})},
        {"dynamic matrix", types.dynamicMatrixType(types.doubleType(), {4}, {true}),
         other.dynamicMatrixType(other.doubleType(), {4}, {true})},
        {"pointer", types.pointerType(types.sint32Type()), other.pointerType(other.sint32Type())},
        {"function", fcn, other.fcnType({other.doubleType()}, {other.sint32Type()})},
        {"matrix of functions", types.matrixType(fcn, {2}), other.matrixType(fcn, {2})},
        {"qualified", types.makeReadOnly(types.sint32Type()),
         other.qualified(other.sint32Type(), 0x40)},
        {"opaque pointer", types.opaquePointerType("handle"), other.opaquePointerType("handle")},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(row.fLeft, row.fRight) << row.fWhat;
        // Pointer identity and equals have to agree; equal types that were two objects would pass
        // here but fail the line before.
        EXPECT_TRUE(row.fLeft->equals(row.fRight)) << row.fWhat;
    }
    EXPECT_EQ(types.matrixType(fcn, {2})->base(), fcn);
    // Taking more inputs than it declares makes a function type of its own.
    EXPECT_NE(types.fcnType({types.doubleType()}, {types.sint32Type()}, true), fcn);
    EXPECT_FALSE(types.fcnType({types.doubleType()}, {types.sint32Type()}, true)->equals(fcn));
}

TEST_F(Types, DeclarationsAreDistinctAndOpaquePointersDifferByName) {
    struct Row {
        char const* fWhat;
        CG::Type* fLeft;
        CG::Type* fRight;
    };
    // Each call for a structure, enumeration or named unknown type makes a new declaration, even
    // under a name used before. The later rows are interned types that differ in one property,
    // such as the name, the majority or a qualifier below the pointer.
    Row const rows[] = {
        {"structure", types.structType("S", nullptr), types.structType("S", nullptr)},
        {"enumeration", types.enumType("E", nullptr, types.sint32Type()),
         types.enumType("E", nullptr, types.sint32Type())},
        {"named unknown", types.namedUnknownType("T"), types.namedUnknownType("T")},
        {"named and plain unknown", types.namedUnknownType("T"), types.unknownType()},
        {"opaque pointers", types.opaquePointerType("a"), types.opaquePointerType("b")},
        {"opaque and void pointer", types.opaquePointerType("void"),
         types.pointerType(types.voidType())},
        {"majority", types.matrixType(types.doubleType(), {2, 2}, true),
         types.matrixType(types.doubleType(), {2, 2}, false)},
        {"pointee qualifier", types.pointerType(types.makeReadOnly(types.sint32Type())),
         types.pointerType(types.sint32Type())},
    };
    for (Row const& row : rows) {
        EXPECT_NE(row.fLeft, row.fRight) << row.fWhat;
        // With the default options equals is as strict as pointer identity for these pairs.
        EXPECT_FALSE(row.fLeft->equals(row.fRight)) << row.fWhat;
    }
}

/// struct <name> { struct <name>* next; <value> value; }
CG::StructType* linked(CG::TypeFactory const& aTypes, char const* aName, CG::Type* aValue,
                       CG::Scope* aScope = nullptr) {
    CG::StructType* type = aTypes.structType(aName, aScope);
    // The pointer field needs the finished type object, so the structure is created empty and its
    // fields follow.
    type->addField("next", aTypes.pointerType(type));
    type->addField("value", aValue);
    return type;
}

TEST_F(Types, EqualsComparesAnAspectUnlessItsOptionIsOne) {
    CG::Scope* one = ctx.globalScope()->createChild("one");
    CG::Scope* two = ctx.globalScope()->createChild("two");
    CG::Type* real = types.doubleType();
    CG::TypeCmpOptions enums, quals, dims, shape, container, majority, scope, name, tag;
    // Each set starts with the defaults, which compare everything these rows vary; a 1 makes
    // equals pass over that one aspect.
    enums.fEnumCmp = quals.fQualsCmp = dims.fDimsCmp = shape.fShapeCmp = 1;
    container.fContainerTypeCmp = majority.fMajorityCmp = 1;
    scope.fScopeCmp = name.fNameCmp = tag.fStructTagCmp = 1;
    // This starts as a copy of the set that ignores names, so the two flags act together.
    CG::TypeCmpOptions nameAndScope = name;
    nameAndScope.fScopeCmp = 1;

    struct Row {
        char const* fWhat;
        CG::Type* fLeft;
        CG::Type* fRight;
        CG::TypeCmpOptions fOptions;
        bool fEqual;
    };
    // The rows with false mark the limits of an option. Ignoring dimensions accepts {3} against
    // {4} but not {3, 1}, whose rank is 2. Ignoring the name is not enough when the scopes differ
    // too, and ignoring both still compares the fields, here double against single.
    Row const rows[] = {
        {"enumeration and its base", types.enumType("E", nullptr, types.sint32Type()),
         types.sint32Type(), enums, true},
        {"qualifiers", types.makeReadOnly(real), real, quals, true},
        {"qualifiers below a pointer", types.pointerType(types.makeReadOnly(real)),
         types.pointerType(real), quals, true},
        {"dimensions", types.matrixType(real, {3}), types.matrixType(real, {4}), dims, true},
        {"dimensions, not the rank", types.matrixType(real, {3}), types.matrixType(real, {3, 1}),
         dims, false},
        {"shape", types.matrixType(real, {4}), types.matrixType(real, {2, 2}), shape, true},
        {"element type despite the shape", types.matrixType(real, {4}),
         types.matrixType(types.singleType(), {2, 2}), shape, false},
        {"container", types.matrixType(real, {3}), types.dynamicMatrixType(real, {3}, {false}),
         container, true},
        {"majority", types.matrixType(real, {2, 2}, true), types.matrixType(real, {2, 2}, false),
         majority, true},
        {"scope", linked(types, "L", real, one), linked(types, "L", real, two), scope, true},
        {"name", linked(types, "L", real, one), linked(types, "M", real, one), name, true},
        {"structure tag", linked(types, "L", real, one), linked(types, "M", real, one), tag, true},
        {"name, not the scope", linked(types, "L", real, one), linked(types, "M", real, two), name,
         false},
        {"name and scope, not the fields", linked(types, "L", real, one),
         linked(types, "M", types.singleType(), two), nameAndScope, false},
    };
    for (Row const& row : rows) {
        // The pair must differ under the default options, or the row would not show that its
        // option made the difference.
        EXPECT_FALSE(row.fLeft->equals(row.fRight)) << row.fWhat << " compared";
        EXPECT_EQ(row.fLeft->equals(row.fRight, row.fOptions), row.fEqual) << row.fWhat;
        // The comparison has to give the same answer with its sides exchanged.
        EXPECT_EQ(row.fRight->equals(row.fLeft, row.fOptions), row.fEqual) << row.fWhat;
    }
}

TEST_F(Types, AStructureThatPointsToItselfComparesAndPrints) {
    CG::StructType* list = linked(types, "List", types.sint32Type());
    // The structure prints by name and tag without its fields, so the pointer back to itself
    // causes no endless text.
    EXPECT_TRUE(list->equals(list));
    EXPECT_EQ(list->toString(), "struct List");
    EXPECT_EQ(types.pointerType(list)->toString(), "struct List*");
    EXPECT_EQ(CG::printType(list->fieldType(0)), "struct List*");

    // Two declarations that point to themselves, and to each other through a field.
    CG::StructType* left = types.structType("A", nullptr);
    CG::StructType* right = types.structType("B", nullptr);
    left->addField("next", types.pointerType(left));
    left->addField("other", types.pointerType(right));
    right->addField("next", types.pointerType(right));
    right->addField("other", types.pointerType(left));
    CG::TypeCmpOptions ignoreNames;
    ignoreNames.fNameCmp = 1;
    // Following each pointer afresh would never end: next leads from A and B back to A and B, and
    // other leads to B and A. The two have the same form, so they are equal once names are
    // ignored.
    EXPECT_TRUE(left->equals(right, ignoreNames));
    // The second field decides here: it is a pointer in A but an int32 in List.
    EXPECT_FALSE(left->equals(list, ignoreNames));

    // This fixture brings its own context, so the node is built with its factory and in its global
    // scope, not with those of the test.
    irtest::Function fn;
    CG::StructType* node = linked(fn.types, "Node", fn.types.sint32Type(), fn.ctx.globalScope());
    fn.f.localV("head", fn.types.pointerType(node));
    // A local variable shows its structure by name; the definition is not written into the
    // function.
    EXPECT_EQ(CG::printFcn(fn.fcn, {true}), "fcn f() { struct Node* head; }");
}

TEST_F(Types, AQualifiedAggregateHasTheMembersOfItsDeclaration) {
    CG::StructType* record = types.structType("R", nullptr);
    CG::Type* readOnly = types.makeReadOnly(record);
    // Filled in after the qualified form was made, as declarations are.
    record->addField("x", types.doubleType());
    record->addField("y", types.sint32Type());
    // The cast relies on the qualified form being a StructType as well. It must reach the fields
    // of the declaration, since a copy taken when it was made would have none.
    auto const* view = static_cast<CG::StructType const*>(readOnly);
    EXPECT_EQ(view->numFields(), 2);
    EXPECT_STREQ(view->fieldName(1), "y");
    // The field keeps its plain type: read-only on the whole structure is not carried into what
    // fieldType returns.
    EXPECT_EQ(view->fieldType(0), types.doubleType());
    EXPECT_EQ(view->fieldIndex("y"), 1);

    CG::EnumType* colour = types.enumType("Colour", nullptr, types.uint8Type());
    // The same holds for enumerations: the read-only form is made while the list of enumerators is
    // still empty.
    auto const* constColour = static_cast<CG::EnumType const*>(types.makeReadOnly(colour));
    colour->addEnumerator("red", 0);
    colour->addEnumerator("green", 1);
    // This has to stop the test on failure, because the next check reads element 1.
    ASSERT_EQ(constColour->enumerators().size(), 2U);
    EXPECT_STREQ(constColour->enumerators()[1].fName, "green");
    EXPECT_EQ(constColour->getBaseType(), types.uint8Type());
}

} // namespace

namespace {

TEST_F(Types, FixedPointTypesAreOneObjectPerScalingAndNamedByIt) {
    CG::FixptType* binary = types.fixptType(true, 16, -4);
    // The long form takes sign, width, slope, exponent, bias, a flag and a label. The short form
    // above equals slope 1 with bias 0.
    CG::FixptType* scaled = types.fixptType(true, 16, 1.5, -4, 0.0, false, nullptr);
    CG::FixptType* biased = types.fixptType(false, 8, 1.0, 0, -0.5, false, nullptr);
    EXPECT_EQ(binary, types.fixptType(true, 16, 1.0, -4, 0.0, false, nullptr));
    // The flag and the label differ from the first request, yet the same object comes back: they
    // are not part of a type's identity.
    EXPECT_EQ(scaled, types.fixptType(true, 16, 1.5, -4, 0.0, true, "label"));
    EXPECT_NE(binary, scaled);
    EXPECT_FALSE(binary->equals(scaled));
    // In these names n stands for a minus sign and p for the decimal point, so En4 is exponent -4
    // and S1p5 is slope 1.5. Slope 1, exponent 0 and bias 0 are left out, as in ufix8_Bn0p5.
    EXPECT_STREQ(binary->createStdName(), "sfix16_En4");
    EXPECT_STREQ(scaled->createStdName(), "sfix16_En4_S1p5");
    EXPECT_STREQ(biased->createStdName(), "ufix8_Bn0p5");
    EXPECT_STREQ(types.fixptType(false, 8, 2)->createStdName(), "ufix8_E2");
}

TEST_F(Types, OnlyBinaryPointScalingWithoutFractionIsIntegral) {
    EXPECT_TRUE(types.fixptType(true, 32, 0)->isStandardInteger());
    // Exponent 2 makes the values multiples of 4, so they are whole numbers, although 12 bits is
    // not a standard width.
    EXPECT_TRUE(types.fixptType(true, 12, 2)->isIntegral());
    EXPECT_FALSE(types.fixptType(true, 12, 0)->isStandardInteger());
    // Exponent -1 gives steps of 0.5, so a fraction is possible.
    EXPECT_FALSE(types.fixptType(true, 16, -1)->isIntegral());
    // The exponent is 0 here, but a slope of 1.5 still yields values such as 1.5.
    CG::FixptType* sloped = types.fixptType(true, 16, 1.5, 0, 0.0, false, nullptr);
    EXPECT_FALSE(sloped->isIntegral());
    EXPECT_FALSE(sloped->isStandardInteger());
    // The base is the plain integer that has the same sign and width; the scaling drops out.
    EXPECT_EQ(types.fixptType(false, 16, -3)->base(), types.uint16Type());
}

} // namespace

#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/type/TypeTools.hpp"

namespace {

TEST_F(Types, MatrixTypesBuiltStepByStepAreInternedWithTheirFlagsAndSymbolicSizes) {
    CG::SymbolicSize* rows = ctx.symbolicSize("N");
    // A creation is started, given its majority and dimensions, and then turned into a type by the
    // end call. Dimensions count in the order added, here N, 3 and unknown, and the bool passed
    // with each becomes its flag.
    auto build = [&](bool aDynamic, bool aColumnMajor) {
        CG::MatrixTypeCreation creation =
            CG::cg_type_matrix_create_start(types.doubleType(), aDynamic);
        CG::cg_type_matrix_create_set_col_maj(creation, aColumnMajor);
        CG::cg_type_matrix_create_add_symbolic_dimension(creation, true, rows);
        CG::cg_type_matrix_create_add_dimension(creation, false, CG::Size64(3));
        CG::cg_type_matrix_create_add_dimension(creation, true, CG::Size64::unknown());
        return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
    };
    CG::MatrixType* matrix = build(false, false);
    EXPECT_EQ(matrix, build(false, false));
    EXPECT_NE(matrix, build(false, true));
    EXPECT_TRUE(CG::DynamicMatrixType::isa(build(true, false)));
    ASSERT_TRUE(CG::StaticMatrixType::isa(matrix));
    EXPECT_FALSE(matrix->isColumnMajor());
    EXPECT_TRUE(matrix->hasSymbolicDimensions());
    // A symbolic bound has no number, so the size reads as unknown; the symbol itself is found
    // through dimensionUpperBoundSymbolicSize.
    EXPECT_EQ(matrix->dimensionSize(0), CG::Size64::unknown());
    EXPECT_EQ(matrix->dimensionSize(1), CG::Size64(3));
    EXPECT_EQ(std::vector<bool>({true, false, true}), matrix->dimensionFlags());
    EXPECT_EQ(matrix->dimensionUpperBoundSymbolicSize(0), rows);
    // A dimension added as a number has a symbolic size too: the interned numeric one that the
    // factory gives for 3.
    CG::SymbolicSize* three = matrix->dimensionUpperBoundSymbolicSize(1);
    EXPECT_EQ(three->symbolicSizeKind(), CG::kNumericSize);
    EXPECT_EQ(three, CG::SymbolicSizeFactory(&ctx).size64(CG::Size64(3)));
    // The three bounds print differently: a symbol by name, a number as itself and an unknown size
    // as a question mark.
    EXPECT_EQ(CG::printType(matrix), "double[N][3][?] rowmajor");

    // A numeric bound gives a numeric dimension: the matrix made without flags or symbols.
    CG::MatrixTypeCreation plain = CG::cg_type_matrix_create_start(types.doubleType(), false);
    CG::cg_type_matrix_create_add_symbolic_dimension(plain, false, three);
    EXPECT_EQ(CG::cg_type_matrix_create_end(plain, nullptr, nullptr),
              types.vectorType(types.doubleType(), 3));
}

TEST_F(Types, TheSymbolicElementCountIsTheProductOfTheDimensions) {
    CG::SymbolicSizeFactory sizes(&ctx);
    CG::SymbolicSize* n = sizes.idSize("N");
    CG::SymbolicSize* m = sizes.idSize("M");
    // The counts are compared by pointer below, which works because symbolic sizes are interned,
    // products included.
    auto count = [&](std::vector<CG::SymbolicSize*> const& aDims) {
        CG::MatrixTypeCreation creation = CG::cg_type_matrix_create_start(types.sint8Type(), true);
        for (CG::SymbolicSize* dim : aDims)
            CG::cg_type_matrix_create_add_symbolic_dimension(creation, false, dim);
        return CG::cg_type_matrix_create_end(creation, nullptr, nullptr)->symbolicNumElements();
    };
    auto number = [&](std::uint64_t aValue) { return sizes.size64(CG::Size64(aValue)); };
    // Known factors fold into one number after the symbolic ones; a factor 1 drops out.
    EXPECT_EQ(count({number(3), number(4)}), number(12));
    EXPECT_EQ(count({number(1), n}), n);
    // The numbers 2 and 3 fold to 6 and move behind the symbols, which keep their order: N*M*6.
    EXPECT_STREQ(count({number(2), n, number(3), m})->getName(), "N*M*6");
    EXPECT_EQ(count({n, m}), count({n, m}));
    EXPECT_EQ(count({n, m})->symbolicSizeKind(), CG::kProductSize);
    // A factor 0 settles the product even beside a symbol, while an unknown factor makes the whole
    // product unknown.
    EXPECT_EQ(count({n, number(0)}), number(0));
    EXPECT_EQ(count({n, sizes.size64(CG::Size64::unknown())}), sizes.size64(CG::Size64::unknown()));
    // A matrix made without any symbols answers the same way: 2 * 5 gives the number 10.
    EXPECT_EQ(types.matrixType(types.sint8Type(), {2, 5})->symbolicNumElements(), number(10));
}

TEST_F(Types, AProductOfKnownSizesPastTheLargestSizeIsUnknown) {
    CG::SymbolicSizeFactory sizes(&ctx);
    CG::SymbolicSize* n = sizes.idSize("N");
    auto number = [&](std::uint64_t aValue) { return sizes.size64(CG::Size64(aValue)); };
    std::uint64_t const twoTo32 = std::uint64_t{1} << 32;
    std::uint64_t const twoTo63 = std::uint64_t{1} << 63;
    CG::SymbolicSize* unknown = sizes.size64(CG::Size64::unknown());
    struct Row {
        char const* fWhat;
        std::vector<CG::SymbolicSize*> fFactors;
        CG::SymbolicSize* fProduct;
    };
    // 2^32 * 2^32 is 2^64, which wraps to 0, and 3 * 2^63 wraps to 2^63, so a wrapped result can
    // look like a real size. (2^32 + 1) * (2^32 - 1) is 2^64 - 1, which fits in 64 bits but is not
    // a known size. 2 * (2^63 - 1) is 2^64 - 2, the largest that is.
    Row const rows[] = {
        {"wraps to 0", {number(twoTo32), number(twoTo32)}, unknown},
        {"wraps to a small number", {number(3), number(twoTo63)}, unknown},
        {"is the all-ones value", {number(twoTo32 + 1), number(twoTo32 - 1)}, unknown},
        {"overflows beside a symbol", {n, number(twoTo32), number(twoTo32)}, unknown},
        {"overflows before a factor 0", {number(twoTo63), number(4), number(0)}, number(0)},
        {"is the largest known size", {number(2), number(twoTo63 - 1)}, number(~std::uint64_t{1})},
    };
    // The row with a trailing 0 means that an overflow must not end the calculation early: a later
    // factor 0 still makes the product 0.
    for (Row const& row : rows) EXPECT_EQ(sizes.product(row.fFactors), row.fProduct) << row.fWhat;
}

TEST_F(Types, StaticMatricesWithAZeroSizeAreEmpty) {
    // One zero dimension is enough, whatever the others are; an unknown size does not count as
    // zero.
    EXPECT_TRUE(types.matrixType(types.doubleType(), {2, 0})->isEmpty());
    EXPECT_FALSE(types.matrixType(types.doubleType(), {2, 3})->isEmpty());
    EXPECT_FALSE(types.matrixType(types.doubleType(), {CG::MatrixType::kUnknownSize})->isEmpty());
}

TEST_F(Types, ScalarsAreSingleValuesAndNumericWidthsFollowEnumerationBases) {
    CG::Type* scalars[] = {types.doubleType(),
                           types.boolType(),
                           types.complexType(types.singleType()),
                           types.enumType("E", nullptr, types.uint16Type()),
                           types.structType("S", nullptr),
                           types.fixptType(true, 16, -2)};
    for (CG::Type* type : scalars) EXPECT_TRUE(CG::cg_type_is_scalar(type)) << CG::printType(type);
    // A vector, a pointer and the unknown and void types are not single values, and a null type is
    // accepted and answered with false.
    CG::Type* others[] = {types.vectorType(types.doubleType(), 2),
                          types.pointerType(types.doubleType()), types.unknownType(),
                          types.voidType(), nullptr};
    for (CG::Type* type : others) EXPECT_FALSE(CG::cg_type_is_scalar(type)) << CG::printType(type);
    EXPECT_EQ(CG::cg_type_numeric_nbits(types.sint8Type()), 8);
    // An enumeration has the width of its base type, 16 bits here, while a pointer has no numeric
    // width and gives 0.
    EXPECT_EQ(CG::cg_type_numeric_nbits(types.enumType("F", nullptr, types.uint16Type())), 16);
    EXPECT_EQ(CG::cg_type_numeric_nbits(types.pointerType(types.sint8Type())), 0);
}

TEST_F(Types, ARenamedDeclarationKeepsItsNameWhenItsScopeHasAnotherOfThatName) {
    CG::StructType* first = types.structType("A", ctx.globalScope());
    // The result is not kept: the declaration in the global scope is what takes the name B.
    types.structType("B", ctx.globalScope());
    // The rename reports false and leaves the old name in place, so a caller has to look at the
    // result before relying on the new name.
    EXPECT_FALSE(first->setNameOrRevert("B"));
    EXPECT_STREQ(first->name(), "A");
    EXPECT_TRUE(first->setNameOrRevert("C"));
    EXPECT_STREQ(first->name(), "C");
    EXPECT_STREQ(types.matrixType(types.sint8Type(), {2})->toShortString(ctx.pool()), "int8[2]");
}

TEST_F(Types, RangesOfQuasiNumericTypesAsDoubles) {
    struct Row {
        CG::Type* fType;
        double fMin;
        double fMax;
    };
    // Signed 8 bits hold -128 to 127; exponent -2 scales by 0.25, giving -32 to 31.75. Unsigned 8
    // bits hold 0 to 255, and the bias -0.5 moves that to -0.5 to 254.5.
    Row const rows[] = {
        {types.uint8Type(), 0.0, 255.0},
        {types.sint16Type(), -32768.0, 32767.0},
        {types.boolType(), 0.0, 1.0},
        {types.fixptType(true, 8, -2), -32.0, 31.75},
        {types.fixptType(false, 8, 1.0, 0, -0.5, false, nullptr), -0.5, 254.5},
        {types.singleType(), -3.4028234663852886e38, 3.4028234663852886e38},
        {types.doubleType(), -1.7976931348623157e308, 1.7976931348623157e308},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fType->toString());
        auto* numeric = static_cast<CG::QuasiNumericType*>(row.fType);
        // Whether the limit is exact as a double is asked first, and the exact comparisons below
        // depend on it.
        ASSERT_TRUE(numeric->minIsDouble());
        ASSERT_TRUE(numeric->maxIsDouble());
        EXPECT_EQ(numeric->minToDouble(), row.fMin);
        EXPECT_EQ(numeric->maxToDouble(), row.fMax);
    }
    // 2^64 - 1 lies between two doubles; the inferred type has no range at all.
    EXPECT_TRUE(types.uint64Type()->minIsDouble());
    EXPECT_FALSE(types.uint64Type()->maxIsDouble());
    // The inferred type has kind 19, within the quasi-numeric range, so the cast holds although it
    // has no limits to report.
    auto* inferred = static_cast<CG::QuasiNumericType*>(types.inferredType());
    EXPECT_FALSE(inferred->minIsDouble());
    EXPECT_FALSE(inferred->maxIsDouble());
}

} // namespace

#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"

namespace {

TEST_F(Types, RaisingGivesTheRowMajorFormAndEndsOnStructuresThatPointToThemselves) {
    CG::transform::MajorityLoweringTools tools(&ctx, ctx.pool());
    CG::StructType* list = types.structType("List", ctx.globalScope());
    // Without a third argument the matrix is not row-major, so this field is what forces a new
    // form of the structure.
    list->addField("m", types.matrixType(types.doubleType(), {2, 3}));
    list->addField("next", types.pointerType(list));
    CG::StructType* plain = types.structType("Plain", nullptr);
    plain->addField("x", types.doubleType());
    plain->addField("self", types.pointerType(plain));

    auto* raised = CG::assertingCast<CG::StructType>(tools.raiseMajorityType(list));
    EXPECT_NE(raised, list);
    EXPECT_STREQ(raised->name(), "List");
    // The raised structure keeps the name but stands in no scope, although the original is
    // declared in the global one.
    EXPECT_EQ(raised->scope(), nullptr);
    EXPECT_EQ(raised->fieldType(0), types.matrixType(types.doubleType(), {2, 3}, false));
    // The field that pointed to the original now points to the raised structure, so no way leads
    // back to the old form.
    EXPECT_EQ(raised->fieldType(1), types.pointerType(raised));
    // The same tools object returns the same result when asked again; a second structure of that
    // name would be a distinct type.
    EXPECT_EQ(tools.raiseMajorityType(list), raised);
    // Nothing in this structure depends on majority, so it comes back unchanged in spite of the
    // pointer to itself.
    EXPECT_EQ(tools.raiseMajorityType(plain), plain);
    // The qualifier stays while the matrix below it is replaced by its row-major form.
    EXPECT_EQ(tools.raiseMajorityType(types.makeReadOnly(types.matrixType(types.sint8Type(), {4}))),
              types.makeReadOnly(types.matrixType(types.sint8Type(), {4}, false)));
    EXPECT_EQ(tools.raiseMajorityType(types.complexType(types.doubleType())),
              types.complexType(types.doubleType()));
    EXPECT_EQ(tools.raiseMajorityType(nullptr), nullptr);
}

TEST_F(Types, IntrinsicsAreOneFunctionPerIdOperandTypesAndModes) {
    CG::Type* single = types.singleType();
    CG::Type* int32 = types.sint32Type();
    CG::IntrinsicFcn* sqrt =
        CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::SQRT, {single}, {single}, {0, 4});
    // The checks that follow use the pointer, so a failed lookup has to end the test here.
    ASSERT_NE(sqrt, nullptr);
    EXPECT_STREQ(sqrt->name(), "sqrt");
    EXPECT_EQ(sqrt->intrinsic(), CG::Intrinsic::SQRT);
    EXPECT_TRUE(CG::IntrinsicFcn::isa(sqrt));
    EXPECT_TRUE(sqrt->isPure());
    EXPECT_EQ(CG::printType(sqrt->type()), "fcn(single)->(single)");
    EXPECT_EQ(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::SQRT, {single}, {single}, {0, 4}),
              sqrt);
    // Changing the first mode from 0 to 1 gives another function, although the id and operand
    // types are the same.
    EXPECT_NE(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::SQRT, {single}, {single}, {1, 4}),
              sqrt);
    // Operand types that the intrinsic does not take find nothing.
    EXPECT_EQ(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::SQRT, {int32}, {int32}, {}), nullptr);
    EXPECT_EQ(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::POW, {single, int32}, {single}, {}),
              nullptr);
    EXPECT_EQ(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::LABS, {single}, {single}, {}), nullptr);
    EXPECT_EQ(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::OTHER, {single}, {single}, {}),
              nullptr);
    // The operand types refused for POW are accepted for LDEXP, so each id has its own rule for
    // what it takes.
    EXPECT_NE(CG::IntrinsicFcn::lookup(&ctx, CG::Intrinsic::LDEXP, {single, int32}, {single}, {}),
              nullptr);

    CG::LibraryFcn* rand = CG::LibraryFcn::lookup(&ctx, CG::AlgorithmIntrinsic::RAND, int32);
    ASSERT_NE(rand, nullptr);
    EXPECT_EQ(rand->algorithmIntrinsic(), CG::AlgorithmIntrinsic::RAND);
    EXPECT_FALSE(CG::IntrinsicFcn::isa(rand));
    EXPECT_EQ(CG::LibraryFcn::lookup(&ctx, CG::AlgorithmIntrinsic::RAND, int32), rand);
    // One type selects the library function: int32 finds it, and single finds nothing.
    EXPECT_EQ(CG::LibraryFcn::lookup(&ctx, CG::AlgorithmIntrinsic::RAND, single), nullptr);
    // Looking up an intrinsic leaves the global scope without its name, so a search there does not
    // find it.
    EXPECT_EQ(ctx.globalScope()->findByName("sqrt"), nullptr);
}

} // namespace
