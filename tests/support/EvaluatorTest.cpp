/*
 * These tests check the evaluator against small programs whose results are worked out by hand.
 * Source text, or in one test a graph built by hand, becomes IR in a context, the evaluator runs
 * it in that same context, and the outputs, globals, recorded external calls or error messages are
 * compared with the expected ones. Tables of rows build a fresh context and evaluator for every
 * row, so neither globals nor recorded calls pass from one row to the next. Tests of lasting state
 * instead call the same evaluator repeatedly. Handlers and initial globals have to be in place
 * before the call that uses them.
 */
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using QvTest::EvalError;
using QvTest::Evaluator;
using QvTest::Value;
using testing::HasSubstr;

/// A context with the chart's data as globals, functions read into it, and an evaluator on it.
class Machine {
public:
    // The type factory, the reader and the evaluator all receive the address of the same context,
    // so types and functions that the reader makes can be handed straight to the evaluator.
    Machine() : fTypes(&fCtx), fReader(&fCtx), fRun(&fCtx) {}

    /// A variable of the chart: it keeps its value from one call to the next.
    void global(std::string_view aName, char const* aType) {
        // The variable goes into the context's global scope, outside any function's scope, which
        // is what makes its value outlast a frame. Tests find it again by name through
        // fRun.global().
        CG::VarFactory(&fCtx, fCtx.globalScope()).createVar(aName, fReader.readType(aType));
    }
    // The name matters where a body calls a function by name, itself included; elsewhere the
    // returned pointer is enough to run it.
    CG::Fcn* fcn(std::string_view aDecls, std::string_view aBody, std::string_view aName = "step") {
        return fReader.readFcn(aDecls, aBody, aName);
    }
    CG::Type* type(char const* aText) { return fReader.readType(aText); }
    // The value is wrapped into the type, so a number outside its range arrives reduced instead of
    // being rejected.
    Value number(char const* aType, std::int64_t aValue) {
        return Value::integer(type(aType), aValue);
    }

    // Has to stay the first member: members are constructed in order of declaration and destroyed
    // in reverse, so the context exists before the three that hold its address and outlives them.
    CG::Ctx fCtx;
    CG::TypeFactory fTypes;
    QvTest::IrReader fReader;
    Evaluator fRun;
};

