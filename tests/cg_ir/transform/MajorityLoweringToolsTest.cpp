#include "cg_ir/transform/MajorityLoweringTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using CG::transform::MajorityLoweringTools;
using CG::transform::RemoveExistingFlipMajority;

/// b is column-major, d and e row-major; rv and rw take a row-major matrix, rc one it only reads.
constexpr char kDecls[] =
    "in double[2][2] b; in double[2][2] rowmajor d; in boolean c; out double[2][2] rowmajor e; "
    "out double x; out double[2][2] a; int32 i; "
    "fcn rv(double[2][2] rowmajor) -> (double); fcn rw(double[2][2] rowmajor*) -> (double); "
    "fcn rc(const double[2][2] rowmajor*) -> (double);";

/// b(0, 1) is 5 and b(1, 0) is 7, so that a matrix read in the wrong layout shows.
std::vector<QvTest::Value> inputs(CG::Ctx* aCtx) {
    QvTest::IrReader types(aCtx);
    QvTest::Value b = QvTest::Value::zero(types.readType("double[2][2]"));
    b.at({0, 1}) = QvTest::Value::floating(b.at({0, 1}).type(), 5.0);
    b.at({1, 0}) = QvTest::Value::floating(b.at({1, 0}).type(), 7.0);
    QvTest::Value d = QvTest::Value::zero(types.readType("double[2][2] rowmajor"));
    QvTest::Value c = QvTest::Value::integer(types.readType("boolean"), 1);
    return {b, d, c};
}

/// The callees read their matrix as C code would, in storage order: place 1 of a row-major
/// [2][2] is (0, 1). Given an address, they set place 2, (1, 0), to 9.
std::vector<QvTest::Value> run(CG::Fcn* aFcn) {
    QvTest::Evaluator run(aFcn->ctx());
    auto storageReader = [&run](std::vector<QvTest::Value> const& aInputs) {
        QvTest::Value const& given = aInputs.at(0);
        bool byAddress = given.kind() == QvTest::Value::Kind::Pointer;
        QvTest::Value copy = given;
        QvTest::Value& matrix = byAddress ? run.at(given) : copy;
        QvTest::Value place1 = matrix.elements()[1];
        if (byAddress) matrix.elements()[2] = QvTest::Value::floating(place1.type(), 9.0);
        return QvTest::Value::floating(place1.type(), place1.asDouble());
    };
    for (char const* name : {"rv", "rw", "rc"}) run.handle(name, storageReader);
    return run.call(aFcn, inputs(aFcn->ctx()));
}

struct Names {
    CG::Var* b;
    CG::Var* d;
    CG::Var* c;
    CG::Var* e;
    CG::Var* x;
    CG::Var* a;
    CG::Fcn* flip;
};

using Build = std::function<CG::Expr*(CG::CoreConstructionFacade&, Names const&)>;

/// A function of kDecls whose body is the one statement aBuild makes.
QvTest::ReadResult build(Build const& aBuild) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "");
    CG::Scope* io = read.fFcn->ioScope();
    Names names{io->findVar("b"), io->findVar("d"), io->findVar("c"), io->findVar("e"),
                io->findVar("x"), io->findVar("a"), nullptr};
    names.flip = CG::LibraryFcn::lookupConversion(
        read.fCtx.get(), CG::AlgorithmIntrinsic::FLIP_MAJORITY, names.b->type(), names.d->type());
    CG::CoreConstructionFacade facade(read.fFcn, nullptr);
    facade.appendExprS(aBuild(facade, names));
    return read;
}

struct Row {
    char const* fBefore;
    Build fBuild;
    char const* fAfter;
};

