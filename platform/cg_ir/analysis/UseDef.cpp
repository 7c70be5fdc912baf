#include "cg_ir/analysis/UseDef.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "foundation/Assert.hpp"

#include <algorithm>
#include <vector>

namespace CG {

namespace {

using Bits = std::vector<std::uint64_t>;

/// A use or a definition of a variable, where a statement makes it.
struct Event {
    Node* fNode;
    std::uint32_t fVar;
    /// The definition's number once they are numbered; kUse for a use.
    std::uint32_t fDef;
    static constexpr std::uint32_t kUse = ~std::uint32_t{0};
};

/// The variable expression that a writing node writes directly, or null.
VarExpr* writtenVarExpr(Node const* aNode) {
    if (aNode->numSlots() == 0) return nullptr;
    Expr* target = aNode->slot(0);
    return VarExpr::isa(target) ? static_cast<VarExpr*>(target) : nullptr;
}

/// Whether the variable expression is what its parent writes as a whole, so that the parent
/// makes its definition (and, for a compound assignment, its use first).
bool isWrittenByParent(Expr const* aVarExpr) {
    Node const* parent = aVarExpr->parent();
    if (parent == nullptr) return false;
    std::uint32_t const slot = aVarExpr->slotInParent();
    if (MultiOutputCallExpr::isa(parent))
        return static_cast<MultiOutputCallExpr const*>(parent)->isOutputIndex(slot);
    return slot == 0 &&
           (isAssignmentKind(parent->kind()) || isIncrementOrDecrementKind(parent->kind()) ||
            AbstractForEntryStmt::isa(parent));
}

/// The uses and definitions of the reachable statements, and the definitions numbered so that
/// those of one variable are consecutive: overwriting a variable clears one range of bits.
class Facts {
public:
    explicit Facts(Cfg* aCfg) {
        CfgStmtWalk walk(aCfg);
        for (Stmt* stmt = walk.next(); stmt != nullptr; stmt = walk.next()) {
            fIndex.emplace(stmt, static_cast<std::uint32_t>(fStmts.size()));
            fStmts.push_back(stmt);
            fEvents.emplace_back();
            collect(stmt, fEvents.back());
        }
        numberDefs();
    }

    std::vector<Stmt*> const& stmts() const { return fStmts; }
    std::vector<Event> const& events(std::size_t aStmt) const { return fEvents[aStmt]; }
    /// The statement's number, or none for one that the start does not reach.
    bool indexOf(Stmt const* aStmt, std::uint32_t& aIndex) const {
        auto found = fIndex.find(aStmt);
        if (found == fIndex.end()) return false;
        aIndex = found->second;
        return true;
    }
    std::size_t numDefs() const { return fDefNodes.size(); }
    Node* defNode(std::uint32_t aDef) const { return fDefNodes[aDef]; }
    /// The numbers of the variable's definitions: [first, last).
    std::uint32_t firstDef(std::uint32_t aVar) const { return fFirstDef[aVar]; }
    std::uint32_t lastDef(std::uint32_t aVar) const { return fFirstDef[aVar + 1]; }

private:
    std::uint32_t varIndex(Var const* aVar) {
        auto [entry, added] = fVars.try_emplace(aVar, static_cast<std::uint32_t>(fVars.size()));
        if (added) fDefsPerVar.push_back(0);
        return entry->second;
    }
    void use(std::vector<Event>& aEvents, VarExpr* aExpr) {
        aEvents.push_back({aExpr, varIndex(aExpr->var()), Event::kUse});
    }
    void def(std::vector<Event>& aEvents, VarExpr* aExpr) {
        std::uint32_t var = varIndex(aExpr->var());
        ++fDefsPerVar[var];
        aEvents.push_back({aExpr, var, 0});
    }

