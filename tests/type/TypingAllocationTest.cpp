// Typing a sum of two int32 values, once its types exist, takes no heap memory: the rules find
// every type they need in the context's tables and format no name.

#include "cg_ir/expr/Expr.hpp"
#include "support/CheckerRig.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gAllocations{0};
} // namespace

// Counts every allocation of the test program; the memory itself comes from malloc as usual.
void* operator new(std::size_t aBytes) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(aBytes != 0 ? aBytes : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* aMemory) noexcept { std::free(aMemory); }
void operator delete(void* aMemory, std::size_t) noexcept { std::free(aMemory); }

namespace {

TEST(TypingAllocations, ASumOfKnownIntegerTypesAllocatesNothing) {
    for (char const* expr : {"a + b", "a * b - a", "a < b", "a & b"}) {
        QvTest::CheckerRig rig;
        rig.typeExpr("int32 a, b;", expr);
        // A checker of its own, which remembers nothing yet; made before the count starts.
        QV::xform::QuorvelDomainTypeChecker checker(&rig.ctx(), &rig.coder(), &rig.services(),
                                                    false);
        CG::Expr* root = rig.root();
        CG::Type* before = root->type();
        std::size_t allocations = gAllocations.load();
        CG::Type* again = checker.expectedType(root);
        EXPECT_EQ(gAllocations.load() - allocations, 0U) << expr;
        EXPECT_EQ(again, before) << expr;
    }
}

} // namespace
