// The all and any reductions are unary expressions made of a class of their own, while they still
// dispatch and answer isa as classless kinds.

#include "support/IrReader.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"

#include <gtest/gtest.h>

namespace {

// Counts which hook a visit reaches. Both are overridden, so a reduction sent to the unary hook
// would show in fUnary rather than go unnoticed.
class Seen : public CG::NodeVisitor<void> {
public:
    void customNode(CG::Node*) override { ++fCustom; }
    void visitUnaryExpr(CG::UnaryExpr*) override { ++fUnary; }
    int fCustom = 0;
    int fUnary = 0;
};

TEST(MatrixAllOrAny, TheReductionReadsItsMatrixAsAUnaryOperand) {
    CG::Ctx ctx;
    QvTest::IrReader reader(&ctx);
    CG::Fcn* fcn = reader.readFcn("double[3] m;", "");
    for (char const* text : {"all(m)", "any(m)"}) {
        SCOPED_TRACE(text);
        CG::Expr* reduction = reader.readExpr(fcn, text);
        ASSERT_TRUE(CG::MatrixAllOrAnyExpr::isa(reduction));
        EXPECT_FALSE(CG::UnaryExpr::isa(reduction));
        // The cast goes to the reduction's own class, which the assertion above has confirmed;
        // UnaryExpr::isa says no here, though expr() still gives the operand in slot 0.
        auto* read = static_cast<CG::MatrixAllOrAnyExpr*>(reduction);
        EXPECT_EQ(read->expr(), reduction->slot(0));
        CG::Expr* copy = reduction->cloneDeep();
        EXPECT_TRUE(CG::MatrixAllOrAnyExpr::isa(copy));
        EXPECT_NE(static_cast<CG::MatrixAllOrAnyExpr*>(copy)->expr(), nullptr);
        Seen seen;
        seen.visit(reduction);
        EXPECT_EQ(seen.fCustom, 1);
        EXPECT_EQ(seen.fUnary, 0);
    }
    // A minus over the same matrix also has one operand, so this shows that isa tells by kind, not
    // by shape.
    EXPECT_FALSE(CG::MatrixAllOrAnyExpr::isa(reader.readExpr(fcn, "-m")));
}

} // namespace
