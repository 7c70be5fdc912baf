/*
 * Puts an annotation on a sum and checks that it outlasts switching the overflow breakpoint on and
 * off, is carried into a deep clone, and can be cleared on the sum without changing the clone.
 */
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = CG::VextralAnnotationKind;

TEST(VextralAnnotation, IsKeptOnTheNodeApartFromItsBitsAndByItsClones) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::FcnBuilder builder(ctx.globalScope(), "step");
    CG::Var* x = builder.createInput("x", types.sint32Type());
    CG::FixptConstructionFacade f(builder.create(), nullptr);
    CG::Expr* operand = f.derefE(x);
    CG::Expr* sum = f.addE(operand, f.sint32E(1));
    EXPECT_EQ(sum->vextralAnnotation(), Kind::None);

    f.annotateExprForVextral(sum, Kind::OptOutOfIntOverflowAnalysis);
    // The flag is set and then cleared because either change could disturb the annotation if the
    // two shared storage carelessly.
    sum->setBreakpointOnOverflow(true);
    EXPECT_EQ(sum->vextralAnnotation(), Kind::OptOutOfIntOverflowAnalysis);
    EXPECT_TRUE(sum->breakpointOnOverflow());
    sum->setBreakpointOnOverflow(false);
    EXPECT_EQ(sum->vextralAnnotation(), Kind::OptOutOfIntOverflowAnalysis);

    CG::Expr* clone = sum->cloneDeep();
    EXPECT_EQ(clone->vextralAnnotation(), Kind::OptOutOfIntOverflowAnalysis);
    // The annotation belongs to the sum alone: its first operand has None, in the clone as in the
    // source.
    EXPECT_EQ(clone->slot(0)->vextralAnnotation(), Kind::None);
    EXPECT_EQ(operand->vextralAnnotation(), Kind::None);

    f.annotateExprForVextral(sum, Kind::None);
    EXPECT_EQ(sum->vextralAnnotation(), Kind::None);
    EXPECT_EQ(clone->vextralAnnotation(), Kind::OptOutOfIntOverflowAnalysis);
}

} // namespace
