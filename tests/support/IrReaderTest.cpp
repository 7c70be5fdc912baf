/*
 * Reads short texts into IR and compares what comes out with a given result. The round-trip tests
 * go through expectRoundTrips, which expects the printer to give back the text that was read.
 * Since two trees can print alike, other tests look at the nodes themselves, by shape, slot, type
 * or constant flag. The last test feeds in malformed texts and checks the position and wording of
 * the exception.
 */
#include "support/IrReader.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using QvTest::bodyText;
using QvTest::readFcn;

// The names that the rows below share; p points to an S and q to an int32, g has one output, h has
// two and put has none. $N and $M are missing on purpose of the notation: a symbolic size is read
// without a declaration.
constexpr char const* kDecls =
    "int32 a, b, c, i; double y; uint8 k; boolean f; single s1; double[3] m; int32[2][3] m2;"
    "struct S { int32 x; double y; } s; struct S* p; complex<double> z; char ch; int64 e;"
    "uint64 u; sfix16_En4 fx; string t;"
    "int32* q; fcn g(int32, double) -> (int32); fcn h(int32) -> (int32 y1, int32 y2); "
    "fcn put(int32*);";

// Each text is read into a context of its own, so rows cannot affect one another. The temporary
// ReadResult owns that context and lives until the comparison ends, long enough for bodyText to
// print from its graph.
void expectRoundTrips(std::initializer_list<char const*> aTexts) {
    for (char const* text : aTexts) {
        try {
            EXPECT_EQ(bodyText(readFcn(kDecls, text).cfg()), text);
        } catch (std::runtime_error const& failure) {
            ADD_FAILURE() << "reading " << text << ":\n" << failure.what();
        }
    }
}

TEST(IrReader, ReadsOperatorsBackWithThePrintersPrecedence) {
    // Parentheses must survive just where the tree needs them: with b = 10 and c = 4, b - c - 1 is
    // 5 but b - (c - 1) is 7. The sign of -2147483648 has to be read with its digits, because
    // 2147483648 alone does not fit an int32.
    expectRoundTrips({
        "a = b + c * 2;",
        "a = (b + c) * 2;",
        "a = b - c - 1;",
        "a = b - (c - 1);",
        "a = b / c % 3;",
        "a = b << 2 >> c;",
        "a = b >>> 1 >>a c;",
        "f = a < b == b >= c;",
        "f = a != b || a == c && f;",
        "a = b & c | b ^ c;",
        "a = b & (c | b);",
        "a = -b + ~c;",
        "f = !f && !(a > b);",
        "a = - -b;",
        "a = - -2;",
        "a = -2147483648;",
        "a = -(b + c);",
        "a = (b = c);",
        "a = (a = b) + 1;",
        "a = f ? b : c;",
        "a = f ? b : f ? c : 1;",
        "a = (f ? b : c) + 1;",
        "++a; a++; --a; a--;",
        "b = a++ + ++c;",
        "a += b; a -= 1; a *= 2; a /= 2; a %= 2; a &= b; a ^= b; a |= b; a := b;",
        // A symbolic size by its name.
        "a = $N * 2 + $M;",
    });
}

TEST(IrReader, ReadsAddressesMembersAndElements) {
    // A bare base is an address and a parenthesised one a value, so m[a + 1] and (m)[0] are
    // different nodes and each must keep its form.
    expectRoundTrips({
        "s.x = a;",
        "y = s.y;",
        "s.x += 1;",
        "p.x = 1;",
        "*q = 1;",
        "a = *q;",
        "*q += a; ++*q;",
        "m[1] = y;",
        "y = m[a + 1];",
        "m2[1, 2] = 3;",
        "y = (m)[0];",
        "a = (s).x;",
        "put(&a); put(&s.x); put(&m2[0, 1]);",
        "a = dims(m)[0];",
        "dims(m)[0] = 3;",
        "a = (dimsof(m))[0];",
    });
}

TEST(IrReader, AWriteThroughAPointerAssignsThePointersValue) {
    // *q = 1 writes where q points: the assignment's address is the value of q.
    CG::Ctx ctx;
    QvTest::IrReader reader(&ctx);
    CG::Fcn* fcn = reader.readFcn("int32* q;", "*q = 1;");
    CG::Stmt* first = fcn->cfg()->start()->successor(0);
    auto const* address = first->slot(0)->slot(0);
    // Asserted, not just expected, since the next line reads a slot of this node. A bare VarExpr
    // here would mean that 1 is written to q itself.
    ASSERT_TRUE(CG::DerefExpr::isa(address));
    EXPECT_TRUE(CG::VarExpr::isa(address->slot(0)));
}

