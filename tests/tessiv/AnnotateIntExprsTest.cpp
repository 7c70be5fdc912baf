#include "tessiv/AnnotateIntExprs.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kDecls[] = "int8 i8; uint8 u8; int16 i16; uint16 u16; int32 a, b; uint32 u; "
                          "double y; single g; boolean f; char ch; sfix16_En4 fx; "
                          "enum E { A, B } e; int32[3] m, n; double[3] dm; complex<int32> c, d;";

/// A kind of generated code that holds nothing the user wrote.
constexpr QV::CdrFcnTypeEnum kGenerated = 0;

using Texts = std::vector<std::string>;

/// The annotated expressions of the graph in the order of the walk; each must carry kind 5.
Texts annotatedIn(CG::Cfg* aCfg) {
    Texts annotated;
    for (CG::Stmt* stmt : CG::statements(aCfg))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) {
            if (expr->vextralAnnotation() == CG::VextralAnnotationKind::None) continue;
            EXPECT_EQ(static_cast<int>(expr->vextralAnnotation()), 5) << CG::printExpr(expr);
            annotated.push_back(CG::printExpr(expr));
        }
    return annotated;
}

/// Reads the body into a function of that kind (none: without function information), runs the
/// transform over the scope, and answers the annotated expressions in the order of the walk.
Texts annotatedExprs(char const* aBody, std::optional<QV::CdrFcnTypeEnum> aKind = kGenerated,
                     QvTest::Typing aTyping = QvTest::Typing::Core) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, aBody, aTyping);
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    if (aKind.has_value()) coder.setFcnInfo(read.fFcn, {.fType = *aKind});
    host::HostServices services;
    QV::xform::AnnotateIntExprs(&services, &coder).apply(read.fCtx->globalScope());
    EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << aBody;
    return annotatedIn(read.cfg());
}

struct Row {
    char const* fBody;
    Texts fAnnotated;
};

void expectAnnotations(std::vector<Row> const& aRows) {
    for (Row const& row : aRows) EXPECT_EQ(annotatedExprs(row.fBody), row.fAnnotated) << row.fBody;
}

TEST(AnnotateIntExprs, IsRegisteredAndNeverSkipped) {
    QV::xform::Dictionary const& dictionary = QV::xform::Dictionary::get();
    ASSERT_TRUE(dictionary.contains("AnnotateIntExprs"));
    host::HostServices services;
    EXPECT_FALSE(dictionary.get("AnnotateIntExprs")->skip(&services, nullptr));
    EXPECT_EQ(dictionary.get("AnnotateIntExprs")->create(&services, nullptr)->name(),
              "AnnotateIntExprs");
}

TEST(AnnotateIntExprs, LeavesFunctionsThatMayHoldUserWrittenCodeUnannotated) {
    for (QV::CdrFcnTypeEnum kind : {2, 3, 4, 5, 8, 9, 11, 19, 20, 22, 31, 32, 88, 95, 96, 97})
        EXPECT_EQ(annotatedExprs("a = a + b;", kind), Texts{}) << "kind " << kind;
    for (QV::CdrFcnTypeEnum kind : {0, 1, 6, 7, 10, 12, 21, 33, 87, 89, 94, 98, 133})
        EXPECT_EQ(annotatedExprs("a = a + b;", kind), Texts{"a + b"}) << "kind " << kind;
    EXPECT_EQ(annotatedExprs("a = a + b;", std::nullopt), Texts{}) << "without information";

    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = a + b;");
    host::HostServices services;
    QV::xform::AnnotateIntExprs(&services, nullptr).apply(read.fCtx->globalScope());
    EXPECT_EQ(annotatedIn(read.cfg()), Texts{}) << "without a coder context";
}

