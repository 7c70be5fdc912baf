#include "construct/HoistUnboundedLegacyVarExprs.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;
using QvTest::Value;

/// x, y, nl and m are chart data without upper bounds, s holds one, b has bounds and p points to
/// an unbounded matrix; l is local to the function. All but nl are marked legacy.
constexpr char kDecls[] =
    "global double[<:?] x, y, nl; global double[<:?]* p; global double[:4] b; global "
    "double[<:?][:3] m; "
    "struct S { double[<:?] v; int32 w; }; global struct S s; double[<:?] l; in int32 a; int32 i; "
    "fcn f(int32) -> (double[<:?]); fcn e(int32) -> (double); fcn n(double[<:?]) -> (int32); "
    "fcn g(int32) -> (double[<:?]); fcn h(int32) -> (double[<:?] y1, double[<:?] y2); "
    "fcn c(double[<:?]) -> (double[<:?]);";

constexpr char const* kLegacy[] = {"x", "y", "b", "m", "s", "l", "p"};

CG::Fcn* global(CG::Fcn* aFcn, char const* aName) {
    return static_cast<CG::Fcn*>(aFcn->ctx()->globalScope()->findByName(aName));
}

/// Marks the legacy data and runs the transform, for simulation or another target; g is moved
/// into a scope of its own first.
void hoistIn(CG::Fcn* aFcn, bool aSimulation, bool aOnlyInSimulation) {
    host::HostServices services;
    for (char const* name : kLegacy) {
        CG::Var* var = aFcn->ctx()->globalScope()->findVar(name);
        if (var == nullptr) var = aFcn->localScope()->findVar(name);
        if (var != nullptr) services.lowering().markLegacyVar(var, aOnlyInSimulation);
    }
    CG::Scope* outer = aFcn->ctx()->globalScope();
    if (CG::Fcn* elsewhere = global(aFcn, "g")) {
        outer->remove(elsewhere);
        outer->createChild("library")->append(elsewhere);
    }
    QV::cdr::CodingSettings settings;
    settings.fSimulation = aSimulation;
    QV::cdr::CtxCoder coder(aFcn->ctx(), settings);
    QV::xform::HoistUnboundedLegacyVarExprs(&services, &coder).processFcn(aFcn);
}

QvTest::FcnRewrite hoist(bool aSimulation = true, bool aOnlyInSimulation = false) {
    return [=](CG::Fcn* aFcn) { hoistIn(aFcn, aSimulation, aOnlyInSimulation); };
}

TEST(HoistUnboundedLegacyVarExprs, ComputesACallIntoATempThatIsThenCopiedIntoTheVariable) {
    expectRewrites(kDecls,
                   {
                       {"x = f(a);", "temp = f(a); x = temp;"},
                       // The root of the target is the variable: the copy writes the same part.
                       {"x[i] = e(a);", "temp = e(a); x[i] = temp;"},
                       {"s.v = f(a);", "temp = f(a); s.v = temp;"},
                       {"m[i, 0] = e(a);", "temp = e(a); m[i, 0] = temp;"},
                       // Only the call whose value the assignment stores.
                       {"y = c(f(a));", "temp = c(f(a)); y = temp;"},
                       {"i = 1; x = f(a); i = 2;", "i = 1; temp = f(a); x = temp; i = 2;"},
                   },
                   hoist());
}

TEST(HoistUnboundedLegacyVarExprs, LeavesOtherDestinationsCalleesAndTargetsAlone) {
    expectRewrites(kDecls,
                   {
                       {"b = f(a);", unchanged},  // bounded
                       {"nl = f(a);", unchanged}, // not legacy
                       {"l = f(a);", unchanged},  // a local of the function
                       {"x = g(a);", unchanged},  // a callee of another scope
                       {"*p = f(a);", unchanged}, // through a pointer: no variable's memory
                       {"x = c(x);", "temp = c(x); x = temp;"},
                       {"f(a);", unchanged},
                       {"i = n(f(a));", unchanged},
                   },
                   hoist());
    // A variable that is legacy in simulation only counts in no other target.
    expectRewrites(kDecls, {{"x = f(a);", unchanged}}, hoist(false, true));
    expectRewrites(kDecls, {{"x = f(a);", "temp = f(a); x = temp;"}}, hoist(false, false));
}