// Each row evaluates one expression, with the type and math modes of its root node set by hand,
// and compares the printed result, which covers type and value together.
TEST(Evaluator, NumbersFollowCAndTheNodesOverflowAndRounding) {
    struct Row {
        char const* fExpr;
        /// The type the root node is given instead of its own, or null.
        char const* fType;
        // Applied to the root node, as is the rounding; the nodes below it keep the modes that the
        // reader gave them.
        std::uint8_t fOverflow;
        std::uint8_t fRounding;
        char const* fExpected;
    };
    // Some rows need working out. The fixed-point product multiplies stored integers 24 and 40 to
    // 960 with eight fraction bits; dropping four of them gives 960 / 16 = 60, or 3.75. Shifting
    // -16 right by 28 without sign takes the top four bits of 0xFFFFFFF0, which is 15. Negating
    // the wrapped sum -2147483648 gives 2147483648, which wraps back to -2147483648.
    Row const rows[] = {
        // Casts: wrap keeps the low bits, saturate clamps; rounding toward zero or to the nearest.
        {"(uint8)300", nullptr, 0, 0, "uint8 44"},
        {"(uint8)300", nullptr, 1, 0, "uint8 255"},
        {"(uint8)-1", nullptr, 0, 0, "uint8 255"},
        {"(uint8)-1", nullptr, 1, 0, "uint8 0"},
        {"(int8)200", nullptr, 0, 0, "int8 -56"},
        {"(int8)200", nullptr, 1, 0, "int8 127"},
        {"(int32)4294967295u", nullptr, 0, 0, "int32 -1"},
        {"(uint64)-1", nullptr, 0, 0, "uint64 18446744073709551615"},
        {"(int32)2.5", nullptr, 0, 0, "int32 2"},
        {"(int32)2.5", nullptr, 0, 1, "int32 3"},
        {"(int32)-2.5", nullptr, 0, 0, "int32 -2"},
        {"(int32)-2.5", nullptr, 0, 1, "int32 -3"},
        {"(int32)1e10", nullptr, 1, 0, "int32 2147483647"},
        {"(boolean)7", nullptr, 0, 0, "boolean 1"},
        {"(single)0.1", nullptr, 0, 0, "single 0.10000000149011612"},
        // 1.78125 is 28.5 sixteenths.
        {"(sfix16_En4)1.78125", nullptr, 0, 0, "sfix16_En4 28 (1.75)"},
        {"(sfix16_En4)1.78125", nullptr, 0, 1, "sfix16_En4 29 (1.8125)"},
        // Arithmetic in the node's type: promotions, C's division, wrap-around.
        {"200u8 + 100u8", nullptr, 0, 0, "int32 300"},
        {"250u8 + 10u8", "uint8", 0, 0, "uint8 4"},
        {"250u8 + 10u8", "uint8", 1, 0, "uint8 255"},
        {"0u - 1u", nullptr, 0, 0, "uint32 4294967295"},
        {"2147483647 + 1", nullptr, 0, 0, "int32 -2147483648"},
        {"7 / 2", nullptr, 0, 0, "int32 3"},
        {"-7 / 2", nullptr, 0, 0, "int32 -3"},
        {"-7 / 2", nullptr, 0, 1, "int32 -4"},
        {"-7 % 3", nullptr, 0, 0, "int32 -1"},
        {"7.0 / 2", nullptr, 0, 0, "double 3.5"},
        // An integer meets a single as a single: 2^24 + 1 is rounded to 2^24 first.
        {"16777217 - 16777216.0f", nullptr, 0, 0, "single 0"},
        {"16777217 - 16777216.0", nullptr, 0, 0, "double 1"},
        {"1 << 4", nullptr, 0, 0, "int32 16"},
        {"-16 >> 2", nullptr, 0, 0, "int32 -4"},
        {"-16 >>> 28", nullptr, 0, 0, "int32 15"},
        {"5 & 3 | 8", nullptr, 0, 0, "int32 9"},
        {"5 ^ 3", nullptr, 0, 0, "int32 6"},
        {"~0u8", nullptr, 0, 0, "int32 -1"},
        {"-(2147483647 + 1)", nullptr, 0, 0, "int32 -2147483648"},
        {"!3", nullptr, 0, 0, "boolean 0"},
        {"3 < 4 && 2.5 >= 2.5", nullptr, 0, 0, "boolean 1"},
        {"1 == 1.0 ? 10 : 20", nullptr, 0, 0, "int32 10"},
        {"fixpt<sfix16_En4>(1.5) * fixpt<sfix16_En4>(2.5)", "sfix16_En4", 0, 0,
         "sfix16_En4 60 (3.75)"},
    };
    for (Row const& row : rows) {
        Machine machine;
        CG::Fcn* fcn = machine.fcn("", "");
        CG::Expr* expr = machine.fReader.readExpr(fcn, row.fExpr);
        // Retyping the root leaves the operands alone: 250 + 10 is still 260 exactly, and the
        // uint8 result then becomes 4 by wrapping or 255 by saturating.
        if (row.fType != nullptr) expr->setType(machine.type(row.fType));
        expr->setMathModes({row.fOverflow, row.fRounding});
        EXPECT_EQ(machine.fRun.evaluate(fcn, expr).toString(), row.fExpected)
            << row.fExpr << " with overflow " << int(row.fOverflow) << " and rounding "
            << int(row.fRounding);
    }
}

// The right operand holds an assignment to a global, so whether it ran can be read from that
// global afterwards.
TEST(Evaluator, LogicalOperatorsRunTheirRightOperandOnlyWhenItDecides) {
    struct Row {
        char const* fExpr;
        // What x holds after the evaluation. No row assigns 0, so 0 means that the right operand
        // was skipped.
        std::int64_t fX;
    };
    Row const rows[] = {
        {"0 && (x = 1) > 0", 0},
        {"1 || (x = 1) > 0", 0},
        {"1 && (x = 2) > 0", 2},
        {"0 || (x = 3) > 0", 3},
    };
    for (Row const& row : rows) {
        Machine machine;
        machine.global("x", "int32");
        CG::Fcn* fcn = machine.fcn("", "");
        // The value of the expression is dropped; the assignment survives because x is a global
        // and not part of the temporary frame.
        machine.fRun.evaluate(fcn, machine.fReader.readExpr(fcn, row.fExpr));
        EXPECT_EQ(machine.fRun.global("x").asInt(), row.fX) << row.fExpr;
    }
}

