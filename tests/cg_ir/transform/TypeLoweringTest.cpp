/*
 * Checks how types are replaced: a lowering is asked about a type, and types built around a
 * replaced one are rebuilt while the rest keep their identity. TableLowering answers from a map,
 * and results are compared by pointer, which works because pointers, matrices and function types
 * are interned. Structs and unions are declared anew instead, so their tests look at cycles, scope
 * order, flags and tags. The last test applies a lowering to a scope with functions, variables and
 * a constant. A lowering remembers its results, so its map must be filled before a type is first
 * lowered.
 */
#include "cg_ir/transform/TypeLowering.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Symbol.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTable.hpp"
#include "foundation/MemPool.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using CG::Type;

/// Replaces the types of a table: matrices and aggregates through the lowering of their class,
/// others as they are. Counts what it is asked.
class TableLowering : public CG::TypeLowering {
public:
    // aLowerInsides decides whether a type given as a replacement is itself searched for types to
    // replace.
    explicit TableLowering(CG::Ctx* aCtx, bool aLowerInsides = true)
        : TypeLowering(aCtx, nullptr, LoweredTypesMap::internal(),
                       AllowLoweringLoweredTypes(aLowerInsides)) {}

    // Returning nullptr says only that this very type has no replacement. It is still rebuilt if
    // one of its parts changes, as a pointer to int16 is.
    CG::TypeBuilder* lowerType(Type* aType) override {
        // Counted before the lookup, so types without a replacement are counted as well.
        ++fAsked[aType];
        auto it = fReplacements.find(aType);
        if (it == fReplacements.end()) return nullptr;
        Type* to = it->second;
        // The class of the replacement decides, not that of aType. Going through lower lets the
        // contents of the replacement be replaced in turn.
        if (CG::StaticMatrixType::isa(to)) return lower(static_cast<CG::StaticMatrixType*>(to));
        if (CG::StructType::isa(to)) return lower(static_cast<CG::StructType*>(to));
        return pool()->make<CG::ExistingTypeBuilder>(to);
    }

    std::unordered_map<Type*, Type*> fReplacements;
    std::unordered_map<Type*, int> fAsked;
};

// Members are initialised in the order of their declaration, and the later ones use fCtx directly
// or through fTypes, so the order must be kept.
struct Fixture : ::testing::Test {
    CG::Ctx fCtx;
    CG::TypeFactory fTypes{&fCtx};
    Type* fInt16 = fTypes.sint16Type();
    Type* fInt32 = fTypes.sint32Type();
    Type* fDouble = fTypes.doubleType();
    TableLowering fLowering{&fCtx};

    // Every test of the fixture starts with int16 replaced by int32; a test adds further entries
    // itself.
    Fixture() { fLowering.fReplacements[fInt16] = fInt32; }
    CG::PointerType* ptr(Type* aType) const { return fTypes.pointerType(aType); }
};

using TypeLoweringTest = Fixture;

TEST_F(TypeLoweringTest, RebuildsEveryInternedTypeAroundAReplacedOneAndKeepsTheOthers) {
    CG::TypeTable& table = fCtx.typeTable();
    CG::SymbolicSize* none = nullptr;
    struct Row {
        char const* fCase;
        Type* fBefore;
        Type* fAfter;
    };
    // Both columns come from the same factories, so a correct result has the same address as the
    // expected type. Shape, flags and the variadic marker must survive the change of the element
    // or parameter type, and the untouched rows must give back the very same object.
    Row const rows[] = {
        {"pointer", ptr(ptr(fInt16)), ptr(ptr(fInt32))},
        {"read-only", fTypes.makeReadOnly(fInt16), fTypes.makeReadOnly(fInt32)},
        {"row-major matrix with flags",
         table.staticMatrix(fInt16, {2, 3}, false, {true, false}, {none, none}),
         table.staticMatrix(fInt32, {2, 3}, false, {true, false}, {none, none})},
        {"dynamic matrix", fTypes.dynamicMatrixType(fInt16, {7}, {true}),
         fTypes.dynamicMatrixType(fInt32, {7}, {true})},
        {"complex", fTypes.complexType(fInt16), fTypes.complexType(fInt32)},
        {"function", fTypes.fcnType({fDouble, fInt16}, {ptr(fInt16)}),
         fTypes.fcnType({fDouble, fInt32}, {ptr(fInt32)})},
        {"variadic function", fTypes.fcnType({fInt16}, {}, true),
         fTypes.fcnType({fInt32}, {}, true)},
        {"matrix of functions", fTypes.matrixType(fTypes.fcnType({fInt16}, {}), {2}),
         fTypes.matrixType(fTypes.fcnType({fInt32}, {}), {2})},
        {"untouched pointer", ptr(fDouble), ptr(fDouble)},
        {"untouched function", fTypes.fcnType({fDouble}, {fDouble}),
         fTypes.fcnType({fDouble}, {fDouble})},
        {"opaque pointer", fTypes.opaquePointerType("H"), fTypes.opaquePointerType("H")},
    };
    for (Row const& row : rows)
        EXPECT_EQ(fLowering.lowered(row.fBefore), row.fAfter)
            << row.fCase << ": " << fLowering.lowered(row.fBefore)->toString();
}