TEST(HoistUnboundedLegacyVarExprs, LeavesAFunctionWithoutSuchWritesAndItsGraphUntouched) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "b = f(a); nl = f(a); [b, nl] = h(a);");
    std::uint32_t const flags = read.cfg()->flags();
    std::size_t const locals = read.fFcn->localScope()->size();
    hoistIn(read.fFcn, true, false);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "b = f(a); nl = f(a); [b, nl] = h(a);");
    EXPECT_EQ(read.cfg()->flags(), flags);
    EXPECT_EQ(read.fFcn->localScope()->size(), locals);
}

TEST(HoistUnboundedLegacyVarExprs, RoutesEachQualifyingOutputThroughATempCopiedBackLastFirst) {
    expectRewrites(kDecls,
                   {
                       {"[x, y] = h(a);", "[temp, temp] = h(a); y = temp; x = temp;"},
                       {"[b, y] = h(a);", "[b, temp] = h(a); y = temp;"},
                       {"[nl, l] = h(a);", unchanged},
                   },
                   hoist());
}

TEST(HoistUnboundedLegacyVarExprs, CopiesOnEveryWayOutAndSkipsCallsThatMayNotRun) {
    expectRewrites(
        kDecls,
        {
            {"if (n(x = f(a)) > 0) { i = 1; } else { i = 2; }",
             "if (n(temp = f(a)) > 0) { x = temp; i = 1; } else { x = temp; i = 2; }"},
            {"if (a > 0 && n(x = f(a)) > 0) { i = 1; }", unchanged},
            {"if (a > 0 || n(x = f(a)) > 0) { i = 1; }", unchanged},
            {"i = a > 0 ? n(x = f(a)) : 0;", unchanged},
            {"i = a > 0 ? 0 : n(x = f(a));", unchanged},
            // The left operand and the condition always run.
            {"if (n(x = f(a)) > 0 && a > 0) { i = 1; }",
             "if (n(temp = f(a)) > 0 && a > 0) { x = temp; i = 1; } else { x = temp; }"},
            {"i = n(x = f(a)) > 0 ? 1 : 2;", "i = n(temp = f(a)) > 0 ? 1 : 2; x = temp;"},
            // A loop's end is read by its test: the copy follows both of the test's ways.
            {"for (i = 0; i < n(x = f(a)); i += 1) { a = 1; }",
             "for (i = 0; i < n(temp = f(a)); i += 1) { x = temp; a = 1; } x = temp;"},
            // The start and the step are computed on one way in only, and no place after the
            // head follows that way alone.
            {"for (i = n(x = f(a)); i < 3; i += 1) { a = 1; }", unchanged},
            {"for (i = 0; i < 3; i += n(x = f(a))) { a = 1; }", unchanged},
            {"for (i = 0; i < 3; i += 1) { x = f(i); }",
             "for (i = 0; i < 3; i += 1) { temp = f(i); x = temp; }"},
            // A read of the target elsewhere in the statement would come before the copy.
            {"if (n(x = f(a)) < n(x)) { i = 1; }", unchanged},
            {"i = n(x = f(a)) + n(x);", unchanged},
            {"if (n(x = f(a)) < n(y)) { i = 1; }",
             "if (n(temp = f(a)) < n(y)) { x = temp; i = 1; } else { x = temp; }"},
        },
        hoist());
}

TEST(HoistUnboundedLegacyVarExprs, AnOutputThatIsNoAddressBreaksAnInvariant) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "[x, y] = h(a);", QvTest::Typing::None);
    EXPECT_THROW(hoistIn(read.fFcn, true, false), foundation::AssertionFailure);
}

