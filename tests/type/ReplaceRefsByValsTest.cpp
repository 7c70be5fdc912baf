/*
 * Runs the registered ReplaceRefsByVals transform over two functions of one context and compares
 * their printed bodies with the expected text. Both functions are read first, then the coder gets
 * settings for one of them, and the transform made by the dictionary's factory is applied to the
 * global scope that holds both. In the expected text a read of a whole variable is bracketed, as
 * in (m)[i], while the assigned s.v[0] keeps its form.
 */
#include "type/ReplaceRefsByVals.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

namespace {

constexpr char kDecls[] = "int32 a, i; int32[3] m; struct S { int32 x; int32[2] v; } s;";

TEST(ReplaceRefsByVals, ConvertsTheReadsOfEveryFunctionWithABodyAndCompactsIt) {
    QvTest::ReadResult read =
        QvTest::readFcn(kDecls, "a = s.x + m[i]; s.v[0] = ((s).v)[1] + dims(m)[0];");
    // A second function, without any information of the coder, is converted as well.
    QvTest::IrReader reader(read.fCtx.get());
    CG::Fcn* other = reader.readFcn(kDecls, "a = s.v[i];", "other");
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    QV::cdr::FcnInfoSettings notEligible;
    // This function is marked as not eligible for transforms, yet its body is expected to be
    // converted just like that of the other one.
    notEligible.fEligibleForTransforms = false;
    coder.setFcnInfo(read.fFcn, notEligible);
    host::HostServices services;
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("ReplaceRefsByVals");
    EXPECT_EQ(factory->getName(), "ReplaceRefsByVals");
    EXPECT_FALSE(factory->skip(&services, &coder));
    factory->create(&services, &coder)->apply(read.fCtx->globalScope());
    EXPECT_EQ(QvTest::bodyText(read.cfg()),
              "a = (s).x + (m)[i]; s.v[0] = ((s).v)[1] + (dimsof(m))[0];");
    EXPECT_EQ(QvTest::bodyText(other->cfg()), "a = ((s).v)[i];");
    EXPECT_TRUE(services.errors().diagnostics().empty());
    // Compacted: every node of the list is still in its graph.
    for (CG::Fcn* fcn : {read.fFcn, other})
        for (CG::Node* node : fcn->cfg()->nodes())
            EXPECT_TRUE(node->isInGraph()) << node->className();
}

} // namespace
