#include "cg_ir/analysis/UseDef.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "foundation/Assert.hpp"

#include <algorithm>
#include <bit>
#include <span>
#include <vector>

namespace CG {

namespace {

using Bits = std::vector<std::uint64_t>;

/// Where a loop head makes a use or a definition: at every pass, or only on one of its two ways in.
enum class Way : std::uint8_t { Always, OnEntry, OnBackEdge };

/// A use or a definition of a variable, where a statement makes it.
struct Event {
    Node* fNode;
    std::uint32_t fVar;
    /// The definition's number once they are numbered; kUse for a use.
    std::uint32_t fDef;
    Way fWay;
    static constexpr std::uint32_t kUse = ~std::uint32_t{0};
};

/// Assignments of every kind, increments, decrements and virtual assignments: each defines the
/// variable that its operand 0 names.
bool isDefiningKind(std::uint32_t aKind) {
    return isAssignmentKind(aKind) || isIncrementOrDecrementKind(aKind) ||
           static_cast<Op>(aKind) == Op::VIRTUAL_ASSIGN_EXPR;
}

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
    return slot == 0 && (isDefiningKind(parent->kind()) || AbstractForEntryStmt::isa(parent));
}

/// The uses and definitions of the reachable statements, and the definitions numbered so that
/// those of one variable are consecutive: overwriting a variable clears one range of bits.
class Facts {
public:
    Facts(Cfg* aCfg, std::function<Var*(Var*, Fcn*)> const& aVarMap)
        : fVarMap(aVarMap), fFcn(aCfg->fcn()), fIndex(aCfg->nodeListSize(), kUnreached) {
        CfgStmtWalk walk(aCfg);
        for (Stmt* stmt = walk.next(); stmt != nullptr; stmt = walk.next()) {
            auto const number = static_cast<std::uint32_t>(fStmts.size());
            if (stmt->listIndex() < fIndex.size())
                fIndex[stmt->listIndex()] = number;
            else
                fUnlisted.emplace(stmt, number);
            fStmts.push_back(stmt);
            fEventStart.push_back(static_cast<std::uint32_t>(fEvents.size()));
            collect(stmt, fEvents);
        }
        fEventStart.push_back(static_cast<std::uint32_t>(fEvents.size()));
        numberDefs();
    }