TEST(MajorityLoweringTools, RemovingFlipsKeepsThoseWhoseUserWantsTheOtherLayout) {
    std::vector<Row> const rows = {
        // The operands of element-wise operators take the layout of the result.
        {"e = flip_majority(b) + d;",
         [](CG::CoreConstructionFacade& f, Names const& n) {
             return f.assignE(n.e,
                              f.addE(f.callE(n.flip, {f.derefE(n.b)}), f.derefE(n.d), n.d->type()));
         },
         "e = flip_majority(b) + d;"},
        {"e = -flip_majority(b);",
         [](CG::CoreConstructionFacade& f, Names const& n) {
             return f.assignE(n.e, f.unaryMinusE(f.callE(n.flip, {f.derefE(n.b)})));
         },
         "e = -flip_majority(b);"},
        {"e = c ? flip_majority(b) : d;",
         [](CG::CoreConstructionFacade& f, Names const& n) {
             return f.assignE(n.e, f.conditionalE(f.derefE(n.c), f.callE(n.flip, {f.derefE(n.b)}),
                                                  f.derefE(n.d)));
         },
         "e = c ? flip_majority(b) : d;"},
        // A subscript reads by the matrix's own layout: nothing compares it, so the flip stays.
        {"x = (flip_majority(b))[0, 1];",
         [](CG::CoreConstructionFacade& f, Names const& n) {
             CG::Expr* subscripts[] = {f.targetIntE(0), f.targetIntE(1)};
             return f.assignE(n.x, f.matrixElementE(f.callE(n.flip, {f.derefE(n.b)}), subscripts));
         },
         nullptr},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = build(row.fBuild);
        std::string before = QvTest::bodyText(read.cfg());
        ASSERT_EQ(before, row.fBefore);
        std::vector<QvTest::Value> expected = run(read.fFcn);
        MajorityLoweringTools::makeMajorityTypeCorrect(read.fFcn,
                                                       RemoveExistingFlipMajority::Remove, nullptr);
        EXPECT_EQ(QvTest::bodyText(read.cfg()), row.fAfter != nullptr ? row.fAfter : before)
            << row.fBefore;
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBefore;
        std::vector<QvTest::Value> after = run(read.fFcn);
        ASSERT_EQ(after.size(), expected.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].toString(), expected[i].toString())
                << row.fBefore << ", output " << i;
    }
}

TEST(MajorityLoweringTools, PassesAnAddressOfTheOtherLayoutThroughATemporaryCopiedBack) {
    struct AddressRow {
        char const* fBody;
        /// Null where the printer has no notation for the graph: a loop with statements between
        /// its head and its test.
        char const* fAfter;
        /// x: what the callee answers, 5 when it reads b's (0, 1) where a row-major matrix
        /// holds it, or what a loop counts with that answer.
        double fX;
        /// a(1, 0) at the end: 9 when the callee's write comes back, b's 7 otherwise.
        double fWritten;
    };
    std::vector<AddressRow> const rows = {
        {"a = b; x = rv(&a);",
         "a = b; temp = flip_majority(a); x = rv(&temp); a = flip_majority(temp);", 5.0, 9.0},
        {"a = b; x = rw(&a);",
         "a = b; temp = flip_majority(a); x = rw(&temp); a = flip_majority(temp);", 5.0, 9.0},
        // What the callee only reads needs no copy-back.
        {"a = b; x = rc(&a);", "a = b; temp = flip_majority(a); x = rc(&temp);", 5.0, 7.0},
        // Both ways out of an if get the copy-back.
        {"a = b; if (rw(&a) > 0) { x = 5; }",
         "a = b; temp = flip_majority(a); if (rw(&temp) > 0) { a = flip_majority(temp); x = 5; } "
         "else { a = flip_majority(temp); }",
         5.0, 9.0},
        // The end of a loop is tested on entry and after every round; each test's write comes
        // back before the body and after the loop.
        {"a = b; for (i = 0; i < rw(&a); i += 1) { x = x + 1; }",
         "a = b; temp = flip_majority(a); for (i = 0; i < rw(&temp); i += 1) { a = "
         "flip_majority(temp); x = x + 1; temp = flip_majority(a); } a = flip_majority(temp);",
         5.0, 9.0},
        // The start is computed on entry only and the step on the way back only, but what
        // follows the head runs on both ways in: the body's reset of a is the last write.
        {"a = b; for (i = rw(&a); i < 10; i += 1) { a = b; x = x + 1; }", nullptr, 5.0, 7.0},
        {"a = b; for (i = 0; i < 10; i += rw(&a)) { x = x + 1; }", nullptr, 2.0, 9.0},
    };
    for (RemoveExistingFlipMajority mode :
         {RemoveExistingFlipMajority::Keep, RemoveExistingFlipMajority::Remove})
        for (AddressRow const& row : rows) {
            QvTest::ReadResult read = QvTest::readFcn(kDecls, row.fBody);
            MajorityLoweringTools::makeMajorityTypeCorrect(read.fFcn, mode, nullptr);
            if (row.fAfter != nullptr) {
                EXPECT_EQ(QvTest::bodyText(read.cfg()), row.fAfter) << row.fBody;
            }
            EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBody;
            std::vector<QvTest::Value> outputs = run(read.fFcn);
            ASSERT_EQ(outputs.size(), 3U);
            EXPECT_EQ(outputs[1].asDouble(), row.fX) << row.fBody;
            EXPECT_EQ(outputs[2].at({1, 0}).asDouble(), row.fWritten) << row.fBody;
            EXPECT_EQ(outputs[2].at({0, 1}).asDouble(), 5.0) << row.fBody;
        }
}

} // namespace

