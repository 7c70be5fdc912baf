// A node keeps short slot counts and places in itself and long ones apart; both read the same.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kInputs = 70000; // more than the counts a node keeps in itself

struct Body {
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f{fcn, nullptr};
    CG::Var* x = f.localV("x", types.sint32Type());

    CG::Cfg* cfg() const { return fcn->cfg(); }
    CG::Expr* wideCall() {
        std::vector<CG::Expr*> inputs;
        for (std::uint32_t i = 0; i < kInputs; ++i) inputs.push_back(f.varE(x));
        return f.callE(fcn, inputs);
    }
};

TEST(ManySlots, ACallWithManyInputsKnowsItsCountAndEachInputItsPlace) {
    Body b;
    CG::Expr* call = b.wideCall();
    ASSERT_EQ(call->numSlots(), kInputs + 1);
    for (std::uint32_t i : {0U, 1U, 65534U, 65535U, 65536U, kInputs}) {
        ASSERT_NE(call->slot(i), nullptr);
        EXPECT_EQ(call->slot(i)->slotInParent(), i);
        EXPECT_EQ(call->slot(i)->parent(), call);
    }
    // Replacing a far input puts the new one in its place and empties nothing else.
    CG::Expr* far = call->slot(kInputs);
    CG::Expr* cast = b.f.castE(b.types.sint32Type(), b.f.varE(b.x));
    far->replaceWith(cast);
    EXPECT_EQ(call->slot(kInputs), cast);
    EXPECT_EQ(cast->slotInParent(), kInputs);
    EXPECT_EQ(far->parent(), nullptr);
    // Moving a far input into another node empties its old slot.
    CG::Expr* moved = call->slot(kInputs - 1);
    CG::Expr* sum = b.f.addE(moved, b.f.varE(b.x));
    EXPECT_EQ(call->slot(kInputs - 1), nullptr);
    EXPECT_EQ(moved->parent(), sum);
    EXPECT_EQ(moved->slotInParent(), 0U);
}

TEST(ManySlots, CopiesKeepEveryOperand) {
    Body b;
    CG::Expr* call = b.wideCall();
    CG::Expr* copy = call->cloneDeep();
    ASSERT_EQ(copy->numSlots(), kInputs + 1);
    EXPECT_EQ(copy->slot(kInputs)->slotInParent(), kInputs);
    EXPECT_NE(copy->slot(kInputs), call->slot(kInputs));

    // All of it hangs from nothing: compaction drops every node.
    b.cfg()->makeCompact();
    EXPECT_EQ(call->slot(kInputs)->listIndex(), CG::Node::kNotListed);
}

} // namespace
