/*
 * Checks the smaller support classes of the IR: pooled values, type and function builders,
 * symbolic sizes, effect summaries, intrinsic names, use-def links, node flags and the checked
 * casts of nodes and types. Many tests need only a Ctx or a MemPool; those about nodes use
 * irtest::Function to make them. Failure is part of what is checked: a value that does not fit or
 * a cast to the wrong class raises foundation::AssertionFailure, and the tests compare its message
 * word for word. A null pointer, by contrast, passes through the node casts.
 */
#include "cg_ir/IrFixture.hpp"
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

#include <string>
#include <typeinfo>

namespace {

TEST(Value, TheLastReferenceGivesBothBlocksBack) {
    CG::MemPool pool;
    CG::ValueFactory values(&pool);
    // Declared outside the inner block so that the address outlives both references. It is only
    // compared, never read through.
    void* valueBlock;
    {
        CG::Ref<CG::Value> first = values.createValue(FXP::DataValue::ofInteger(7));
        valueBlock = first.get();
        // The copy refers to the same value, so the blocks go back to the pool only when both
        // references have ended at the closing brace.
        CG::Ref<CG::Value> second = first;
        EXPECT_EQ(first->storageFormat(), 1);
        EXPECT_FALSE(first->isMultiWordIntegerValue());
        EXPECT_FALSE(first->isSingleWordIntegerValue());
    }
    // Freed blocks are reused first: the count block, then the value block.
    CG::Ref<CG::Value> next = values.createValue(FXP::DataValue::ofInteger(8));
    // The same address shows that the first value really went back; with a reference still
    // counted, its block could not be handed out again.
    EXPECT_EQ(next.get(), valueBlock);
}

TEST(Value, ValueToNativeConvertsExactlyOrReportsThatItDoesNotFit) {
    CG::MemPool pool;
    CG::ValueFactory values(&pool);
    EXPECT_EQ(
        CG::ValueTools::valueToNative<int>(*values.createValue(FXP::DataValue::ofInteger(-5))), -5);
    // 255 is the largest value an unsigned char holds, so it must still convert; 256, in the loop
    // below, is the first one past it.
    EXPECT_EQ(CG::ValueTools::valueToNative<unsigned char>(
                  *values.createValue(FXP::DataValue::ofInteger(255))),
              255);
    EXPECT_EQ(CG::ValueTools::valueToNative<double>(*values.createValue(FXP::DataValue(2.5))), 2.5);
    // Each value misses unsigned char in its own way: 256 lies above the range, 0.5 has a fraction
    // and -1 lies below the range. A plain C++ cast would quietly turn them into 0, 0 and 255.
    for (FXP::DataValue const& value :
         {FXP::DataValue::ofInteger(256), FXP::DataValue(0.5), FXP::DataValue::ofInteger(-1)}) {
        try {
            CG::ValueTools::valueToNative<unsigned char>(*values.createValue(value));
            // Reached only when the conversion returns instead of throwing, so a silent success
            // fails the test and names the value.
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
    // A builder without a type answers null for its scope instead of failing.
    EXPECT_EQ(CG::ExistingTypeBuilder(nullptr).scope(), nullptr);

    CG::Region region;
    // A plain Region claims none of these kinds, so code that asks for them in turn falls through
    // all of them.
    EXPECT_FALSE(region.isIfRegion() || region.isChainRegion() || region.isBasicBlockRegion() ||
                 region.isUnstructuredRegion() || region.isSwitchRegion() ||
                 region.isForLoopRegion() || region.isParallelForLoopRegion() ||
                 region.isWhileRegion() || region.isDoWhileRegion());

    CG::SymbolicSizeFactory sizes(&ctx);
    // Asking twice for one name gives equal results, so two sizes can be compared directly;
    // another name gives a different one.
    EXPECT_EQ(sizes.idSize("N"), sizes.idSize("N"));
    EXPECT_NE(sizes.idSize("N"), sizes.idSize("M"));
    CG::SymbolicSizeOperator product(&ctx, "N*M", 3, {sizes.idSize("N"), sizes.idSize("M")});
    EXPECT_EQ(product.symbolicSizeKind(), 3u);
}

TEST(HeaderSupport, FcnBuilderEzMakesAPrototypeWithReadOnlyInputs) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    // The order of the chain matters: readOnly() applies to the input added just before it, so
    // timer becomes const and action, added later, does not. With kind(2) the result is an
    // external prototype, which has no Cfg.
    CG::Fcn* fcn = CG::FcnBuilderEz(ctx.globalScope(), "qv_timer")
                       .kind(2)
                       .input("timer", types.uint32Type())
                       .readOnly()
                       .input("action", types.sint16Type())
                       .output("done", types.boolType())
                       .create();
    EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype);
    EXPECT_EQ(fcn->cfg(), nullptr);
    // An ASSERT rather than an EXPECT, because the next lines index into the inputs and must not
    // run when the count is wrong.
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
    // Without this mark a call of the function would count as an effect, as the call of log does
    // below.
    pure->setPure(true);
    CG::Fcn* impure =
        CG::FcnBuilderEz(ctx.globalScope(), "log").kind(2).output("y", types.doubleType()).create();
    CG::CoreConstructionFacade f(fcn, nullptr);
    CG::Var* y = f.localV("y", types.doubleType());
    // Neither the two reads of y nor the call of a pure function is an effect.
    EXPECT_FALSE(f.addE(f.derefE(y), f.callE(pure, {f.derefE(y)}))->effectsMemento().hasEffects());
    // The call is an operand of the sum, but the question goes to the sum, so the effects of
    // operands must be carried up to the root of the tree.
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
    EXPECT_EQ(CG::Intrinsic::fromName("min"), CG::Intrinsic::MIN);
    EXPECT_EQ(static_cast<int>(CG::Intrinsic::fromName("max")), 20);
    EXPECT_EQ(static_cast<int>(CG::Intrinsic::fromName("labs")), 43);
    // A name without an id of its own gives OTHER rather than an error.
    EXPECT_EQ(CG::Intrinsic::fromName("hypot"), CG::Intrinsic::OTHER);

    // The links are built back to front because first stores the address of second. The iterator
    // starts at first, moves on to second and ends at its null link, which gives a count of 2.
    CG::BasicUseDefInterface::Link second{nullptr, nullptr};
    CG::BasicUseDefInterface::Link first{nullptr, &second};
    CG::BasicUseDefInterface::NodeIterator links(&first);
    int count = 0;
    for (; links.hasCurrent(); links.advance()) ++count;
    EXPECT_EQ(count, 2);
}

} // namespace

