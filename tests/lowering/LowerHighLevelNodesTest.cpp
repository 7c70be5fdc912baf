// The lowering of the chart coder's high-level statements: which kinds go, which stay, and the
// plain IR that replaces the simple kinds.

#include "lowering/LowerHighLevelNodes.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "lowering/HighLevelNodeLowerer.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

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
    /// Reads a body with a coder context of those settings.
    void read(std::string_view aBody, QV::cdr::CodingSettings aSettings = {}) {
        fCoder = std::make_unique<QV::cdr::CtxCoder>(fCtxHolder.get(), aSettings);
        fFcn = fReader->readFcn(kDecls, aBody);
    }
    /// Lowers the function read last and prints its body.
    std::string run() {
        QV::xform::LowerHighLevelNodes(&fServices, fCoder.get()).apply(fCtxHolder->globalScope());
        EXPECT_EQ(QvTest::verifyFcn(fFcn), std::vector<std::string>{});
        return CG::printBody(fFcn->cfg(), {true});
    }
    std::string lower(std::string_view aBody, QV::cdr::CodingSettings aSettings = {}) {
        read(aBody, aSettings);
        return run();
    }

    /// The first statement of the function read last.
    CG::Stmt* firstStmt() const { return fFcn->cfg()->startEdge()->dstStmt(); }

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
    // Without such variables the statement goes and leaves nothing.
    fresh();
    EXPECT_EQ(lower("a = 1; @ZeroInitVars();"), "a = 1;");
}

TEST_F(LowerHighLevelNodesTest, VariableSizeDimensionsStartAtTheirFlagOrUpperBoundOne) {
    CG::TypeFactory types(fCtxHolder.get());
    CG::VarFactory globals(fCtxHolder.get(), fCtxHolder->globalScope());
    // Bounds 1 and 5 with no flag, flagged bounds of 7 and 1: the flag comes first.
    CG::Var* v = globals.createVar(
        "v", types.dynamicMatrixType(types.doubleType(), {1, 5, 7, 1}, {false, false, true, true}));
    CG::Var* skipped =
        globals.createVar("w", types.dynamicMatrixType(types.doubleType(), {1}, {false}));
    CG::Var* unknown =
        globals.createVar("u", types.dynamicMatrixType(types.doubleType(), {1}, {false}));
    CG::Var* fixedSize = globals.createVar("s", types.matrixType(types.doubleType(), {1}));
    auto coder = std::make_unique<QV::cdr::CtxCoder>(fCtxHolder.get(), QV::cdr::CodingSettings{});
    coder->registerVar(v, 6);
    coder->registerVar(skipped, 35);
    for (int kind : {8, 9})
        coder->registerVar(
            globals.createVar("k" + std::to_string(kind),
                              types.dynamicMatrixType(types.doubleType(), {1}, {false})),
            kind);
    coder->registerVar(fixedSize, 6);
    (void)unknown;
    fFcn = fReader->readFcn(kDecls, "@InitVariableSizeDims();");
    QV::xform::LowerHighLevelNodes(&fServices, coder.get()).apply(fCtxHolder->globalScope());
    EXPECT_EQ(CG::printBody(fFcn->cfg(), {true}),
              "dims(v)[0] = 1u; dims(v)[2] = 0u; dims(v)[3] = 0u;");
}

TEST_F(LowerHighLevelNodesTest, EveryKindFallsInTheGroupThatItsRowNames) {
    using enum QV::xform::CdrNodeGroup;
    struct Row {
        std::initializer_list<std::uint32_t> fKinds;
        QV::xform::CdrNodeGroup fGroup;
    } const rows[] = {
        {{4005, 4006, 4007, 4040, 4041, 4050, 4051, 4066, 4067, 4068, 4073, 4075, 4077, 4079, 4081,
          4129},
         CDR_REMOVED_MARKER},
        {{4012, 4013, 4014, 4015, 4016, 4044, 4045, 4046, 4047, 4048,
          4049, 4052, 4053, 4054, 4055, 4056, 4057, 4058, 4059, 4060},
         CDR_HIGH_LEVEL_ASSIGN},
        {{4017, 4019}, CDR_SET_FLAG},
        {{4018, 4020}, CDR_CLEAR_FLAG},
        {{4021, 4022, 4033, 4034, 4038, 4039}, CDR_FCN_CALL_STMT},
        {{4070, 4072, 4074, 4076, 4078, 4080, 4082, 4083, 4125, 4126}, CDR_DELEGATED_LOWERING},
        {{4084}, CDR_DATA_INITIALIZATION},
        {{4110}, CDR_TEMPORAL_COUNTER_RESET},
        {{4111}, CDR_TEMPORAL_COUNTER_ADVANCE},
        {{4112}, CDR_EVENT_COUNTER_WRAP},
        {{4123}, CDR_ZERO_INIT_VARS},
        {{4124}, CDR_INIT_VARIABLE_SIZE_DIMS},
        {{4127}, CDR_INIT_TEMPORAL_VARS},
        {{4128}, CDR_REENABLE_TEMPORAL_VARS},
        {{4130}, CDR_STATE_VECTOR_SET},
    };
    std::map<std::uint32_t, QV::xform::CdrNodeGroup> expected;
    for (Row const& row : rows)
        for (std::uint32_t kind : row.fKinds) expected[kind] = row.fGroup;
    int keptInside = 0;
    for (std::uint32_t kind = 4000; kind <= 4999; ++kind) {
        auto it = expected.find(kind);
        QV::xform::CdrNodeGroup group = it != expected.end() ? it->second : CDR_KEPT;
        EXPECT_EQ(QV::xform::cdrNodeGroupOf(kind), group) << kind;
        if (kind >= 4005 && kind <= 4130 && group == CDR_KEPT) ++keptInside;
    }
    EXPECT_EQ(keptInside, 61);
}

