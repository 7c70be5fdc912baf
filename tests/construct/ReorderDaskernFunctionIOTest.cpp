/*
 * Checks the transform that gives the inputs of a new function the order set by its old
 * counterpart and permutes the arguments of calls to match. A Rig declares old functions as
 * prototypes, reads new functions and callers from text, and stores the pairs as a memento in the
 * coder context. The transform takes that memento when it is constructed, so the pairs have to be
 * stored before a run. Tests then compare parameter order, function types and body text, and some
 * evaluate a caller before and after to show that its result stays the same.
 */
#include "construct/ReorderDaskernFunctionIO.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<CG::Fcn*, CG::Fcn*>>;

// Everything but fKTQ keeps its default, which is the plainest setting under which the transform
// is not skipped for a chart.
QV::cdr::CodingSettings const kKtq{.fKTQ = true};

/// Old functions as prototypes, new functions and their callers read from text, all in the global
/// scope; the transform runs on it.
struct Rig {
    // Comes first because the factory, the reader and the coder below are constructed with its
    // address and have to be destroyed before it.
    CG::Ctx fCtx;
    CG::TypeFactory fTypes{&fCtx};
    QvTest::IrReader fReader{&fCtx};
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder{&fCtx, kKtq};

    /// An old function whose parameters are all int32.
    CG::Fcn* old(std::string const& aName, Names const& aInputs, Names const& aOutputs) {
        // A name given in both lists makes an in-out parameter: the function then has an input and
        // an output of that name.
        CG::FcnBuilderEz builder(fCtx.globalScope(), aName);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        for (std::string const& input : aInputs) builder.input(input, fTypes.sint32Type());
        for (std::string const& output : aOutputs) builder.output(output, fTypes.sint32Type());
        return builder.create();
    }
    CG::Fcn* fcn(std::string const& aName, char const* aDecls, char const* aBody = "") {
        return fReader.readFcn(aDecls, aBody, aName);
    }

    /// Appends a parameter without a name to aFcn, as its last input when aIsInput, else as its
    /// last output.
    void addNameless(CG::Fcn* aFcn, bool aIsInput) {
        // The null name is the point here: such a parameter can't be matched by name.
        auto* var = fCtx.pool()->make<CG::Var>(&fCtx, nullptr, fTypes.sint32Type());
        // Read before the scope is changed, since the type is rebuilt from this count at the end.
        int const numInputs = aFcn->numInputs();
        if (aIsInput) {
            // The outputs follow the inputs in the input/output scope.
            std::vector<CG::Var*> outputs = aFcn->outputs();
            // The outputs were copied to a vector first, because this loop takes them out of the
            // scope.
            for (CG::Var* output : outputs) aFcn->ioScope()->remove(output);
            aFcn->ioScope()->append(var);
            for (CG::Var* output : outputs) aFcn->ioScope()->append(output);
        } else {
            aFcn->ioScope()->append(var);
        }
        // The count says how many leading scope members are inputs; the rest become outputs. For
        // f(a) -> (y), a nameless input gives a, _, y with 2 inputs, and a nameless output after
        // it gives a, _, y, _ with 2 still.
        aFcn->adjustTypeBasedOnIoScope(aIsInput ? numInputs + 1 : numInputs);
    }

    // Each pair is the old function first, then the new one. The coder context takes ownership of
    // the memento.
    void store(Pairs aPairs) {
        auto memento = std::make_unique<QV::xform::ReferenceParamsMemento>();
        memento->fFcnPairs = std::move(aPairs);
        fCoder.storeMemento(std::move(memento));
    }
    /// A run as the schedule makes it: through the registered factory.
    void run(CG::Scope* aScope) {
        auto const* factory = QV::xform::Dictionary::get().get("ReorderDaskernFunctionIO");
        // Each run constructs a new transform, which picks up whatever memento is stored at that
        // moment.
        factory->create(&fServices, &fCoder)->apply(aScope);
    }
    void run() { run(fCtx.globalScope()); }
};

