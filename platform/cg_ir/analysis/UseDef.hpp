#pragma once
// Use-def chains hand out their links as singly linked lists of nodes.

namespace CG {

class Node;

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

    private:
        Link const* fLink;
    };
};

} // namespace CG
