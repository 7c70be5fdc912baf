/*
 * Checks the links of a control-flow graph from both ends and returns a message for each break it
 * finds. It walks forward from the start along the out ports, then down the operands, compares the
 * in-lists with the edges, and at last walks back from the end. The steps share the members of
 * Verifier, and later ones use what earlier ones gathered, so their order in run matters. A broken
 * graph may hold null, shared or circular links, so the walks remember what they have met in order
 * to end.
 */
#include "support/Verifier.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace QvTest {

namespace {

using CG::Edge;
using CG::Expr;
using CG::Node;
using CG::Stmt;

/// How many statements a message names before it only counts the others.
constexpr std::size_t kNamedInMessage = 5;

std::string describe(Node const* aNode) {
    std::string text = std::string(aNode->className()) + " #" + std::to_string(aNode->sequenceId());
    if (CG::VarExpr::isa(aNode))
        if (CG::Var const* var = static_cast<CG::VarExpr const*>(aNode)->var())
            text += std::string(" (") + var->name() + ")";
    return text;
}

std::string port(Node const* aStmt, char const* aDirection, std::uint32_t aIndex) {
    return describe(aStmt) + " " + aDirection + "-port " + std::to_string(aIndex);
}

class Verifier {
public:
    explicit Verifier(CG::Cfg* aCfg) : fCfg(aCfg) {}

    // walkStatements fills fOperands, which walkExpressions uses up; checkInLists counts edges for
    // checkOutEdges and marks the circular lists that checkReachesEnd must not follow. The
    // problems are moved out at the end, so an object is good for one run.
    std::vector<std::string> run() {
        readNodeList();
        walkStatements();
        walkExpressions();
        checkInLists();
        checkOutEdges();
        checkReachesEnd();
        checkBlocks();
        return std::move(fProblems);
    }

private:
    void problem(std::string aText) { fProblems.push_back(std::move(aText)); }

    void readNodeList() {
        fListed.reserve(fCfg->nodeListSize());
        // Gaps are allowed, repeats and steps back are not: indices 0, 2, 5 pass, while 0, 2, 2
        // reports the third node. A misplaced node still goes into fListed, so it is not reported
        // again as absent.
        std::uint32_t previous = 0;
        bool first = true;
        for (Node* node : fCfg->nodes()) {
            std::uint32_t index = node->listIndex();
            // The list yields its entries in order, so their indices must rise.
            if (index >= fCfg->nodeListSize() || (!first && index <= previous))
                problem(describe(node) +
                        " stands in the node list at a place other than its index " +
                        std::to_string(index));
            previous = index;
            first = false;
            fListed.insert(node);
        }
    }

    void checkBelongs(Node const* aNode) {
        if (aNode->cfg() != fCfg) problem(describe(aNode) + " belongs to another graph");
        if (!fListed.contains(aNode)) problem(describe(aNode) + " is not in the node list");
    }

    void walkStatements() {
        std::vector<Stmt*> stack{fCfg->start()};
        // Marked when pushed, not when popped, so each statement is stacked once and a loop in the
        // graph cannot keep the walk going.
        fReached.insert(fCfg->start());
        while (!stack.empty()) {
            Stmt* stmt = stack.back();
            stack.pop_back();
            fOrder.push_back(stmt);
            checkBelongs(stmt);
            if (!stmt->isAttached()) problem(describe(stmt) + " is reachable but removed");
            if (stmt->parent() != nullptr) problem(describe(stmt) + " has a parent");
            for (std::uint32_t i = 0; i < stmt->numSlots(); ++i)
                if (Expr* operand = stmt->slot(i)) fOperands.push_back({stmt, i, operand});
            for (std::uint32_t i = 0; i < stmt->numOutPorts(); ++i) {
                CG::OutPort* out = stmt->outPort(i);
                Edge* edge = out->edge();
                // A wrong source is reported, but the edge is still followed, so that the
                // statements behind it are checked too.
                if (edge != nullptr && edge->src() != out)
                    problem("the edge of " + port(stmt, "out", i) + " leaves another port");
                Stmt* target = edge != nullptr ? edge->dstStmt() : nullptr;
                if (target == nullptr) {
                    problem(port(stmt, "out", i) + " leads nowhere");
                    continue;
                }
                if (fReached.insert(target).second) stack.push_back(target);
            }
        }
    }

    struct Operand {
        Node* fHolder;
        std::uint32_t fSlot;
        Expr* fExpr;
    };

    void walkExpressions() {
        std::unordered_map<Expr const*, std::pair<Node const*, std::uint32_t>> places;
        places.reserve(fCfg->nodeListSize());
        while (!fOperands.empty()) {
            // Copied, since pop_back destroys the entry and the pushes below may move the others.
            auto [holder, slot, expr] = fOperands.back();
            fOperands.pop_back();
            auto place = [&] { return "slot " + std::to_string(slot) + " of " + describe(holder); };
            // try_emplace keeps the first place. An expression met again is reported with both
            // places and not entered, which also ends the walk when operands form a circle.
            auto [first, fresh] = places.try_emplace(expr, holder, slot);
            if (!fresh) {
                problem(describe(expr) + " is reachable twice: from " + place() +
                        " and from slot " + std::to_string(first->second.second) + " of " +
                        describe(first->second.first));
                continue;
            }
            if (!expr->isExpr()) problem(describe(expr) + " in " + place() + " is a statement");
            // The link must agree from both sides: the holder's slot names the operand, and the
            // operand names the holder and the slot.
            if (expr->parent() != holder || expr->slotInParent() != slot)
                problem(describe(expr) + " in " + place() + " names " +
                        (expr->parent() != nullptr
                             ? "slot " + std::to_string(expr->slotInParent()) + " of " +
                                   describe(expr->parent())
                             : std::string("no parent")) +
                        " as its place");
            checkBelongs(expr);
            for (std::uint32_t i = 0; i < expr->numSlots(); ++i)
                if (Expr* operand = expr->slot(i)) fOperands.push_back({expr, i, operand});
        }
    }

