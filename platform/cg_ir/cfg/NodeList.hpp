#pragma once
// The node list of a graph: its entries lie in blocks of a fixed size, so that the list holds at
// most one block more than it uses and never copies itself to grow.

#include <cstddef>
#include <memory>
#include <vector>

namespace CG {

class Node;

class NodeList {
public:
    static constexpr std::size_t kBlockEntries = 1024;

    std::size_t size() const { return fSize; }
    Node*& operator[](std::size_t aIndex) {
        return fBlocks[aIndex / kBlockEntries][aIndex % kBlockEntries];
    }
    Node* operator[](std::size_t aIndex) const {
        return fBlocks[aIndex / kBlockEntries][aIndex % kBlockEntries];
    }
    void push_back(Node* aNode) {
        if (fSize == fBlocks.size() * kBlockEntries)
            fBlocks.push_back(std::make_unique_for_overwrite<Node*[]>(kBlockEntries));
        (*this)[fSize++] = aNode;
    }
    /// Keeps the first aSize entries and gives back the blocks that held only later ones.
    void truncate(std::size_t aSize) {
        if (aSize >= fSize) return;
        fSize = aSize;
        fBlocks.resize((aSize + kBlockEntries - 1) / kBlockEntries);
    }

private:
    std::vector<std::unique_ptr<Node*[]>> fBlocks;
    std::size_t fSize = 0;
};

} // namespace CG
