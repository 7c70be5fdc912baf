#include "cg_ir/analysis/UseDef.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kDecls[] = "int32 x, y, z, c, i, j, n, b, s; fcn h(int32) -> (int32 y1, int32 y2);";

using Texts = std::vector<std::string>;

/// An assignment for a definition on its left, "loop i" for a loop's index.
std::string describe(CG::Node const* aDef) {
    CG::Node const* parent = aDef->parent();
    if (parent->isExpr()) return CG::printExpr(static_cast<CG::Expr const*>(parent));
    return std::string("loop ") + static_cast<CG::VarExpr const*>(aDef)->var()->name();
}

Texts inGivenOrder(CG::BasicUseDefInterface::NodeIterator aIter) {
    Texts texts;
    for (; aIter.hasCurrent(); aIter.advance()) texts.push_back(describe(aIter.current()));
    return texts;
}

Texts sorted(CG::BasicUseDefInterface::NodeIterator aIter) {
    Texts texts = inGivenOrder(aIter);
    std::sort(texts.begin(), texts.end());
    return texts;
}

/// The operands of a loop head that read variables, by their slots.
enum class Operand : std::uint32_t { Start = 1, End = 2, Step = 3 };

/// The first assignment to the variable of that name that was read.
CG::Expr* assignmentTo(CG::Cfg* aCfg, std::string_view aName) {
    for (CG::Node* node : aCfg->nodes()) {
        if (node->op() != CG::Op::ASSIGN_EXPR) continue;
        auto const* target = static_cast<CG::AssignExpr*>(node)->lhs();
        if (CG::VarExpr::isa(target) &&
            static_cast<CG::VarExpr const*>(target)->var()->name() == aName)
            return static_cast<CG::Expr*>(node);
    }
    ADD_FAILURE() << "no assignment to " << aName;
    return nullptr;
}

struct Chains {
    QvTest::ReadResult fRead;
    CG::UseDef fUseDef;

    explicit Chains(char const* aBody, CG::UseDefParams const& aParams = {})
        : fRead(QvTest::readFcn(kDecls, aBody)), fUseDef(fRead.cfg(), aParams) {
        fUseDef.doit();
    }

    /// The definitions that reach the one variable read in the right side of the assignment to
    /// aTarget.
    Texts defsReadBy(std::string_view aTarget, bool aSorted = true) {
        CG::Expr* assign = assignmentTo(fRead.cfg(), aTarget);
        if (assign == nullptr) return {};
        Texts found;
        int uses = 0;
        for (CG::VarExpr* use :
             CG::postOrder<CG::VarExpr>(static_cast<CG::AssignExpr*>(assign)->rhs())) {
            ++uses;
            found = aSorted ? sorted(fUseDef.defs(use)) : inGivenOrder(fUseDef.defs(use));
        }
        EXPECT_EQ(uses, 1) << aTarget;
        return found;
    }
    /// The definitions that reach the one read of aVar in an operand of the loop that was read
    /// aNth, counting from 0.
    Texts defsReadInLoop(int aNth, Operand aOperand, std::string_view aVar) {
        for (CG::Node* node : fRead.cfg()->nodes()) {
            if (!CG::AbstractForEntryStmt::isa(node) || aNth-- > 0) continue;
            Texts found;
            int uses = 0;
            for (CG::VarExpr* use :
                 CG::postOrder<CG::VarExpr>(node->slot(static_cast<std::uint32_t>(aOperand)))) {
                if (use->var()->name() != aVar) continue;
                ++uses;
                found = sorted(fUseDef.defs(use));
            }
            EXPECT_EQ(uses, 1) << aVar;
            return found;
        }
        ADD_FAILURE() << "no loop " << aNth;
        return {};
    }
    /// The definitions that overwrite the one on the left of the assignment to aTarget.
    Texts overwritesOf(std::string_view aTarget, int aNth = 0, bool aSorted = true) {
        for (CG::Node* node : fRead.cfg()->nodes()) {
            if (node->op() != CG::Op::ASSIGN_EXPR) continue;
            auto* target = static_cast<CG::AssignExpr*>(node)->lhs();
            if (!CG::VarExpr::isa(target) ||
                static_cast<CG::VarExpr*>(target)->var()->name() != aTarget || aNth-- > 0)
                continue;
            return aSorted ? sorted(fUseDef.def_def_invs(target))
                           : inGivenOrder(fUseDef.def_def_invs(target));
        }
        ADD_FAILURE() << "no assignment to " << aTarget;
        return {};
    }
};

