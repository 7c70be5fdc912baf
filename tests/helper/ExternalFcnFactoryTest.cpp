/*
 * Checks how the factory turns argument codes into types and declares external prototypes from
 * them. One table pairs codes with types, a second one runs create with varying argument and code
 * counts, and the last test feeds it input that must trip an assertion. The tests compare types by
 * pointer, which works because asking the type factory twice for the same type gives the same
 * object. The run-time structure code also needs a chart coder set on the context coder, which the
 * fixture supplies and the last test leaves out.
 */
#include "helper/ExternalFcnFactory.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace QV::xform::helper;

/// A target whose int is 16 bits, so that its int and the 32-bit integers are different types,
/// and a chart whose run-time structure variable is of a structure type of its own.
struct Fixture {
    // Members are initialized in the order of declaration, and those below use the ones above: the
    // types and the coder need ctx, the scope needs the coder, and the factory needs both scope
    // and coder. Keep this order.
    CG::Ctx ctx{{.fInt = 16}};
    CG::TypeFactory types{&ctx};
    QV::cdr::CtxCoder coder{&ctx, {}};
    QV::cdr::ChartCoder chart{QV::ir::Chart(new QV::ir::Chart::Impl())};
    // A named structure of its own cannot be confused with a built-in type when the run-time
    // structure code is resolved.
    CG::Type* runtimeStruct = types.structType("rt_struct", ctx.globalScope());
    CG::Scope* scope = coder.getScopeForExternalPrototypes();
    ExternalFcnFactory factory{scope, &coder};

    // Both calls must come before the run-time structure code is used: the factory reaches the
    // chart through the coder, and the variable set on the chart carries the expected type.
    Fixture() {
        coder.setChartCoder(&chart);
        chart.setDkStructVar(
            CG::VarFactory(&ctx, ctx.globalScope()).createVar("rt", runtimeStruct));
    }
};

TEST(ExternalFcnFactory, EveryCodeStandsForItsType) {
    Fixture x;
    CG::TypeFactory const& t = x.types;
    CG::Type* constChar = t.makeReadOnly(t.charType());
    // Builds a vector whose length is left unknown, as the codes for pointers to vectors expect.
    auto unbounded = [&t](CG::Type* aElement) {
        return t.colMajorVectorType(aElement, CG::MatrixType::kUnknownSize);
    };
    struct Row {
        ArgTypeEnum fCode;
        CG::Type* fType;
    };
    // With a 16-bit int, TARGET_INT_ARG must give sint16 while INT32_ARG gives sint32, so a mix-up
    // of the two shows as a different pointer.
    std::vector<Row> const rows = {
        {VOID_ARG, t.voidType()},
        {VOID_PTR_ARG, t.pointerType(t.voidType())},
        {VOID_PTR_PTR_ARG, t.pointerType(t.pointerType(t.voidType()))},
        {CHAR_PTR_ARG, t.pointerType(t.charType())},
        {STRING_ARG, t.stringType()},
        {CONST_CHAR_PTR_ARG, t.pointerType(constChar)},
        {CONST_CHAR_PTR_PTR_ARG, t.pointerType(t.pointerType(constChar))},
        {CONST_CHAR_PTR_VECTOR_PTR_ARG, t.pointerType(unbounded(t.pointerType(constChar)))},
        {TARGET_INT_ARG, t.sint16Type()},
        {TARGET_UINT_ARG, t.uint16Type()},
        {UINT32_ARG, t.uint32Type()},
        {PXARRAY_ARG, t.pxArrayType()},
        {PXARRAY_PTR_ARG, t.pointerType(t.pxArrayType())},
        {DOUBLE_ARG, t.doubleType()},
        {BOOL_ARG, t.boolType()},
        {BOOL_PTR_ARG, t.pointerType(t.boolType())},
        {INT32_ARG, t.sint32Type()},
        {INT32_PTR_ARG, t.pointerType(t.sint32Type())},
        {INT32_VECTOR_PTR_ARG, t.pointerType(unbounded(t.sint32Type()))},
        {RUNTIME_STRUCT_ARG, x.runtimeStruct},
        {UNKNOWN_ARG, t.unknownType()},
    };
    // Pins the size of the table, so a row dropped by accident is noticed. The value 21 is also
    // the first code the last test uses as unknown.
    ASSERT_EQ(rows.size(), 21u);
    for (Row const& row : rows)
        EXPECT_EQ(x.factory.generateType(row.fCode), row.fType)
            << "code " << row.fCode << ": " << x.factory.generateType(row.fCode)->toString()
            << " instead of " << row.fType->toString();

    // Code 7 points to a vector of pointers, not to a pointer.
    auto* vectorPtr =
        CG::assertingCast<CG::PointerType>(x.factory.generateType(CONST_CHAR_PTR_VECTOR_PTR_ARG));
    // Takes the type apart layer by layer: pointer, then a one-dimensional vector of unknown
    // length, then pointer, then read-only char. A wrong layer fails in the cast.
    auto* vector = CG::assertingCast<CG::StaticMatrixType>(vectorPtr->pointee());
    EXPECT_EQ(vector->numDimensions(), 1);
    EXPECT_EQ(vector->dimension(0), CG::MatrixType::kUnknownSize);
    auto* element = CG::assertingCast<CG::PointerType>(vector->base());
    EXPECT_TRUE(element->pointee()->isReadOnly());
}

