#include "type/LowerCustomCodeTypes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Node.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"
#include "tag/CustomTypeTag.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using QV::xform::LowerCustomCodeTypes;
using QV::xform::ReplaceCustomCodeTypes;
using QV::xform::tag::CustomTypeTag;

/// Whether aTarget is aType or lies inside it: pointee, element, base, input, output or field.
bool reaches(CG::Type* aType, CG::Type const* aTarget) {
    std::vector<CG::Type*> work{aType};
    std::unordered_set<CG::Type*> seen;
    while (!work.empty()) {
        CG::Type* type = work.back();
        work.pop_back();
        if (type == nullptr || !seen.insert(type).second) continue;
        if (type == aTarget) return true;
        work.push_back(type->unqualified());
        if (CG::PointerType::isa(type))
            work.push_back(static_cast<CG::PointerType*>(type)->pointee());
        if (CG::MatrixType::isa(type)) work.push_back(static_cast<CG::MatrixType*>(type)->base());
        if (CG::FcnType::isa(type)) {
            auto* fcn = static_cast<CG::FcnType*>(type);
            work.insert(work.end(), fcn->inputs().begin(), fcn->inputs().end());
            work.insert(work.end(), fcn->outputs().begin(), fcn->outputs().end());
        }
        if (CG::AggregateType::isa(type)) {
            auto* aggregate = static_cast<CG::AggregateType*>(type);
            for (int i = 0; i < aggregate->numFields(); ++i)
                work.push_back(aggregate->fieldType(i));
        }
    }
    return false;
}

void runTransform(CG::Scope* aScope, std::function<void()> aOnChange = {}) {
    host::HostServices services;
    LowerCustomCodeTypes(&services, nullptr, std::move(aOnChange)).processScope(aScope);
}

TEST(LowerCustomCodeTypes, ReplacesATaggedTypeInVariablesSignaturesExpressionsAndOtherTypes) {
    QvTest::ReadResult read = QvTest::readFcn(
        "struct S { int16 x; struct S* next; } s; in int16 u; out int16 y; int16 a; int16* p;"
        " int16[3] m; uint32 n;",
        "a = u + 1; p = &a; m[1] = a; s.x = m[1]; s.next = &s; y = s.x; n = sizeof(int16[2]);");
    CG::Ctx* ctx = read.fCtx.get();
    CG::TypeFactory types(ctx);
    CG::Type* int16 = types.sint16Type();
    CG::Type* int32 = types.sint32Type();
    CG::Scope* local = read.fFcn->localScope();
    auto* oldS = static_cast<CG::StructType*>(local->findVar("s")->type());
    CustomTypeTag::tag(int16, int32);

    int calls = 0;
    runTransform(ctx->globalScope(), [&] { ++calls; });
    EXPECT_EQ(calls, 1);

    EXPECT_EQ(local->findVar("a")->type(), int32);
    EXPECT_EQ(local->findVar("p")->type(), types.pointerType(int32));
    EXPECT_EQ(local->findVar("m")->type(), types.matrixType(int32, {3}));
    EXPECT_EQ(read.fFcn->inputType(0), int32);
    EXPECT_EQ(read.fFcn->fcnType(), types.fcnType({int32}, {int32}));

    // The structure is declared anew beside the old one, and points to its new self.
    CG::Type* s = local->findVar("s")->type();
    ASSERT_TRUE(CG::StructType::isa(s));
    auto* newS = static_cast<CG::StructType*>(s);
    EXPECT_NE(newS, oldS);
    EXPECT_STREQ(newS->name(), "S");
    EXPECT_EQ(newS->scope(), oldS->scope());
    EXPECT_EQ(newS->fieldType(0), int32);
    EXPECT_EQ(newS->fieldType(1), types.pointerType(newS));
    EXPECT_EQ(oldS->fieldType(0), int16);

    int sizeofs = 0;
    for (CG::Node* node : read.cfg()->nodes()) {
        EXPECT_FALSE(reaches(node->type(), int16)) << node->type()->toString();
        EXPECT_FALSE(reaches(node->type(), oldS)) << node->type()->toString();
        if (!CG::SizeofExpr::isa(node)) continue;
        ++sizeofs;
        EXPECT_EQ(static_cast<CG::SizeofExpr*>(node)->sizeofType(), types.matrixType(int32, {2}));
    }
    EXPECT_EQ(sizeofs, 1);
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{});
}

TEST(LowerCustomCodeTypes, ARunComputesInTheReplacementsWidth) {
    struct Row {
        char const* fCase;
        char const* fDecls;
        char const* fBody;
        std::int64_t fInput;
        /// What the output is with int16, and with int32 in its place.
        std::int64_t fBefore;
        std::int64_t fAfter;
    };
    Row const rows[] = {
        {"a local no longer wraps", "in int16 u; out int16 y; int16 t;", "t = u + 1; y = t;", 32767,
         -32768, 32768},
        {"a field of a structure that points to itself no longer wraps",
         "in int16 u; out int16 y; struct P { int16 v; struct P* self; } p;",
         "p.v = u + 1; p.self = &p; y = p.v;", 32767, -32768, 32768},
        {"a matrix element within range keeps its value", "in int16 u; out int16 y; int16[2] m;",
         "m[1] = u * 2; y = m[1];", 1000, 2000, 2000},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(row.fDecls, row.fBody);
        CG::TypeFactory types(read.fCtx.get());
        auto outputFor = [&](CG::Type* aInputType) {
            QvTest::Evaluator run(read.fCtx.get());
            std::vector<QvTest::Value> out =
                run.call(read.fFcn, {QvTest::Value::integer(aInputType, row.fInput)});
            return out.size() == 1 ? out[0].asInt() : -1;
        };
        EXPECT_EQ(outputFor(types.sint16Type()), row.fBefore) << row.fCase;
        CustomTypeTag::tag(types.sint16Type(), types.sint32Type());
        runTransform(read.fCtx->globalScope());
        EXPECT_EQ(outputFor(types.sint32Type()), row.fAfter) << row.fCase;
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fCase;
    }
}