TEST_F(TypeLoweringTest, DeclaresStructuresThatReachAReplacementAnewAndEndsOnCycles) {
    CG::Scope* global = fCtx.globalScope();
    // S points to itself; A and B point to each other; K points to itself and reaches nothing
    // replaced; T holds a K and an S.
    CG::StructType* s = fTypes.structType("S", global);
    s->addField("x", fInt16);
    // The struct exists before its fields are added, which is what lets it refer to itself.
    s->addField("next", ptr(s));
    CG::StructType* a = fTypes.structType("A", global);
    CG::StructType* b = fTypes.structType("B", global);
    a->addField("b", ptr(b));
    b->addField("a", ptr(a));
    b->addField("v", fInt16);
    CG::StructType* k = fTypes.structType("K", global);
    k->addField("self", ptr(k));
    k->addField("d", fDouble);
    CG::UnionType* t = fTypes.unionType("T", global);
    t->addField("k", k);
    t->addField("s", ptr(s));

    // Lowered from the outside in, the pointer first.
    Type* newPointer = fLowering.lowered(ptr(s));
    auto* newS = static_cast<CG::StructType*>(fLowering.lowered(s));
    ASSERT_NE(newS, nullptr);
    EXPECT_NE(newS, s);
    // The pointer lowered first and the struct asked for afterwards must agree on one new S.
    EXPECT_EQ(newPointer, ptr(newS));
    EXPECT_STREQ(newS->name(), "S");
    EXPECT_EQ(newS->scope(), global);
    ASSERT_EQ(newS->numFields(), 2);
    EXPECT_STREQ(newS->fieldName(1), "next");
    EXPECT_EQ(newS->fieldType(0), fInt32);
    EXPECT_EQ(newS->fieldType(1), ptr(newS));

    auto* newB = static_cast<CG::StructType*>(fLowering.lowered(b));
    auto* newA = static_cast<CG::StructType*>(fLowering.lowered(a));
    // A has no int16 of its own and changes only because it reaches the one in B. Each new struct
    // must then point to the other new one, not back to an old declaration.
    EXPECT_NE(newA, a);
    EXPECT_NE(newB, b);
    EXPECT_EQ(newA->fieldType(0), ptr(newB));
    EXPECT_EQ(newB->fieldType(0), ptr(newA));
    EXPECT_EQ(newB->fieldType(1), fInt32);

    // A cycle alone is no reason to rebuild: K reaches only itself and a double, so the same
    // object comes back.
    EXPECT_EQ(fLowering.lowered(k), k);
    auto* newT = fLowering.lowered(t);
    ASSERT_TRUE(CG::UnionType::isa(newT));
    EXPECT_NE(newT, t);
    EXPECT_EQ(static_cast<CG::UnionType*>(newT)->fieldType(0), k);
    EXPECT_EQ(static_cast<CG::UnionType*>(newT)->fieldType(1), ptr(newS));
    // New declarations are lowered already.
    EXPECT_EQ(fLowering.lowered(newS), newS);
}