namespace {

TEST(HeaderSupport, CheckedNodeCastsReportTheirConditionAndLetNullPass) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Fcn* g = fn.prototype("g");
    CG::Expr* var = f.varE(fn.local("v"));
    CG::Expr* deref = f.derefE(fn.local("w"));
    CG::Expr* sum = f.addE(f.sint32E(1), f.sint32E(2));
    CG::Expr* product = f.multiplyE(f.sint32E(1), f.sint32E(2));
    CG::Expr* constant = f.sint32E(3);
    CG::Expr* call = f.callE(g);
    CG::Expr* outputs[] = {f.varE(fn.local("o"))};
    CG::Expr* multiCall = f.multiOutputCallE(g, {}, outputs);
    CG::Expr* cast = f.castE(fn.types.doubleType(), f.sint32E(4));

    using Cast = CG::Node* (*)(CG::Node*);
    // Pairs a cast with a node that it must accept, fIs, and one that it must reject, fIsNot. Some
    // rejected nodes are close relatives: a call with several outputs is no CallExpr, and a sum is
    // no MultiplyExpr although both are built from two operands.
    struct Row {
        char const* fClass;
        Cast fCast;
        CG::Node* fIs;
        CG::Node* fIsNot;
    };
    Row const rows[] = {
        {"BinaryExpr", [](CG::Node* aNode) -> CG::Node* { return CG::BinaryExpr::cast(aNode); },
         sum, deref},
        {"UnaryExpr", [](CG::Node* aNode) -> CG::Node* { return CG::UnaryExpr::cast(aNode); },
         deref, sum},
        {"CallExpr", [](CG::Node* aNode) -> CG::Node* { return CG::CallExpr::cast(aNode); }, call,
         multiCall},
        {"ConstExpr", [](CG::Node* aNode) -> CG::Node* { return CG::ConstExpr::cast(aNode); },
         constant, var},
        {"DerefExpr", [](CG::Node* aNode) -> CG::Node* { return CG::DerefExpr::cast(aNode); },
         deref, cast},
        {"MultiplyExpr", [](CG::Node* aNode) -> CG::Node* { return CG::MultiplyExpr::cast(aNode); },
         product, sum},
        {"VarExpr", [](CG::Node* aNode) -> CG::Node* { return CG::VarExpr::cast(aNode); }, var,
         constant},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(row.fCast(row.fIs), row.fIs) << row.fClass;
        EXPECT_EQ(row.fCast(nullptr), nullptr) << row.fClass;
        // reportOf gives back "no report" when nothing is thrown, so a cast that wrongly lets the
        // node through fails this comparison too.
        EXPECT_EQ(irtest::reportOf([&] { row.fCast(row.fIsNot); }),
                  "In cast: Assertion failed: isA(*aNode)")
            << row.fClass;
    }

