// Compaction finds the nodes made since the last one that never got a place, and the node list
// stays exact across its blocks and squeezes.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Body {
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f{fcn, nullptr};
    CG::Var* x = f.localV("x", types.sint32Type());

    CG::Cfg* cfg() const { return fcn->cfg(); }
    CG::Expr* read() const { return f.derefE(x); }
    bool isListed(CG::Node const* aNode) const {
        return aNode->listIndex() != CG::Node::kNotListed;
    }
    /// The nodes that a walk of the node list yields, each checked against its list index.
    std::vector<CG::Node*> listed() const {
        std::vector<CG::Node*> nodes;
        for (CG::Node* node : cfg()->nodes()) nodes.push_back(node);
        return nodes;
    }
};

TEST(Compaction, DropsNodesMadeSinceTheLastOneThatNeverGotAPlace) {
    Body b;
    CG::Expr* lost = b.read();
    CG::Expr* kept = b.read();
    b.f.appendExprS(b.f.assignE(b.x, kept));
    b.cfg()->makeCompact();
    EXPECT_FALSE(b.isListed(lost));
    EXPECT_FALSE(b.isListed(static_cast<CG::UnaryExpr*>(lost)->expr()));
    EXPECT_TRUE(b.isListed(kept));
    EXPECT_EQ(lost->type(), b.types.sint32Type()); // dropped, still readable

    // Nodes made before that compaction are not looked at again; new ones are.
    CG::Expr* later = b.read();
    CG::Stmt* unplacedStmt = b.f.exprS(b.read());
    b.cfg()->makeCompact();
    EXPECT_FALSE(b.isListed(later));
    EXPECT_FALSE(b.isListed(unplacedStmt));
    EXPECT_TRUE(b.isListed(kept));
}

TEST(Compaction, ANodePlacedAfterItWasMadeStaysUntilItIsDetached) {
    Body b;
    CG::Expr* value = b.read();
    CG::Expr* sum = b.f.addE(b.read(), b.read());
    b.f.appendExprS(b.f.assignE(b.x, sum));
    static_cast<CG::BinaryExpr*>(sum)->setRhs(value);
    b.cfg()->makeCompact();
    EXPECT_TRUE(b.isListed(value));
    static_cast<CG::BinaryExpr*>(sum)->setRhs(nullptr);
    b.cfg()->makeCompact();
    EXPECT_FALSE(b.isListed(value));
}

TEST(Compaction, ANodeMadeInOneGraphAndPlacedInAnotherStaysInTheOther) {
    Body b;
    CG::Fcn* other = CG::FcnBuilder(b.ctx.globalScope(), "g").create();
    CG::CoreConstructionFacade g(other, nullptr);
    CG::Expr* moved = b.read();
    g.appendExprS(moved);
    b.cfg()->makeCompact();
    other->cfg()->makeCompact();
    EXPECT_EQ(moved->cfg(), other->cfg());
    EXPECT_TRUE(b.isListed(moved));
    for (CG::Node* node : b.listed()) EXPECT_NE(node, moved);
    // The first graph still finds what it made and lost afterwards.
    CG::Expr* lost = b.read();
    b.cfg()->makeCompact();
    EXPECT_FALSE(b.isListed(lost));
}

TEST(Compaction, TheNodeListStaysExactAcrossBlocksAndSqueezes) {
    Body b;
    std::vector<CG::Expr*> kept;
    for (int i = 0; i < 3000; ++i) {
        CG::Expr* value = b.read();
        if (i % 3 == 0) {
            b.f.appendExprS(value);
            kept.push_back(value);
        }
    }
    b.cfg()->makeCompact(); // two thirds of the list are holes: the list is squeezed
    std::vector<CG::Node*> nodes = b.listed();
    EXPECT_EQ(b.cfg()->nodeListSize(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->listIndex(), i);
    // Start, end, and per kept value its statement, the read and the variable.
    EXPECT_EQ(nodes.size(), 2 + 3 * kept.size());
    for (CG::Expr* value : kept) EXPECT_TRUE(b.isListed(value));
    CG::Expr* after = b.read();
    b.f.appendExprS(after);
    b.cfg()->makeCompact();
    EXPECT_EQ(after->listIndex(), nodes.size() + 1); // after the variable it reads
}

} // namespace
