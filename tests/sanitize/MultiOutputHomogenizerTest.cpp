#include "sanitize/MultiOutputHomogenizer.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "sanitize/MultiOutputFcnSpecializer.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"
#include "tag/CGStringTag.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using QV::xform::MultiOutputHomogenizer;
using QvTest::Value;

/// f answers x + 1 and x * 2.5; g answers x - 1 alone; ok answers its first input.
constexpr char kDecls[] = "fcn f(int32) -> (int32 y1, double y2); fcn g(int32) -> (int32 y); "
                          "fcn ok(int32, unknown) -> (int32); int32 a, c, d; double b; "
                          "int32[3] m; struct S { int32 x; double y; } s;";

void homogenize(CG::Fcn* aFcn, bool aEligible = true) {
    host::HostServices services;
    QV::cdr::CtxCoder coder(aFcn->ctx(), {});
    coder.setFcnInfo(aFcn, {.fEligibleForTransforms = aEligible});
    MultiOutputHomogenizer(&services, &coder).processFcn(aFcn);
}

/// What the prototypes of kDecls answer.
void handlePrototypes(QvTest::Evaluator& aRun, CG::Ctx* aCtx) {
    CG::Type* int32 = CG::TypeFactory(aCtx).sint32Type();
    CG::Type* real = CG::TypeFactory(aCtx).doubleType();
    aRun.handle("f", [int32, real](std::vector<Value> const& aArgs) {
        std::int64_t const x = aArgs.at(0).asInt();
        return Value::tuple(
            {Value::integer(int32, x + 1), Value::floating(real, static_cast<double>(x) * 2.5)});
    });
    aRun.handle("g", [int32](std::vector<Value> const& aArgs) {
        return Value::integer(int32, aArgs.at(0).asInt() - 1);
    });
    aRun.handle("ok", [](std::vector<Value> const& aArgs) { return aArgs.at(0); });
}

TEST(MultiOutputHomogenizer, EveryOutputGoesThroughAFreshLocalAndIsCopiedAfterTheStatement) {
    QvTest::expectRewrites(
        kDecls,
        {
            {"[a, b] = f(c);", "[y1, y2] = f(c); a = y1; b = y2;"},
            {"[m[2], s.x] = f(c);", "[y1, y2] = f(c); m[2] = y1; s.x = y2;"},
            {"[m[c + 1], b] = f(m[0]);", "[y1, y2] = f(m[0]); m[c + 1] = y1; b = y2;"},
            {"[a] = g(c);", "[y] = g(c); a = y;"},
            {"[a, b] = f(c); [d] = g(a);", "[y1, y2] = f(c); a = y1; b = y2; [y] = g(a); d = y;"},
            {"if (c > 0) { [a, b] = f(c); }", "if (c > 0) { [y1, y2] = f(c); a = y1; b = y2; }"},
            // A statement that branches gets the copies on every way out.
            {"if (ok(c, [a, b] = f(c))) { d = a; }",
             "if (ok(c, [y1, y2] = f(c))) { a = y1; b = y2; d = a; } else { a = y1; b = y2; }"},
            {"if (ok(c, [m[1], s.y] = f(c))) { d = 1; } else { d = 2; }",
             "if (ok(c, [y1, y2] = f(c))) { m[1] = y1; s.y = y2; d = 1; } else { m[1] = y1; "
             "s.y = y2; d = 2; }"},
            // Destinations beyond the callee's outputs, which only a reported call has, stay.
            {"[a, b, d] = f(c);", "[y1, y2, d] = f(c); a = y1; b = y2;"},
            {"a = g(c) + 1;", QvTest::unchanged},
        },
        [](CG::Fcn* aFcn) { homogenize(aFcn); });
}