TEST_F(LowerHighLevelNodesTest, ChartExpressionsAndTheLoweredOperandsStay) {
    EXPECT_EQ(lower("a = @ChartExpr4005(); @ChartStmt4012(&a, b);"),
              "a = @ChartExpr4005(); a = b;");
    // The operands of the statement are cloned: the removed statement keeps its own.
    read("@ChartStmt4012(&a, b);");
    CG::Stmt* stmt = firstStmt();
    CG::Expr* target = stmt->slot(0);
    run();
    EXPECT_EQ(stmt->slot(0), target);
    EXPECT_EQ(target->parent(), stmt);
}

TEST_F(LowerHighLevelNodesTest, NewNodesTakeTheStatementsLocationWhereTheyShould) {
    CG::SourceLocation const location{7, 3, 1, 0};
    auto locate = [&](CG::Node* aNode) {
        fCtxHolder->tags().set(aNode, CG::TagSourceLocation::category(),
                               std::make_unique<CG::TagSourceLocation>(location));
    };
    auto objectOf = [](CG::Node const* aNode) {
        return aNode->getLocation() != nullptr ? aNode->getLocation()->fObjectId : 0U;
    };
    for (char const* body :
         {"@ChartStmt4012(&a, b);", "@ChartStmt4017(&a);", "@ChartStmt4021(entry);"}) {
        read(body);
        locate(firstStmt());
        run();
        CG::Stmt* lowered = firstStmt();
        EXPECT_EQ(objectOf(lowered), 7U) << body;
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(lowered)) {
            // A call takes the location of the statement only; its callee is the facade's.
            if (!CG::CallExpr::isa(expr->parent())) {
                EXPECT_EQ(objectOf(expr), 7U) << body;
            }
        }
    }
    // The resets of the scope's variables take none.
    CG::Var* zeroed = CG::VarFactory(fCtxHolder.get(), fCtxHolder->globalScope())
                          .createVar("z", CG::TypeFactory(fCtxHolder.get()).doubleType());
    read("@ZeroInitVars();");
    fCoder->registerVar(zeroed, 46);
    locate(firstStmt());
    run();
    EXPECT_EQ(objectOf(firstStmt()), 0U);
}

TEST_F(LowerHighLevelNodesTest, CallAndItsStatementCarryTheStatementsFlags) {
    read("@ChartStmt4038(entry);");
    firstStmt()->overwriteAllFlags(0x10);
    run();
    CG::Stmt* stmt = firstStmt();
    EXPECT_EQ(stmt->flags() & 0x10U, 0x10U);
    EXPECT_EQ(stmt->slot(0)->flags() & 0x10U, 0x10U);
}

TEST_F(LowerHighLevelNodesTest, WrongOperandsFailTheirAssertions) {
    struct Row {
        char const* fBody;
        char const* fCondition;
    } const rows[] = {
        {"@ChartStmt4012(a, b);", "isA(*aNode)"}, {"@ChartStmt4017();", "node != nullptr"},
        {"@ChartStmt4021();", "node != nullptr"}, {"@ChartStmt4021(a);", "isA(*aNode)"},
        {"@ChartStmt4021(1);", "isa(aConst)"},
    };
    for (Row const& row : rows) {
        fresh();
        read(row.fBody);
        try {
            QV::xform::LowerHighLevelNodes(&fServices, fCoder.get())
                .apply(fCtxHolder->globalScope());
            ADD_FAILURE() << row.fBody << " passed";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_NE(failure.message().find(row.fCondition), std::string::npos)
                << row.fBody << ": " << failure.message();
        }
    }
}

TEST_F(LowerHighLevelNodesTest, LowererQueriesReadTheChartAndItsParameters) {
    host::ChartBuilder chart("c", QV::cdr::CodingSettings{});
    QV::xform::HighLevelNodeLowerer lowerer(&fServices.lowering(), &fServices.errors(),
                                            &chart.coder());
    QV::ir::Chart model = chart.chart();
    for (auto [extraChecks, language, applies] :
         {std::tuple{true, 0, true}, {true, 1, false}, {false, 0, false}}) {
        model->chartExtraChecksFlag = extraChecks;
        model->fActionLanguage = language;
        EXPECT_EQ(lowerer.int64ChecksApply(), applies) << extraChecks << language;
    }
    QV::cdr::CtxCoder alone(&chart.ctx(), {});
    EXPECT_FALSE(QV::xform::HighLevelNodeLowerer(&fServices.lowering(), &fServices.errors(), &alone)
                     .int64ChecksApply());

    CG::Type* type = chart.types().doubleType();
    QV::cdr::ChartVars& vars = chart.chartCoder().vars();
    CG::Var* plain = CG::VarFactory(&chart.ctx(), vars.fParameterScope).createVar("k", type);
    CG::Var* matrix = CG::VarFactory(&chart.ctx(), vars.fMatrixParameterScope).createVar("k", type);
    CG::Var* only = CG::VarFactory(&chart.ctx(), vars.fParameterScope).createVar("g", type);
    EXPECT_EQ(lowerer.getCGVarForMatrixParameterInitialValue("k"), matrix);
    EXPECT_EQ(lowerer.getCGVarForMatrixParameterInitialValue("g"), only);
    (void)plain;
    EXPECT_THROW(lowerer.getCGVarForMatrixParameterInitialValue("none"),
                 foundation::AssertionFailure);
}

} // namespace