/// The input/output scope's variables, once found to be the function's parameters in the order of
/// its type.
Names parameters(CG::Fcn* aFcn) {
    std::vector<CG::Var*> members;
    for (CG::Symbol* symbol : *aFcn->ioScope()) members.push_back(static_cast<CG::Var*>(symbol));
    std::vector<CG::Var*> declared = aFcn->inputs();
    declared.insert(declared.end(), aFcn->outputs().begin(), aFcn->outputs().end());
    // Catches a scope that was reordered without its inputs and outputs following, or the reverse.
    EXPECT_EQ(members, declared) << aFcn->name();
    std::vector<CG::Type*> inputTypes;
    for (CG::Var* input : aFcn->inputs()) inputTypes.push_back(input->type());
    // The function type is held apart from the scope, so reordered variables with a stale type
    // would show here. Parameters of equal type can't be told apart by this check.
    EXPECT_EQ(aFcn->fcnType()->inputs(), inputTypes) << aFcn->name();
    Names names;
    for (CG::Var* member : members) names.emplace_back(member->name());
    return names;
}

/// The body on one line, once the graph is found sound.
std::string text(CG::Fcn* aFcn) {
    // The verifier returns its findings as strings, so an empty list means that it found none.
    EXPECT_EQ(QvTest::verifyFcn(aFcn), std::vector<std::string>{}) << aFcn->name();
    return QvTest::bodyText(aFcn->cfg());
}

// Calls come in statement order and, within a statement, operands before the call that uses them.
std::vector<CG::CallExpr*> calls(CG::Fcn* aFcn) {
    std::vector<CG::CallExpr*> found;
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt)) found.push_back(call);
    return found;
}

// Compares addresses: the question is whether this very node is still in the graph's list, not
// whether an equal one is.
bool isListed(CG::Cfg* aCfg, CG::Node const* aNode) {
    for (CG::Node* node : aCfg->nodes())
        if (node == aNode) return true;
    return false;
}

TEST(ReorderDaskernFunctionIO, PutsPureInputsFirstThenOutputsInTheOldOrderAndPermutesTheCalls) {
    struct Row {
        Names fOldInputs;
        Names fOldOutputs;
        char const* fNewDecls;
        char const* fCall;
        Names fNewOrder;
        char const* fRewritten;
    };
    // In the first row p, q and r are passed for y, a and b. The old order asks for a, b and then
    // the output y, so the call becomes g(q, r, p). In the last row they stand for y2, a and y1,
    // and the old outputs y1, y2 decide the order of the two pointers.
    Row const rows[] = {
        {{"a", "b"},
         {"y"},
         "in int32* y; in int8 a; in int16 b;",
         "g(p, q, r);",
         {"a", "b", "y"},
         "g(q, r, p);"},
        // b is an in-out parameter: it sorts among the outputs, at its output position.
        {{"a", "b", "c"},
         {"y", "b"},
         "in int32* y; in int8 a; in int16* b; in uint8 c;",
         "g(p, q, r, s);",
         {"a", "c", "y", "b"},
         "g(q, s, p, r);"},
        {{"u", "v"},
         {"w"},
         "in int32* w; in int8 v; in int16 u;",
         "g(p, q, r);",
         {"u", "v", "w"},
         "g(r, q, p);"},
        {{"a"},
         {"y1", "y2"},
         "in int32* y2; in int8 a; in int16* y1;",
         "g(p, q, r);",
         {"a", "y1", "y2"},
         "g(q, r, p);"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fNewDecls);
        Rig rig;
        CG::Fcn* f = rig.old("f", row.fOldInputs, row.fOldOutputs);
        // The types differ from the int32 of the old function on purpose: parameters are matched
        // by name alone.
        CG::Fcn* g = rig.fcn("g", row.fNewDecls);
        // The arguments are of no matter to the order; they are all of one type here.
        CG::Fcn* step = rig.fcn("step", "int32 p, q, r, s;", row.fCall);
        // A node that compaction drops.
        CG::Expr* detached = rig.fReader.readExpr(step, "p + q");
        // The memento needs both functions to exist, while callers are found later by walking the
        // scope.
        rig.store({{f, g}});
        rig.run();

        EXPECT_EQ(parameters(g), row.fNewOrder);
        std::vector<CG::Type*> types;
        for (std::string const& name : row.fNewOrder)
            types.push_back(g->ioScope()->findVar(name)->type());
        // Each parameter keeps its own type and moves with it. The new function has no outputs, as
        // its results go through pointer inputs.
        EXPECT_EQ(g->type(), rig.fTypes.fcnType(types, {}));
        EXPECT_EQ(text(step), row.fRewritten);
        ASSERT_EQ(calls(step).size(), 1U);
        // The callee expression in the caller has a type of its own, which must change together
        // with the function's.
        EXPECT_EQ(calls(step)[0]->callee()->type(), g->type());
        // The unused node is gone, which shows that the graph of a rewritten caller was compacted.
        EXPECT_FALSE(isListed(step->cfg(), detached));
    }
}