TEST(ExternalFcnFactory, DeclaresAPrototypeWithTheLastCodeRepeatingAndReadOnlyPureWithoutEffects) {
    Fixture x;
    CG::TypeFactory const& t = x.types;
    struct Row {
        char const* fName;
        // The number of parameters to declare, which need not equal fNumArgTypes, the number of
        // codes given.
        unsigned fNumArgs;
        unsigned fNumArgTypes;
        std::vector<ArgTypeEnum> fCodes;
        ArgTypeEnum fResult;
        bool fHasEffects;
        std::vector<CG::Type*> fInputs;
        // Null means that the function has no output, as with VOID_ARG.
        CG::Type* fOutput;
    };
    // The rows vary the two counts. With 5 arguments and 2 codes, argument 0 takes the first code
    // and arguments 1 to 4 take the second. With a code count of 0 and 3 arguments, each argument
    // has its own code, so the array must hold at least 3. With 2 arguments and 3 codes, the third
    // code is ignored.
    std::vector<Row> const rows = {
        {"one_code",
         3,
         1,
         {INT32_ARG},
         VOID_ARG,
         false,
         {t.sint32Type(), t.sint32Type(), t.sint32Type()},
         nullptr},
        {"with_effects",
         3,
         1,
         {INT32_ARG},
         VOID_ARG,
         true,
         {t.sint32Type(), t.sint32Type(), t.sint32Type()},
         nullptr},
        {"last_repeats",
         5,
         2,
         {RUNTIME_STRUCT_ARG, TARGET_UINT_ARG},
         TARGET_UINT_ARG,
         false,
         {x.runtimeStruct, t.uint16Type(), t.uint16Type(), t.uint16Type(), t.uint16Type()},
         t.uint16Type()},
        {"no_count",
         3,
         0,
         {BOOL_ARG, DOUBLE_ARG, INT32_ARG},
         BOOL_ARG,
         true,
         {t.boolType(), t.doubleType(), t.sint32Type()},
         t.boolType()},
        {"more_codes",
         2,
         3,
         {BOOL_ARG, DOUBLE_ARG, INT32_ARG},
         DOUBLE_ARG,
         false,
         {t.boolType(), t.doubleType()},
         t.doubleType()},
        {"no_args", 0, 0, {}, INT32_PTR_ARG, true, {}, t.pointerType(t.sint32Type())},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fName);
        CG::Fcn* fcn = x.factory.create(row.fName, row.fNumArgs, row.fNumArgTypes,
                                        row.fCodes.data(), row.fResult, row.fHasEffects);
        EXPECT_EQ(x.scope->findByName(row.fName), fcn);
        EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype);
        // A prototype has no control flow graph, which is how other code can tell it from a
        // function with a body.
        EXPECT_EQ(fcn->cfg(), nullptr);
        // Purity and the read-only inputs checked below both follow from the one effects flag,
        // inverted.
        EXPECT_EQ(fcn->isPure(), !row.fHasEffects);
        // Fatal, because the loop below indexes the expected inputs with the function's own count.
        ASSERT_EQ(fcn->numInputs(), static_cast<int>(row.fInputs.size()));
        for (int i = 0; i < fcn->numInputs(); ++i) {
            EXPECT_EQ(fcn->inputType(i), row.fInputs[i]) << "input " << i;
            EXPECT_EQ(fcn->inputs()[i]->isReadOnlyAndConstInC(), !row.fHasEffects) << "input " << i;
        }
        // Asks for the output type only when there is an output, so a void function compares as
        // null.
        EXPECT_EQ(fcn->numOutputs() != 0 ? fcn->outputType(0) : nullptr, row.fOutput);
        EXPECT_LE(fcn->numOutputs(), 1);
    }

    // Ready types: a null result gives no output, and the same name gives a second function.
    CG::Type* types[] = {t.doubleType(), t.boolType()};
    // Three arguments from two types: the third repeats the last one, bool, just as with codes.
    CG::Fcn* first = x.factory.create("typed", 3, 2, types, nullptr, false);
    CG::Fcn* second = x.factory.create("typed", 1, 2, types, t.boolType(), true);
    ASSERT_EQ(first->numInputs(), 3);
    EXPECT_EQ(first->inputType(0), t.doubleType());
    EXPECT_EQ(first->inputType(2), t.boolType());
    EXPECT_EQ(first->numOutputs(), 0);
    EXPECT_TRUE(first->isPure());
    EXPECT_NE(second, first);
    EXPECT_EQ(second->numInputs(), 1);
    EXPECT_EQ(second->outputType(0), t.boolType());
    EXPECT_FALSE(second->isPure());
    // Looking up the shared name still finds the first function. Since create adds another one
    // each time, a caller that wants a single prototype has to look for it before calling.
    EXPECT_EQ(x.scope->findByName("typed"), first);
}