// The multiplication after the merge turns 1 or -1 into 10 or -10, so a result without the factor
// would show that execution stopped at the end of a branch.
TEST(Evaluator, AnIfTakesTheBranchOfItsConditionAndGoesOnAfterTheMerge) {
    Machine machine;
    CG::Fcn* step = machine.fcn("in int32 x; out int32 y;",
                                "if (x > 0) { y = 1; } else { y = -1; } y = y * 10;");
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", 5)}).asInt(), 10);
    // Zero is the boundary of the strict comparison and has to take the else branch.
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", 0)}).asInt(), -10);
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", -3)}).asInt(), -10);
}

TEST(Evaluator, ChartDataPersistAcrossCallsSoACounterSaturatesOrWraps) {
    Machine machine;
    machine.global("held", "uint8");
    machine.global("wrapped", "uint8");
    // The guard in the body is what stops held at 255; wrapped has no guard and relies on the
    // uint8 increment wrapping from 255 to 0.
    CG::Fcn* step = machine.fcn("", "if (held < 255u8) { held++; } wrapped++;");
    for (int call = 0; call < 300; ++call) machine.fRun.call(step);
    EXPECT_EQ(machine.fRun.global("held").asInt(), 255);
    // 300 increments pass zero once and end at 44.
    EXPECT_EQ(machine.fRun.global("wrapped").asInt(), 300 % 256);
}

TEST(Evaluator, LoopsCountFromStartBelowEndByStep) {
    Machine machine;
    // n is an output and starts at 0, so it collects the digits 1, 14, 147; the last statement
    // then appends the final i as 147 * 100 + 10.
    CG::Fcn* step = machine.fcn("out int32 n; int32 i;",
                                "for (i = 1; i < 10; i += 3) { n = n * 10 + i; } n = n * 100 + i;");
    // i takes 1, 4 and 7, and leaves the loop at 10.
    EXPECT_EQ(machine.fRun.run(step).asInt(), 14710);
}

TEST(Evaluator, SubscriptsFindTheSameElementInEitherLayout) {
    Machine machine;
    char const* decls[] = {"in int32[2][3] m; out int32 s; int32 i, j;",
                           "in int32[2][3] rowmajor m; out int32 s; int32 i, j;"};
    // m[i][j] = 3i + j + 1, so the digits read row by row are 123456.
    std::vector<std::vector<std::int64_t>> storage;
    for (char const* decl : decls) {
        CG::Fcn* sum = machine.fcn(decl, "for (i = 0; i < 2; i += 1) { for (j = 0; j < 3; j += 1) {"
                                         " s = s * 10 + m[i, j]; } }");
        // Taking the type from the parameter gives the argument the layout under test, so no
        // conversion between layouts can hide a mistake.
        CG::Type* type = sum->inputType(0);
        Value m = Value::zero(type);
        for (std::uint64_t i = 0; i < 2; ++i)
            for (std::uint64_t j = 0; j < 3; ++j)
                m.at({i, j}) = machine.number("int32", static_cast<std::int64_t>(3 * i + j + 1));
        // The function reads through subscripts, so both layouts have to give the same digits; the
        // storage order, which differs, is collected below for a separate check.
        EXPECT_EQ(machine.fRun.run(sum, {m}).asInt(), 123456) << type->toString();
        storage.emplace_back();
        for (Value const& element : m.elements()) storage.back().push_back(element.asInt());
    }
    // Column-major puts m[0, 0] = 1 and m[1, 0] = 4 next to each other, since the first subscript
    // varies fastest.
    EXPECT_EQ(storage[0], (std::vector<std::int64_t>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(storage[1], (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));

    // A flip keeps each element at its subscripts and moves it in storage.
    CG::Type* columns = machine.type("int32[2][3]");
    CG::Type* rows = machine.type("int32[2][3] rowmajor");
    Value m = Value::zero(columns);
    // Filled by storage position and not by subscript: in this layout position k is row k % 2 and
    // column k / 2, so position 3 is m[1, 1].
    for (std::size_t index = 0; index < 6; ++index)
        m.elements()[index] = machine.number("int32", static_cast<std::int64_t>(index));
    CG::Fcn* flip = CG::LibraryFcn::lookupConversion(
        &machine.fCtx, CG::AlgorithmIntrinsic::FLIP_MAJORITY, columns, rows);
    Value flipped = machine.fRun.run(flip, {m});
    // Types are compared by pointer here, so the result must carry the very type object that was
    // passed to the lookup.
    EXPECT_EQ(flipped.type(), rows);
    for (std::uint64_t i = 0; i < 2; ++i)
        for (std::uint64_t j = 0; j < 3; ++j) EXPECT_EQ(flipped.at({i, j}), m.at({i, j}));
}

// The rows cover a write, a negative subscript, a single index past the six elements, a read of a
// parenthesised matrix and a wrong number of subscripts.
TEST(Evaluator, ASubscriptOutsideTheMatrixIsAnError) {
    struct Row {
        char const* fBody;
        char const* fMessage;
    };
    Row const rows[] = {
        {"m[2, 0] = 1;", "subscript 0 = 2 is outside int32[2][3]"},
        {"m[0, -1] = 1;", "subscript 1 = -1 is outside int32[2][3]"},
        {"x = m[6];", "element 6 is outside int32[2][3]"},
        {"x = (m)[1, 3];", "subscript 1 = 3 is outside int32[2][3]"},
        {"x = m[0, 0, 0];", "3 subscripts of int32[2][3]"},
    };
    for (Row const& row : rows) {
        Machine machine;
        CG::Fcn* step = machine.fcn("int32[2][3] m; int32 x;", row.fBody);
        try {
            machine.fRun.call(step);
            // Reached when the call returns without throwing. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << row.fBody << " ran";
        } catch (EvalError const& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.fMessage)) << row.fBody;
        }
    }
}