TEST(LowerCustomCodeTypes, LeavesTheScopeAndTheCallbackAloneWhenNothingIsReplaced) {
    struct Row {
        char const* fCase;
        /// Tags the context's int16 in some way that asks for nothing.
        void (*fTag)(CG::TypeFactory const&);
    };
    Row const rows[] = {
        {"no tag in the context", [](CG::TypeFactory const&) {}},
        {"a tag that asks for no replacement",
         [](CG::TypeFactory const& aTypes) {
             CustomTypeTag::tag(aTypes.sint16Type(), aTypes.sint32Type())
                 ->setIsTagAReplacementType(false);
         }},
        {"a tag on a type that the scope does not use",
         [](CG::TypeFactory const& aTypes) {
             CustomTypeTag::tag(aTypes.uint8Type(), aTypes.sint32Type());
         }},
        {"a tag without a type",
         [](CG::TypeFactory const& aTypes) { CustomTypeTag::tag(aTypes.sint16Type(), nullptr); }},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn("in int16 u; int16 a;", "a = u;");
        CG::TypeFactory types(read.fCtx.get());
        row.fTag(types);
        int calls = 0;
        runTransform(read.fCtx->globalScope(), [&] { ++calls; });
        EXPECT_EQ(calls, 0) << row.fCase;
        EXPECT_EQ(read.fFcn->localScope()->findVar("a")->type(), types.sint16Type()) << row.fCase;
        EXPECT_EQ(read.fFcn->inputType(0), types.sint16Type()) << row.fCase;
    }
}

TEST(LowerCustomCodeTypes, CallsBackOnceForManyReplacementsAndTheRegistrysTransformNever) {
    QvTest::ReadResult read =
        QvTest::readFcn("int16 a; double d; uint8 b;", "a = 1; d = 2; b = 3;");
    CG::TypeFactory types(read.fCtx.get());
    CustomTypeTag::tag(types.sint16Type(), types.sint32Type());
    CustomTypeTag::tag(types.doubleType(), types.singleType());
    int calls = 0;
    runTransform(read.fCtx->globalScope(), [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read.fFcn->localScope()->findVar("d")->type(), types.singleType());

    // The registry's factory gives no callback, and its transform still lowers.
    CustomTypeTag::tag(types.uint8Type(), types.uint16Type());
    host::HostServices services;
    auto* factory = QV::xform::Dictionary::get().get("LowerCustomCodeTypes");
    ASSERT_NE(factory, nullptr);
    factory->create(&services, nullptr)->apply(read.fCtx->globalScope());
    EXPECT_EQ(read.fFcn->localScope()->findVar("b")->type(), types.uint16Type());
}

TEST(ReplaceCustomCodeTypes, HandsAStructuredTypeToTheLoweringOfItsClassAndOthersAsTheyAre) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Scope* global = ctx.globalScope();
    enum Builder { kNone, kExisting, kOwnClass };
    struct Row {
        char const* fCase;
        CG::Type* fTagged;
        CG::Type* fReplacement;
        Builder fBuilder;
    };
    Row const rows[] = {
        {"scalar", types.sint16Type(), types.sint32Type(), kExisting},
        {"pointer", types.pointerType(types.doubleType()), types.pointerType(types.singleType()),
         kExisting},
        {"enumeration", types.enumType("E", global, types.sint32Type()), types.sint32Type(),
         kExisting},
        {"structure", types.structType("A", global), types.structType("B", global), kOwnClass},
        {"class", types.classType("C", global), types.classType("D", global), kOwnClass},
        {"union", types.unionType("U", global), types.unionType("V", global), kOwnClass},
        {"matrix", types.matrixType(types.doubleType(), {3}),
         types.matrixType(types.doubleType(), {4}), kOwnClass},
        {"dynamic matrix", types.dynamicMatrixType(types.doubleType(), {5}, {false}),
         types.dynamicMatrixType(types.doubleType(), {6}, {false}), kOwnClass},
        {"matrix replaced by another class", types.matrixType(types.uint8Type(), {2}),
         types.sint32Type(), kNone},
        {"structure replaced by another class", types.structType("F", global),
         types.unionType("G", global), kNone},
    };
    for (Row const& row : rows) CustomTypeTag::tag(row.fTagged, row.fReplacement);
    CustomTypeTag::tag(types.charType(), types.sint32Type())->setIsTagAReplacementType(false);

    for (Row const& row : rows) {
        ReplaceCustomCodeTypes lowering(&ctx);
        CG::TypeBuilder* builder = lowering.lowerType(row.fTagged);
        EXPECT_EQ(lowering.changed(), row.fBuilder != kNone) << row.fCase;
        if (row.fBuilder == kNone) {
            EXPECT_EQ(builder, nullptr) << row.fCase;
            continue;
        }
        ASSERT_NE(builder, nullptr) << row.fCase;
        EXPECT_EQ(builder->id() == 1, row.fBuilder == kExisting) << row.fCase;
        EXPECT_EQ(builder->create(), row.fReplacement) << row.fCase;
    }
    for (CG::Type* untouched : {types.charType(), types.boolType()}) {
        ReplaceCustomCodeTypes lowering(&ctx);
        EXPECT_EQ(lowering.lowerType(untouched), nullptr) << untouched->toString();
        EXPECT_FALSE(lowering.changed());
    }
}

} // namespace
