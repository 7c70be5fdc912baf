/*
 * Takes one small function through the whole chain, from builder and construction facade to the
 * printed text of its body.
 */
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"

#include <gtest/gtest.h>

TEST(Smoke, FacadeAndPrinter) {
    CG::Ctx ctx;
    CG::FcnBuilder builder(ctx.globalScope(), "step");
    CG::TypeFactory types(&ctx);
    CG::Var* x = builder.createInput("x", types.sint32Type());
    CG::Fcn* fcn = builder.create();
    CG::CoreConstructionFacade f(fcn, nullptr);
    CG::Var* y = f.localV("y", types.doubleType());
    CG::Var* i = f.localV("i", types.sint32Type());
    // Statements appended between the begin and end calls land in the open branch or loop, so the
    // order of these calls shapes the printed body.
    f.beginIf(f.greaterThanE(f.derefE(x), f.sint32E(0)));
    f.appendExprS(f.assignE(y, f.castE(types.doubleType(), f.derefE(x))));
    f.beginElse();
    f.appendExprS(f.assignE(y, f.doubleC(2.5) ? f.constE(f.doubleC(2.5)) : nullptr));
    f.endIf();
    f.beginFor(f.varE(i), f.sint32E(0), f.sint32E(3), f.sint32E(1));
    // The uint8 constant keeps its own type in the sum: the printer writes 1u8 and no cast to
    // double.
    f.appendExprS(f.assignE(y, f.addE(f.derefE(y), f.constE(f.uint8C(1)))));
    f.endFor();
    std::cout << CG::printFcn(fcn) << "\n" << CG::printBody(fcn->cfg(), {true}) << "\n";
    EXPECT_EQ(CG::printBody(fcn->cfg(), {true}), "if (x > 0) { y = (double)x; } else { y = 2.5; } "
                                                 "for (i = 0; i < 3; i += 1) { y = y + 1u8; }");
}
