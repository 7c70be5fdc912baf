#include "type/CheckUnknownTypeLocalVars.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rig {
    CG::Ctx fCtx;
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder{&fCtx, {}};
    QvTest::IrReader fReader{&fCtx};
    CG::Fcn* fFcn = nullptr;

    std::string run(std::string const& aDecls, std::string const& aBody) {
        fFcn = fReader.readFcn(aDecls, aBody);
        return run();
    }
    std::string run() {
        QV::xform::CheckUnknownTypeLocalVars(&fServices, &fCoder).processFcn(fFcn);
        EXPECT_TRUE(QvTest::verifyFcn(fFcn).empty());
        return QvTest::bodyText(fFcn->cfg());
    }

    /// Each report as "variable := the text of the node reported on".
    std::vector<std::string> reports() const {
        std::vector<std::string> result;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fSeverity, host::Severity::Error);
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            EXPECT_EQ(diagnostic.fMessage.identifier(), "UnknownTypeCustomCodeVarUsed");
            EXPECT_EQ(diagnostic.fMessage.numArgs(), 0U);
            CG::Node* node = diagnostic.fNode;
            if (node == nullptr || node->parent() == nullptr ||
                !CG::AssignExpr::isa(node->parent()) || node->slotInParent() != 1) {
                result.push_back("not the value of an assignment");
                continue;
            }
            auto* target = static_cast<CG::VarExpr*>(node->parent()->slot(0));
            result.push_back(std::string(target->var()->name()) + " := " + node->className());
        }
        return result;
    }
    /// Each node reported on, by its class, with its parent's when that is an expression.
    std::vector<std::string> reportedNodes() const {
        std::vector<std::string> result;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            CG::Node const* node = diagnostic.fNode;
            if (node == nullptr) {
                result.emplace_back("none");
                continue;
            }
            std::string text = node->className();
            if (node->parent() != nullptr && node->parent()->isExpr())
                text += std::string(" in ") + node->parent()->className();
            result.push_back(text);
        }
        return result;
    }
};

TEST(CheckUnknownTypeLocalVars, ReportsTheFirstWritesOfEveryUnknownLocal) {
    Rig rig;
    std::string const body = rig.run("unknown u, w; int32 a; double x;",
                                     "x = 1.0; u = a; if (a > 0) { u = a + 1; } w = 2;");
    EXPECT_EQ(body,
              "virtualassign(&u); virtualassign(&w); x = 1.0; u = a; if (a > 0) { u = a + 1; } "
              "w = 2;");
    // The then-branch's write comes after the first one: the start's definition does not reach it.
    EXPECT_EQ(rig.reports(), (std::vector<std::string>{"u := DerefExpr", "w := ConstExpr"}));
}

TEST(CheckUnknownTypeLocalVars, EveryPathsFirstWriteIsReported) {
    Rig rig;
    rig.run("unknown u; int32 a;", "if (a > 0) { u = a; } else { u = 3; } u = a + 1;");
    // The last write follows the else-branch's on one path and the then-branch's on the other.
    std::vector<std::string> reports = rig.reports();
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"u := ConstExpr", "u := DerefExpr"}));
}

TEST(CheckUnknownTypeLocalVars, WritesNestedInOtherExpressionsAreReportedAsWell) {
    Rig rig;
    rig.run("unknown u, w; int32 a, b;", "b = (u = a); if ((w = 4) > 0) {}");
    EXPECT_EQ(rig.reports(), (std::vector<std::string>{"u := DerefExpr", "w := ConstExpr"}));
}

TEST(CheckUnknownTypeLocalVars, WritesOtherThanPlainAssignmentsAreReportedOnTheWritingNode) {
    struct Row {
        char const* fBody;
        std::vector<std::string> fReported;
    };
    // An assignment of any kind is reported on the value it stores; any other writer on itself.
    Row const rows[] = {
        {"u += 1;", {"ConstExpr in AddAssignExpr"}},
        {"u++;", {"IncrementExpr"}},
        {"[u, x] = h(a);", {"MultiOutputCallExpr"}},
        {"for (u = 0; u < 3; u += 1) {}", {"ForEntryStmt"}},
    };
    for (Row const& row : rows) {
        Rig rig;
        rig.run("unknown u; int32 a, x; fcn h(int32) -> (int32 y1, int32 y2);", row.fBody);
        EXPECT_EQ(rig.reportedNodes(), row.fReported) << row.fBody;
    }
}

TEST(CheckUnknownTypeLocalVars, AFunctionWithoutLocalsIsLeftAlone) {
    Rig rig;
    CG::Scope* io = rig.fCtx.globalScope()->createChild("bare.io");
    auto* bare = rig.fCtx.pool()->make<CG::Fcn>(
        &rig.fCtx, "bare", CG::TypeFactory(&rig.fCtx).fcnType({}, {}), io, nullptr);
    QV::xform::CheckUnknownTypeLocalVars(&rig.fServices, &rig.fCoder).processFcn(bare);
    EXPECT_TRUE(rig.reports().empty());
}

TEST(CheckUnknownTypeLocalVars, LocalsOfKnownOrImportedTypesAreLeftAlone) {
    for (char const* decls : {"int32 a, b;", ""}) {
        Rig rig;
        EXPECT_EQ(rig.run(decls, decls[0] != '\0' ? "a = b;" : ""),
                  decls[0] != '\0' ? "a = b;" : "");
        EXPECT_TRUE(rig.reports().empty());
    }
    Rig rig;
    rig.fFcn = rig.fReader.readFcn("int32 a;", "");
    CG::Type* imported = CG::TypeFactory(&rig.fCtx).namedUnknownType("HeaderType");
    imported->setImported(true);
    CG::VarFactory(&rig.fCtx, rig.fFcn->localScope()).createVar("h", imported);
    rig.fReader.readBody(rig.fFcn, "h = a;");
    EXPECT_EQ(rig.run(), "h = a;");
    EXPECT_TRUE(rig.reports().empty());
}

TEST(CheckUnknownTypeLocalVars, VirtualAssignmentsAreNotReported) {
    Rig rig;
    EXPECT_EQ(rig.run("unknown u; int32 a;", "virtualassign(&u); u = a;"),
              "virtualassign(&u); virtualassign(&u); u = a;");
    // The earlier virtual assignment overwrites the start's; the plain write follows it.
    EXPECT_TRUE(rig.reports().empty());
}

} // namespace