namespace {

TEST(MajorityLoweringTools, FindsRowMajorTypesInVariablesAndSignatures) {
    struct Row {
        char const* fDecls;
        bool fHas;
    };
    Row const rows[] = {
        {"double[2][2] a; int32 i; fcn g(double[3]) -> (double);", false},
        {"double[2][2] rowmajor a;", true},
        {"in double[2][2] rowmajor u;", true},
        {"double[2][2] rowmajor* p;", true},
        {"struct S { int32 k; complex<double>[2][3] rowmajor m; } s;", true},
        {"fcn r(int32, double[2][2] rowmajor*) -> ();", true},
        // A structure that points to itself is examined once.
        {"struct N { struct N* next; double[2][2] m; } n;", false},
        {"struct L { struct L* next; double[2][2] rowmajor m; } l;", true},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(row.fDecls, "");
        CG::Scope* scope = read.fCtx->globalScope();
        EXPECT_EQ(MajorityLoweringTools::scopeHasRowMajorTypes(scope, false), row.fHas)
            << row.fDecls;
        EXPECT_EQ(MajorityLoweringTools::scopeHasRowMajorTypes(scope, true), row.fHas)
            << row.fDecls;
    }
}

TEST(MajorityLoweringTools, CountsARowMajorExternalFunctionOnlyWhenAsked) {
    QvTest::ReadResult read = QvTest::readFcn("double[2][2] a;", "");
    CG::Scope* scope = read.fCtx->globalScope();
    CG::Fcn* external = CG::FcnBuilderEz(scope->createChild("external"), "ext")
                            .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                            .input("x", read.fFcn->localScope()->findVar("a")->type())
                            .create();
    EXPECT_FALSE(MajorityLoweringTools::scopeHasRowMajorTypes(scope, true));
    external->setMajorityMode(CG::FcnFlags::ExternalFcnMajorityModes::RowMajor);
    EXPECT_FALSE(MajorityLoweringTools::scopeHasRowMajorTypes(scope, false));
    EXPECT_TRUE(MajorityLoweringTools::scopeHasRowMajorTypes(scope, true));
    // An ordinary function's majority is no external layout.
    external->setFcnKind(CG::FcnKind::Ordinary);
    EXPECT_FALSE(MajorityLoweringTools::scopeHasRowMajorTypes(scope, true));
}

} // namespace