    std::vector<Stmt*> const& stmts() const { return fStmts; }
    std::span<Event const> events(std::size_t aStmt) const {
        return std::span<Event const>(fEvents).subspan(fEventStart[aStmt],
                                                       fEventStart[aStmt + 1] - fEventStart[aStmt]);
    }
    /// The statement's number, or none for one that the start does not reach.
    bool indexOf(Stmt const* aStmt, std::uint32_t& aIndex) const {
        if (aStmt->listIndex() < fIndex.size()) {
            aIndex = fIndex[aStmt->listIndex()];
            return aIndex != kUnreached;
        }
        auto found = fUnlisted.find(aStmt);
        if (found == fUnlisted.end()) return false;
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
    /// The variable that an expression's use or definition counts for; null for none.
    Var const* counted(VarExpr const* aExpr) const {
        return fVarMap ? fVarMap(aExpr->var(), fFcn) : aExpr->var();
    }
    void use(std::vector<Event>& aEvents, VarExpr* aExpr, Way aWay) {
        Var const* counts = counted(aExpr);
        if (counts == nullptr) return;
        aEvents.push_back({aExpr, varIndex(counts), Event::kUse, aWay});
    }
    void def(std::vector<Event>& aEvents, VarExpr* aExpr, Way aWay) {
        Var const* counts = counted(aExpr);
        if (counts == nullptr) return;
        std::uint32_t var = varIndex(counts);
        ++fDefsPerVar[var];
        aEvents.push_back({aExpr, var, 0, aWay});
    }

    // A loop head evaluates its operands as the evaluation of a loop does: the index's address at
    // every pass, the start only on entry, the step only on the way round, then it sets the index.
    // The end is read by every test of the loop, so its uses belong to the loop's exit.
    void collect(Stmt* aStmt, std::vector<Event>& aEvents) {
        if (AbstractForEntryStmt::isa(aStmt)) {
            auto* head = static_cast<AbstractForEntryStmt*>(aStmt);
            collect(head->index(), Way::Always, aEvents);
            collect(head->start(), Way::OnEntry, aEvents);
            collect(head->step(), Way::OnBackEdge, aEvents);
            if (VarExpr* index = writtenVarExpr(head)) def(aEvents, index, Way::Always);
            return;
        }
        if (AbstractForExitStmt::isa(aStmt))
            if (AbstractForEntryStmt* head = static_cast<AbstractForExitStmt*>(aStmt)->entry())
                collect(head->end(), Way::Always, aEvents);
        collect(aStmt, Way::Always, aEvents);
    }

    /// The events of a statement's or an expression's tree, operands before their parent.
    template <class Root>
    void collect(Root* aRoot, Way aWay, std::vector<Event>& aEvents) {
        for (Expr* expr : postOrder<Expr>(aRoot)) {
            std::uint32_t const kind = expr->kind();
            if (VarExpr::isa(expr)) {
                if (!isWrittenByParent(expr)) use(aEvents, static_cast<VarExpr*>(expr), aWay);
            } else if (isDefiningKind(kind)) {
                VarExpr* target = writtenVarExpr(expr);
                if (target == nullptr) continue;
                if (expr->op() != Op::ASSIGN_EXPR && expr->op() != Op::COLON_EQUAL_EXPR &&
                    expr->op() != Op::VIRTUAL_ASSIGN_EXPR)
                    use(aEvents, target, aWay);
                def(aEvents, target, aWay);
            } else if (MultiOutputCallExpr::isa(expr)) {
                auto* call = static_cast<MultiOutputCallExpr*>(expr);
                for (std::uint32_t i = 0; i < call->numOutputs(); ++i)
                    if (VarExpr::isa(call->output(i)))
                        def(aEvents, static_cast<VarExpr*>(call->output(i)), aWay);
            }
        }
    }

    void numberDefs() {
        fFirstDef.assign(fDefsPerVar.size() + 1, 0);
        for (std::size_t v = 0; v < fDefsPerVar.size(); ++v)
            fFirstDef[v + 1] = fFirstDef[v] + fDefsPerVar[v];
        std::vector<std::uint32_t> next(fFirstDef.begin(), fFirstDef.end() - 1);
        fDefNodes.assign(fFirstDef.back(), nullptr);
        for (Event& event : fEvents) {
            if (event.fDef == Event::kUse) continue;
            event.fDef = next[event.fVar]++;
            fDefNodes[event.fDef] = event.fNode;
        }
    }

    std::function<Var*(Var*, Fcn*)> const& fVarMap;
    Fcn* fFcn;
    std::vector<Stmt*> fStmts;
    static constexpr std::uint32_t kUnreached = ~std::uint32_t{0};
    /// The statements' numbers by their places in the graph's node list; those that the list
    /// does not hold are numbered apart.
    std::vector<std::uint32_t> fIndex;
    std::unordered_map<Stmt const*, std::uint32_t> fUnlisted;
    /// The events of every statement, in statement order; statement s has those from
    /// fEventStart[s] up to fEventStart[s + 1].
    std::vector<Event> fEvents;
    std::vector<std::uint32_t> fEventStart;
    std::unordered_map<Var const*, std::uint32_t> fVars;
    std::vector<std::uint32_t> fDefsPerVar;
    std::vector<std::uint32_t> fFirstDef;
    std::vector<Node*> fDefNodes;
};

/// The bits of the word at aWord that lie in [aFirst, aLast), which must meet it.
std::uint64_t rangeMask(std::size_t aWord, std::uint32_t aFirst, std::uint32_t aLast) {
    std::uint64_t mask = ~std::uint64_t{0};
    if (aWord == aFirst / 64) mask &= ~std::uint64_t{0} << (aFirst % 64);
    if (aWord == (aLast - 1) / 64) mask &= ~std::uint64_t{0} >> (63 - (aLast - 1) % 64);
    return mask;
}

void set(Bits& aBits, std::uint32_t aBit) { aBits[aBit / 64] |= std::uint64_t{1} << (aBit % 64); }

void clearRange(Bits& aBits, std::uint32_t aFirst, std::uint32_t aLast) {
    if (aFirst >= aLast) return;
    for (std::size_t w = aFirst / 64; w <= (aLast - 1) / 64; ++w)
        aBits[w] &= ~rangeMask(w, aFirst, aLast);
}

/// Calls aEach with every bit in [aFirst, aLast) that aBits or, when given, aMore holds, in
/// increasing order, a word at a time.
template <class Each>
void forEachBit(Bits const& aBits, Bits const* aMore, std::uint32_t aFirst, std::uint32_t aLast,
                Each&& aEach) {
    if (aFirst >= aLast) return;
    for (std::size_t w = aFirst / 64; w <= (aLast - 1) / 64; ++w) {
        std::uint64_t word = aBits[w];
        if (aMore != nullptr) word |= (*aMore)[w];
        for (word &= rangeMask(w, aFirst, aLast); word != 0; word &= word - 1)
            aEach(static_cast<std::uint32_t>(w * 64 + std::countr_zero(word)));
    }
}

/// The definitions that reach a statement as it runs. A loop head keeps those that come by its
/// entry and by its back edge apart, since it evaluates its start and its step on one way only;
/// every other statement has only the first set.
struct Reaching {
    Bits fEntry;
    Bits fBack;
    bool fSplit = false;
};

/// Passes through a statement's events in order, calling aUse(event, reaching) at a use and
/// aDef(event, reaching) at a definition before it takes effect; reaching calls its argument with
/// each definition of the event's variable that reaches that point, in their numbered order.
template <class Use, class Def>
void pass(Facts const& aFacts, std::span<Event const> aEvents, Reaching& aReaching, Use&& aUse,
          Def&& aDef) {
    for (Event const& event : aEvents) {
        Bits* first = event.fWay == Way::OnBackEdge ? &aReaching.fBack : &aReaching.fEntry;
        Bits* second = event.fWay == Way::Always && aReaching.fSplit ? &aReaching.fBack : nullptr;
        std::uint32_t const from = aFacts.firstDef(event.fVar);
        std::uint32_t const to = aFacts.lastDef(event.fVar);
        auto reaching = [&](auto&& aEach) { forEachBit(*first, second, from, to, aEach); };
        if (event.fDef == Event::kUse) {
            aUse(event, reaching);
            continue;
        }
        aDef(event, reaching);
        for (Bits* bits : {first, second}) {
            if (bits == nullptr) continue;
            clearRange(*bits, from, to);
            set(*bits, event.fDef);
        }
    }
}

/// A statement that leads into another, and whether it leads into input port 1, which is a loop
/// head's back edge.
struct Pred {
    std::uint32_t fStmt;
    bool fBack;
};

/// What reaches a statement from its predecessors; for a loop head (aSplit), by each way apart.
void gather(std::vector<Pred> const& aPreds, Bits const& aOut, bool aSplit, Reaching& aReaching) {
    aReaching.fSplit = aSplit;
    std::fill(aReaching.fEntry.begin(), aReaching.fEntry.end(), 0);
    if (aSplit) std::fill(aReaching.fBack.begin(), aReaching.fBack.end(), 0);
    for (Pred const& pred : aPreds) {
        Bits& into = pred.fBack && aSplit ? aReaching.fBack : aReaching.fEntry;
        std::uint64_t const* from = aOut.data() + std::size_t{pred.fStmt} * into.size();
        for (std::size_t w = 0; w < into.size(); ++w) into[w] |= from[w];
    }
}

} // namespace

UseDef::UseDef(Cfg* aCfg, UseDefParams const& aParams) : fCfg(aCfg), fParams(aParams) {
    CG_ASSERT(aCfg != nullptr);
    CG_ASSERT((aParams.fChainsMode == 1 || aParams.fChainsMode == 8) && aParams.fMode == 1 &&
              aParams.fIgnoreAliases);
    fDefsOfUse.reserve(aParams.fInitialMapSize);
    fOverwritesOfDef.reserve(aParams.fInitialMapSize);
}

void UseDef::doit() {
    fLinks.clear();
    fDefsOfUse.clear();
    fOverwritesOfDef.clear();
    Facts const facts(fCfg, fParams.fVarMap);
    std::vector<Stmt*> const& stmts = facts.stmts();
    std::size_t const words = (facts.numDefs() + 63) / 64;

    // A loop head's input port 1 is its back edge.
    // The graph's edges are read once; the successors of a statement are those that follow it.
    std::vector<std::vector<Pred>> preds(stmts.size());
    std::vector<std::uint32_t> succs;
    std::vector<std::uint32_t> firstSucc(stmts.size() + 1, 0);
    std::vector<bool> split(stmts.size(), false);
    for (std::uint32_t s = 0; s < stmts.size(); ++s) {
        split[s] = AbstractForEntryStmt::isa(stmts[s]);
        firstSucc[s] = static_cast<std::uint32_t>(succs.size());
        for (std::uint32_t port = 0; port < stmts[s]->numOutPorts(); ++port) {
            Edge* edge = stmts[s]->outPort(port)->edge();
            std::uint32_t target = 0;
            if (edge != nullptr && edge->dstStmt() != nullptr &&
                facts.indexOf(edge->dstStmt(), target)) {
                preds[target].push_back({s, edge->dst()->index() == 1});
                succs.push_back(target);
            }
        }
    }
    firstSucc[stmts.size()] = static_cast<std::uint32_t>(succs.size());

    // The walk's order is depth first from the start, so most statements come after their
    // predecessors and few rounds settle the sets.
    // What leaves each statement: its words, statement after statement, in one array.
    Bits out(stmts.size() * words, 0);
    std::vector<std::uint32_t> work;
    std::vector<bool> queued(stmts.size(), true);
    for (std::uint32_t s = static_cast<std::uint32_t>(stmts.size()); s-- > 0;) work.push_back(s);
    Reaching reaching{Bits(words, 0), Bits(words, 0)};
    auto const ignore = [](Event const&, auto&&) {};
    while (!work.empty()) {
        std::uint32_t const s = work.back();
        work.pop_back();
        queued[s] = false;
        gather(preds[s], out, split[s], reaching);
        pass(facts, facts.events(s), reaching, ignore, ignore);
        if (reaching.fSplit)
            for (std::size_t w = 0; w < words; ++w) reaching.fEntry[w] |= reaching.fBack[w];
        std::uint64_t* outOfS = out.data() + std::size_t{s} * words;
        if (std::equal(reaching.fEntry.begin(), reaching.fEntry.end(), outOfS)) continue;
        std::copy(reaching.fEntry.begin(), reaching.fEntry.end(), outOfS);
        for (std::uint32_t i = firstSucc[s]; i < firstSucc[s + 1]; ++i) {
            std::uint32_t const target = succs[i];
            if (queued[target]) continue;
            queued[target] = true;
            work.push_back(target);
        }
    }

    // The chains, from the definitions that reach each statement, applied event by event. The
    // statements and their events come in the order in which the definitions are numbered, so
    // each list of overwriting definitions grows in that order without repeats.
    std::vector<std::vector<std::uint32_t>> overwrites(facts.numDefs());
    auto chain = [&](auto&& aEach) -> Link const* {
        Link const* first = nullptr;
        Link* last = nullptr;
        aEach([&](std::uint32_t aDef) {
            Link& link = fLinks.emplace_back(Link{facts.defNode(aDef), nullptr});
            if (last != nullptr)
                last->fNext = &link;
            else
                first = &link;
            last = &link;
        });
        return first;
    };
    for (std::uint32_t s = 0; s < stmts.size(); ++s) {
        gather(preds[s], out, split[s], reaching);
        pass(
            facts, facts.events(s), reaching,
            [&](Event const& aUse, auto&& aReaching) { fDefsOfUse[aUse.fNode] = chain(aReaching); },
            [&](Event const& aDef, auto&& aReaching) {
                aReaching(
                    [&](std::uint32_t aEarlier) { overwrites[aEarlier].push_back(aDef.fDef); });
            });
    }
    for (std::uint32_t d = 0; d < facts.numDefs(); ++d)
        fOverwritesOfDef[facts.defNode(d)] = chain([&](auto&& aAdd) {
            for (std::uint32_t later : overwrites[d]) aAdd(later);
        });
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
