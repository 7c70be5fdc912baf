/*
 * Builds a three-level nested structure with one local variable and checks that printing an
 * assignment to its innermost field spells out the whole path of names.
 */
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/IrFixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printer, NestedMemberReferencesNameEveryField) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // struct Outer { struct Middle { struct Inner { double value; } inner; } middle; }
    CG::StructType* inner = fn.types.structType("Inner", nullptr);
    inner->addField("value", fn.types.doubleType());
    CG::StructType* middle = fn.types.structType("Middle", nullptr);
    middle->addField("inner", inner);
    CG::StructType* outer = fn.types.structType("Outer", nullptr);
    outer->addField("middle", middle);
    CG::Var* o = f.localV("o", outer);

    CG::Expr* address = f.varE(o);
    // Each turn wraps the previous address, and index 0 picks middle, then inner, then value, so
    // the outermost reference names the innermost field.
    for (int field : {0, 0, 0}) address = f.structMemberRefE(address, field);
    f.appendExprS(f.assignE(address, f.constE(f.doubleC(1.5))));
    EXPECT_EQ(CG::printBody(fn.cfg(), {true}), "o.middle.inner.value = 1.5;");
}

} // namespace
