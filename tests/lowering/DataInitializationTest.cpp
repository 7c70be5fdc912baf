// The data initialisation of LowerHighLevelNodes: the route that each datum takes and what it
// emits, and the checks of workspace values against the datum's type.

#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "lowering/DataInitRig.hpp"
#include "support/Evaluator.hpp"

namespace {

using QvTest::DataInitRig;
using QvTest::pxValue;

TEST(DataInitialization, PlaceholderTest) {
    DataInitRig rig;
    CG::Var* x = rig.datum("x", rig.types().sint16Type());
    rig.literal(x, pxValue({1, 1}, {3}));
    EXPECT_EQ(rig.lower({x}), "x = 3i16;");
}

} // namespace