TEST(MultiOutputHomogenizer, TheLocalsAreNamedAndTypedLikeTheOutputVariables) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "[a, b] = f(c); [m[0], s.y] = f(a);");
    homogenize(read.fFcn);
    std::vector<std::string> names;
    std::vector<CG::Type*> types;
    for (CG::Symbol* symbol : *read.fFcn->localScope()) {
        if (!CG::Var::isa(symbol)) continue;
        names.emplace_back(symbol->name());
        types.push_back(static_cast<CG::Var*>(symbol)->type());
    }
    CG::TypeFactory factory(read.fCtx.get());
    // Locals of kDecls first, then two for each call, last output first.
    ASSERT_GE(names.size(), 4U);
    std::vector<std::string> const added(names.end() - 4, names.end());
    std::vector<CG::Type*> const addedTypes(types.end() - 4, types.end());
    EXPECT_EQ(added, (std::vector<std::string>{"y2", "y1", "y2", "y1"}));
    EXPECT_EQ(addedTypes, (std::vector<CG::Type*>{factory.doubleType(), factory.sint32Type(),
                                                  factory.doubleType(), factory.sint32Type()}));
}

TEST(MultiOutputHomogenizer, TheCopiesCarryTheTagsOfTheCall) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "[a, b] = f(c);");
    QV::xform::tag::CGStringTag::registerCategory(read.fCtx.get());
    CG::MultiOutputCallExpr* call = nullptr;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        for (auto* found : CG::postOrder<CG::MultiOutputCallExpr>(stmt)) call = found;
    ASSERT_NE(call, nullptr);
    std::string text = "origin";
    QV::xform::tag::CGStringTag::setCGStringTag(call, text.data());
    homogenize(read.fFcn);

    auto tagOf = [](CG::Node* aNode) -> std::string {
        auto* tag = static_cast<QV::xform::tag::CGStringTag*>(
            CG::GenericTag::getTag(aNode->ctx(), aNode, QV::xform::tag::CGStringTag::category()));
        return tag != nullptr && tag->getString() != nullptr ? tag->getString() : "";
    };
    int copies = 0;
    for (CG::Stmt* stmt : CG::statements(read.cfg())) {
        if (!CG::ExprStmt::isa(stmt) || !CG::AssignExpr::isa(stmt->slot(0))) continue;
        auto* copy = static_cast<CG::AssignExpr*>(stmt->slot(0));
        EXPECT_EQ(tagOf(copy), "origin");
        EXPECT_EQ(tagOf(copy->slot(1)), "origin");
        // The destination keeps its own tags: none here.
        EXPECT_EQ(tagOf(copy->slot(0)), "");
        ++copies;
    }
    EXPECT_EQ(copies, 2);
}

TEST(MultiOutputHomogenizer, AnOutputThatTheCallDiscardsGoesToALocalWithoutACopy) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "[a, b] = f(c);");
    CG::MultiOutputCallExpr* call = nullptr;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        for (auto* found : CG::postOrder<CG::MultiOutputCallExpr>(stmt)) call = found;
    ASSERT_NE(call, nullptr);
    call->setSlot(1 + call->numInputs(), nullptr);
    homogenize(read.fFcn);
    ASSERT_TRUE(CG::VarExpr::isa(call->output(0)));
    CG::Var* local = static_cast<CG::VarExpr*>(call->output(0))->var();
    EXPECT_EQ(local->scope(), read.fFcn->localScope());
    EXPECT_STREQ(local->name(), "y1");
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "[y1, y2] = f(c); b = y2;");
    EXPECT_EQ(QvTest::verifyCfg(read.cfg()), std::vector<std::string>{});
}

TEST(MultiOutputHomogenizer, ACallWithFewerOutputsThanItsCalleeFailsBeforeItIsChanged) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "[a] = f(c);");
    std::string const before = QvTest::bodyText(read.cfg());
    std::size_t const locals = read.fFcn->localScope()->size();
    EXPECT_THROW(homogenize(read.fFcn), foundation::AssertionFailure);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), before);
    EXPECT_EQ(read.fFcn->localScope()->size(), locals);
    EXPECT_EQ(QvTest::verifyCfg(read.cfg()), std::vector<std::string>{});
}

TEST(MultiOutputHomogenizer, AFunctionNotEligibleOrWithoutInformation) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "[a, b] = f(c);");
    homogenize(read.fFcn, false);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "[a, b] = f(c);");

    host::HostServices services;
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    EXPECT_THROW(MultiOutputHomogenizer(&services, &coder).processFcn(read.fFcn),
                 foundation::AssertionFailure);
}