TEST(ReorderDaskernFunctionIO, ACallerComputesWhatItDidBefore) {
    Rig rig;
    CG::Fcn* f = rig.old("f", {"a", "b"}, {"y"});
    // Subtraction is used because it is not symmetric: a and b passed the wrong way round would
    // change the result.
    CG::Fcn* g = rig.fcn("g", "in int32* y; in int32 a; in int32 b;", "*y = a - b;");
    CG::Fcn* step = rig.fcn("step", "in int32 p; in int32 q; out int32 r; int32 t;",
                            "g(&t, p, q); g(&r, t, q);");
    // Evaluates step with p = 9 and q = 2: the first call gives t = 9 - 2 = 7, the second r = 7 -
    // 2 = 5. A new evaluator for each call keeps state from one run out of the next.
    auto difference = [&] {
        QvTest::Evaluator run(&rig.fCtx);
        CG::Type* int32 = rig.fTypes.sint32Type();
        std::vector<QvTest::Value> outputs =
            run.call(step, {QvTest::Value::integer(int32, 9), QvTest::Value::integer(int32, 2)});
        return outputs.at(0).asInt();
    };
    EXPECT_EQ(difference(), 5);
    rig.store({{f, g}});
    rig.run();
    EXPECT_EQ(parameters(g), (Names{"a", "b", "y"}));
    EXPECT_EQ(text(step), "g(p, q, &t); g(t, q, &r);");
    EXPECT_EQ(difference(), 5);
}

TEST(ReorderDaskernFunctionIO, APairOfAnEarlierNewFunctionFollowsItsNewOrder) {
    // Pair by pair, g becomes g(a, b, y) first; h then takes g's inputs, all pure ones, in that
    // order, not in the order g had when the run began.
    Rig rig;
    CG::Fcn* f = rig.old("f", {"a", "b"}, {"y"});
    CG::Fcn* g = rig.fcn("g", "in int32* y; in int32 a; in int32 b;", "*y = a - b;");
    // The factor 10 makes the two inputs distinguishable in the result: a = 7 and b = 2 give 72,
    // swapped they would give 27.
    CG::Fcn* h = rig.fcn("h", "in int32 b; in int32* y; in int32 a;", "*y = a * 10 + b;");
    CG::Fcn* step = rig.fcn("step", "in int32 p; in int32 q; out int32 r; int32 t;",
                            "g(&t, p, q); h(q, &r, t);");
    auto result = [&] {
        QvTest::Evaluator run(&rig.fCtx);
        CG::Type* int32 = rig.fTypes.sint32Type();
        std::vector<QvTest::Value> outputs =
            run.call(step, {QvTest::Value::integer(int32, 9), QvTest::Value::integer(int32, 2)});
        return outputs.at(0).asInt();
    };
    // t = 9 - 2, r = t * 10 + 2.
    EXPECT_EQ(result(), 72);
    // g is the new function of the first pair and the old one of the second, so the order of the
    // pairs matters.
    rig.store({{f, g}, {g, h}});
    rig.run();
    EXPECT_EQ(parameters(g), (Names{"a", "b", "y"}));
    // Had h followed the order in which g was declared, this would be y, a, b.
    EXPECT_EQ(parameters(h), (Names{"a", "b", "y"}));
    EXPECT_EQ(text(step), "g(p, q, &t); h(t, q, &r);");
    EXPECT_EQ(result(), 72);
}

