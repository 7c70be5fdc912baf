#include "cg_ir/analysis/PropagateSizes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "foundation/Assert.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A function read with its declared types, whose variable aVar then takes the type aNewType.
struct Retyped {
    QvTest::ReadResult fRead;

    Retyped(char const* aDecls, char const* aBody, char const* aVar, char const* aNewType)
        : fRead(QvTest::readFcn(aDecls, aBody)) {
        CG::Var* var = fRead.fFcn->localScope()->findVar(aVar);
        EXPECT_NE(var, nullptr) << aVar;
        if (var != nullptr) var->setType(QvTest::IrReader(fRead.fCtx.get()).readType(aNewType));
    }

    /// The value of the first assignment, compound or not.
    CG::Expr* value() {
        for (CG::Expr* expr : CG::CfgExprWalk<CG::Expr>(fRead.cfg()))
            if (CG::isAssignmentKind(expr->kind())) return expr->slot(1);
        return nullptr;
    }

    /// The type of the first assignment's value after propagation, or where it conflicts.
    std::string propagated() {
        try {
            KTQCG::KTQPropagateSizes(fRead.fFcn, {});
        } catch (KTQCG::TypePropException const& conflict) {
            EXPECT_STREQ(conflict.what(), "Type Propagation Failure");
            return std::string("conflict at ") + conflict.node()->className();
        }
        return value()->type()->toString();
    }
};

TEST(PropagateSizes, ExpressionsTakeTheShapesOfTheVariablesTheyRead) {
    struct Row {
        char const* fDecls;
        char const* fBody;
        char const* fVar;
        char const* fNewType;
        char const* fExpected;
    };
    char const* const matrices = "double[<:?][<:?] b; double[N][3] y; double[:4] d; boolean c;";
    for (Row const& row : {
             // Element-wise operators keep their element type and take the matrix's shape.
             Row{matrices, "y = b + 1.0;", "b", "double[N][3]", "double[N][3]"},
             Row{matrices, "y = -b;", "b", "double[N][3]", "double[N][3]"},
             Row{"double[<:?] b; boolean[<:?] r;", "r = b > 0.0;", "b", "double[2]", "boolean[2]"},
             Row{matrices, "y = c ? b : 2.0;", "b", "double[2][N]", "double[2][N]"},
             // A static operand fixes the shape before a variable-size one, even on the right.
             Row{"double[<:?] b; double[:4] d; double[N] y;", "y = d + b;", "b", "double[N]",
                 "double[N]"},
             Row{matrices, "y = transpose(b);", "b", "double[3][N]", "double[N][3]"},
             Row{"double[<:?][<:?] b; double[2][N] a; double[2][5] y;", "y = mtimes(a, b);", "b",
                 "double[N][5]", "double[2][5]"},
             // Casts, checks and rotates keep their element type and take their operand's shape;
             // a cast of a scalar stays a scalar.
             Row{"double[<:?][<:?] u; single[N][3] y;", "y = (single[<:?][<:?]) u + (single) 1.0;",
                 "u", "double[N][3]", "single[N][3]"},
             Row{matrices, "y = check<6>(b);", "b", "double[N][3]", "double[N][3]"},
             Row{"int32[<:?] b; int32[N] y;", "y = rotl(b, 3) | rotr(b, 1);", "b", "int32[N]",
                 "int32[N]"},
             // Pointer additions, virtual assignments and increments follow their address.
             Row{"double[<:?] b; double[N] y;", "y = *ptradd(&b, 1);", "b", "double[N]",
                 "double[N]"},
             Row{"double[<:?] b; double[N] y;", "y = *virtualassign(&b);", "b", "double[N]",
                 "double[N]"},
             Row{"double[<:?] b; double[N] y;", "y = b++;", "b", "double[N]", "double[N]"},
             // A variable that becomes a scalar makes the operation scalar.
             Row{"double[<:?] b; double s;", "s = b * 2.0;", "b", "double", "double"},
             // Symbolic and variable-size dimensions never conflict; dimensions of 1 do not count.
             Row{"double[<:?][<:?] b; double[N][3] a;", "a = b;", "b", "double[M][3]",
                 "double[M][3]"},
             Row{"double[<:?][<:?] b; double[3] v;", "v = b;", "b", "double[1][3]", "double[1][3]"},
             Row{"double[<:?] b; double[3] c3; double[3] y;", "y = b + c3;", "b", "double[:7]",
                 "double[3]"},
             // Shapes that the types prove different.
             Row{"double[<:?][<:?] b; double[2][3] a;", "a = b;", "b", "double[3][2]",
                 "conflict at AssignExpr"},
             Row{"double[<:?] b; double[6] v;", "v = b;", "b", "double[3][2]",
                 "conflict at AssignExpr"},
             Row{"double[<:?] b; double s;", "s = b;", "b", "double[3]", "conflict at AssignExpr"},
             // Compound assignments combine target and value: they conflict as assignments do.
             Row{"double[<:?] b; double[2] v;", "v *= b;", "b", "double[2]", "double[2]"},
             Row{"double[<:?] b; double[2] v;", "v -= b;", "b", "double[3]",
                 "conflict at MinusAssignExpr"},
             Row{"int32[<:?] b; int32 s;", "s |= b;", "b", "int32[3]",
                 "conflict at BitwiseOrAssignExpr"},
             Row{"double[<:?] b; double[3] c3; double[3] y;", "y = b + c3;", "b", "double[4]",
                 "conflict at AddExpr"},
             Row{"double[<:?][<:?] b; double[2][N] a; double[2][5] y;", "y = mtimes(a, b);", "b",
                 "double[4][5]", "double[2][5]"},
             Row{"double[<:?][<:?] b; double[2][3] a; double[2][5] y;", "y = mtimes(a, b);", "b",
                 "double[4][5]", "conflict at MatrixMultiplyExpr"},
         }) {
        Retyped fcn(row.fDecls, row.fBody, row.fVar, row.fNewType);
        EXPECT_EQ(fcn.propagated(), row.fExpected) << row.fBody << " with " << row.fNewType;
    }
}

