#include "cg_ir/analysis/Region.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeBuilder.hpp"
#include "cg_ir/util_prim/Value.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Value, TheLastReferenceGivesBothBlocksBack) {
    CG::MemPool pool;
    CG::ValueFactory values(&pool);
    void* valueBlock;
    {
        CG::Ref<CG::Value> first = values.createValue(FXP::DataValue::ofInteger(7));
        valueBlock = first.get();
        CG::Ref<CG::Value> second = first;
        EXPECT_EQ(first.useCount(), 2);
        EXPECT_EQ(first->storageFormat(), 1);
        EXPECT_FALSE(first->isMultiWordIntegerValue());
        EXPECT_FALSE(first->isSingleWordIntegerValue());
    }
    // Freed blocks are reused first: the count block, then the value block.
    CG::Ref<CG::Value> next = values.createValue(FXP::DataValue::ofInteger(8));
    EXPECT_EQ(next.get(), valueBlock);
    EXPECT_EQ(CG::Ref<CG::Value>().useCount(), 0);
}

TEST(Value, ValueToNativeConvertsExactlyOrReportsThatItDoesNotFit) {
    CG::MemPool pool;
    CG::ValueFactory values(&pool);
    EXPECT_EQ(
        CG::ValueTools::valueToNative<int>(*values.createValue(FXP::DataValue::ofInteger(-5))), -5);
    EXPECT_EQ(CG::ValueTools::valueToNative<unsigned char>(
                  *values.createValue(FXP::DataValue::ofInteger(255))),
              255);
    EXPECT_EQ(CG::ValueTools::valueToNative<double>(*values.createValue(FXP::DataValue(2.5))), 2.5);
    for (FXP::DataValue const& value :
         {FXP::DataValue::ofInteger(256), FXP::DataValue(0.5), FXP::DataValue::ofInteger(-1)}) {
        try {
            CG::ValueTools::valueToNative<unsigned char>(*values.createValue(value));
            ADD_FAILURE() << value.toString() << " fitted";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_EQ(failure.message(),
                      "In valueToNative: The value does not fit in the native type.");
        }
    }
}

TEST(HeaderSupport, BuildersRegionsAndSizesAnswerWhatTheyHold) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::StructType* record = types.structType("S", ctx.globalScope());
    CG::ExistingTypeBuilder builder(record);
    EXPECT_EQ(builder.create(), record);
    EXPECT_EQ(builder.id(), 1);
    EXPECT_EQ(builder.scope(), ctx.globalScope());
    EXPECT_EQ(CG::ExistingTypeBuilder(nullptr).scope(), nullptr);

    CG::Region region;
    EXPECT_FALSE(region.isIfRegion() || region.isChainRegion() || region.isBasicBlockRegion() ||
                 region.isUnstructuredRegion() || region.isSwitchRegion() ||
                 region.isForLoopRegion() || region.isParallelForLoopRegion() ||
                 region.isWhileRegion() || region.isDoWhileRegion());

    CG::SymbolicSizeFactory sizes(&ctx);
    EXPECT_EQ(sizes.size("N"), sizes.size("N"));
    EXPECT_NE(sizes.size("N"), sizes.size("M"));
    CG::SymbolicSizeOperator product(&ctx, "N*M", 3, {sizes.size("N"), sizes.size("M")});
    EXPECT_EQ(product.symbolicSizeKind(), 3u);
}

TEST(HeaderSupport, FcnBuilderEzMakesAPrototypeWithReadOnlyInputs) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Fcn* fcn = CG::FcnBuilderEz(ctx.globalScope(), "qv_timer")
                       .kind(2)
                       .input("timer", types.uint32Type())
                       .readOnly()
                       .input("action", types.sint16Type())
                       .output("done", types.boolType())
                       .create();
    EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype);
    EXPECT_EQ(fcn->cfg(), nullptr);
    ASSERT_EQ(fcn->numInputs(), 2);
    EXPECT_TRUE(fcn->inputs()[0]->isReadOnlyAndConstInC());
    EXPECT_FALSE(fcn->inputs()[1]->isReadOnlyAndConstInC());
    EXPECT_EQ(fcn->outputType(0), types.boolType());
    EXPECT_EQ(ctx.globalScope()->findByName("qv_timer"), fcn);
}

TEST(HeaderSupport, EffectsOfATreeAreItsWritesAndItsCallsOfImpureFunctions) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::FcnBuilder builder(ctx.globalScope(), "f");
    CG::Fcn* fcn = builder.create();
    CG::Fcn* pure = CG::FcnBuilderEz(ctx.globalScope(), "sqrt")
                        .kind(2)
                        .input("x", types.doubleType())
                        .output("y", types.doubleType())
                        .create();
    pure->setPure(true);
    CG::Fcn* impure =
        CG::FcnBuilderEz(ctx.globalScope(), "log").kind(2).output("y", types.doubleType()).create();
    CG::CoreConstructionFacade f(fcn, nullptr);
    CG::Var* y = f.localV("y", types.doubleType());
    EXPECT_FALSE(f.addE(f.derefE(y), f.callE(pure, {f.derefE(y)}))->effectsMemento().hasEffects());
    EXPECT_TRUE(f.addE(f.derefE(y), f.callE(impure))->effectsMemento().fCallsWithEffects);
    EXPECT_TRUE(f.assignE(y, f.doubleC(1.0) ? f.constE(f.doubleC(1.0)) : nullptr)
                    ->effectsMemento()
                    .fWrites);
}

} // namespace

#include "cg_ir/analysis/UseDef.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"

namespace {

TEST(HeaderSupport, IntrinsicIdsOfNamesAndUseDefLinks) {
    EXPECT_EQ(CG::intrinsicFromName("min"), CG::Intrinsic::MIN);
    EXPECT_EQ(static_cast<int>(CG::intrinsicFromName("max")), 20);
    EXPECT_EQ(static_cast<int>(CG::intrinsicFromName("labs")), 43);
    EXPECT_EQ(CG::intrinsicFromName("hypot"), CG::Intrinsic::OTHER);

    CG::BasicUseDefInterface::Link second{nullptr, nullptr};
    CG::BasicUseDefInterface::Link first{nullptr, &second};
    CG::BasicUseDefInterface::NodeIterator links(&first);
    int count = 0;
    for (; links.hasCurrent(); links.advance()) ++count;
    EXPECT_EQ(count, 2);
}

} // namespace