TEST(MultiOutputHomogenizer, IsSkippedWithoutAChartCoder) {
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("MultiOutputHomogenizer");
    ASSERT_NE(factory, nullptr);
    CG::Ctx ctx;
    host::HostServices services;
    QV::cdr::CtxCoder coder(&ctx, {});
    EXPECT_TRUE(factory->skip(&services, &coder));
    QV::cdr::ChartCoder chartCoder(QV::ir::Chart(new QV::ir::Chart::Impl()));
    coder.setChartCoder(&chartCoder);
    EXPECT_FALSE(factory->skip(&services, &coder));
}

/// The outputs of a run of aStep on x, with the prototypes of kDecls handled.
std::vector<Value> runStep(CG::Ctx* aCtx, CG::Fcn* aStep, std::int64_t aX) {
    QvTest::Evaluator run(aCtx);
    handlePrototypes(run, aCtx);
    return run.call(aStep, {Value::integer(CG::TypeFactory(aCtx).sint32Type(), aX)});
}

TEST(MultiOutputHomogenizer, SpecialisedAndHomogenisedCallsComputeWhatTheyDidBefore) {
    // A chart's step: a call of a multi-output function whose value is used once, one that
    // names a matrix element and a member, one whose statement branches, and one discarded.
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    QvTest::IrReader reader(&ctx);
    CG::Fcn* pair = reader.readFcn("in int32 x; out int32 y1; out double y2;",
                                   "y1 = x + 1; y2 = x * 2.5;", "pair");
    CG::Fcn* step = reader.readFcn(
        "in int32 x; out int32 r; out double q; out int32 w; out int32 e; int32[3] m; "
        "struct S { int32 x; double y; } s; int32 a; double b;",
        "r = pair(x); [m[1], s.y] = pair(r); q = s.y + m[1]; "
        "if (x > 2) { [a, b] = pair(x + 10); w = a; } else { w = 0; } pair(x); e = a;",
        "step");
    host::HostServices services;
    QV::cdr::CtxCoder coder(&ctx, {});
    QV::cdr::ChartCoder chartCoder(QV::ir::Chart(new QV::ir::Chart::Impl()));
    coder.setChartCoder(&chartCoder);
    for (CG::Fcn* fcn : {pair, step}) coder.setFcnInfo(fcn, {.fType = 2});

    auto runAll = [&] {
        std::vector<Value> all;
        for (std::int64_t x : {1, 5}) {
            QvTest::Evaluator run(&ctx);
            for (Value const& value : run.call(step, {Value::integer(types.sint32Type(), x)}))
                all.push_back(value);
        }
        return all;
    };
    std::vector<Value> const before = runAll();
    // x = 5: r = 6; pair(6) = (7, 15.0), q = 22; a = 16, w = 16; e = 16.
    ASSERT_EQ(before.size(), 8U);
    EXPECT_EQ(before[4], Value::integer(types.sint32Type(), 6));
    EXPECT_EQ(before[5], Value::floating(types.doubleType(), 22.0));
    EXPECT_EQ(before[6], Value::integer(types.sint32Type(), 16));
    EXPECT_EQ(before[7], Value::integer(types.sint32Type(), 16));

    QV::xform::MultiOutputFcnSpecializer(&services, &coder).apply(ctx.globalScope());
    EXPECT_EQ(runAll(), before);
    QV::xform::MultiOutputHomogenizer(&services, &coder).apply(ctx.globalScope());
    EXPECT_EQ(runAll(), before);
    EXPECT_EQ(services.errors().diagnostics().size(), 0U);
    for (CG::Symbol* symbol : *ctx.globalScope()) {
        if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr) {
            EXPECT_EQ(QvTest::verifyFcn(static_cast<CG::Fcn*>(symbol)), std::vector<std::string>{})
                << symbol->name();
        }
    }
}

TEST(MultiOutputHomogenizer, TheCopiesOnEveryWayOutKeepWhatEachPathComputes) {
    QvTest::ReadResult read = QvTest::readFcn(
        "fcn f(int32) -> (int32 y1, double y2); fcn ok(int32, unknown) -> (int32); in int32 c; "
        "out int32 a; out double b; out int32 d;",
        "if (ok(c, [a, b] = f(c))) { d = a; } else { d = 2; }");
    std::vector<Value> before;
    for (std::int64_t c : {0, 3})
        for (Value const& value : runStep(read.fCtx.get(), read.fFcn, c)) before.push_back(value);
    homogenize(read.fFcn);
    std::vector<Value> after;
    for (std::int64_t c : {0, 3})
        for (Value const& value : runStep(read.fCtx.get(), read.fFcn, c)) after.push_back(value);
    EXPECT_EQ(after, before);
    // c = 0 takes the else branch, where a and b must still hold f's outputs.
    CG::TypeFactory types(read.fCtx.get());
    ASSERT_EQ(before.size(), 6U);
    EXPECT_EQ(before[0], Value::integer(types.sint32Type(), 1));
    EXPECT_EQ(before[1], Value::floating(types.doubleType(), 0.0));
    EXPECT_EQ(before[2], Value::integer(types.sint32Type(), 2));
}

} // namespace