TEST(ReorderDaskernFunctionIO, AnOldParameterWithoutANameHasNoPlace) {
    Rig rig;
    CG::Fcn* f = rig.old("f", {"a"}, {"y"});
    // Turns f into one with two inputs and two outputs, of which only a and y have names. The
    // nameless ones must neither fail the lookup nor leave a gap, so g still gets two positions, 0
    // for a and 1 for y.
    rig.addNameless(f, true);
    rig.addNameless(f, false);
    CG::Fcn* g = rig.fcn("g", "in int32* y; in int32 a;");
    CG::Fcn* step = rig.fcn("step", "int32 p, q;", "g(p, q);");
    rig.store({{f, g}});
    rig.run();
    EXPECT_EQ(parameters(g), (Names{"a", "y"}));
    EXPECT_EQ(text(step), "g(q, p);");
}

TEST(ReorderDaskernFunctionIO, LeavesMultiOutputCallsAlone) {
    Rig rig;
    CG::Fcn* f = rig.old("f", {"a", "b"}, {"y"});
    CG::Fcn* g = rig.fcn("g", "in int32* y; in int32 a; in int32 b;");
    // Both calls have the same callee and arguments and differ only in form: the second is a
    // multi-output call with an empty list of outputs.
    CG::Fcn* step = rig.fcn("step", "int32 p, q, r;", "g(p, q, r); [] = g(p, q, r);");
    rig.store({{f, g}});
    rig.run();
    EXPECT_EQ(parameters(g), (Names{"a", "b", "y"}));
    EXPECT_EQ(text(step), "g(q, r, p); [] = g(p, q, r);");
}

TEST(ReorderDaskernFunctionIO, RewritesTheCallsOfEveryPairInTheFunctionsOfTheScopeOnly) {
    Rig rig;
    CG::Fcn* f1 = rig.old("f1", {"a", "b"}, {"y"});
    // The inputs are plain int32, not pointers: y goes last because f1 has it as an output, not
    // because of its type in g1.
    CG::Fcn* g1 = rig.fcn("g1", "in int32 y, a, b;");
    CG::Fcn* f2 = rig.old("f2", {"a"}, {"y", "z"});
    CG::Fcn* g2 = rig.fcn("g2", "in int32 z, y, a;");
    // Not a new function: its calls stay as they are, whatever its inputs are called.
    CG::Fcn* h = rig.fcn("h", "in int32 y, a, b;");
    CG::Fcn* step = rig.fcn("step", "int32 p, q, r;",
                            "g1(p, q, r); if (p > 0) { g2(p, q, r); } h(p, q, r); g1(r, q, p);");
    CG::Fcn* other = rig.fcn("other", "int32 p, q, r;", "g1(p, q, r);");
    // The chart's scope holds step; other stays in the global scope, outside the run.
    CG::Scope* chart = rig.fCtx.globalScope()->createChild("chart");
    // Taken out of one scope before it is put in the other, so that step is a member of a single
    // scope.
    rig.fCtx.globalScope()->remove(step);
    chart->append(step);
    // A pair named again sees the order that its first naming gives, and asks for no other.
    rig.store({{f1, g1}, {f2, g2}, {f1, g1}});
    rig.run(chart);

    // g1 and g2 are not in the chart's scope, yet they are reordered: the scope given to the run
    // limits which callers are rewritten, not which new functions change.
    EXPECT_EQ(parameters(g1), (Names{"a", "b", "y"}));
    EXPECT_EQ(parameters(g2), (Names{"a", "y", "z"}));
    EXPECT_EQ(parameters(h), (Names{"y", "a", "b"}));
    // Arguments follow the parameter they were passed for. In the last call r, q and p stand for
    // y, a and b, so the order a, b, y gives g1(q, p, r); g2 gets z, y, a as p, q, r and so
    // becomes g2(r, q, p). The call inside the branch is reached too.
    EXPECT_EQ(text(step), "g1(q, r, p); if (p > 0) { g2(r, q, p); } h(p, q, r); g1(q, p, r);");
    EXPECT_EQ(text(other), "g1(p, q, r);");
}