/// f(k) is a vector of k elements, each k; n(v) is the size of v less 2; h(k) gives f(k) and
/// f(k + 1).
struct Stepper {
    explicit Stepper(CG::Fcn* aFcn) : fRun(aFcn->ctx()) {
        CG::Type* vector = global(aFcn, "f")->fcnType()->outputs()[0];
        auto made = [vector](std::int64_t aSize) {
            Value value = Value::variableSize(vector, {static_cast<std::uint64_t>(aSize)});
            for (Value& element : value.elements())
                element = Value::floating(element.type(), static_cast<double>(aSize));
            return value;
        };
        fRun.handle("f", [made](std::vector<Value> const& aIn) { return made(aIn[0].asInt()); });
        fRun.handle("h", [made](std::vector<Value> const& aIn) {
            return Value::tuple({made(aIn[0].asInt()), made(aIn[0].asInt() + 1)});
        });
        fRun.handle("n", [aFcn](std::vector<Value> const& aIn) {
            CG::Type* int32 = global(aFcn, "n")->fcnType()->outputs()[0];
            return Value::integer(int32, static_cast<std::int64_t>(aIn[0].sizes().at(0)) - 2);
        });
        fA = aFcn->ioScope()->findVar("a")->type();
    }
    /// The sizes of x and y and the value of i after a step with a = aA.
    std::string step(CG::Fcn* aFcn, std::int64_t aA) {
        fRun.call(aFcn, {Value::integer(fA, aA)});
        return fRun.global("x").toString() + " " + fRun.global("y").toString() + " i " +
               std::to_string(fRun.global("i").asInt());
    }
    QvTest::Evaluator fRun;
    CG::Type* fA = nullptr;
};

TEST(HoistUnboundedLegacyVarExprs, TheVariableHoldsTheCallsResultOnEveryPathAfterwards) {
    // i is made a chart datum here, so that the step's effect on it can be read.
    std::string const decls =
        std::string(kDecls).replace(std::string(kDecls).find("int32 i;"), 8, "global int32 i;");
    struct Case {
        char const* fBody;
        /// The size of x after a step with a = 1 and then one with a = 3.
        std::array<std::uint64_t, 2> fSizes;
    };
    for (Case const& row : {
             Case{"if (n(x = f(a)) > 0) { i = 1; } else { i = 2; }", {1, 3}},
             Case{"[x, y] = h(a); i = n(x) + n(y);", {1, 3}},
             // Left alone: x is written only when a > 2.
             Case{"if (a > 2 && n(x = f(a)) > 0) { i = 1; } else { i = 2; }", {0, 3}},
             // Left alone, each: i starts at a - 2 and the last round writes f(4); the step
             // writes f(a + 4) after the one round, which reads x as the entry left it.
             Case{"for (i = n(x = f(a)); i < 3; i += 1) { x = f(i + 2); }", {4, 4}},
             Case{"x = f(a); for (i = 0; i < 2; i += n(x = f(a + 4))) { y = x; }", {5, 7}},
             // Left alone: the second n reads the x that the first call wrote.
             Case{"if (n(x = f(a)) < n(x) + 1) { i = 1; } else { i = 2; }", {1, 3}},
         }) {
        SCOPED_TRACE(row.fBody);
        QvTest::ReadResult before = QvTest::readFcn(decls, row.fBody);
        QvTest::ReadResult after = QvTest::readFcn(decls, row.fBody);
        hoistIn(after.fFcn, true, false);
        EXPECT_EQ(QvTest::verifyFcn(after.fFcn), std::vector<std::string>{});
        Stepper original(before.fFcn);
        Stepper hoisted(after.fFcn);
        for (std::size_t run = 0; run < row.fSizes.size(); ++run) {
            std::int64_t const a = run == 0 ? 1 : 3;
            std::string const expected = original.step(before.fFcn, a);
            EXPECT_EQ(hoisted.step(after.fFcn, a), expected) << "a = " << a;
            EXPECT_EQ(hoisted.fRun.global("x").sizes(), std::vector<std::uint64_t>{row.fSizes[run]})
                << "a = " << a;
        }
    }
}

} // namespace
