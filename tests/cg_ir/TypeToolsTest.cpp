#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "foundation/MemPool.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TypeTools, BaseTypeGoesOneMatrixLevelDown) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Type* triple = types.matrixType(types.doubleType(), {3});
    CG::StructType* record = types.structType("S", nullptr);
    struct Row {
        CG::Type* fType;
        CG::Type* fBase;
    };
    Row const rows[] = {
        {types.matrixType(types.doubleType(), {2, 3}), types.doubleType()},
        {types.dynamicMatrixType(record, {4}, {false}), record},
        {types.makeReadOnly(types.matrixType(types.uint8Type(), {2})), types.uint8Type()},
        {types.matrixType(triple, {2}), triple},
        {types.doubleType(), types.doubleType()},
        {types.pointerType(triple), types.pointerType(triple)},
        {nullptr, nullptr},
    };
    for (Row const& row : rows)
        EXPECT_EQ(CG::TypeTools::baseType(row.fType), row.fBase) << CG::printType(row.fType);
}

TEST(TypeTools, StripPointerRecursivelyFollowsEveryLevelAndStopsAtAnOpaquePointer) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::StructType* node = types.structType("Node", nullptr);
    node->addField("next", types.pointerType(node));
    CG::PointerType* handle = types.opaquePointerType("handle");
    struct Row {
        CG::Type* fType;
        CG::Type* fEnd;
    };
    Row const rows[] = {
        {types.pointerType(types.pointerType(node)), node},
        {types.makeReadOnly(types.pointerType(types.doubleType())), types.doubleType()},
        {types.pointerType(handle), handle},
        {handle, handle},
        {node, node},
        {nullptr, nullptr},
    };
    for (Row const& row : rows)
        EXPECT_EQ(CG::TypeTools::stripPointerRecursively(row.fType), row.fEnd)
            << CG::printType(row.fType);
}

TEST(TypeTools, StripPointerGoesOnePointerLevelDown) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::PointerType* handle = types.opaquePointerType("handle");
    CG::Type* toDouble = types.pointerType(types.doubleType());
    struct Row {
        CG::Type* fType;
        CG::Type* fPointee;
    };
    Row const rows[] = {
        {types.pointerType(toDouble), toDouble},
        {types.makeReadOnly(toDouble), types.doubleType()},
        {handle, handle},
        {types.sint32Type(), types.sint32Type()},
        {nullptr, nullptr},
    };
    for (Row const& row : rows)
        EXPECT_EQ(CG::TypeTools::stripPointer(row.fType), row.fPointee) << CG::printType(row.fType);
}

TEST(TypeTools, MatricesAreRebuiltVariableSizeOrStaticInTheirLayoutWithOneEntryPerDimension) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::MemPool pool;
    CG::Type* real = types.doubleType();
    CG::Type* rowMajor = types.matrixType(real, {2, 3}, false);
    CG::Array<CG::Size64> sizes(&pool, 2);
    CG::Array<bool> flags(&pool, 2);
    sizes[0] = CG::Size64::unknown();
    sizes[1] = 4;
    flags[0] = true;
    flags[1] = false;
    CG::MatrixType* dynamic =
        CG::TypeTools::replaceDynamicMatrixDimSize(rowMajor, sizes, flags, types.singleType());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->toString(), "single[<:?][:4] rowmajor");

    CG::StaticMatrixType* fixed = CG::TypeTools::replaceDynamicMatrixWithStaticMatrix(
        dynamic, {ctx.symbolicSize("N"), ctx.numericSize(4)}, real);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->toString(), "double[N][4] rowmajor");
    EXPECT_EQ(fixed->upperBoundSymbolicDimensions(),
              (std::vector<CG::SymbolicSize*>{ctx.symbolicSize("N"), ctx.numericSize(4)}));

    // One entry per dimension, and a matrix to rebuild.
    CG::Array<CG::Size64> one(&pool, 1);
    EXPECT_EQ(CG::TypeTools::replaceDynamicMatrixDimSize(rowMajor, one, flags, real), nullptr);
    EXPECT_EQ(CG::TypeTools::replaceDynamicMatrixDimSize(real, sizes, flags, real), nullptr);
    EXPECT_EQ(CG::TypeTools::replaceDynamicMatrixWithStaticMatrix(rowMajor, {}, real), nullptr);
}

TEST(TypeTools, AVariableSizeMatrixKnowsAllItsUpperBoundsWhenEachIsANumberOrASymbol) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::MatrixTypeCreation symbolic = CG::cg_type_matrix_create_start(types.doubleType(), true);
    CG::cg_type_matrix_create_add_symbolic_dimension(symbolic, true, ctx.symbolicSize("N"));
    CG::cg_type_matrix_create_add_dimension(symbolic, false, 3);
    auto* known = static_cast<CG::DynamicMatrixType*>(
        CG::cg_type_matrix_create_end(symbolic, nullptr, nullptr));
    EXPECT_TRUE(known->allUpperBoundsKnown());
    EXPECT_FALSE(types
                     .dynamicMatrixType(types.doubleType(), {3, CG::MatrixType::kUnknownSize},
                                        {false, false})
                     ->allUpperBoundsKnown());
}

TEST(TypeTools, ATypeContainsAnUnboundedVariableSizeMatrixThroughElementsPartsAndFields) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Type* unbounded = types.dynamicMatrixType(types.doubleType(),
                                                  {3, CG::MatrixType::kUnknownSize}, {false, true});
    CG::Type* bounded = types.dynamicMatrixType(types.doubleType(), {3, 4}, {false, true});
    CG::StructType* holder = types.structType("Holder", nullptr);
    holder->addField("n", types.sint32Type());
    holder->addField("m", unbounded);
    CG::StructType* node = types.structType("Node", nullptr);
    node->addField("next", types.pointerType(node));
    node->addField("m", bounded);
    CG::StructType* linked = types.structType("Linked", nullptr);
    linked->addField("far", types.pointerType(holder));
    struct Row {
        CG::Type* fType;
        bool fContains;
    };
    for (Row const& row : {
             Row{unbounded, true},
             Row{bounded, false},
             Row{types.doubleType(), false},
             Row{holder, true},
             Row{types.matrixType(holder, {2}), true},
             Row{types.complexType(types.doubleType()), false},
             // A structure that points to itself ends; a pointer is not followed.
             Row{node, false},
             Row{linked, false},
             Row{types.pointerType(unbounded), false},
         }) {
        EXPECT_EQ(row.fType->containsDynammicMatrixUpperBoundUnknown(), row.fContains)
            << row.fType->toString();
    }
}

} // namespace
