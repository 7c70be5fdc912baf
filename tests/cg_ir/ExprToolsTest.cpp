#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Assert.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

/// A function with a local s of struct S { double a; double m[2][3]; }, a local v of double[4]
/// and a local index i.
class ExprToolsTest : public testing::Test {
protected:
    ExprToolsTest() {
        CG::FcnBuilder builder(ctx.globalScope(), "f");
        fcn = builder.create();
        facade = std::make_unique<CG::CoreConstructionFacade>(fcn, nullptr);
        matrix = types.matrixType(types.doubleType(), {2, 3});
        record = types.structType("S", nullptr);
        record->addField("a", types.doubleType());
        record->addField("m", matrix);
        s = facade->localV("s", record);
        v = facade->localV("v", types.matrixType(types.doubleType(), {4}));
        i = facade->localV("i", types.sint32Type());
    }

    CG::Expr* takeAddress(CG::Expr* aValue) {
        return CG::ExprTools::takeAddress(facade->nodeFactory(), types, aValue, false);
    }

    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Fcn* fcn = nullptr;
    std::unique_ptr<CG::CoreConstructionFacade> facade;
    CG::Type* matrix = nullptr;
    CG::StructType* record = nullptr;
    CG::Var* s = nullptr;
    CG::Var* v = nullptr;
    CG::Var* i = nullptr;
};

TEST_F(ExprToolsTest, TakeAddressTurnsEveryValueFormIntoItsReferenceOnTheReadAddress) {
    CG::SimpleConstructionFacade& f = *facade;
    struct Row {
        std::function<CG::Expr*()> fValue;
        char const* fAddress;
        CG::Type* fPointee;
    };
    Row const rows[] = {
        {[&] { return f.derefE(s); }, "&s", record},
        {[&] { return f.structMemberE(f.derefE(s), 0); }, "&s.a", types.doubleType()},
        {[&] { return f.structMemberE(f.derefE(s), 1); }, "&s.m", matrix},
        {[&] {
             CG::Expr* at[] = {f.derefE(i), f.sint32E(2)};
             return f.matrixElementE(f.structMemberE(f.derefE(s), 1), at);
         },
         "&s.m[i, 2]", types.doubleType()},
        {[&] { return f.matrixDimsValE(f.derefE(v)); }, "&dims(v)",
         types.vectorType(types.targetUintType(), 1)},
    };
    for (Row const& row : rows) {
        CG::Expr* value = row.fValue();
        std::string const valueText = CG::printExpr(value);
        CG::Expr* address = takeAddress(value);
        EXPECT_EQ(CG::printExpr(address), row.fAddress) << valueText;
        EXPECT_EQ(address->type(), types.pointerType(row.fPointee)) << valueText;
        EXPECT_EQ(address->parent(), nullptr) << valueText;
    }
}

TEST_F(ExprToolsTest, TakeAddressOfAValueThatIsReadFromNoAddressFails) {
    CG::SimpleConstructionFacade& f = *facade;
    EXPECT_THROW(takeAddress(f.sint32E(1)), foundation::AssertionFailure);
    EXPECT_THROW(takeAddress(f.structMemberE(f.callE(fcn), 0)), foundation::AssertionFailure);
}

TEST_F(ExprToolsTest, GetVarSkipRhsNoOpNamesTheVariableOfAnAddress) {
    CG::SimpleConstructionFacade& f = *facade;
    using CG::ExprTools::getVarSkipRhsNoOp;
    EXPECT_EQ(getVarSkipRhsNoOp(f.varE(i), CG::ExprTools::kVarItself), i);
    // A cast to the operand's own type leaves the address as it is; one to another type does not.
    CG::Type* pointerToI = types.pointerType(types.sint32Type());
    EXPECT_EQ(getVarSkipRhsNoOp(f.castE(pointerToI, f.varE(i)), CG::ExprTools::kVarItself), i);
    EXPECT_EQ(getVarSkipRhsNoOp(f.castE(types.pointerType(types.doubleType()), f.varE(i)),
                                CG::ExprTools::kVarItself),
              nullptr);
    // A member is a part of s, named as s only when asked for.
    CG::Expr* member = f.structMemberRefE(f.varE(s), 0);
    EXPECT_EQ(getVarSkipRhsNoOp(member, CG::ExprTools::kVarItself), nullptr);
    EXPECT_EQ(getVarSkipRhsNoOp(member, CG::ExprTools::kThroughMembersAndElements), s);
    // Through a pointer read the address is no variable's.
    EXPECT_EQ(getVarSkipRhsNoOp(f.derefE(i), CG::ExprTools::kThroughMembersAndElements), nullptr);
    EXPECT_EQ(getVarSkipRhsNoOp(nullptr, CG::ExprTools::kVarItself), nullptr);
}

} // namespace