    // An expression statement is a SeseStmt and an if statement is not, which gives asserting_cast
    // one node to accept and one to reject.
    CG::Stmt* exprStmt = f.exprS(f.sint32E(5));
    CG::Stmt* ifStmt = fn.nodes().ifStmt(f.sint32E(6));
    EXPECT_EQ(CG::Node::asserting_cast<CG::SeseStmt>(nullptr), nullptr);
    EXPECT_EQ(CG::Node::asserting_cast<CG::SeseStmt>(exprStmt), exprStmt);
    EXPECT_EQ(irtest::reportOf([&] { CG::Node::asserting_cast<CG::SeseStmt>(ifStmt); }),
              "In asserting_cast: Assertion failed: T::isa((Node*)aNode)");
}

TEST(HeaderSupport, OnlyCallExpressionsKeepTheCallFlags) {
    irtest::Function fn;
    struct Row {
        std::uint32_t fKind;
        bool fKeeps;
    };
    // Each row says whether nodes of that kind keep the two bits of 0x00C00000 when all flags are
    // overwritten.
    for (Row row : {Row{1127, true}, Row{1128, true}, Row{1055, false}, Row{1144, false},
                    Row{1018, false}, Row{1072, false}, Row{4118, false}}) {
        CG::Node* node = fn.nodeOfKind(row.fKind);
        node->overwriteAllFlags(0x00C00000);
        EXPECT_EQ(node->flags(), row.fKeeps ? 0x00C00000U : 0U) << row.fKind;
        // Only the two call bits are filtered: on a kind that does not keep them, 0x00C00005
        // becomes 5, so the low bits survive.
        node->overwriteAllFlags(0x00C00005);
        EXPECT_EQ(node->flags(), row.fKeeps ? 0x00C00005U : 5U) << row.fKind;
        // One of the two bits alone is treated the same way, so the filter does not depend on both
        // being set.
        node->overwriteAllFlags(0x00400000);
        EXPECT_EQ(node->flags(), row.fKeeps ? 0x00400000U : 0U) << row.fKind;
    }
    // The filter belongs to nodes; a Const takes the same bits and keeps them all.
    CG::Const* constant = fn.f.sint32C(7);
    constant->overwriteAllFlags(0x00C00003);
    EXPECT_EQ(constant->flags(), 0x00C00003U);
    EXPECT_EQ(fn.nodeOfKind(1144)->id(), 10U);
}

TEST(HeaderSupport, TypeCastsNameTheTypeTheyFoundAndTheClassTheyWanted) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::StructType* record = types.structType("S", nullptr);
    // Builds the expected message. The text of typeid(...).name() differs between compilers, so it
    // is asked for at run time instead of being written out.
    auto report = [](char const* aFoundClass, char const* aWanted) {
        return std::string("In assertingCast: Failed to cast CG::Type (") +
               typeid(CG::Type const*).name() + ") from |" + aFoundClass + "| to |" + aWanted + "|";
    };
    auto fileOf = [](auto aAction) {
        try {
            aAction();
        } catch (foundation::AssertionFailure const& failure) {
            return failure.file();
        }
        // Spelled as a std::string because both returns of the lambda must deduce the same type.
        return std::string("no report");
    };
    CG::Type* integer = types.sint32Type();
    EXPECT_EQ(irtest::reportOf([&] { CG::assertingCast<CG::MatrixType>(integer); }),
              report("IntegerType", typeid(CG::MatrixType).name()));
    // The class named in the message is the one found for the type object: a double is reported as
    // QuasiNumericType.
    EXPECT_EQ(irtest::reportOf([&] { CG::assertingCast<CG::FixptType>(types.doubleType()); }),
              report("QuasiNumericType", typeid(CG::FixptType).name()));
    EXPECT_EQ(irtest::reportOf([&] { CG::assertingCast<CG::PointerType>(record); }),
              report("StructType", typeid(CG::PointerType).name()));
    // Looks only for a part of the path, so the directory of the build and the file's extension do
    // not matter.
    EXPECT_NE(fileOf([&] { CG::assertingCast<CG::PointerType>(record); }).find("cg_ir/type/Type"),
              std::string::npos);

    // The qualifier bits of the kind byte do not stand in the way.
    CG::Type* matrix = types.qualified(types.matrixType(types.doubleType(), {3}), 0xC0);
    CG::Type* pointer = types.makeReadOnly(types.pointerType(record));
    CG::Type* fixpt = types.makeReadOnly(types.fixptType(true, 16, -4));
    // The cast gives back the very pointer it got, with the qualifiers still on the type.
    EXPECT_EQ(CG::assertingCast<CG::MatrixType>(matrix), matrix);
    EXPECT_EQ(CG::assertingCast<CG::PointerType>(pointer), pointer);
    EXPECT_EQ(CG::assertingCast<CG::FixptType>(fixpt), fixpt);
}

} // namespace
