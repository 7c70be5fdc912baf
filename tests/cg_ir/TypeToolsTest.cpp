#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/type/TypeFactory.hpp"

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

} // namespace