TEST(PropagateSizes, AddressesAndReadsFollowTheirVariableAndTheRestKeepsItsType) {
    Retyped fcn("double[<:?][<:?] b; double[N][3] y; int32 i, j;", "y = b; i = j + 1;", "b",
                "double[N][3]");
    KTQCG::KTQPropagateSizes(fcn.fRead.fFcn, {});
    auto* read = CG::DerefExpr::cast(fcn.value());
    EXPECT_EQ(read->expr()->type()->toString(), "double[N][3]*");
    EXPECT_EQ(read->type()->toString(), "double[N][3]");
    std::vector<std::string> scalars;
    for (CG::AddExpr* add : CG::CfgExprWalk<CG::AddExpr>(fcn.fRead.cfg()))
        scalars.push_back(add->type()->toString());
    EXPECT_EQ(scalars, std::vector<std::string>{"int32"});
}

TEST(PropagateSizes, OnlyTheStatementsThatThePredicateTakesAndOnlyTypedNodesAreRetyped) {
    Retyped fcn("double[<:?] b; double[2] y;", "y = b;", "b", "double[2]");
    KTQCG::KTQPropagateSizes(fcn.fRead.fFcn, [](CG::Stmt*) { return false; });
    EXPECT_EQ(fcn.value()->type()->toString(), "double[<:?]");

    QvTest::ReadResult untyped =
        QvTest::readFcn("double[<:?] b; double[2] y;", "y = b;", QvTest::Typing::None);
    untyped.fFcn->localScope()->findVar("b")->setType(
        QvTest::IrReader(untyped.fCtx.get()).readType("double[2]"));
    KTQCG::KTQPropagateSizes(untyped.fFcn, {});
    for (CG::Expr* expr : CG::CfgExprWalk<CG::Expr>(untyped.cfg()))
        EXPECT_EQ(expr->type(), nullptr) << expr->className();
}

TEST(PropagateSizes, AVariableExpressionWithoutItsVariableIsABrokenInvariant) {
    Retyped fcn("double[<:?] b; double[2] y;", "y = b;", "b", "double[2]");
    for (CG::VarExpr* use : CG::CfgExprWalk<CG::VarExpr>(fcn.fRead.cfg())) use->setVar(nullptr);
    try {
        KTQCG::KTQPropagateSizes(fcn.fRead.fFcn, {});
        FAIL() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(failure.message().find("Assertion failed: var != nullptr"), std::string::npos);
    }
}

} // namespace