TEST(AnnotateIntExprs, AnnotatesIntegerArithmeticOfTheExaminedKindsOnly) {
    expectAnnotations({
        {"a = a + b;", {"a + b"}},
        {"a = a - b;", {"a - b"}},
        {"a = a * b;", {"a * b"}},
        {"a = a / b;", {"a / b"}},
        {"a = a << 2;", {"a << 2"}},
        {"a = -b;", {"-b"}},
        {"u = u * u;", {"u * u"}},
        // Operands first, each examined expression on its own.
        {"a = (a + b) * -b;", {"a + b", "-b", "(a + b) * -b"}},
        // Promoted to int32 by C's rules, so integer arithmetic all the same.
        {"a = i16 + i8;", {"i16 + i8"}},
        {"if (a > 0) { a = a + 1; } else { b = b - 1; }", {"a + 1", "b - 1"}},
        // Not integers.
        {"y = y * y + y;", {}},
        {"g = -g;", {}},
        // Integers, but not of the examined kinds.
        {"f = a < b;", {}},
        {"f = a == b;", {}},
        {"a = a >> 1;", {}},
        {"a = a % b;", {}},
        {"a = a & b;", {}},
        {"a = a | b;", {}},
        {"a = a ^ b;", {}},
        {"a = ~a;", {}},
        {"a++;", {}},
        {"++a;", {}},
        {"a += b;", {}},
        {"a = f ? a : b;", {}},
    });
}

TEST(AnnotateIntExprs, AnnotatesTheIntegerCastsThatMayOverflow) {
    expectAnnotations({
        // A narrower destination, whatever the signedness.
        {"i16 = (int16)a;", {"(int16)a"}},
        {"u8 = (uint8)u;", {"(uint8)u"}},
        {"i8 = (int8)u16;", {"(int8)u16"}},
        {"u8 = (uint8)i16;", {"(uint8)i16"}},
        // Signed to unsigned, whatever the widths.
        {"u = (uint32)i16;", {"(uint32)i16"}},
        {"u = (uint32)a;", {"(uint32)a"}},
        {"u16 = (uint16)i8;", {"(uint16)i8"}},
        // Unsigned to signed of the same width.
        {"i16 = (int16)u16;", {"(int16)u16"}},
        {"a = (int32)u;", {"(int32)u"}},
        // Widening within a signedness, and unsigned to a wider signed type.
        {"a = (int32)i16;", {}},
        {"i16 = (int16)i16;", {}},
        {"u16 = (uint16)u8;", {}},
        {"u = (uint32)u;", {}},
        {"a = (int32)u16;", {}},
        {"i16 = (int16)u8;", {}},
        // The annotation goes on the cast; its operand is annotated for its own sake.
        {"i16 = (int16)(a + b);", {"a + b", "(int16)(a + b)"}},
        {"a = (int32)(i16 >> 1);", {}},
    });
}

TEST(AnnotateIntExprs, JudgesCastsFromOtherTypesByTheirSource) {
    expectAnnotations({
        // A floating value may lie outside every integer type.
        {"a = (int32)y;", {"(int32)y"}},
        {"u8 = (uint8)y;", {"(uint8)y"}},
        {"i16 = (int16)g;", {"(int16)g"}},
        // Boolean, character, fixed-point and enumerated sources are not annotated.
        {"a = (int32)f;", {}},
        {"u8 = (uint8)f;", {}},
        {"a = (int32)ch;", {}},
        {"i16 = (int16)fx;", {}},
        {"a = (int32)e;", {}},
        // Nor is a cast to a type that is not an integer, whatever its source.
        {"y = (double)a;", {}},
        {"y = (double)u;", {}},
        {"y = (double)g;", {}},
        {"y = (double)y;", {}},
        {"g = (single)a;", {}},
        {"f = (boolean)a;", {}},
    });
}

TEST(AnnotateIntExprs, LooksAtTheElementTypeOfMatrices) {
    expectAnnotations({
        {"m = m + n;", {"m + n"}},
        {"m = -n;", {"-n"}},
        {"dm = dm + dm;", {}},
        // Complex integers count by their parts' type.
        {"c = c + d;", {"c + d"}},
    });
}

TEST(AnnotateIntExprs, LeavesUntypedExpressionsUnannotated) {
    EXPECT_EQ(annotatedExprs("a = a + b; i16 = (int16)a;", kGenerated, QvTest::Typing::None),
              Texts{});
}

} // namespace