TEST(IrReader, ReadsCastsCallsAndNamedKinds) {
    expectRoundTrips({
        "y = (double)a;",
        "a = (int32)(y + 1.0);",
        "y = (double)-a;",
        "m = expand<double[3]>(y);",
        "a = check<6>(b);",
        "a = check<6, \"Hidk_0003\">(b);",
        "a = reinterp<int32>(s1);",
        "a = sizeof(double[3]);",
        "a = g(b, y);",
        "a = g(g(b, y), 2.0);",
        "[a, b] = h(c);",
        "[s.x, m2[0, 1]] = h(a + 1);",
        "put(null);",
        "f = all(m > 0.0); f = any(m > 0.0);",
        "a = rotl(b, 2);",
        "y = real(z) + imag(z);",
    });
}

TEST(IrReader, ReadsACallOfAFunctionNamedWithAnAtSign) {
    CG::Ctx ctx;
    // The prototype has to be in the global scope before the body is read, because the lookup of
    // its name decides whether @init is a call or a node kind.
    CG::FcnBuilder builder(ctx.globalScope(), "@init");
    builder.createOutput("y", CG::TypeFactory(&ctx).sint32Type());
    builder.setIsPrototype(true);
    CG::Fcn* init = builder.create();
    QvTest::IrReader reader(&ctx);
    // Other names after @ are still kinds.
    char const* body = "@init(&a); a = @init(&b) + 1; @ChangeDetectionUpdate();";
    CG::Fcn* fcn = reader.readFcn("int32 a, b;", body);
    EXPECT_EQ(bodyText(fcn->cfg()), body);
    CG::Stmt* first = fcn->cfg()->start()->successor(0);
    auto* call = CG::CallExpr::cast(first->slot(0));
    // The printed text cannot show which function is called, so the callee is compared by address
    // with the prototype built above.
    EXPECT_EQ(call->calleeFcnOrNull(), init);
}

TEST(IrReader, ReadsConstantsOfEveryType) {
    // Some values sit at the edge of their type: -128 is the least int8, and 18446744073709551615
    // is 2^64 - 1. sfix16_En4 counts in sixteenths, so 1.5 is 24 of them and -0.25 is -4, both
    // exact.
    expectRoundTrips({
        "a = 3; k = 3u8; e = 3i64; a = 3i16 + 3u16; a = -128i8;",
        "u = 18446744073709551615u64; u = 3u;",
        "y = 2.5; y = 0.1; y = 3.0; y = 1e+300; y = inf; y = -inf;",
        "s1 = 2.5f; s1 = 0.1f; s1 = 1.5F; s1 = -1.5F;",
        "f = true; f = false; ch = 65c;",
        "fx = fixpt<sfix16_En4>(1.5); fx = fixpt<sfix16_En4>(-0.25);",
        R"(t = "say \"hi\"\n";)",
    });
}

TEST(IrReader, ReadsStatementsAndControlFlow) {
    // An empty then arm is still written when an else follows. A loop index may be a member, as
    // s.x is, and must then be the same one in the start, the test and the step.
    expectRoundTrips({
        "",
        "/* a comment */",
        R"(literal "x = 1;";)",
        "display(a, y);",
        "@DataCheck(a, 3u); @ChartStmt4050(a); @InitStmt(a); @DivideByZeroStmt(a, b);",
        "a = @DataCheck(b); a = @ChartExpr4050(b) + 1; a = @Expr1039(b, c);",
        "if (a > 0) {}",
        "if (a > 0) { b = 1; } else { b = 2; }",
        "if (f) {} else { b = 2; }",
        "if (a > 0) { if (b > 0) { c = 1; } } else { c = 2; }",
        "for (i = 0; i < 3; i += 1) { m[i] = 0.0; }",
        "for (i = 0; i < a + 1; i += 2) {}",
        "for (s.x = 0; s.x < 3; s.x += 1) { if (f) { a++; } }",
        "a = 1; if (f) { b = 2; } c = 3;",
    });
}

