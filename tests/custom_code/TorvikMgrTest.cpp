/*
 * Checks that a type recorded for a variable is answered in place of its declared type, that an
 * unrecorded variable falls back to the declared one, and that contexts do not mix. Functions are
 * parsed from text, and their input variables are the keys under which types are recorded.
 */
#include "custom_code/TorvikMgr.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TorvikMgr, AnswersTheRecordedParameterTypeElseTheDeclaredOne) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    QvTest::IrReader reader(&ctx);
    reader.readFcn("fcn cc(double[3] u, int32 n);", "");
    CG::Symbol* symbol = ctx.globalScope()->findByName("cc");
    ASSERT_TRUE(CG::Fcn::isa(symbol));
    auto* cc = static_cast<CG::Fcn*>(symbol);
    CG::Var* u = cc->inputs()[0];
    CG::Var* n = cc->inputs()[1];

    CG::Type* pointer = types.pointerType(types.doubleType());
    // Only u gets a record; n is left without one, so its answer below must come from the
    // declaration, int32.
    Torvik::TorvikMgr::setParamType(u, pointer);
    EXPECT_EQ(Torvik::TorvikMgr::getParamType(u), pointer);
    EXPECT_EQ(Torvik::TorvikMgr::getParamType(n), types.sint32Type());

    // A later record replaces the earlier one.
    Torvik::TorvikMgr::setParamType(u, types.voidType());
    EXPECT_EQ(Torvik::TorvikMgr::getParamType(u), types.voidType());
    EXPECT_EQ(Torvik::TorvikMgr::getParamType(nullptr), nullptr);
}

TEST(TorvikMgr, KeepsTheTypesOfEachContextApart) {
    CG::Ctx first;
    CG::Ctx second;
    CG::Fcn* f = QvTest::IrReader(&first).readFcn("in int32 a;", "", "f");
    CG::Fcn* g = QvTest::IrReader(&second).readFcn("in int32 a;", "", "g");
    // Both inputs are called a, so a record found by name would leak into the second context.
    Torvik::TorvikMgr::setParamType(f->inputs()[0], CG::TypeFactory(&first).voidType());
    EXPECT_EQ(Torvik::TorvikMgr::getParamType(g->inputs()[0]),
              CG::TypeFactory(&second).sint32Type());
}

} // namespace