TEST_F(TypeLoweringTest, TheScopeDeclaresARebuiltAggregateOnceInItsPlaceWithItsFlagAndTags) {
    CG::Scope* global = fCtx.globalScope();
    // Reaches nothing that is replaced, so it keeps its object and holds the first place in the
    // scope order.
    CG::StructType* before = fTypes.structType("Before", global);
    before->addField("d", fDouble);
    CG::StructType* s = fTypes.structType("S", global);
    s->addField("x", fInt16);
    CG::UnionType* u = fTypes.unionType("U", global);
    u->addField("s", s);
    // Only S gets the flag and the tag. U goes without, to show that neither spreads to the union
    // that contains S.
    s->setImported(true);
    fCtx.tags().set(s, CG::TagSourceLocation::category(),
                    std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{9, 1, 2, 0}));

    // U is lowered first although S comes before it in the scope: the order of lowering must not
    // become the order of declaration.
    Type* newU = fLowering.lowered(u);
    Type* newS = fLowering.lowered(s);
    ASSERT_NE(newS, s);
    ASSERT_NE(newU, u);
    std::vector<std::string> declarations;
    for (CG::Symbol* symbol : *global) {
        ASSERT_TRUE(CG::TypeDecl::isa(symbol));
        Type* declared = static_cast<CG::TypeDecl*>(symbol)->type();
        EXPECT_EQ(declared->scope(), global) << symbol->name();
        // An old type left in the scope shows up as a marked name and a second declaration as an
        // extra entry, so the one comparison of the list catches both.
        declarations.push_back(std::string(symbol->name()) +
                               (declared == s || declared == u ? " (old)" : ""));
    }
    EXPECT_EQ(declarations, (std::vector<std::string>{"Before", "S", "U"}));
    EXPECT_EQ(static_cast<CG::TypeDecl*>(global->findByName("S", CG::SymbolKind::TypeDecl))->type(),
              newS);
    EXPECT_EQ(static_cast<CG::TypeDecl*>(global->findByName("U", CG::SymbolKind::TypeDecl))->type(),
              newU);

    EXPECT_TRUE(newS->isImported());
    EXPECT_FALSE(newU->isImported());
    auto const* location = static_cast<CG::TagSourceLocation const*>(
        CG::GenericTag::getTag(&fCtx, newS, CG::TagSourceLocation::category()));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->location().fObjectId, 9U);
    EXPECT_EQ(CG::GenericTag::getTag(&fCtx, newU, CG::TagSourceLocation::category()), nullptr);
}

TEST_F(TypeLoweringTest, LowersTheInsidesOfAReplacementOnlyWhenAllowed) {
    Type* m = fTypes.matrixType(fTypes.sint8Type(), {2});
    Type* r = fTypes.matrixType(fInt16, {4});
    CG::StructType* from = fTypes.structType("From", fCtx.globalScope());
    CG::StructType* to = fTypes.structType("To", fCtx.globalScope());
    to->addField("v", fInt16);

    fLowering.fReplacements[m] = r;
    fLowering.fReplacements[from] = to;
    // This takes two steps: int8[2] is replaced by int16[4], whose element type is then replaced
    // by int32.
    EXPECT_EQ(fLowering.lowered(m), fTypes.matrixType(fInt32, {4}));
    Type* newTo = fLowering.lowered(from);
    ASSERT_TRUE(CG::StructType::isa(newTo));
    EXPECT_STREQ(newTo->name(), "To");
    EXPECT_EQ(static_cast<CG::StructType*>(newTo)->fieldType(0), fInt32);

    // A separate lowering with the same table, because fLowering has already remembered its
    // results. With the insides left alone, r and to come back as the given objects, int16
    // included.
    TableLowering asIs(&fCtx, false);
    asIs.fReplacements = fLowering.fReplacements;
    EXPECT_EQ(asIs.lowered(m), r);
    EXPECT_EQ(asIs.lowered(from), to);

    // A replacement that holds the type it replaces keeps it there: the chain ends.
    Type* pair = fTypes.matrixType(fDouble, {2});
    Type* triple = fTypes.matrixType(pair, {3});
    // double[2] becomes a matrix of three double[2]. Replacing the inner one again would nest
    // without end.
    fLowering.fReplacements[pair] = triple;
    EXPECT_EQ(fLowering.lowered(pair), triple);
}

TEST_F(TypeLoweringTest, AsksOnceForEachTypeAndRemembersWhatItMade) {
    Type* deep = ptr(ptr(fInt16));
    Type* first = fLowering.lowered(deep);
    EXPECT_EQ(fLowering.lowered(deep), first);
    EXPECT_EQ(fLowering.lowered(ptr(fInt16)), ptr(fInt32));
    EXPECT_EQ(fLowering.lowered(fTypes.fcnType({ptr(fInt16), fInt16}, {deep})),
              fTypes.fcnType({ptr(fInt32), fInt32}, {first}));
    for (auto const& [type, asked] : fLowering.fAsked) EXPECT_EQ(asked, 1) << type->toString();
    // The four are the pointer to a pointer, the pointer to int16, int16 itself and the function
    // type. int32 is not among them, so a replacement handed over as an existing type is not asked
    // about in turn.
    EXPECT_EQ(fLowering.fAsked.size(), 4U);
}

