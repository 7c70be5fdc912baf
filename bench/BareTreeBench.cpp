// The yardstick of the project: the cheapest post-order walk there is, over 40-byte nodes in an
// arena. Every IR benchmark states its cost per node as a multiple of this one.

#include "foundation/MemPool.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct BareNode {
    std::uint32_t fKind;
    std::uint32_t fNumKids;
    BareNode* fKids[2];
    BareNode* fParent;
    void* fPayload;
};
static_assert(sizeof(BareNode) == 40);

struct BareTree {
    CG::MemPool fPool;
    std::vector<BareNode*> fStatements;
    std::int64_t fNodes = 0;

    BareNode* node(std::uint32_t aKind, BareNode* aLeft = nullptr, BareNode* aRight = nullptr) {
        auto* n = fPool.make<BareNode>();
        *n = BareNode{aKind,
                      std::uint32_t(aLeft != nullptr) + std::uint32_t(aRight != nullptr),
                      {aLeft, aRight},
                      nullptr,
                      nullptr};
        for (BareNode* kid : {aLeft, aRight})
            if (kid != nullptr) kid->fParent = n;
        ++fNodes;
        return n;
    }
    BareNode* read() { return node(1103, node(1144)); }

    /// One statement of the shape v = (a + b) + (c + d): fourteen nodes, made leaf by leaf from
    /// left to right as in the IR's benchmarks.
    void addStatement() {
        BareNode* target = node(1144);
        BareNode* left = read();
        left = node(1054, left, read());
        BareNode* right = read();
        right = node(1054, right, read());
        BareNode* sum = node(1054, left, right);
        fStatements.push_back(node(1018, node(1055, target, sum)));
    }
};

void walk(benchmark::State& aState) {
    BareTree tree;
    while (tree.fNodes < aState.range(0)) tree.addStatement();
    struct Frame {
        BareNode* fNode;
        std::uint32_t fNext;
    };
    std::vector<Frame> stack;
    stack.reserve(64);
    for (auto _ : aState) {
        std::uint64_t sum = 0;
        for (BareNode* root : tree.fStatements) {
            stack.push_back({root, 0});
            while (!stack.empty()) {
                Frame& top = stack.back();
                if (top.fNext < top.fNode->fNumKids) {
                    BareNode* kid = top.fNode->fKids[top.fNext++];
                    stack.push_back({kid, 0});
                    continue;
                }
                sum += top.fNode->fKind;
                stack.pop_back();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    aState.SetItemsProcessed(static_cast<std::int64_t>(aState.iterations()) * tree.fNodes);
}

} // namespace

BENCHMARK(walk)->Name("BareTree/walk")->Arg(16384)->Arg(1048576);