TEST(Evaluator, EachCallHasAFrameOfItsOwnSoRecursionWorks) {
    Machine machine;
    // The call runs before n is read: a frame shared with the callee would give 1 * ... * 1.
    CG::Fcn* fact = machine.fcn("in int32 n; out int32 r;",
                                "if (n <= 1) { r = 1; } else { r = fact(n - 1) * n; }", "fact");
    EXPECT_EQ(machine.fRun.run(fact, {machine.number("int32", 1)}).asInt(), 1);
    // 10! = 3628800 still fits int32, so no wrap-around takes part in the result.
    EXPECT_EQ(machine.fRun.run(fact, {machine.number("int32", 10)}).asInt(), 3628800);

    machine.fcn("in int32 a, b; out int32 q, r;", "q = a / b; r = a % b;", "divmod");
    // The targets are swapped on purpose: 17 / 5 = 3 goes to v[1] and 17 % 5 = 2 to v[0], so the
    // expected [2, 3] shows that outputs are matched to targets by position.
    CG::Fcn* step = machine.fcn("out int32[2] v;", "[v[1], v[0]] = divmod(17, 5);");
    EXPECT_EQ(machine.fRun.run(step).toString(), "int32[2] [2, 3]");
}

// The comparison runs right after the copy, while both structures are equal. The later writes to a
// must not reach b: b.x stays 3 and b.v[2] stays 0, while a.v[2] becomes 2.5 + 1.0 = 3.5.
TEST(Evaluator, AStructureIsCopiedWholeAndItsMembersAreWrittenInPlace) {
    Machine machine;
    CG::Fcn* step =
        machine.fcn("struct P { int32 x; double[3] v; } a, b; out boolean same; out int32 bx; out "
                    "double[3] av, bv;",
                    "a.x = 3; a.v[1] = 2.5; b = a; same = b == a; a.x = 4; a.v[2] = (b).v[1] + 1.0;"
                    " bx = b.x; av = a.v; bv = b.v;");
    std::vector<Value> outputs = machine.fRun.call(step);
    EXPECT_EQ(outputs[0].toString(), "boolean 1");
    EXPECT_EQ(outputs[1].toString(), "int32 3");
    EXPECT_EQ(outputs[2].toString(), "double[3] [0, 2.5, 3.5]");
    EXPECT_EQ(outputs[3].toString(), "double[3] [0, 2.5, 0]");
}