TEST(ReorderDaskernFunctionIO, ChangesNothingWithoutAnOrderToChange) {
    // None stores no memento at all, while Empty stores one without pairs. InOrder names a pair
    // whose order already fits, and NoInputs one whose functions take no parameters.
    enum class Memento { None, Empty, InOrder, NoInputs };
    for (Memento const memento :
         {Memento::None, Memento::Empty, Memento::InOrder, Memento::NoInputs}) {
        SCOPED_TRACE(static_cast<int>(memento));
        Rig rig;
        CG::Fcn* f = rig.old("f", {"a", "b"}, {"y"});
        CG::Fcn* g = rig.fcn("g", "in int32* y; in int8 a; in int16 b;");
        CG::Fcn* fNone = rig.old("f0", {}, {});
        CG::Fcn* gNone = rig.fcn("g0", "");
        CG::Fcn* gInOrder = rig.fcn("h", "in int8 a; in int16 b; in int32* y;");
        CG::Fcn* step = rig.fcn("step", "int32 p, q, r;", "g(p, q, r); h(p, q, r); g0();");
        // A node that no statement uses. It stays listed as long as the graph is not compacted,
        // which makes it a probe for work done without need.
        CG::Expr* detached = rig.fReader.readExpr(step, "p + q");
        CG::Type* inOrderType = gInOrder->type();
        switch (memento) {
        case Memento::None:
            break;
        case Memento::Empty:
            rig.store({});
            break;
        case Memento::InOrder:
            rig.store({{f, gInOrder}});
            break;
        case Memento::NoInputs:
            rig.store({{fNone, gNone}});
            break;
        }
        rig.run();

        // g would need reordering, but no pair names it here, so its order has to stay.
        EXPECT_EQ(parameters(g), (Names{"y", "a", "b"}));
        EXPECT_EQ(parameters(gInOrder), (Names{"a", "b", "y"}));
        // Compares the type object itself, taken before the run.
        EXPECT_EQ(gInOrder->type(), inOrderType);
        EXPECT_EQ(text(step), "g(p, q, r); h(p, q, r); g0();");
        // No graph was compacted.
        EXPECT_TRUE(isListed(step->cfg(), detached));
    }
}

TEST(ReorderDaskernFunctionIO, AFaultyPairOrCallStopsTheRunBeforeAnythingChanges) {
    // ArgumentCount is a fault in a caller; the others lie in the pair.
    enum class Fault {
        UnknownName,
        NamelessInput,
        RepeatedName,
        NewHasOutputs,
        NewTwice,
        ArgumentCount
    };
    struct Row {
        Fault fFault;
        char const* fFailure;
    };
    // The map::at rows look for the text of the standard exception for a missing key; the others
    // look for the condition of the assertion that failed.
    Row const rows[] = {
        {Fault::UnknownName, "map::at"},
        {Fault::NamelessInput, "map::at"},
        {Fault::RepeatedName, "Assertion failed: inputNameIsUnique"},
        {Fault::NewHasOutputs, "Assertion failed: !aNewFcn->outputs().hasCurrent()"},
        {Fault::NewTwice, "Assertion failed: insert.second"},
        {Fault::ArgumentCount, "Assertion failed: call->numInputs() == permutation.size()"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.fFailure);
        Rig rig;
        // A pair that would be reordered, first in the memento, with its call.
        CG::Fcn* f = rig.old("f", {"a", "b"}, {"y"});
        // Its order would change if the run handled the pairs one at a time and met the fault only
        // later.
        CG::Fcn* g = rig.fcn("g", "in int32* y; in int8 a; in int16 b;");
        CG::Type* gType = g->type();
        CG::Fcn* step = rig.fcn("step", "int32 p, q, r;", "g(p, q, r);");

        CG::Fcn* f2 = rig.old("f2", {"a", "b"}, {"y"});
        // Starts without parameters, so that each case below adds just those that make its fault.
        CG::Fcn* g2 = CG::FcnBuilder(rig.fCtx.globalScope(), "g2").create();
        std::pair<CG::Fcn*, CG::Fcn*> faulty{f2, g2};
        switch (row.fFault) {
        case Fault::UnknownName:
            g2->addInput("y", rig.fTypes.sint32Type());
            // f2 has a, b and y but no z, so the lookup of this name fails.
            g2->addInput("z", rig.fTypes.sint32Type());
            break;
        case Fault::NamelessInput:
            g2->addInput("y", rig.fTypes.sint32Type());
            // An old parameter without a name is passed over, but a new one has to have a place
            // and finds none.
            rig.addNameless(g2, true);
            break;
        case Fault::RepeatedName:
            g2->addInput("y", rig.fTypes.sint32Type());
            g2->addInput("a", rig.fTypes.sint32Type());
            g2->addInput("a", rig.fTypes.sint32Type());
            break;
        case Fault::NewHasOutputs:
            g2->addInput("a", rig.fTypes.sint32Type());
            // New functions return their results through inputs, so a real output breaks the
            // precondition.
            g2->addOutput("y", rig.fTypes.sint32Type());
            break;
        case Fault::NewTwice:
            // An order other than the one that the first pair gives g.
            faulty = {rig.old("f3", {"b", "a"}, {"y"}), g};
            break;
        case Fault::ArgumentCount:
            // Adds a second call to the body, with two arguments where the permutation of g has
            // three entries. The well-formed call before it must stay unchanged as well.
            rig.fReader.readBody(step, "g(p, q);");
            faulty = {f, g};
            break;
        }
        Pairs pairs{{f, g}};
        // With ArgumentCount the pair itself is in order and is already in the list; naming it
        // again would add nothing to the case.
        if (row.fFault != Fault::ArgumentCount) pairs.push_back(faulty);
        rig.store(pairs);
        std::string failure;
        try {
            rig.run();
        } catch (std::out_of_range const& error) {
            failure = error.what();
        } catch (foundation::AssertionFailure const& error) {
            failure = error.message();
        }
        // If nothing was thrown, the text is still empty and the search finds nothing, so a run
        // that passes unnoticed fails the test too.
        EXPECT_NE(failure.find(row.fFailure), std::string::npos) << failure;

        EXPECT_EQ(parameters(g), (Names{"y", "a", "b"}));
        EXPECT_EQ(g->type(), gType);
        std::string const calls =
            row.fFault == Fault::ArgumentCount ? "g(p, q, r); g(p, q);" : "g(p, q, r);";
        // The calls keep their arguments, including those of the first pair, so callers and
        // callees still agree after the failed run.
        EXPECT_EQ(text(step), calls);
    }
}