TEST_F(TypeLoweringTest, AsksTheInputHookOnlyForRebuiltFunctionTypes) {
    struct ByAddress : TableLowering {
        using TableLowering::TableLowering;
        // Receives the input type after its own lowering and decides what the rebuilt function
        // takes: int16 arrives here as int32 and leaves as a pointer to int32.
        Type* lowerFunctionTypeInput(CG::FcnType*, std::uint32_t, Type* aLowered) override {
            ++fInputsAsked;
            return CG::TypeFactory(ctx()).pointerType(aLowered);
        }
        int fInputsAsked = 0;
    } lowering(&fCtx);
    lowering.fReplacements[fInt16] = fInt32;
    // The double input has no replacement but still becomes a pointer, since the int16 beside it
    // forces the function type to be rebuilt. The output does not go through the hook and is plain
    // int32.
    EXPECT_EQ(lowering.lowered(fTypes.fcnType({fInt16, fDouble}, {fInt16})),
              fTypes.fcnType({ptr(fInt32), ptr(fDouble)}, {fInt32}));
    EXPECT_EQ(lowering.fInputsAsked, 2);
    Type* untouched = fTypes.fcnType({fDouble}, {});
    // No part of this type is replaced, so it is not rebuilt and the count of hook calls stays at
    // 2.
    EXPECT_EQ(lowering.lowered(untouched), untouched);
    EXPECT_EQ(lowering.fInputsAsked, 2);
}

TEST(TypedScopeLowering, SkipsPrunedSymbolsAndHandsChangedConstantsToTheValueLowering) {
    CG::Ctx ctx;
    // One reader for both functions puts them into the same context, so they share the interned
    // int16 and only the predicate tells them apart.
    QvTest::IrReader reader(&ctx);
    CG::Fcn* kept = reader.readFcn("in int16 u; int16 a;", "a = u;", "kept");
    CG::Fcn* lowered =
        reader.readFcn("in int16 u; int16 a; double d;", "a = u; d = 2.5;", "lowered");
    CG::TypeFactory types(&ctx);
    Type* int16 = types.sint16Type();
    TableLowering lowering(&ctx);
    lowering.fReplacements[int16] = types.sint32Type();
    lowering.fReplacements[types.doubleType()] = types.singleType();

    // Returning 2.5 whatever it is given is enough, because that is the single constant in the
    // functions read above. The constants it is asked about are kept for the checks at the end.
    struct Singles : CG::ValueLowering {
        explicit Singles(CG::Ctx* aCtx) : fCtx(aCtx) {}
        CG::Const* lowerValue(CG::Const* aValue, Type* aLoweredType) override {
            fAsked.push_back(aValue);
            return CG::ConstFactory(fCtx, nullptr).numericConst(aLoweredType, 2.5);
        }
        CG::Ctx* fCtx;
        std::vector<CG::Const*> fAsked;
    } values(&ctx);

    // Holds for kept alone, compared by address, so its signature, variables and body must all be
    // passed over.
    CG::PrunedSymbolsPredicate pruneKept = [&](CG::Symbol const* aSymbol) {
        return aSymbol == kept;
    };
    CG::TypedScopeLowering(&ctx, nullptr, ctx.globalScope(), &lowering, &values, pruneKept).lower();

    EXPECT_EQ(kept->inputType(0), int16);
    EXPECT_EQ(kept->localScope()->findVar("a")->type(), int16);
    // Pointers to int32 are ruled out too, since a node that refers to a variable, rather than
    // reading it, can have a pointer type.
    for (CG::Node* node : kept->cfg()->nodes())
        EXPECT_FALSE(node->type() == types.sint32Type() ||
                     node->type() == types.pointerType(types.sint32Type()))
            << node->type()->toString();

    EXPECT_EQ(lowered->inputType(0), types.sint32Type());
    EXPECT_EQ(lowered->localScope()->findVar("d")->type(), types.singleType());
    // The int16 assignments hold no constant and kept is skipped, so the double 2.5 is the only
    // one handed over.
    ASSERT_EQ(values.fAsked.size(), 1U);
    EXPECT_EQ(values.fAsked[0]->type(), types.doubleType());
    int singles = 0;
    for (CG::Node* node : lowered->cfg()->nodes()) {
        if (!CG::ConstExpr::isa(node)) continue;
        auto* value = static_cast<CG::ConstExpr*>(node)->value();
        // The old constant must be gone from the body, and the count after the loop expects the
        // new one in exactly one place.
        EXPECT_NE(value, values.fAsked[0]);
        singles += value->type() == types.singleType() ? 1 : 0;
    }
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(QvTest::verifyFcn(lowered), std::vector<std::string>{});
}

} // namespace
