// The lowering of the chart coder's high-level statements: which kinds go, which stay, and the
// plain IR that replaces the simple kinds.

#include "lowering/LowerHighLevelNodes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kDecls[] = "int32 a, b; uint8 f; fcn entry() -> ();";

/// One function read from text, its coder context, and the services that lower it.
class LowerHighLevelNodesTest : public ::testing::Test {
protected:
    LowerHighLevelNodesTest() { fresh(); }
    /// A new context for the next function.
    void fresh() {
        fReader.reset();
        fCoder.reset();
        fCtxHolder = std::make_unique<CG::Ctx>();
        fReader = std::make_unique<QvTest::IrReader>(fCtxHolder.get());
    }
    std::string lower(std::string_view aBody, QV::cdr::CodingSettings aSettings = {}) {
        fCoder = std::make_unique<QV::cdr::CtxCoder>(fCtxHolder.get(), aSettings);
        fFcn = fReader->readFcn(kDecls, aBody);
        QV::xform::LowerHighLevelNodes(&fServices, fCoder.get()).apply(fCtxHolder->globalScope());
        return CG::printBody(fFcn->cfg(), {true});
    }

    std::unique_ptr<CG::Ctx> fCtxHolder;
    std::unique_ptr<QvTest::IrReader> fReader;
    host::HostServices fServices;
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    CG::Fcn* fFcn = nullptr;
};

TEST_F(LowerHighLevelNodesTest, SimpleKindsBecomePlainStatements) {
    struct Row {
        char const* fBefore;
        char const* fAfter;
    } const rows[] = {
        // Markers go without code, their neighbours joined.
        {"a = 1; @ChartStmt4005(); @ChartStmt4129(&a); b = 2;", "a = 1; b = 2;"},
        // The targets are variables; a variable on the right is read, anything else copied.
        {"@ChartStmt4012(&a, &b);", "a = b;"},
        {"@ChartStmt4060(&a, b + 1);", "a = b + 1;"},
        {"@ChartStmt4017(&f); @ChartStmt4020(&f);", "f = 1; f = 0;"},
        {"@ChartStmt4021(entry);", "entry();"},
        // Kept: outside the range, the 61 kinds left inside it, and those of other transforms.
        {"@ChartStmt4000(a); @ChartStmt4008(); @ChartStmt4131(a); @ChangeDetectionUpdate();",
         "@ChartStmt4000(a); @ChartStmt4008(); @ChartStmt4131(a); @ChangeDetectionUpdate();"},
    };
    for (Row const& row : rows) {
        fresh();
        EXPECT_EQ(lower(row.fBefore), row.fAfter) << row.fBefore;
    }
}

TEST_F(LowerHighLevelNodesTest, DisplayStaysOnlyInASimulationThatKeepsIt) {
    QV::cdr::CodingSettings simulation;
    simulation.fSimulation = true;
    EXPECT_EQ(lower("display(a); b = 1;", simulation), "display(a); b = 1;");
    simulation.fDropsDisplayStatements = true;
    EXPECT_EQ(lower("display(a); b = 1;", simulation), "b = 1;");
    EXPECT_EQ(lower("display(a); b = 1;"), "b = 1;");
}

TEST_F(LowerHighLevelNodesTest, FunctionCallTakesTheStatementsFlags) {
    lower("b = 1;");
    CG::Cfg* cfg = fFcn->cfg();
    CG::CoreConstructionFacade facade(fFcn, nullptr);
    CG::Expr* operands[] = {
        facade.constE(static_cast<CG::Fcn*>(fCtxHolder->globalScope()->findByName("entry")))};
    CG::SeseStmt* stmt = facade.nodeFactory().chartStmt(4033, operands);
    stmt->overwriteAllFlags(CG::kReplacedFlag | 0x10);
    facade.append(stmt);
    std::uint32_t replaced = cfg->numReplacedNodes();
    QV::xform::LowerHighLevelNodes(&fServices, fCoder.get()).apply(fCtxHolder->globalScope());
    EXPECT_EQ(CG::printBody(cfg, {true}), "b = 1; entry();");
    // The call and its statement each count once.
    EXPECT_EQ(cfg->numReplacedNodes(), replaced + 2);
    EXPECT_NE(cfg->flags() & CG::kCfgLinksChangedFlag, 0U);
}