struct Row {
    char const* fBody;
    char const* fTarget;
    Texts fDefs;
};

TEST(UseDef, DefinitionsReachThroughStraightCodeBranchesAndLoops) {
    Row const rows[] = {
        // Straight code: the last definition wins; a compound assignment and a multi-output call
        // define, an element write does not.
        {"x = 1; x = 2; y = x;", "y", {"x = 2"}},
        {"x = 1; x += 2; y = x;", "y", {"x += 2"}},
        {"[x, z] = h(c); y = x;", "y", {"[x, z] = h(c)"}},
        {"x = 1; y = x; x = 2;", "y", {"x = 1"}},
        {"y = x;", "y", {}},
        // A virtual assignment defines without a value.
        {"x = 1; virtualassign(&x); y = x;", "y", {"virtualassign(&x)"}},
        // Branches: each path brings its own.
        {"if (c > 0) { x = 1; } else { x = 2; } y = x;", "y", {"x = 1", "x = 2"}},
        {"x = 0; if (c > 0) { x = 1; } y = x;", "y", {"x = 0", "x = 1"}},
        {"x = 0; if (c > 0) { x = 1; } else { x = 2; } y = x;", "y", {"x = 1", "x = 2"}},
        // Loops: the body sees what comes round again.
        {"x = 0; for (i = 0; i < n; i += 1) { z = x; x = 5; } y = x;", "z", {"x = 0", "x = 5"}},
        {"x = 0; for (i = 0; i < n; i += 1) { x = 5; } y = x;", "y", {"x = 0", "x = 5"}},
        {"for (i = 0; i < n; i += 1) { z = i; }", "z", {"loop i"}},
        {"i = 7; for (i = 0; i < n; i += 1) {} y = i;", "y", {"loop i"}},
        // A write in the step happens only on the way round; one in the start only on entry.
        {"b = 1; for (i = 0; i < n; i += b++) { z = b; }", "z", {"b = 1", "b++"}},
        {"b = 1; for (i = b--; i < n; i += 1) { z = b; } y = b;", "z", {"b--"}},
        {"b = 1; for (i = b--; i < n; i += 1) { z = b; } y = b;", "y", {"b--"}},
    };
    for (Row const& row : rows) {
        Chains chains(row.fBody);
        EXPECT_EQ(chains.defsReadBy(row.fTarget), row.fDefs) << row.fBody;
    }
}

TEST(UseDef, ALoopReadsItsStartOnEntryItsStepOnTheWayRoundAndItsEndAtEveryTest) {
    constexpr char kNested[] =
        "x = 1; for (i = 0; i < n; i += 1) { for (j = x; j < n; j += x) { x = 2; } x = 3; }";
    constexpr char kNestedStep[] =
        "s = 1; for (i = 0; i < n; i += s) { for (j = 0; j < n; j += 1) { s = 2; } }";
    struct LoopRow {
        char const* fBody;
        int fLoop;
        Operand fOperand;
        char const* fVar;
        Texts fDefs;
    };
    LoopRow const rows[] = {
        {"b = 1; for (i = b; i < n; i += 1) { b = 2; }", 0, Operand::Start, "b", {"b = 1"}},
        {"b = 1; for (i = b--; i < n; i += 1) {}", 0, Operand::Start, "b", {"b = 1"}},
        {"s = 1; for (i = 0; i < n; i += s) { s = 2; }", 0, Operand::Step, "s", {"s = 2"}},
        {"s = 1; for (i = 0; i < n; i += s) { s++; }", 0, Operand::Step, "s", {"s++"}},
        // The step adds to the index that the head set, or that the body wrote last.
        {"i = 7; for (i = 1; i < n; i += i) {}", 0, Operand::Step, "i", {"loop i"}},
        {"for (i = 1; i < n; i += i) { i = 5; }", 0, Operand::Step, "i", {"i = 5"}},
        // Every test follows the setting of the index, on entry and on the way round.
        {"i = 7; for (i = 0; i < n - i; i += 1) {}", 0, Operand::End, "i", {"loop i"}},
        {"x = 1; for (i = 0; i < x; i += 1) { x = 2; }", 0, Operand::End, "x", {"x = 1", "x = 2"}},
        // An inner loop is entered from the outer body and comes round within itself.
        {kNested, 1, Operand::Start, "x", {"x = 1", "x = 3"}},
        {kNested, 1, Operand::Step, "x", {"x = 2"}},
        {kNestedStep, 0, Operand::Step, "s", {"s = 1", "s = 2"}},
    };
    for (LoopRow const& row : rows) {
        Chains chains(row.fBody);
        EXPECT_EQ(chains.defsReadInLoop(row.fLoop, row.fOperand, row.fVar), row.fDefs) << row.fBody;
    }
}

