#include "type/InsertCastsForWeaklyTypedVars.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

constexpr char kDecls[] = "double d; single s; int16 i; int32 a; double[3] m; int32[3] am; "
                          "unknown q; double* p; opaque<pxArray> px;";

/// The reads of every variable of that name, typed as the domain type checker types a read of a
/// weakly typed variable: with the type it behaves as.
void readAs(CG::Fcn* aFcn, char const* aName, std::string_view aType) {
    CG::Type* type = QvTest::IrReader(aFcn->ctx()).readType(aType);
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::DerefExpr* read : CG::postOrder<CG::DerefExpr>(stmt)) {
            CG::Expr* address = read->expr();
            if (CG::VarExpr::isa(address) &&
                std::strcmp(static_cast<CG::VarExpr*>(address)->var()->name(), aName) == 0)
                read->setType(type);
        }
}

struct WeakRun {
    char const* fName = "d";
    char const* fReadAs = "int32";
    bool fHasFcnInfo = true;
    bool fEligible = true;
};

QvTest::FcnRewrite weakCasts(WeakRun aRun = {}) {
    return [aRun](CG::Fcn* aFcn) {
        readAs(aFcn, aRun.fName, aRun.fReadAs);
        QV::cdr::CtxCoder coder(aFcn->ctx(), {});
        if (aRun.fHasFcnInfo) {
            QV::cdr::FcnInfoSettings info;
            info.fEligibleForTransforms = aRun.fEligible;
            coder.setFcnInfo(aFcn, info);
        }
        host::HostServices services;
        QV::xform::InsertCastsForWeaklyTypedVars(&services, &coder).processFcn(aFcn);
    };
}

TEST(InsertCastsForWeaklyTypedVars, CastsAReadStoredAsARealTypeToTheTypeItBehavesAs) {
    expectRewrites(kDecls,
                   {
                       {"a = d;", "a = (int32)d;"},
                       {"a = d + d; p = &d;", "a = (int32)d + (int32)d; p = &d;"},
                       {"if (d > 0) { a = d; }", "if ((int32)d > 0) { a = (int32)d; }"},
                       // A chart node passes; the read inside it is cast like any other.
                       {"@DataCheck(d);", "@DataCheck((int32)d);"},
                   },
                   weakCasts());
    expectRewrites(kDecls, {{"am = m;", "am = (int32[3])m;"}}, weakCasts({"m", "int32[3]"}));
    expectRewrites(kDecls, {{"a = p;", unchanged}}, weakCasts({"p", "int32"}));
    // The numeric language's array holds doubles: it is stored as a real type too.
    expectRewrites(kDecls, {{"a = px;", "a = (int32)px;"}}, weakCasts({"px", "int32"}));
}

TEST(InsertCastsForWeaklyTypedVars, TheReadTakesTheStoredTypeAndItsTagsGoToTheCast) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = d;");
    CG::DerefExpr* theRead = nullptr;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        for (CG::DerefExpr* node : CG::postOrder<CG::DerefExpr>(stmt)) theRead = node;
    ASSERT_NE(theRead, nullptr);
    read.fCtx->tags().set(theRead, CG::TagSourceLocation::category(),
                          std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{5, 1, 2, 0}));
    weakCasts()(read.fFcn);
    EXPECT_EQ(theRead->type()->typeKind(), CG::TypeKind::Double);
    ASSERT_TRUE(CG::CastExpr::isa(theRead->parent()));
    auto* cast = static_cast<CG::CastExpr*>(theRead->parent());
    EXPECT_EQ(cast->type()->toString(), "int32");
    ASSERT_NE(cast->getLocation(), nullptr);
    EXPECT_EQ(cast->getLocation()->fObjectId, 5U);
}

TEST(InsertCastsForWeaklyTypedVars, LeavesReadsOfOtherStoredTypesAndOfUnknownTypeAlone) {
    char const* body = "a = d; a = s; a = i; a = q;";
    expectRewrites(kDecls, {{body, "a = (int32)d; a = s; a = i; a = q;"}}, weakCasts());
    // Read as it is stored: nothing to make explicit.
    expectRewrites(kDecls, {{body, unchanged}}, weakCasts({"s", "single"}));
    expectRewrites(kDecls, {{body, unchanged}}, weakCasts({"i", "int32"}));
    expectRewrites(kDecls, {{body, unchanged}}, weakCasts({"d", "unknown"}));
}

TEST(InsertCastsForWeaklyTypedVars, LeavesFunctionsWithoutInformationOrNotEligibleAlone) {
    WeakRun none;
    none.fHasFcnInfo = false;
    WeakRun notEligible;
    notEligible.fEligible = false;
    for (WeakRun const& setup : {none, notEligible})
        expectRewrites(kDecls, {{"a = d;", unchanged}}, weakCasts(setup));
}

TEST(InsertCastsForWeaklyTypedVars, IsRegisteredUnderItsNameAndRunsOnEveryFunctionOfTheScope) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = d;");
    readAs(read.fFcn, "d", "int32");
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    coder.setFcnInfo(read.fFcn, {});
    host::HostServices services;
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("InsertCastsForWeaklyTypedVars");
    EXPECT_EQ(factory->getName(), "InsertCastsForWeaklyTypedVars");
    EXPECT_FALSE(factory->skip(&services, &coder));
    factory->create(&services, &coder)->apply(read.fCtx->globalScope());
    EXPECT_EQ(QvTest::bodyText(read.cfg()), "a = (int32)d;");
}

} // namespace