    void collect(Stmt* aStmt, std::vector<Event>& aEvents) {
        for (Expr* expr : postOrder<Expr>(aStmt)) {
            std::uint32_t const kind = expr->kind();
            if (VarExpr::isa(expr)) {
                if (!isWrittenByParent(expr)) use(aEvents, static_cast<VarExpr*>(expr));
            } else if (isAssignmentKind(kind) || isIncrementOrDecrementKind(kind)) {
                VarExpr* target = writtenVarExpr(expr);
                if (target == nullptr) continue;
                if (expr->op() != Op::ASSIGN_EXPR && expr->op() != Op::COLON_EQUAL_EXPR)
                    use(aEvents, target);
                def(aEvents, target);
            } else if (MultiOutputCallExpr::isa(expr)) {
                auto* call = static_cast<MultiOutputCallExpr*>(expr);
                for (std::uint32_t i = 0; i < call->numOutputs(); ++i)
                    if (VarExpr::isa(call->output(i)))
                        def(aEvents, static_cast<VarExpr*>(call->output(i)));
            }
        }
        // The loop sets its index after reading its bounds.
        if (AbstractForEntryStmt::isa(aStmt))
            if (VarExpr* index = writtenVarExpr(aStmt)) def(aEvents, index);
    }

    void numberDefs() {
        fFirstDef.assign(fDefsPerVar.size() + 1, 0);
        for (std::size_t v = 0; v < fDefsPerVar.size(); ++v)
            fFirstDef[v + 1] = fFirstDef[v] + fDefsPerVar[v];
        std::vector<std::uint32_t> next(fFirstDef.begin(), fFirstDef.end() - 1);
        fDefNodes.assign(fFirstDef.back(), nullptr);
        for (std::vector<Event>& events : fEvents)
            for (Event& event : events) {
                if (event.fDef == Event::kUse) continue;
                event.fDef = next[event.fVar]++;
                fDefNodes[event.fDef] = event.fNode;
            }
    }