namespace {

constexpr char kRunDecls[] =
    "fcn f(int32) -> (int32 y1, double y2); fcn ok(int32, unknown) -> "
    "(int32); in int32 c; out int32 a; out double b; out int32 d; int32 i;";

/// a, b and d after a run of aBody on c = 0 and on c = 3.
std::vector<Value> runOnBoth(QvTest::ReadResult const& aRead) {
    std::vector<Value> all;
    for (std::int64_t c : {0, 3})
        for (Value const& value : runStep(aRead.fCtx.get(), aRead.fFcn, c)) all.push_back(value);
    return all;
}

TEST(MultiOutputHomogenizer, ACallThatALoopHeadOrAShortCutMayNotEvaluateKeepsTheDestinations) {
    struct Row {
        char const* fBody;
        /// a and d after a run on c = 3, from what the body computes.
        std::int64_t fA;
        std::int64_t fD;
    };
    Row const rows[] = {
        // The start is computed on entry only: the body's writes to a last.
        {"for (i = ok(0, [a, b] = f(c)); i < 3; i += 1) { a = a + 10; }", 34, 0},
        // The step is computed on the way back only: on entry a is still c.
        {"a = c; for (i = 0; i < 3; i += ok(1, [a, b] = f(i))) { d = d + a; }", 3, 6},
        // The end is computed by every test, the last one included.
        {"for (i = 0; i < ok(3, [a, b] = f(i)); i += 1) { d = d + a; }", 4, 6},
        {"a = 7; if (c < 0 && ok(1, [a, b] = f(c))) { d = 1; }", 7, 0},
        {"a = 7; if (c > 0 || ok(1, [a, b] = f(c))) { d = 1; }", 7, 1},
        {"a = 7; d = c > 0 ? 2 : ok(1, [a, b] = f(c));", 7, 2},
        {"a = 7; d = c > 0 ? ok(1, [a, b] = f(c)) : 2;", 4, 1},
        // Both: skipped on entry and not computed on the way back.
        {"a = 7; for (i = c < 0 && ok(0, [a, b] = f(c)); i < 2; i += 1) { d = d + a; }", 7, 14},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kRunDecls, row.fBody);
        std::vector<Value> const before = runOnBoth(read);
        ASSERT_EQ(before.size(), 6U) << row.fBody;
        EXPECT_EQ(before[3].asInt(), row.fA) << row.fBody;
        EXPECT_EQ(before[5].asInt(), row.fD) << row.fBody;
        homogenize(read.fFcn);
        EXPECT_EQ(runOnBoth(read), before) << row.fBody;
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBody;
    }
}

TEST(MultiOutputHomogenizer, ACallThatMayBeSkippedIsLeftAsItIs) {
    QvTest::expectRewrites(
        kDecls,
        {
            // A guard may be what makes the destination valid: m[c] is not touched unless c > 0.
            {"if (c > 0 && ok(1, [a, b] = f(c))) { d = 1; }", QvTest::unchanged},
            {"d = c > 0 ? ok(1, [m[c], s.y] = f(c)) : 2;", QvTest::unchanged},
            // The condition of ?: and the left operand of && are always computed.
            {"d = ok(1, [a, b] = f(c)) > 0 ? 1 : 2;",
             "d = ok(1, [y1, y2] = f(c)) > 0 ? 1 : 2; a = y1; b = y2;"},
            {"d = ok(1, [a, b] = f(c)) && c > 0;",
             "d = ok(1, [y1, y2] = f(c)) && c > 0; a = y1; b = y2;"},
        },
        [](CG::Fcn* aFcn) { homogenize(aFcn); });
}

} // namespace