TEST(IrReader, ReadsOtherSpellingsAsThePrinterWritesThem) {
    struct Row {
        char const* fText;
        char const* fPrinted;
    };
    // Equal text does not mean equal trees: - 2 reads as a negation of the constant 2 but prints
    // as -2, which would read back as one constant. 4099 and DataCheck name the same node kind,
    // and the printer writes the name.
    Row const rows[] = {
        {"a = b = c;", "a = (b = c);"},
        {"@AddAssignExpr(a, 1);", "a += 1;"},
        {"@ColonEqualExpr(a, b);", "a := b;"},
        {"@ChartStmt4099(a);", "@DataCheck(a);"},
        {"a = - 2;", "a = -2;"},
        {"y = ((a));", "y = a;"},
        {"if (f) { } else { }", "if (f) {}"},
        {"a=b+1;\n  if(f){b=2;}", "a = b + 1; if (f) { b = 2; }"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(bodyText(readFcn(kDecls, row.fText).cfg()), row.fPrinted) << row.fText;
}

/// The tree below a node: class names, variables by name, constants as printed, "-" for an empty
/// slot.
std::string shape(CG::Expr const* aExpr) {
    if (aExpr == nullptr) return "-";
    if (CG::VarExpr::isa(aExpr))
        return std::string("Var ") + static_cast<CG::VarExpr const*>(aExpr)->var()->name();
    if (CG::ConstExpr::isa(aExpr)) return "Const " + CG::printExpr(aExpr);
    std::string text = std::string(aExpr->className()) + "(";
    for (std::uint32_t i = 0; i < aExpr->numSlots(); ++i)
        text += (i != 0 ? ", " : "") + shape(aExpr->slot(i));
    return text + ")";
}

TEST(IrReader, ReadsAVariableAsAnAddressWhereOneBelongsAndAsItsValueElsewhere) {
    struct Row {
        char const* fText;
        char const* fShape;
    };
    // A call with several outputs holds the callee, then the inputs, then the output addresses.
    // s.x starts from the address of s, while p.x starts from the value of p, which already is an
    // address, hence its second DerefExpr.
    Row const rows[] = {
        {"a", "DerefExpr(Var a)"},
        {"&a", "Var a"},
        {"a = b", "AssignExpr(Var a, DerefExpr(Var b))"},
        {"++a", "IncrementExpr(Var a)"},
        {"@AddAssignExpr(a, 1)", "AddAssignExpr(Var a, Const 1)"},
        {"[a, b] = h(c)", "MultiOutputCallExpr(Const h, DerefExpr(Var c), Var a, Var b)"},
        {"s.x", "DerefExpr(MemberRefExpr(Var s, -))"},
        {"(s).x", "MemberValExpr(DerefExpr(Var s), -)"},
        {"p.x", "DerefExpr(MemberRefExpr(DerefExpr(Var p), -))"},
        {"m[a]", "DerefExpr(MatrixRefExpr(Var m, DerefExpr(Var a)))"},
        {"(m)[0]", "MatrixValExpr(DerefExpr(Var m), Const 0)"},
        {"&m2[0, 1]", "MatrixRefExpr(Var m2, Const 0, Const 1)"},
        {"dims(m)[0]", "DerefExpr(MatrixRefExpr(MatrixDimsRefExpr(Var m), Const 0))"},
        {"-2", "Const -2"},
        {"- 2", "UnaryMinusExpr(Const 2)"},
    };
    // The empty body provides a graph to make expressions in and declares the names; the reader
    // below must work in the same context to find them.
    QvTest::ReadResult read = readFcn(kDecls, "");
    QvTest::IrReader reader(read.fCtx.get());
    for (Row const& row : rows)
        EXPECT_EQ(shape(reader.readExpr(read.fFcn, row.fText)), row.fShape) << row.fText;
}

TEST(IrReader, TypesNodesWithTheContextsCheckerOrLeavesThemUntyped) {
    QvTest::ReadResult typed = readFcn("int32 a; uint8 k;", "a = (int32)(k + 1u8);");
    QvTest::ReadResult untyped =
        readFcn("int32 a; uint8 k;", "a = (int32)(k + 1u8);", QvTest::Typing::None);
    // Gives the type of the first node with that operator in the iterator's order. The word absent
    // keeps a missing node from passing for an untyped one, which prints as a question mark.
    auto typeOf = [](QvTest::ReadResult const& aRead, CG::Op aOp) {
        for (CG::Node* node : CG::OrderedCfgNodeIterator(aRead.cfg()))
            if (node->op() == aOp) return CG::printType(node->type());
        return std::string("absent");
    };
    // uint8 plus uint8 is typed int32, as C's integer promotions have it.
    EXPECT_EQ(typeOf(typed, CG::Op::ADD_EXPR), "int32");
    // The first variable met is the target a; k would give uint8*.
    EXPECT_EQ(typeOf(typed, CG::Op::VAR_EXPR), "int32*");
    EXPECT_EQ(typeOf(untyped, CG::Op::ADD_EXPR), "?");
    EXPECT_EQ(typeOf(untyped, CG::Op::VAR_EXPR), "?");
    EXPECT_EQ(typeOf(untyped, CG::Op::CAST_EXPR), "int32");
    EXPECT_EQ(bodyText(untyped.cfg()), "a = (int32)(k + 1u8);");
}

TEST(IrReader, KeepsTheLiteralTextOfASingleWrittenWithACapitalF) {
    QvTest::ReadResult read = readFcn("single s;", "");
    QvTest::IrReader reader(read.fCtx.get());
    auto const* literal = static_cast<CG::ConstExpr*>(reader.readExpr(read.fFcn, "1.5F"));
    auto const* plain = static_cast<CG::ConstExpr*>(reader.readExpr(read.fFcn, "1.5f"));
    EXPECT_STREQ(literal->value()->literalText(), "1.5F");
    EXPECT_NE(literal->value()->flags() & CG::kLiteralTextFlag, 0U);
    EXPECT_EQ(plain->value()->flags() & CG::kLiteralTextFlag, 0U);
    // The kept text does not replace the number. 1.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(static_cast<CG::QuasiNumericConst const*>(literal->value())->toDouble(), 1.5);
    EXPECT_EQ(CG::printType(literal->value()->type()), "single");
}

TEST(IrReader, ReadsTypesAsTheyAreSpelt) {
    CG::Ctx ctx;
    QvTest::IrReader reader(&ctx);
    // S and E must exist before their spellings are read, as readType finds them by name. S also
    // holds a pointer to itself, so its name must be known while its own fields are read.
    reader.readFcn("struct S { int32 x; struct S* next; } s; enum E { A, B = 4 } e;", "");
    for (char const* spelling : {"int8",
                                 "int16",
                                 "int32",
                                 "int64",
                                 "uint8",
                                 "uint16",
                                 "uint32",
                                 "uint64",
                                 "boolean",
                                 "char",
                                 "double",
                                 "single",
                                 "string",
                                 "sfix16_En4",
                                 "ufix8",
                                 "sfix32_E2",
                                 "complex<single>",
                                 "complex<complex<double>>",
                                 "double[3]",
                                 "int32[2][3]",
                                 "double[2][3] rowmajor",
                                 "double[?]",
                                 "double[:4]",
                                 "double[<:4][:2]",
                                 "double*",
                                 "double[3]*",
                                 "opaque<FILE>",
                                 "struct S",
                                 "struct S*",
                                 "enum E",
                                 "const int32",
                                 "fcn(int32,double)->(int32)",
                                 "fcn(int32,...)->()"})
        EXPECT_EQ(reader.readType(spelling)->toString(), spelling);
    // Compared by address: within one context the same spelling yields the same type object.
    EXPECT_EQ(reader.readType("int32"), reader.readType("int32"));
    EXPECT_TRUE(CG::PointerType::isanPxArrayType(reader.readType("opaque<pxArray>")));
}

TEST(IrReader, ReportsWhereTheTextGoesWrong) {
    struct Row {
        char const* fDecls;
        char const* fBody;
        char const* fMessage;
    };
    // Positions count from 1 and point at the token that fails; after an @ that is the name, so
    // column 6 and not 5. In the body with a newline the second line has 19 characters, so the
    // missing brace is reported just past them, at 2:20. 256 is one more than a uint8 holds.
    Row const rows[] = {
        {"int32 a;", "a = ;", "1:5: expected an expression, found ';'"},
        {"int32 a;", "a = z;", "1:5: unknown name 'z'"},
        {"int32 a;", "a = 1;\nif (a > 0) { a = 2;", "2:20: expected '}', found the end"},
        {"struct S { int32 x; } s;", "s.z = 1;", "1:3: struct S has no field z"},
        {"int32 i, j;", "for (i = 0; j < 3; i += 1) {}",
         "1:13: expected the loop index here, found 'j'"},
        {"uint8 k;", "k = 256u8;", "1:5: 256u8 does not fit uint8"},
        {"int32 a;", "a = @Nonsense(a);", "1:6: unknown node kind 'Nonsense'"},
        {"int33x a;", "", "1:1: unknown type 'int33x'"},
        {"int32 a; double a;", "", "1:17: a is declared twice"},
    };
    for (Row const& row : rows) {
        try {
            readFcn(row.fDecls, row.fBody);
            ADD_FAILURE() << row.fBody << " was read";
        } catch (std::runtime_error const& failure) {
            EXPECT_THAT(failure.what(), testing::StartsWith(row.fMessage)) << row.fBody;
        }
    }
    try {
        readFcn("int32 a;", "a = 1 +;");
    } catch (std::runtime_error const& failure) {
        // The text line is indented by 4 blanks and the caret line by 4 + 7, which puts the caret
        // under column 8.
        EXPECT_STREQ(failure.what(), "1:8: expected an expression, found ';'\n"
                                     "    a = 1 +;\n"
                                     "           ^");
    }
}

} // namespace
