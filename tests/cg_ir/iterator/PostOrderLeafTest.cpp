// The post-order walk yields a leaf as soon as it reaches it; what it yields and in which order is
// the same as for any other node, and replacing a leaf just yielded is safe.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Body {
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f{fcn, nullptr};
    CG::Var* a = f.localV("a", types.sint32Type());
    CG::Var* b = f.localV("b", types.sint32Type());
};

/// One letter per node: v a variable, d a read, + a sum, = an assignment, c a cast.
std::string kinds(CG::Stmt* aStmt) {
    std::string out;
    for (CG::Expr* expr : CG::postOrder<CG::Expr>(aStmt)) {
        switch (expr->op()) {
        case CG::Op::VAR_EXPR:
            out += 'v';
            break;
        case CG::Op::DEREF_EXPR:
            out += 'd';
            break;
        case CG::Op::ADD_EXPR:
            out += '+';
            break;
        case CG::Op::ASSIGN_EXPR:
            out += '=';
            break;
        case CG::Op::CAST_EXPR:
            out += 'c';
            break;
        default:
            out += '?';
        }
    }
    return out;
}

TEST(PostOrderLeaves, LeavesComeInOperandOrderAmongTheirParents) {
    Body t;
    CG::Stmt* stmt = t.f.appendExprS(
        t.f.assignE(t.a, t.f.addE(t.f.addE(t.f.derefE(t.a), t.f.varE(t.b)), t.f.derefE(t.b))));
    EXPECT_EQ(kinds(stmt), "vvdv+vd+=");
    // A leaf at the root of a statement.
    EXPECT_EQ(kinds(t.f.appendExprS(t.f.varE(t.a))), "v");
}

TEST(PostOrderLeaves, ReplacingTheLeafJustYieldedGoesOnWithTheNextOperand) {
    Body t;
    CG::Expr* sum = t.f.addE(t.f.varE(t.a), t.f.varE(t.b));
    CG::Stmt* stmt = t.f.appendExprS(sum);
    std::string seen;
    for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) {
        seen += expr->op() == CG::Op::VAR_EXPR ? 'v' : expr->op() == CG::Op::CAST_EXPR ? 'c' : '+';
        if (CG::VarExpr::isa(expr) && static_cast<CG::VarExpr*>(expr)->var() == t.a)
            expr->replaceWith(t.f.castE(t.types.sint32Type(), t.f.varE(t.b)));
    }
    EXPECT_EQ(seen, "vv+");
    EXPECT_EQ(kinds(stmt), "vcv+");
}

TEST(PostOrderLeaves, AWalkForOneClassSkipsLeavesOfOthers) {
    Body t;
    CG::Stmt* stmt =
        t.f.appendExprS(t.f.addE(t.f.derefE(t.a), t.f.addE(t.f.varE(t.b), t.f.derefE(t.b))));
    int sums = 0;
    for (CG::AddExpr* add : CG::postOrder<CG::AddExpr>(stmt)) {
        EXPECT_TRUE(CG::AddExpr::isa(add));
        ++sums;
    }
    EXPECT_EQ(sums, 2);
}

} // namespace