    void checkInLists() {
        for (Stmt* stmt : fOrder) {
            for (std::uint32_t i = 0; i < stmt->numInPorts(); ++i) {
                CG::InPort* in = stmt->inPort(i);
                fSeenInList.clear();
                for (Edge* edge = in->firstEdge(); edge != nullptr; edge = edge->nextIn()) {
                    // A repeated edge means that nextIn leads back into the list; without the
                    // break the loop would not end. The count below comes after this test, so a
                    // circle does not raise it.
                    if (!fSeenInList.insert(edge).second) {
                        problem("the in-list of " + port(stmt, "in", i) + " runs in a circle");
                        fCircular.insert(stmt);
                        break;
                    }
                    ++fInListed[edge];
                    if (edge->dst() != in)
                        problem("an edge in the in-list of " + port(stmt, "in", i) +
                                " leads to another port");
                    CG::OutPort* source = edge->src();
                    if (source == nullptr || source->edge() != edge) {
                        problem("an edge into " + port(stmt, "in", i) +
                                " is not held by its source port");
                        continue;
                    }
                    if (!source->owner()->isAttached())
                        problem("removed " + describe(source->owner()) + " still leads into " +
                                describe(stmt));
                }
            }
        }
    }

    void checkOutEdges() {
        for (Stmt* stmt : fOrder)
            for (std::uint32_t i = 0; i < stmt->numOutPorts(); ++i) {
                Edge* edge = stmt->outPort(i)->edge();
                if (edge == nullptr || edge->dst() == nullptr) continue;
                // An edge that no in-list held gets a fresh entry of 0 here, and one in the lists
                // of two ports counts 2; both are reported.
                std::uint32_t count = fInListed[edge];
                if (count != 1)
                    problem("the edge of " + port(stmt, "out", i) + " is in the in-list of " +
                            describe(edge->dstStmt()) + " " + std::to_string(count) +
                            " times, not once");
            }
    }

    void checkReachesEnd() {
        Stmt* end = fCfg->end();
        if (!fReached.contains(end)) problem("the end is not reachable from the start");
        // Grows backwards from the end: a statement joins once one of its edges leads to a
        // statement that has joined. What was reached from the start but does not join is stuck.
        std::unordered_set<Stmt const*> reaching{end};
        std::vector<Stmt*> stack{end};
        while (!stack.empty()) {
            Stmt* stmt = stack.back();
            stack.pop_back();
            // Back along the in-lists, which the forward checks have vouched for.
            if (fCircular.contains(stmt)) continue;
            for (std::uint32_t i = 0; i < stmt->numInPorts(); ++i)
                for (Edge* edge = stmt->inPort(i)->firstEdge(); edge != nullptr;
                     edge = edge->nextIn()) {
                    CG::OutPort* source = edge->src();
                    // An edge that its source port does not hold is no way forward, so it must not
                    // count as one.
                    if (source == nullptr || source->edge() != edge) continue;
                    if (reaching.insert(source->owner()).second) stack.push_back(source->owner());
                }
        }
        std::string stuck;
        std::size_t count = 0;
        for (Stmt* stmt : fOrder) {
            if (reaching.contains(stmt)) continue;
            if (++count <= kNamedInMessage) stuck += (count > 1 ? ", " : "") + describe(stmt);
        }
        // With 7 stuck statements the message names five, then says that 2 more do not reach the
        // end.
        if (count > kNamedInMessage)
            stuck += " and " + std::to_string(count - kNamedInMessage) + " more";
        if (count != 0) problem(stuck + (count == 1 ? " does" : " do") + " not reach the end");
    }

    void checkBlocks() {
        for (Stmt* stmt : fOrder) {
            if (CG::IfStmt::isa(stmt)) {
                // The merge is a link of its own beside the edges, so a rewrite can leave it
                // pointing at a statement that the walk no longer reaches.
                CG::MergeStmt* merge = static_cast<CG::IfStmt*>(stmt)->merge();
                if (merge == nullptr || !fReached.contains(merge))
                    problem("the merge of " + describe(stmt) + " is not reachable");
            }
            if (CG::AbstractForExitStmt::isa(stmt)) {
                CG::AbstractForEntryStmt* entry =
                    static_cast<CG::AbstractForExitStmt*>(stmt)->entry();
                if (entry == nullptr || !fReached.contains(entry))
                    problem("the entry of " + describe(stmt) + " is not reachable");
            }
        }
    }

    CG::Cfg* fCfg;
    std::vector<std::string> fProblems;
    std::unordered_set<Node const*> fListed;
    std::unordered_set<Stmt const*> fReached;
    // The reached statements in the order in which walkStatements took them up. The later checks
    // go through this list and not the hash set, whose order is not defined.
    std::vector<Stmt*> fOrder;
    std::vector<Operand> fOperands;
    std::unordered_map<Edge const*, std::uint32_t> fInListed;
    std::unordered_set<Edge const*> fSeenInList;
    std::unordered_set<Stmt const*> fCircular;
};

} // namespace

std::vector<std::string> verifyCfg(CG::Cfg* aCfg) { return Verifier(aCfg).run(); }

std::vector<std::string> verifyFcn(CG::Fcn* aFcn) {
    // A function without a graph has nothing to check and counts as sound.
    if (aFcn->cfg() == nullptr) return {};
    return verifyCfg(aFcn->cfg());
}

} // namespace QvTest
