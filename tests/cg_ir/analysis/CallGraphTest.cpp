#include "cg_ir/analysis/CallGraph.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The cycles in the graph's order, each as its members' names: "{a b} {c}".
std::string cyclesText(CG::CallGraph const& aGraph) {
    std::string text;
    for (auto const& entry : CG::ConstMapIterator(&aGraph.getCycles())) {
        text += text.empty() ? "{" : " {";
        for (std::int64_t i = 0; i < CG::ptr_xarray_size(entry.key); ++i)
            text += (i == 0 ? "" : " ") +
                    std::string(static_cast<CG::Fcn*>(CG::ptr_xarray_get(entry.key, i))->name());
        text += "}";
    }
    return text;
}

/// Functions of the global scope in the order of their first mention, each calling the functions
/// named after its colon: "a:b b:a c:" is a calling b, b calling a, and c calling nothing.
std::string cyclesOf(std::string const& aCalls) {
    CG::Ctx ctx;
    CG::Scope* scope = ctx.globalScope();
    auto fcnNamed = [&](std::string const& aName) {
        if (auto* fcn = static_cast<CG::Fcn*>(scope->findByName(aName))) return fcn;
        return CG::FcnBuilder(scope, aName).create();
    };
    std::istringstream words(aCalls);
    std::vector<std::pair<CG::Fcn*, std::string>> bodies;
    for (std::string word; words >> word;) {
        std::size_t colon = word.find(':');
        bodies.emplace_back(fcnNamed(word.substr(0, colon)), word.substr(colon + 1));
    }
    for (auto const& [caller, callees] : bodies) {
        CG::CoreConstructionFacade facade(caller, nullptr);
        for (char callee : callees) facade.appendExprS(facade.callE(fcnNamed({callee})));
    }
    return cyclesText(CG::CallGraph(scope));
}

TEST(CallGraph, CyclesAreTheStronglyConnectedSetsInMemberOrder) {
    struct Row {
        char const* fCalls;
        char const* fCycles;
    };
    for (Row const& row : std::vector<Row>{
             {"a:b b:c c:", ""},
             {"a:a", "{a}"},
             {"a:b b:a", "{a b}"},
             // Members in member order, not in call order; what only leads in stays out.
             {"c:a a:b b:c d:a", "{c a b}"},
             // Cycles in the order of their first members, though the later one finishes first.
             {"a:b b:ac c:d d:c", "{a b} {c d}"},
             {"x:x a:b b:a", "{x} {a b}"},
             // Repeated calls are one cycle; a function that calls itself inside a larger cycle
             // too.
             {"a:bbb b:ab", "{a b}"},
         }) {
        EXPECT_EQ(cyclesOf(row.fCalls), row.fCycles) << row.fCalls;
    }
}

TEST(CallGraph, FindsCallsInsideExpressionsBranchesAndMultiOutputCalls) {
    CG::Ctx ctx;
    QvTest::IrReader reader(&ctx);
    CG::Fcn* f = reader.readFcn("in int32 n; out int32 y; int32 b, c;", "", "f");
    CG::Fcn* g = reader.readFcn("in int32 n; out int32 y1, y2;", "", "g");
    reader.readFcn("in int32 n; out int32 y;", "y = n;", "h");
    reader.readBody(f, "if (n > 0) { [b, c] = g(n - 1); y = h(b) + 1; }");
    reader.readBody(g, "y1 = f(n) * 2;");
    // f and g reach each other; h, called from f, calls nothing.
    EXPECT_EQ(cyclesText(CG::CallGraph(ctx.globalScope())), "{f g}");
}

TEST(CallGraph, ANullScopeOrOneWithoutFunctionsHasNoCycles) {
    CG::Ctx ctx;
    EXPECT_EQ(cyclesText(CG::CallGraph(nullptr)), "");
    EXPECT_EQ(cyclesText(CG::CallGraph(ctx.globalScope())), "");
}

// A recursive search over these graphs would need a frame per function.
constexpr std::size_t kStackBytes = 256 * 1024;
constexpr int kLongChain = 100000;

void onSmallStack(std::function<void()> aWork) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    pthread_t thread;
    auto run = [](void* aWorkToRun) -> void* {
        (*static_cast<std::function<void()>*>(aWorkToRun))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &aWork), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

/// Function i calls function i + 1; the last calls the first when aClosed.
void buildChain(CG::Scope* aScope, bool aClosed) {
    std::vector<CG::Fcn*> fcns;
    for (int i = 0; i < kLongChain; ++i)
        fcns.push_back(CG::FcnBuilder(aScope, "f" + std::to_string(i)).create());
    for (int i = 0; i < kLongChain; ++i) {
        if (i + 1 == kLongChain && !aClosed) break;
        CG::CoreConstructionFacade facade(fcns[i], nullptr);
        facade.appendExprS(facade.callE(fcns[(i + 1) % kLongChain]));
    }
}

TEST(CallGraph, LongChainsAndLongCyclesNeedNoDeepStack) {
    for (bool closed : {false, true}) {
        CG::Ctx ctx;
        buildChain(ctx.globalScope(), closed);
        std::int64_t cycles = -1;
        std::int64_t members = -1;
        CG::Fcn* last = nullptr;
        onSmallStack([&] {
            CG::CallGraph graph(ctx.globalScope());
            cycles = 0;
            for (auto const& entry : CG::ConstMapIterator(&graph.getCycles())) {
                ++cycles;
                members = CG::ptr_xarray_size(entry.key);
                last = static_cast<CG::Fcn*>(CG::ptr_xarray_get(entry.key, members - 1));
            }
        });
        EXPECT_EQ(cycles, closed ? 1 : 0);
        if (closed) {
            EXPECT_EQ(members, kLongChain);
            EXPECT_EQ(last, ctx.globalScope()->last());
        }
    }
}

} // namespace
