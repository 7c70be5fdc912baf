/*
 * Checks the order and name lookup of a scope's members, and how a function ties its parameters to
 * a scope of their own. The first group of tests shares a fixture that creates variables in a
 * child scope, then removes, appends and walks them. The second group builds functions through a
 * builder and changes the order of their parameters, which takes effect in the function once a
 * matching type is set.
 */
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/IrFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Copies the names in walking order, so a whole scope can be compared with one expected list.
Names namesOf(CG::Scope const* aScope) {
    Names names;
    for (CG::Symbol* symbol : *aScope) names.emplace_back(symbol->name());
    return names;
}

// Members are initialised in the order declared, so the context has to stand before the factory
// and the scope that are made from it.
struct Scopes : ::testing::Test {
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Scope* scope = ctx.globalScope()->createChild("block");
    CG::Var* var(char const* aName) {
        return CG::VarFactory(&ctx, scope).createVar(aName, types.sint32Type());
    }
};

TEST_F(Scopes, RepeatedNamesKeepTheirOrderAndALookupAnswersTheFirst) {
    CG::Var* first = var("temp");
    var("x");
    CG::Var* second = var("temp");
    var("cycle_counter");
    CG::Var* third = var("temp");
    EXPECT_EQ(namesOf(scope), (Names{"temp", "x", "temp", "cycle_counter", "temp"}));
    EXPECT_EQ(scope->size(), 5U);
    EXPECT_EQ(scope->findByName("temp"), first);
    EXPECT_EQ(scope->findByName("none"), nullptr);

    // Three members share the name here. Taking out the first moves the answer to the second,
    // taking out the last changes nothing, and the name is gone once the second leaves too.
    scope->remove(first);
    EXPECT_EQ(scope->findByName("temp"), second);
    scope->remove(third);
    EXPECT_EQ(scope->findByName("temp"), second);
    scope->remove(second);
    EXPECT_EQ(scope->findByName("temp"), nullptr);
    EXPECT_EQ(namesOf(scope), (Names{"x", "cycle_counter"}));
    // Removal clears the symbol's link to its scope but leaves the symbol usable, which the append
    // below relies on.
    EXPECT_EQ(first->scope(), nullptr);

    // A removed member may join again, now behind the others.
    scope->append(first);
    EXPECT_EQ(scope->findByName("temp"), first);
    EXPECT_EQ(namesOf(scope), (Names{"x", "cycle_counter", "temp"}));
}

TEST_F(Scopes, AVariableLookupPassesOverOtherMembersOfItsName) {
    // Creating a structure in a scope also puts a type declaration of its name there, ahead of the
    // variable that follows.
    CG::StructType* record = types.structType("S", scope);
    CG::Var* variable = var("S");
    EXPECT_EQ(scope->findByName("S")->symbolKind(), CG::SymbolKind::TypeDecl);
    EXPECT_EQ(static_cast<CG::TypeDecl*>(scope->findByName("S"))->type(), record);
    EXPECT_EQ(scope->findVar("S"), variable);
    EXPECT_EQ(record->scope(), scope);

    // The last member of a name leaves, and the next one queues behind the one before it.
    scope->remove(variable);
    EXPECT_EQ(scope->findVar("S"), nullptr);
    CG::Var* another = var("S");
    EXPECT_EQ(scope->findVar("S"), another);
}

TEST_F(Scopes, MembersAddedDuringAWalkAreWalked) {
    var("a");
    var("b");
    Names walked;
    CG::Symbol* previous = nullptr;
    for (CG::Symbol* symbol : *scope) {
        walked.emplace_back(symbol->name());
        // The limit of 3 ends the walk: a new member on every visit would keep it going forever.
        if (walked.size() <= 3) var(("made" + std::to_string(walked.size())).c_str());
        // Members already passed may go.
        if (previous != nullptr && walked.size() % 2 == 0) scope->remove(previous);
        // Visits 2 and 4 remove the member before them: b removes a, and made2 removes made1. That
        // leaves b, made2 and made3.
        previous = symbol;
    }
    EXPECT_EQ(walked, (Names{"a", "b", "made1", "made2", "made3"}));
    EXPECT_EQ(namesOf(scope), (Names{"b", "made2", "made3"}));
}

TEST(FunctionScopes, TheGraphsScopeHoldsTheFunctionAndParametersFollowTheIoScope) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::FcnBuilder builder(ctx.globalScope(), "step");
    CG::Var* u = builder.createInput("u", types.doubleType());
    CG::Var* v = builder.createOutput("v", types.doubleType());
    CG::Var* w = builder.createInput("w", types.sint32Type());
    CG::Fcn* fcn = builder.create();
    EXPECT_EQ(fcn->cfg()->scope(), ctx.globalScope());
    EXPECT_EQ(ctx.globalScope()->findByName("step"), fcn);
    // The io scope keeps inputs and outputs mixed in creation order, while inputs() and outputs()
    // each pick their own kind from that order.
    EXPECT_EQ(namesOf(fcn->ioScope()), (Names{"u", "v", "w"}));
    EXPECT_EQ(fcn->inputs(), (std::vector<CG::Var*>{u, w}));
    EXPECT_EQ(fcn->outputs(), (std::vector<CG::Var*>{v}));
    EXPECT_EQ(fcn->fcnType(),
              types.fcnType({types.doubleType(), types.sint32Type()}, {types.doubleType()}));
}

TEST(FunctionScopes, ANewTypeTakesTheParametersInTheIoScopesPresentOrder) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::FcnBuilder builder(ctx.globalScope(), "g");
    CG::Var* y = builder.createInput("y", types.doubleType());
    CG::Var* a = builder.createInput("a", types.sint32Type());
    CG::Fcn* fcn = builder.create();
    CG::Scope* io = fcn->ioScope();
    // Putting y back at the end makes the scope's order a, y, while the function still has the
    // type (double, int32).
    io->remove(y);
    io->append(y);

    // A type that does not match the new order is refused.
    try {
        fcn->setTypeRehash(types.fcnType({types.doubleType(), types.sint32Type()}, {}));
        ADD_FAILURE() << "a type of the old order was taken";
    } catch (foundation::AssertionFailure const& failure) {
        // The text shows that the parameter check refused the type, not some other assertion.
        EXPECT_NE(failure.message().find("typeMatchesParameters"), std::string::npos)
            << failure.message();
    }
    // The reordered scope alone does not change inputs(); the list follows once a matching type
    // has been set below.
    EXPECT_EQ(fcn->inputs(), (std::vector<CG::Var*>{y, a}));
    CG::FcnTypeBuilder typeBuilder(fcn->scope(), fcn->pool());
    typeBuilder.addInput(a);
    typeBuilder.addInput(y);
    CG::FcnType* type = typeBuilder.create();
    EXPECT_EQ(type, types.fcnType({types.sint32Type(), types.doubleType()}, {}));
    fcn->setTypeRehash(type);
    EXPECT_EQ(fcn->inputs(), (std::vector<CG::Var*>{a, y}));
    EXPECT_EQ(fcn->type(), type);

    // The type is interned in the scope's context, so its pool must be that context's.
    CG::MemPool elsewhere;
    EXPECT_THROW(CG::FcnTypeBuilder(fcn->scope(), &elsewhere), foundation::AssertionFailure);
}

} // namespace