    std::vector<Stmt*> fStmts;
    std::unordered_map<Stmt const*, std::uint32_t> fIndex;
    std::vector<std::vector<Event>> fEvents;
    std::unordered_map<Var const*, std::uint32_t> fVars;
    std::vector<std::uint32_t> fDefsPerVar;
    std::vector<std::uint32_t> fFirstDef;
    std::vector<Node*> fDefNodes;
};

bool test(Bits const& aBits, std::uint32_t aBit) { return (aBits[aBit / 64] >> (aBit % 64)) & 1U; }
void set(Bits& aBits, std::uint32_t aBit) { aBits[aBit / 64] |= std::uint64_t{1} << (aBit % 64); }
void clearRange(Bits& aBits, std::uint32_t aFirst, std::uint32_t aLast) {
    for (std::uint32_t bit = aFirst; bit < aLast;) {
        if (bit % 64 == 0 && aLast - bit >= 64) {
            aBits[bit / 64] = 0;
            bit += 64;
        } else {
            aBits[bit / 64] &= ~(std::uint64_t{1} << (bit % 64));
            ++bit;
        }
    }
}

/// A statement's effect on the definitions that reach it.
void transfer(Facts const& aFacts, std::vector<Event> const& aEvents, Bits& aBits) {
    for (Event const& event : aEvents) {
        if (event.fDef == Event::kUse) continue;
        clearRange(aBits, aFacts.firstDef(event.fVar), aFacts.lastDef(event.fVar));
        set(aBits, event.fDef);
    }
}

} // namespace

UseDef::UseDef(Cfg* aCfg, UseDefParams const& aParams) : fCfg(aCfg), fParams(aParams) {
    CG_ASSERT(aCfg != nullptr);
    CG_ASSERT(aParams.fChainsMode == 1 && aParams.fMode == 1 && aParams.fIgnoreAliases);
    fDefsOfUse.reserve(aParams.fInitialMapSize);
    fOverwritesOfDef.reserve(aParams.fInitialMapSize);
}

void UseDef::doit() {
    fLinks.clear();
    fDefsOfUse.clear();
    fOverwritesOfDef.clear();
    Facts const facts(fCfg);
    std::vector<Stmt*> const& stmts = facts.stmts();
    std::size_t const words = (facts.numDefs() + 63) / 64;

    std::vector<std::vector<std::uint32_t>> preds(stmts.size());
    for (std::uint32_t s = 0; s < stmts.size(); ++s)
        for (std::uint32_t port = 0; port < stmts[s]->numOutPorts(); ++port) {
            std::uint32_t target = 0;
            if (Stmt* succ = stmts[s]->successor(port);
                succ != nullptr && facts.indexOf(succ, target))
                preds[target].push_back(s);
        }

    // The walk's order is depth first from the start, so most statements come after their
    // predecessors and few rounds settle the sets.
    std::vector<Bits> in(stmts.size(), Bits(words, 0));
    std::vector<Bits> out(stmts.size(), Bits(words, 0));
    std::vector<std::uint32_t> work;
    std::vector<bool> queued(stmts.size(), true);
    for (std::uint32_t s = static_cast<std::uint32_t>(stmts.size()); s-- > 0;) work.push_back(s);
    Bits next(words, 0);
    while (!work.empty()) {
        std::uint32_t const s = work.back();
        work.pop_back();
        queued[s] = false;
        Bits& reaching = in[s];
        std::fill(reaching.begin(), reaching.end(), 0);
        for (std::uint32_t p : preds[s])
            for (std::size_t w = 0; w < words; ++w) reaching[w] |= out[p][w];
        next = reaching;
        transfer(facts, facts.events(s), next);
        if (next == out[s]) continue;
        out[s].swap(next);
        for (std::uint32_t port = 0; port < stmts[s]->numOutPorts(); ++port) {
            std::uint32_t target = 0;
            Stmt* succ = stmts[s]->successor(port);
            if (succ == nullptr || !facts.indexOf(succ, target) || queued[target]) continue;
            queued[target] = true;
            work.push_back(target);
        }
        next.assign(words, 0);
    }

    // The chains, from the definitions that reach each statement, applied event by event.
    std::vector<std::vector<std::uint32_t>> overwrites(facts.numDefs());
    auto chain = [&](auto&& aEach) -> Link const* {
        Link const* first = nullptr;
        Link* last = nullptr;
        aEach([&](Node* aNode) {
            Link& link = fLinks.emplace_back(Link{aNode, nullptr});
            if (last != nullptr)
                last->fNext = &link;
            else
                first = &link;
            last = &link;
        });
        return first;
    };
    for (std::size_t s = 0; s < stmts.size(); ++s) {
        Bits reaching = in[s];
        for (Event const& event : facts.events(s)) {
            std::uint32_t const first = facts.firstDef(event.fVar);
            std::uint32_t const last = facts.lastDef(event.fVar);
            if (event.fDef == Event::kUse) {
                fDefsOfUse[event.fNode] = chain([&](auto&& aAdd) {
                    for (std::uint32_t d = first; d < last; ++d)
                        if (test(reaching, d)) aAdd(facts.defNode(d));
                });
                continue;
            }
            for (std::uint32_t d = first; d < last; ++d)
                if (test(reaching, d)) overwrites[d].push_back(event.fDef);
            clearRange(reaching, first, last);
            set(reaching, event.fDef);
        }
    }
    for (std::uint32_t d = 0; d < facts.numDefs(); ++d) {
        std::vector<std::uint32_t>& later = overwrites[d];
        std::sort(later.begin(), later.end());
        later.erase(std::unique(later.begin(), later.end()), later.end());
        fOverwritesOfDef[facts.defNode(d)] = chain([&](auto&& aAdd) {
            for (std::uint32_t o : later) aAdd(facts.defNode(o));
        });
    }
}

BasicUseDefInterface::Link const*
UseDef::find(std::unordered_map<Node const*, Link const*> const& aChains, Node const* aNode) const {
    auto found = aChains.find(aNode);
    return found != aChains.end() ? found->second : nullptr;
}

BasicUseDefInterface::NodeIterator UseDef::defs(Node const* aUse) const {
    return NodeIterator(find(fDefsOfUse, aUse));
}

BasicUseDefInterface::NodeIterator UseDef::def_def_invs(Node const* aDef) const {
    return NodeIterator(find(fOverwritesOfDef, aDef));
}

} // namespace CG