TEST_F(LowerHighLevelNodesTest, DelegatedKindsTakeTheCallersReplacementOrNothing) {
    fServices.lowering().setDelegatedLowering(
        4070, [](CG::Cfg* aCfg, CG::Node*, QV::cdr::CtxCoder const*) -> CG::Stmt* {
            CG::SimpleConstructionFacade facade(aCfg->fcn(), nullptr);
            return facade.exprS(facade.callE(
                static_cast<CG::Fcn*>(aCfg->ctx()->globalScope()->findByName("entry"))));
        });
    EXPECT_EQ(lower("a = 1; @ChartStmt4070(); @ChartStmt4072(); b = 2;"), "a = 1; entry(); b = 2;");
}

TEST_F(LowerHighLevelNodesTest, ZeroInitSetsTheKind46VariablesOfTheScopeInOrder) {
    CG::TypeFactory types(fCtxHolder.get());
    CG::VarFactory globals(fCtxHolder.get(), fCtxHolder->globalScope());
    CG::Var* first = globals.createVar("z1", types.doubleType());
    CG::Var* other = globals.createVar("z2", types.doubleType());
    CG::Var* second = globals.createVar("z3", types.doubleType());
    auto coder = std::make_unique<QV::cdr::CtxCoder>(fCtxHolder.get(), QV::cdr::CodingSettings{});
    coder->registerVar(second, 46);
    coder->registerVar(other, 45);
    coder->registerVar(first, 46);
    fFcn = fReader->readFcn(kDecls, "@ZeroInitVars(); a = 1; @ZeroInitVars();");
    // The second statement finds the same variables.
    QV::xform::LowerHighLevelNodes(&fServices, coder.get()).apply(fCtxHolder->globalScope());
    EXPECT_EQ(CG::printBody(fFcn->cfg(), {true}), "z1 = 0.0; z3 = 0.0; a = 1; z1 = 0.0; z3 = 0.0;");
}

TEST_F(LowerHighLevelNodesTest, VariableSizeDimensionsStartAtTheirFlagOrUpperBoundOne) {
    CG::TypeFactory types(fCtxHolder.get());
    CG::VarFactory globals(fCtxHolder.get(), fCtxHolder->globalScope());
    // Bounds 1 and 5 with no flag, a flagged bound of 7.
    CG::Var* v = globals.createVar(
        "v", types.dynamicMatrixType(types.doubleType(), {1, 5, 7}, {false, false, true}));
    CG::Var* skipped =
        globals.createVar("w", types.dynamicMatrixType(types.doubleType(), {1}, {false}));
    CG::Var* unknown =
        globals.createVar("u", types.dynamicMatrixType(types.doubleType(), {1}, {false}));
    CG::Var* fixedSize = globals.createVar("s", types.matrixType(types.doubleType(), {1}));
    auto coder = std::make_unique<QV::cdr::CtxCoder>(fCtxHolder.get(), QV::cdr::CodingSettings{});
    coder->registerVar(v, 6);
    coder->registerVar(skipped, 35);
    coder->registerVar(fixedSize, 6);
    (void)unknown;
    fFcn = fReader->readFcn(kDecls, "@InitVariableSizeDims();");
    QV::xform::LowerHighLevelNodes(&fServices, coder.get()).apply(fCtxHolder->globalScope());
    EXPECT_EQ(CG::printBody(fFcn->cfg(), {true}), "dims(v)[0] = 1u; dims(v)[2] = 0u;");
}

} // namespace