TEST(UseDef, ChainsListDefinitionsInTheOrderOfTheWalk) {
    // The walk takes a branch's last port first, and the code after a loop before its body.
    Chains branches("x = 1; if (c > 0) { x = 2; } else { x = 3; } y = x;");
    EXPECT_EQ(branches.defsReadBy("y", false), (Texts{"x = 3", "x = 2"}));
    Chains then("x = 1; if (c > 0) { x = 2; } y = x; x = 3;");
    EXPECT_EQ(then.overwritesOf("x", 0, false), (Texts{"x = 3", "x = 2"}));

    Chains loop("x = 0; for (i = 0; i < n; i += 1) { z = x; x = 5; } x = 6;");
    EXPECT_EQ(loop.defsReadBy("z", false), (Texts{"x = 0", "x = 5"}));
    EXPECT_EQ(loop.overwritesOf("x", 0, false), (Texts{"x = 6", "x = 5"}));
}

TEST(UseDef, AReadInsideTheWritingStatementSeesTheDefinitionBefore) {
    Chains chains("x = 1; z = x + (x = 2);");
    CG::Expr* assign = assignmentTo(chains.fRead.cfg(), "z");
    Texts found;
    for (CG::VarExpr* use : CG::postOrder<CG::VarExpr>(assign))
        if (use->var()->name() == std::string_view("x") && CG::DerefExpr::isa(use->parent()))
            found.push_back(sorted(chains.fUseDef.defs(use)).at(0));
    EXPECT_EQ(found, (Texts{"x = 1"}));
}

TEST(UseDef, OverwritingDefinitionsAreThoseOfTheSameVariableThatADefinitionReaches) {
    Chains branches("x = 1; if (c > 0) { x = 2; } else { z = 1; } y = x; x = 3; z = 2;");
    EXPECT_EQ(branches.overwritesOf("x", 0), (Texts{"x = 2", "x = 3"}));
    EXPECT_EQ(branches.overwritesOf("x", 1), (Texts{"x = 3"}));
    EXPECT_EQ(branches.overwritesOf("x", 2), Texts{});
    EXPECT_EQ(branches.overwritesOf("z", 0), (Texts{"z = 2"}));

    // In a loop a definition overwrites itself on the next round.
    Chains loop("x = 0; for (i = 0; i < n; i += 1) { x = 5; } x = 6;");
    EXPECT_EQ(loop.overwritesOf("x", 1), (Texts{"x = 5", "x = 6"}));
}

TEST(UseDef, AVariableMappedToNothingIsLeftOutOfTheChains) {
    CG::UseDefParams params;
    params.fVarMap = [](CG::Var* aVar, CG::Fcn*) -> CG::Var* {
        return aVar->name() == std::string_view("z") ? nullptr : aVar;
    };
    Chains chains("x = 1; z = 2; y = x; c = z; x = 3; z = 4;", params);
    EXPECT_EQ(chains.defsReadBy("c"), Texts{});
    EXPECT_EQ(chains.overwritesOf("z"), Texts{});
    EXPECT_EQ(chains.defsReadBy("y"), (Texts{"x = 1"}));
    EXPECT_EQ(chains.overwritesOf("x"), (Texts{"x = 3"}));
}

} // namespace
