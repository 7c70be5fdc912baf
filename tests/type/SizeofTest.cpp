/*
 * Checks that TransformSizeof replaces a call of a custom code function named "sizeof" by a size
 * expression over the type of its operand. The bodies are written with calls of szf; sizeofRewrite
 * points these at a newly made function named "sizeof", registers that function with a coder and
 * then runs the transform. A call that is left alone prints as sizeof(m) and a replaced one as
 * sizeof(double[3]), so only the text between the brackets tells them apart.
 */
#include "type/TransformSizeof.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/RewriteTable.hpp"
#include "tag/CGStringTag.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using QvTest::expectRewrites;

// The one declaration of szf serves calls with no operand, one or two, and q supplies an operand
// whose type is unknown.
constexpr char kDecls[] = "double[3] m; double y; unknown q; uint32 n; int32 k; "
                          "fcn szf(double, ...) -> (uint32);";

struct SizeofRun {
    bool fCustomCode = true;
    /// The type that the first call's operand is given; left as read when null.
    CG::Type* (*fOperandType)(CG::Ctx*) = nullptr;
};

/// The calls of szf become calls of a function named "sizeof", custom code unless told
/// otherwise, the way the chart coder declares what chart code calls by that name.
QvTest::FcnRewrite sizeofRewrite(SizeofRun aRun = {}) {
    // The settings are captured by value because the returned function is called after
    // sizeofRewrite has ended.
    return [aRun](CG::Fcn* aFcn) {
        CG::Ctx* ctx = aFcn->ctx();
        CG::TypeFactory types(ctx);
        CG::Fcn* sizeOf = CG::FcnBuilderEz(ctx->globalScope(), "sizeof")
                              .input("x", types.doubleType())
                              .output("n", types.targetUintType())
                              .create();
        QV::cdr::CtxCoder coder(ctx, {});
        coder.setFcnInfo(sizeOf, {.fIsCustomCodeFcn = aRun.fCustomCode});
        bool first = true;
        for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt)) {
                // The callee is swapped after the body has been read, so a call such as szf(m, y)
                // keeps both inputs although the new function declares a single one.
                call->setCalleeFcn(sizeOf);
                // The flag is shared by all statements, so only the first call of the whole
                // function gets the given type. That call needs at least one operand when a type
                // is given.
                if (first && aRun.fOperandType != nullptr)
                    call->input(0)->setType(aRun.fOperandType(ctx));
                first = false;
            }
        host::HostServices services;
        QV::xform::TransformSizeof(&services, &coder).processFcn(aFcn);
    };
}

TEST(TransformSizeof, ACustomCodeSizeofOfOneTypedOperandBecomesTheSizeOfItsType) {
    // Calls are replaced wherever they stand, in a sum or a condition as well as alone on the
    // right-hand side. The last three rows stay calls, because they have two operands, an operand
    // of unknown type and no operand.
    expectRewrites(kDecls,
                   {
                       {"n = szf(m);", "n = sizeof(double[3]);"},
                       {"n = szf(m) + szf(y);", "n = sizeof(double[3]) + sizeof(double);"},
                       {"if (szf(k) > 2u) { n = szf(m); }",
                        "if (sizeof(int32) > 2u) { n = sizeof(double[3]); }"},
                       // Only the size of the operand's type counts: it is not evaluated.
                       {"n = szf(y + k);", "n = sizeof(double);"},
                       {"n = szf(m, y);", "n = sizeof(m, y);"},
                       {"n = szf(q);", "n = sizeof(q);"},
                       {"n = szf();", "n = sizeof();"},
                   },
                   sizeofRewrite());
    // The name alone is not enough: with fCustomCode false the same call stays as it is.
    expectRewrites(kDecls, {{"n = szf(m);", "n = sizeof(m);"}}, sizeofRewrite({false}));
    // An operand of the untyped type leaves the call in place, just as one of unknown type does.
    expectRewrites(
        kDecls, {{"n = szf(m);", "n = sizeof(m);"}},
        sizeofRewrite({true, [](CG::Ctx* aCtx) { return CG::TypeFactory(aCtx).untypedType(); }}));
    // An operand without a type gives a size of no type.
    expectRewrites(kDecls, {{"n = szf(m);", "n = sizeof(?);"}},
                   sizeofRewrite({true, [](CG::Ctx*) -> CG::Type* { return nullptr; }}));
}

TEST(TransformSizeof, TheSizeTakesTheCallsTagsAndTheCallIsMarkedAndLeavesTheGraph) {
    CG::Ctx ctx;
    QV::xform::tag::CGStringTag::registerCategory(&ctx);
    QvTest::IrReader reader(&ctx);
    CG::Fcn* fcn = reader.readFcn(kDecls, "n = szf(m);");
    // The body is a single statement, found in slot 0 of the start node's first successor. It is
    // an assignment, which the unchecked cast relies on.
    auto* assign = static_cast<CG::AssignExpr*>(fcn->cfg()->start()->successor(0)->slot(0));
    CG::Expr* call = assign->rhs();
    char text[] = "size";
    QV::xform::tag::CGStringTag::setCGStringTag(call, text);
    sizeofRewrite()(fcn);
    // The right-hand side has to be fetched again, since the assignment now holds the new node
    // while call still refers to the old one, whose marks are checked below.
    CG::Expr* size = assign->rhs();
    ASSERT_TRUE(CG::SizeofExpr::isa(size));
    auto* tag = static_cast<QV::xform::tag::CGStringTag*>(
        CG::GenericTag::getTag(&ctx, size, QV::xform::tag::CGStringTag::category()));
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->getString(), "size");
    EXPECT_NE(call->flags() & CG::kReplacedFlag, 0U);
    EXPECT_EQ(fcn->cfg()->numReplacedNodes(), 1U);
    EXPECT_NE(fcn->cfg()->flags() & CG::kCfgLinksChangedFlag, 0U);
    EXPECT_EQ(call->listIndex(), CG::Node::kNotListed);
}

TEST(TransformSizeof, RunsOnlyWhenAChartIsCompiled) {
    CG::Ctx ctx;
    host::HostServices services;
    QV::cdr::CtxCoder coder(&ctx, {});
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("TransformSizeof");
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->skip(&services, &coder));
    QV::cdr::ChartCoder chart(QV::ir::Chart(new QV::ir::Chart::Impl()));
    coder.setChartCoder(&chart);
    // Factory and coder are the same as before; attaching the chart coder is what turns the answer
    // from true to false.
    EXPECT_FALSE(factory->skip(&services, &coder));
}

} // namespace
