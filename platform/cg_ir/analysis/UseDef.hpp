#pragma once
// Use-def chains: the reaching definitions of a graph's variables, through branches and loops.
// Chains hand out their links as singly linked lists of nodes.
//
// A definition is the variable expression that an assignment of any kind, an increment, a
// decrement or a virtual assignment writes (its operand 0), an output of a multi-output call, or
// the index of a loop. A virtual assignment stores nothing: it stands for a value that the variable
// has from elsewhere, so that the writes it reaches can be found. Every
// other variable expression is a use, and so is the target of a compound assignment, an increment
// or a decrement, which read before they write. Within a statement, operands come before their
// parent; an assignment takes effect after its operands. A loop head reads its start only on
// entry and its step only on the way round, each before it sets the index, and the loop reads its
// end at every test, after the index is set. Aliases are ignored: a write through a pointer, a
// member or an element defines nothing and overwrites nothing.
//
// Building the chains costs the bit-vector work of the fixed point, a word at a time, and the
// size of the chains.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>

namespace CG {

class Cfg;
class Fcn;
class Node;
class Var;

class BasicUseDefInterface {
public:
    /// One link of a chain: a use or a definition, and the next link.
    struct Link {
        Node* fNode;
        Link const* fNext;
    };

    class NodeIterator {
    public:
        explicit NodeIterator(Link const* aFirst) : fLink(aFirst) {}
        bool hasCurrent() const { return fLink != nullptr; }
        Node* current() const { return fLink->fNode; }
        void advance() { fLink = fLink->fNext; }
        /// The links from the current one to the end.
        std::size_t size() const {
            std::size_t count = 0;
            for (Link const* link = fLink; link != nullptr; link = link->fNext) ++count;
            return count;
        }

    private:
        Link const* fLink;
    };
};

/// What a UseDef computes. Chains modes 1 and 8 with mode 1, the only ones, build the definitions
/// of every use and the definitions that overwrite every definition; aliases are always ignored.
/// The initial map size is how many uses and definitions to make room for at first.
struct UseDefParams {
    int fChainsMode = 1;
    int fMode = 1;
    bool fIgnoreAliases = true;
    std::size_t fInitialMapSize = 0;
    /// The variable under whose name a variable's uses and definitions are counted; a null
    /// answer leaves them out of the chains, which then cost only what the variables kept need.
    /// Empty: every variable counts as itself.
    std::function<Var*(Var*, Fcn*)> fVarMap = nullptr;
};

/// The chains of one graph, over the statements that its start reaches; computed by doit, by
/// iterating to a fixed point over the statements rather than by recursion.
class UseDef : public BasicUseDefInterface {
public:
    UseDef(Cfg* aCfg, UseDefParams const& aParams);
    UseDef(UseDef const&) = delete;
    UseDef& operator=(UseDef const&) = delete;

    void doit();

    /// The definitions that reach a use, in the order the walk met them; none for a node that is
    /// not a use of a reachable statement.
    NodeIterator defs(Node const* aUse) const;
    /// The definitions that overwrite a definition: those of the same variable that it reaches.
    NodeIterator def_def_invs(Node const* aDef) const;

private:
    Link const* find(std::unordered_map<Node const*, Link const*> const& aChains,
                     Node const* aNode) const;

    Cfg* fCfg;
    UseDefParams fParams;
    std::deque<Link> fLinks;
    std::unordered_map<Node const*, Link const*> fDefsOfUse;
    std::unordered_map<Node const*, Link const*> fOverwritesOfDef;
};

} // namespace CG