TEST(Evaluator, ASwitchTakesThePortOfItsCaseOrTheDefault) {
    Machine machine;
    // The body is left empty because the switch is inserted into the graph by hand below.
    CG::Fcn* step = machine.fcn("in int32 x; out int32 y;", "");
    CG::CoreConstructionFacade facade(step, nullptr);
    CG::NodeFactory& nodes = facade.nodeFactory();
    // Case 4 leaves by port 0 and case 9 by port 1; the port after the last case, 2, is the
    // default. The merge therefore takes three branches.
    std::int64_t const cases[] = {4, 9};
    CG::SwitchStmt* choice = nodes.switchStmt(facade.derefE(step->inputs()[0]), cases);
    step->cfg()->insertBranches(facade.insertionEdge(), choice, nodes.mergeStmt(3));
    // Every port assigns a different number, 10, 20 or 30, so the output tells which port was
    // taken.
    for (std::uint32_t port = 0; port < 3; ++port)
        step->cfg()->insertStmt(
            choice->outPort(port)->edge(),
            facade.exprS(facade.assignE(step->outputs()[0], facade.sint32E(10 * (port + 1)))));
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", 4)}).asInt(), 10);
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", 9)}).asInt(), 20);
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", 5)}).asInt(), 30);
}

TEST(Evaluator, AnExternalCallGoesToItsHandlerAndIsRecorded) {
    Machine machine;
    machine.global("rt", "opaque<RT>");
    CG::Fcn* step = machine.fcn("fcn rt_scale(opaque<RT>, int32, double) -> (double);"
                                " in int32 x; out double y;",
                                "y = rt_scale(rt, x, 0.5) + 1.0;");
    // Has to be set before the run, since a global starts as the zero of its type, which for a
    // pointer is null.
    machine.fRun.global("rt") = Value::opaque(machine.type("opaque<RT>"), 0x5eed);
    machine.fRun.handle("rt_scale", [&](std::vector<Value> const& aArgs) {
        return Value::floating(machine.type("double"),
                               static_cast<double>(aArgs[0].handle()) +
                                   aArgs[1].asDouble() * aArgs[2].asDouble());
    });
    // The handler adds the handle to 4 * 0.5 = 2, and the function adds 1 to what it gets back.
    // The numbers are exact in a double, so plain equality will do.
    EXPECT_EQ(machine.fRun.run(step, {machine.number("int32", 4)}).asDouble(), 0x5eed + 2.0 + 1.0);
    ASSERT_EQ(machine.fRun.externalCalls().size(), 1U);
    // Refers into the evaluator's own vector, so it must be read before a further external call
    // can grow that vector.
    QvTest::ExternalCall const& call = machine.fRun.externalCalls()[0];
    EXPECT_EQ(call.fName, "rt_scale");
    EXPECT_EQ(call.fInputs, (std::vector<Value>{Value::opaque(machine.type("opaque<RT>"), 0x5eed),
                                                machine.number("int32", 4),
                                                Value::floating(machine.type("double"), 0.5)}));
    // The record holds the handler's answer, without the 1.0 that the function adds later.
    EXPECT_EQ(call.fResult.asDouble(), 0x5eed + 2.0);

    CG::Fcn* unhandled = machine.fcn("fcn rt_log(int32) -> ();", "rt_log(1);", "other");
    try {
        machine.fRun.call(unhandled);
        ADD_FAILURE() << "a call without a handler ran";
    } catch (EvalError const& error) {
        EXPECT_THAT(error.what(), HasSubstr("rt_log"));
    }
}

TEST(Evaluator, AHandlerAnswersSeveralOutputsAndWritesThroughAPointer) {
    Machine machine;
    CG::Fcn* step =
        machine.fcn("fcn rt_pair(int32*) -> (int32, int32); out int32 a; int32[2] m; int32 c;",
                    "[a, m[1]] = rt_pair(&c); a = a + c + m[1];");
    machine.fRun.handle("rt_pair", [&](std::vector<Value> const& aArgs) {
        // The argument points to c, a local of the function that is still running. The write has
        // to reach that cell, because the body reads c after the call.
        machine.fRun.at(aArgs[0]) = machine.number("int32", 100);
        return Value::tuple({machine.number("int32", 6), machine.number("int32", 7)});
    });
    // The first output is a: 6 from the tuple, plus 100 written through the pointer, plus 7 stored
    // in m[1].
    EXPECT_EQ(machine.fRun.run(step).asInt(), 6 + 100 + 7);
}