TEST(ReorderDaskernFunctionIO, TakesTheMementoOutOfTheCoderContext) {
    Rig rig;
    // Stores a memento without pairs. It is still an object, so a null from the fetches below
    // means that it was taken, not that none was stored.
    rig.store({});
    {
        // Construction alone takes the memento; apply is never called here.
        QV::xform::ReorderDaskernFunctionIO transform(&rig.fServices, &rig.fCoder);
        EXPECT_EQ(rig.fCoder.fetchMemento<QV::xform::ReferenceParamsMemento>(), nullptr);
    }
    // Asked again once the transform is gone: its destruction does not put the memento back.
    EXPECT_EQ(rig.fCoder.fetchMemento<QV::xform::ReferenceParamsMemento>(), nullptr);
}

TEST(ReorderDaskernFunctionIO, RunsForKtqCodeOfAChartOnTargetsWithoutARunTimeStructure) {
    struct Row {
        QV::cdr::CodingSettings fTarget;
        bool fWithChart;
        bool fSkipped;
    };
    // Each of the last three rows adds one flag to settings that would otherwise run, so that flag
    // alone accounts for the skip. The second row lacks only the chart and the third only fKTQ.
    Row const rows[] = {
        {kKtq, true, false},
        {kKtq, false, true},
        {{}, true, true},
        {{.fKTQ = true, .fDkStructTarget = true}, true, true},
        {{.fKTQ = true, .fCodingFlag33 = true}, true, true},
        {{.fKTQ = true, .fPLC = true}, true, true},
    };
    for (Row const& row : rows) {
        CG::Ctx ctx;
        host::HostServices services;
        QV::cdr::CtxCoder coder(&ctx, row.fTarget);
        QV::cdr::ChartCoder chartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
        // Rows without a chart leave the coder as constructed, with no chart coder attached.
        if (row.fWithChart) coder.setChartCoder(&chartCoder);
        auto const* factory = QV::xform::Dictionary::get().get("ReorderDaskernFunctionIO");
        // Asks the registered factory, as a run does, so the condition is checked without
        // constructing a transform. The streamed flags tell which row failed.
        EXPECT_EQ(factory->skip(&services, &coder), row.fSkipped)
            << row.fTarget.fKTQ << row.fTarget.fDkStructTarget << row.fTarget.fCodingFlag33
            << row.fTarget.fPLC << row.fWithChart;
    }
}

} // namespace