TEST(ExternalFcnFactory, AnUnknownCodeAndTheRunTimeStructureWithoutAChartAreBrokenInvariants) {
    CG::Ctx ctx;
    // No chart coder is set here, unlike in the fixture.
    QV::cdr::CtxCoder coder(&ctx, {});
    CG::Scope* scope = coder.getScopeForExternalPrototypes();
    ExternalFcnFactory factory(scope, &coder);
    ArgTypeEnum const flags[] = {BOOL_ARG};
    // Shows that ordinary codes work without a chart, so the third failure below is due to the
    // run-time structure alone.
    CG::Fcn* fine = factory.create("qv_set_flag", 1, 1, flags, TARGET_INT_ARG, true);
    EXPECT_EQ(fine->inputType(0), CG::TypeFactory(&ctx).boolType());

    struct Row {
        ArgTypeEnum fArg;
        ArgTypeEnum fResult;
        char const* fMessage;
    };
    // An unknown argument code, an unknown result code with a valid argument, and the run-time
    // structure without a chart. The second row shows that the result goes through the same check
    // as the arguments.
    for (Row row : {Row{static_cast<ArgTypeEnum>(21), VOID_ARG,
                        "In generateType: Assertion failed: e == UNKNOWN_ARG"},
                    Row{BOOL_ARG, static_cast<ArgTypeEnum>(31),
                        "In generateType: Assertion failed: e == UNKNOWN_ARG"},
                    Row{RUNTIME_STRUCT_ARG, VOID_ARG,
                        "In generateType: Assertion failed: this->fCtxInfo->getChartCoder() != "
                        "nullptr"}}) {
        // Taken before the call, to show that a failed create leaves no half-made function in the
        // scope.
        std::size_t members = scope->size();
        ArgTypeEnum const codes[] = {row.fArg};
        try {
            factory.create("qv_broken", 2, 1, codes, row.fResult, false);
            ADD_FAILURE() << "no assertion for " << row.fMessage;
        } catch (foundation::AssertionFailure const& failure) {
            // The message holds the text of the asserted condition, so renaming the parameter or
            // member named in it changes what is expected here.
            EXPECT_EQ(failure.message(), row.fMessage);
            // Compares just the tail of the path, since the leading directories depend on where
            // the build runs.
            EXPECT_TRUE(failure.file().ends_with("helper/ExternalFcnFactory.cpp"))
                << failure.file();
        }
        EXPECT_EQ(scope->size(), members);
        EXPECT_EQ(scope->findByName("qv_broken"), nullptr);
    }
}

} // namespace