TEST(Evaluator, IntrinsicsAreComputedNatively) {
    using Id = CG::Intrinsic::Id;
    struct Row {
        Id fId;
        // Used for all inputs and for the output of the intrinsic.
        char const* fType;
        std::vector<double> fInputs;
        CG::MathModes fModes;
        double fExpected;
    };
    // The two int8 rows of ABS differ in overflow: 128 does not fit, so it wraps back to -128 or
    // saturates at 127. REM takes the sign of its dividend: -7 = -2 * 3 - 1.
    Row const rows[] = {
        {Id::SQRT, "double", {2.25}, {}, 1.5},
        {Id::FLOOR, "double", {-1.5}, {}, -2.0},
        {Id::CEIL, "double", {-1.5}, {}, -1.0},
        {Id::POW, "double", {2.0, 10.0}, {}, 1024.0},
        {Id::FMOD, "double", {7.5, 2.0}, {}, 1.5},
        {Id::ATAN2, "double", {1.0, 1.0}, {}, std::atan(1.0)},
        {Id::ABS, "int32", {-5}, {}, 5},
        {Id::ABS, "int8", {-128}, {}, -128},
        {Id::ABS, "int8", {-128}, {1, 0}, 127},
        {Id::MIN, "int32", {3, -4}, {}, -4},
        {Id::MAX, "uint8", {3, 200}, {}, 200},
        {Id::REM, "int32", {-7, 3}, {}, -1},
    };
    for (Row const& row : rows) {
        Machine machine;
        CG::Type* type = machine.type(row.fType);
        std::vector<CG::Type*> types(row.fInputs.size(), type);
        CG::IntrinsicFcn* fcn =
            CG::IntrinsicFcn::lookup(&machine.fCtx, row.fId, types, {type}, row.fModes);
        // An assertion and not an expectation, because the pointer is used right after; a failed
        // lookup ends the whole test.
        ASSERT_NE(fcn, nullptr) << CG::Intrinsic::name(row.fId);
        std::vector<Value> inputs;
        // The table holds doubles for both kinds of type; the integer rows use small whole
        // numbers, so the cast loses nothing.
        for (double input : row.fInputs)
            inputs.push_back(CG::IntegerType::isa(type)
                                 ? Value::integer(type, static_cast<std::int64_t>(input))
                                 : Value::floating(type, input));
        EXPECT_EQ(machine.fRun.run(fcn, inputs).asDouble(), row.fExpected)
            << CG::Intrinsic::name(row.fId) << " of " << row.fType;
    }
}

TEST(Evaluator, AStaticExpansionFillsAMatrixAsDoesAScalarAssignedToIt) {
    Machine machine;
    // Two ways to fill a matrix are followed by a write of one element: b[0] becomes 7 + 2 = 9 and
    // the other elements of b keep 2.
    CG::Fcn* step = machine.fcn("out int32[3] a; out int32[3] b;",
                                "a = expand<int32[3]>(7); b = 2; b[0] = a[1] + b[2];");
    std::vector<Value> outputs = machine.fRun.call(step);
    EXPECT_EQ(outputs[0].toString(), "int32[3] [7, 7, 7]");
    EXPECT_EQ(outputs[1].toString(), "int32[3] [9, 2, 2]");
}

// Three rows use a node that the evaluator does not run and expect its name in the message. The
// last adds 0 to its counter, so the condition stays true until the limit on steps ends the run
// with an error.
TEST(Evaluator, WhatItCannotRunOrFinishIsNamedRatherThanGuessed) {
    struct Row {
        char const* fBody;
        char const* fNamed;
    };
    Row const rows[] = {
        {"x = rotl(x, 1);", "RotateLeftExpr"},
        {"@DataCheck(x, 3u);", "DataCheck"},
        {"x = (int32)sizeof(int32);", "SizeofExpr"},
        {"for (x = 0; x < 1; x += 0) {}", "a loop that does not end"},
    };
    for (Row const& row : rows) {
        Machine machine;
        CG::Fcn* step = machine.fcn("int32 x;", row.fBody);
        try {
            machine.fRun.call(step);
            ADD_FAILURE() << row.fBody << " ran";
        } catch (EvalError const& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.fNamed)) << row.fBody;
        }
    }
}

} // namespace
