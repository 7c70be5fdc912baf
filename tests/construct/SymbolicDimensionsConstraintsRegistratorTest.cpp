#include "construct/SymbolicDimensionsConstraintsRegistrator.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Features.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using QV::xform::SymbolicDimensionsConstraintsRegistrator;

constexpr QV::CdrFcnTypeEnum kActionFcn = 2;
constexpr QV::CdrFcnTypeEnum kNumericLanguageFcn = 3;

/// Sets a feature of the environment for one test and puts the old value back.
class FeatureValue {
public:
    explicit FeatureValue(int aValue)
        : fOld(dkGetFeatureValue(DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock)) {
        dkSetFeatureValue(DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock, aValue);
    }
    FeatureValue(FeatureValue const&) = delete;
    FeatureValue& operator=(FeatureValue const&) = delete;
    ~FeatureValue() { dkSetFeatureValue(DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock, fOld); }

private:
    int fOld;
};

/// A chart with symbolic dimensions in generated code, whose functions are read into the global
/// scope, which the transform runs on.
struct Rig {
    host::ChartBuilder fChart{"chart", QV::cdr::CodingSettings{.fKTQ = true}};
    host::HostServices fServices;
    QvTest::IrReader fReader{&fChart.ctx()};

    Rig() {
        QV::ir::Chart chart = fChart.chart();
        chart->chartSymbolicDimsFlag = true;
    }
    CG::Scope* scope() { return fChart.ctx().globalScope(); }
    CG::Fcn* fcn(char const* aDecls, char const* aBody, QV::CdrFcnTypeEnum aKind = kActionFcn,
                 char const* aName = "step") {
        CG::Fcn* fcn = fReader.readFcn(aDecls, aBody, aName);
        fChart.coder().setFcnInfo(fcn, {.fType = aKind});
        return fcn;
    }
    /// A prototype of the global scope, by name.
    CG::Fcn* prototype(char const* aName) {
        return static_cast<CG::Fcn*>(scope()->findByName(aName, CG::SymbolKind::Const));
    }
    void run() {
        SymbolicDimensionsConstraintsRegistrator(&fServices, &fChart.coder()).apply(scope());
    }
    QV::cdr::ChartCoder& chartCoder() { return fChart.chartCoder(); }
    std::vector<host::Diagnostic> const& diagnostics() const {
        return fServices.errors().diagnostics();
    }
    /// "key:{a,b} key:{c}" in the map's order; "-" for no map.
    static std::string text(QV::cdr::SymbolicSizeRelationMap const* aMap) {
        if (aMap == nullptr) return "-";
        std::string text;
        for (auto const& entry : CG::ConstMapIterator(aMap)) {
            if (!text.empty()) text += " ";
            std::string members;
            for (auto const& member : CG::ConstMapIterator(&entry.value))
                members += (members.empty() ? "" : ",") + std::string(member.key->getName());
            text += std::string(entry.key->getName()) + ":{" + members + "}";
        }
        return text;
    }
    std::string equal() { return text(chartCoder().getEqualRelationMap()); }
    std::string greater() { return text(chartCoder().getGreaterThanRelationMap()); }
};

/// Matrices of symbolic and numeric dimensions, the operands of the tables below.
constexpr char kDecls[] = "double[N][3] a; double[M][3] b; double[3][3] c; double[N] v; "
                          "double[M][K] m; double[K][3] r; boolean t;";

TEST(SymbolicDimensionsConstraintsRegistrator, OperandsOfOneShapeGiveEqualRelations) {
    struct Row {
        char const* fBody;
        char const* fEqual;
    };
    for (Row const& row : {
             Row{"c + c;", ""},
             Row{"a + a;", ""},
             // The key is the numeric size against a symbolic left operand, and the symbolic one
             // against a numeric left operand.
             Row{"a + c;", "3:{N}"},
             Row{"c + a;", "N:{3}"},
             // Between two symbolic sizes the key is the name that sorts first.
             Row{"a + b;", "M:{N}"},
             Row{"b + a;", "M:{N}"},
             Row{"a == b;", "M:{N}"},
             Row{"b = a;", "M:{N}"},
             // A vector counts as one column.
             Row{"v + m;", "M:{N} K:{1}"},
             // The branches of a conditional; its condition takes no part.
             Row{"t ? a : b;", "M:{N}"},
             // A unary operation and a dereference pass the type of their operand on.
             Row{"-a + b;", "M:{N}"},
             Row{"!(a + c) + r;", "3:{N} K:{N}"},
             // One operand without a matrix type gives the other to the result.
             Row{"(a + 1.0) + b;", "M:{N}"},
             Row{"a + b; b + a;", "M:{N}"},
             // A static expansion has the shape of what it is expanded into, whatever its own.
             Row{"b = expand<double[N][3]>(1.0);", ""},
         }) {
        Rig rig;
        rig.fcn(kDecls, row.fBody);
        rig.run();
        EXPECT_EQ(rig.equal(), row.fEqual) << row.fBody;
        EXPECT_EQ(rig.greater(), "") << row.fBody;
        EXPECT_TRUE(rig.diagnostics().empty()) << row.fBody;
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, ConstantSubscriptsGiveGreaterThanRelations) {
    struct Row {
        char const* fBody;
        char const* fGreater;
    };
    for (Row const& row : {
             Row{"x = a[2, 1];", "N:{2}"},
             Row{"x = (a)[2, 0];", "N:{2}"},
             Row{"x = b[0, 2]; x = a[4, 2];", "M:{0} N:{4}"},
             Row{"x = a[i, 1];", ""},
             Row{"x = a[-1, 0];", ""},
             Row{"x = a[3000000000u, 0];", ""},
             Row{"x = a[2147483647u, 0];", "N:{2147483647}"},
             Row{"x = a[1i64, 0];", "N:{1}"},
             Row{"x = a[2.0, 0];", ""},
             Row{"x = c[2, 2];", ""},
         }) {
        Rig rig;
        rig.fcn("double[N][3] a; double[M][3] b; double[3][3] c; double x; int32 i;", row.fBody);
        rig.run();
        EXPECT_EQ(rig.greater(), row.fGreater) << row.fBody;
        EXPECT_EQ(rig.equal(), "") << row.fBody;
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, ArgumentsTakeTheShapeOfTheirParameters) {
    struct Row {
        char const* fBody;
        char const* fEqual;
    };
    for (Row const& row : {
             Row{"r = g(a);", "K:{N}"},
             // A parameter that is no matrix, and one without an argument, give nothing.
             Row{"s = f(1.0, a);", "K:{N}"},
             // Each output as well, through the address that receives it.
             Row{"[y1, y2] = h(v);", "K:{N} L:{N} P:{Q}"},
         }) {
        Rig rig;
        rig.fcn("fcn g(double[K][3]) -> (double[K][3]); fcn f(double, double[K][3]) -> (double);"
                "pure fcn h(double[K]) -> (double[L] o1, double[P] o2);"
                "double[N][3] a; double[K][3] r; double[N] v; double[N] y1; double[Q] y2; "
                "double s;",
                row.fBody);
        rig.run();
        EXPECT_EQ(rig.equal(), row.fEqual) << row.fBody;
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, SymbolicSizesReachingTheNumericLanguageAreReported) {
    struct Row {
        char const* fCallee;
        QV::CdrFcnTypeEnum fKind;
        int fFeature;
        char const* fEqual;
        std::size_t fReports;
    };
    for (Row const& row : {
             // Once for each relation of a symbolic size, the one of a size with itself too.
             Row{"p", kNumericLanguageFcn, 0, "K:{N} L:{M}", 2},
             Row{"p", 4, 0, "K:{N} L:{M}", 2},
             Row{"q", kNumericLanguageFcn, 0, "", 1},
             Row{"p", kNumericLanguageFcn, 1, "K:{N} L:{M}", 0},
             Row{"p", kActionFcn, 0, "K:{N} L:{M}", 0},
         }) {
        FeatureValue feature(row.fFeature);
        Rig rig;
        CG::Fcn* caller =
            rig.fcn("fcn p(double[K][L]) -> (double); fcn q(double[N][3]) -> (double); "
                    "double[N][M] a; double[N][3] c; double s;",
                    row.fCallee == std::string("p") ? "s = p(a);" : "s = q(c);");
        rig.fChart.coder().setFcnInfo(rig.prototype(row.fCallee), {.fType = row.fKind});
        rig.run();
        std::string const label = std::string(row.fCallee) + " kind " + std::to_string(row.fKind) +
                                  " feature " + std::to_string(row.fFeature);
        EXPECT_EQ(rig.equal(), row.fEqual) << label;
        EXPECT_TRUE(QvTest::verifyFcn(caller).empty()) << label;
        ASSERT_EQ(rig.diagnostics().size(), row.fReports) << label;
        for (host::Diagnostic const& report : rig.diagnostics()) {
            EXPECT_EQ(report.fMessage.component(), "Quorvel:cdr");
            EXPECT_EQ(report.fMessage.identifier(), "DisallowedSymbolicDimensionsInPXLFcns");
            ASSERT_EQ(report.fMessage.numArgs(), 1U);
            EXPECT_EQ(report.fMessage.arg(0),
                      resource_core::BaseMsgID::Argument(std::string(row.fCallee)));
            EXPECT_EQ(report.fPlace, "chart \"chart\"");
        }
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, OnlyChartFunctionsOfTheCollectedKindsAreWalked) {
    struct Row {
        QV::CdrFcnTypeEnum fKind;
        bool fDaskern;
        int fFeature;
        bool fWalked;
    };
    for (Row const& row : {
             Row{kActionFcn, false, 0, true},
             Row{kActionFcn, true, 0, false},
             Row{0, false, 0, false},
             Row{4, false, 1, false},
             Row{5, false, 0, false},
             Row{kNumericLanguageFcn, false, 0, false},
             Row{kNumericLanguageFcn, false, 1, true},
             Row{kNumericLanguageFcn, false, 2, true},
         }) {
        FeatureValue feature(row.fFeature);
        Rig rig;
        CG::Fcn* fcn = rig.fReader.readFcn(kDecls, "a + b;");
        rig.fChart.coder().setFcnInfo(fcn, {.fType = row.fKind, .fIsDaskernFcn = row.fDaskern});
        rig.run();
        EXPECT_EQ(rig.equal(), row.fWalked ? "M:{N}" : "")
            << "kind " << row.fKind << " daskern " << row.fDaskern << " feature " << row.fFeature;
    }
    // Nor is a function of which the coder knows nothing.
    Rig rig;
    rig.fReader.readFcn(kDecls, "a + b;");
    rig.run();
    EXPECT_EQ(rig.equal(), "");
}

TEST(SymbolicDimensionsConstraintsRegistrator, RelationsOfAllFunctionsReachTheChartCoderOnce) {
    Rig rig;
    CG::Fcn* first = rig.fcn("double[N][3] a; double[M][3] b; double x;", "a + b; x = a[2, 0];",
                             kActionFcn, "first");
    CG::Fcn* second = rig.fcn("double[N][3] a; double[M][3] b; double[3][3] c;", "c + a; b + a;",
                              kActionFcn, "second");
    std::string const before = CG::printBody(first->cfg()) + CG::printBody(second->cfg());
    rig.run();
    EXPECT_EQ(rig.equal(), "M:{N} N:{3}");
    EXPECT_EQ(rig.greater(), "N:{2}");
    // The IR is left as it was.
    EXPECT_EQ(CG::printBody(first->cfg()) + CG::printBody(second->cfg()), before);
    EXPECT_TRUE(QvTest::verifyFcn(first).empty());
    EXPECT_TRUE(QvTest::verifyFcn(second).empty());
    QV::cdr::SymbolicSizeRelationMap* equal = rig.chartCoder().getEqualRelationMap();
    ASSERT_NE(equal, nullptr);
    EXPECT_EQ(equal->fPool, rig.fChart.ctx().pool());
}

TEST(SymbolicDimensionsConstraintsRegistrator, AScopeWithoutRelationsStillHandsOnTwoEmptyMaps) {
    Rig rig;
    rig.fcn("double[3][3] c; double x;", "x = x + 1.0; c = c * 2.0;");
    rig.run();
    EXPECT_EQ(rig.equal(), "");
    EXPECT_EQ(rig.greater(), "");
    EXPECT_NE(rig.chartCoder().getEqualRelationMap(), rig.chartCoder().getGreaterThanRelationMap());

    Rig empty;
    SymbolicDimensionsConstraintsRegistrator(&empty.fServices, &empty.fChart.coder())
        .apply(nullptr);
    EXPECT_EQ(empty.equal(), "");
    EXPECT_EQ(empty.greater(), "");
}

TEST(SymbolicDimensionsConstraintsRegistrator, TheSymbolicVariableMapGivesTheKeptTypes) {
    Rig rig;
    // The caller made u variable-size and kept its static type, as it does for size propagation.
    CG::Fcn* fcn = rig.fcn("double[:?][:?] u; double[M][3] b; fcn g() -> (double[:?][:?]);",
                           "u + b; g() + b;");
    CG::MemPool* pool = rig.chartCoder().chartCoderSlot14();
    auto* kept = pool->make<QV::cdr::SymbolicVarMap>(pool);
    CG::Type* matrix = rig.fReader.readType("double[N][3]");
    kept->put(fcn->localScope()->findVar("u"), static_cast<CG::MatrixType*>(matrix), nullptr);
    CG::Fcn* g = rig.prototype("g");
    kept->put(g->outputs()[0], static_cast<CG::MatrixType*>(rig.fReader.readType("double[K][3]")),
              nullptr);
    rig.chartCoder().setSymbolicVarMap(kept);
    rig.run();
    EXPECT_EQ(rig.equal(), "M:{N} K:{M}");
}

TEST(SymbolicDimensionsConstraintsRegistrator, AnIndirectCallHasNoCalleeToPairOrReport) {
    struct Row {
        char const* fBody;
        bool fIndirect;
        char const* fEqual;
        std::size_t fReports;
    };
    for (Row const& row : {
             // Called directly, a callee pairs its parameters and is reported as a numeric-language
             // function for each relation of a symbolic size; p gives the kept type of its output.
             Row{"b = p(a);", false, "K:{N} M:{Q}", 1},
             // Called through another expression, the call has its own type only.
             Row{"b = p(a);", true, "L:{M}", 0},
             Row{"[b] = h(a);", false, "K:{N} L:{M}", 2},
             Row{"[b] = h(a);", true, "", 0},
         }) {
        SCOPED_TRACE(std::string(row.fBody) + (row.fIndirect ? " indirect" : " direct"));
        FeatureValue feature(0);
        Rig rig;
        CG::Fcn* caller = rig.fcn("fcn p(double[K][3]) -> (double[L][3]); "
                                  "pure fcn h(double[K][3]) -> (double[L][3] o1); "
                                  "double[N][3] a; double[M][3] b; int32 q;",
                                  row.fBody);
        CG::Fcn* p = rig.prototype("p");
        for (CG::Fcn* callee : {p, rig.prototype("h")})
            rig.fChart.coder().setFcnInfo(callee, {.fType = kNumericLanguageFcn});
        CG::MemPool* pool = rig.chartCoder().chartCoderSlot14();
        auto* kept = pool->make<QV::cdr::SymbolicVarMap>(pool);
        kept->put(p->outputs()[0],
                  static_cast<CG::MatrixType*>(rig.fReader.readType("double[Q][3]")), nullptr);
        rig.chartCoder().setSymbolicVarMap(kept);
        if (row.fIndirect) {
            std::vector<CG::AbstractCallExpr*> found;
            for (CG::Stmt* stmt : CG::statements(caller->cfg()))
                for (CG::AbstractCallExpr* call : CG::postOrder<CG::AbstractCallExpr>(stmt))
                    found.push_back(call);
            ASSERT_EQ(found.size(), 1U);
            found[0]->callee()->replaceWith(rig.fReader.readExpr(caller, "q"));
            ASSERT_EQ(found[0]->calleeFcnOrNull(), nullptr);
        }
        rig.run();
        EXPECT_EQ(rig.equal(), row.fEqual);
        EXPECT_EQ(rig.greater(), "");
        EXPECT_EQ(rig.diagnostics().size(), row.fReports);
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, BrokenInvariantsFailAssertions) {
    {
        Rig rig;
        rig.fcn("double[N][3] a; double[2][2][2] z;", "a + z;");
        try {
            rig.run();
            ADD_FAILURE() << "no assertion";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_NE(failure.message().find("Assertion failed: length1 == length2"),
                      std::string::npos)
                << failure.message();
        }
    }
    for (int feature : {0, 1}) {
        FeatureValue value(feature);
        Rig rig;
        rig.fcn("double[N][3] a;", "@MatrixTransposeExpr(a);");
        if (feature == 1) {
            EXPECT_NO_THROW(rig.run());
            continue;
        }
        try {
            rig.run();
            ADD_FAILURE() << "no assertion";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_NE(failure.message().find(
                          "Assertion failed: skipExpr(aExpr) || "
                          "dkGetFeatureValue(SymbolicDimensionsInPELLAMFunctionBlock) == 1"),
                      std::string::npos)
                << failure.message();
        }
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, RunsOnlyForSymbolicDimensionsInGeneratedCode) {
    struct Row {
        bool fSymbolicDims;
        bool fKTQ;
        bool fPfb;
        bool fSkipped;
    };
    for (Row const& row : {
             Row{true, true, false, false},
             Row{false, true, false, true},
             Row{true, false, false, true},
             Row{true, true, true, true},
         }) {
        host::ChartBuilder builder("chart", QV::cdr::CodingSettings{.fKTQ = row.fKTQ});
        QV::ir::Chart chart = builder.chart();
        chart->chartSymbolicDimsFlag = row.fSymbolicDims;
        chart->chartPfbFlag = row.fPfb;
        EXPECT_EQ(SymbolicDimensionsConstraintsRegistrator::skip(nullptr, &builder.coder()),
                  row.fSkipped)
            << row.fSymbolicDims << row.fKTQ << row.fPfb;
    }
    CG::Ctx ctx;
    QV::cdr::CtxCoder withoutChart(&ctx, QV::cdr::CodingSettings{.fKTQ = true});
    EXPECT_TRUE(SymbolicDimensionsConstraintsRegistrator::skip(nullptr, &withoutChart));
}

TEST(SymbolicDimensionsConstraintsRegistrator, ReadsOfSizeVariablesBecomeSymbolicSizes) {
    struct Row {
        char const* fExpr;
        char const* fAfter;
        std::set<std::string> fNames;
    };
    for (Row const& row : {
             Row{"n + 2 * k", "$n + 2 * $k", {"k", "n"}},
             Row{"n * n", "$n * $n", {"n"}},
             Row{"x + 1", "x + 1", {}},
             // A read of another variable ends the conversion; what came before stays converted.
             Row{"n + x + k", "$n + x + k", {}},
             Row{"&n == &n", "&n == &n", {}},
         }) {
        Rig rig;
        CG::Fcn* fcn = rig.fcn("int32 n, k, x;", "");
        for (char const* name : {"n", "k"})
            rig.fChart.coder().registerVar(fcn->localScope()->findVar(name), 8);
        rig.fChart.coder().registerVar(fcn->localScope()->findVar("x"), 6);
        // Kept inside a statement, so that the tree has a parent and can be printed.
        CG::Expr* expr = rig.fReader.readExpr(fcn, row.fExpr);
        CG::Expr* root = rig.fReader.readExpr(fcn, "-(0)");
        static_cast<CG::UnaryExpr*>(root)->setExpr(expr);
        CG::SymbolicSizeFactory sizes(&rig.fChart.ctx());
        SymbolicDimensionsConstraintsRegistrator transform(&rig.fServices, &rig.fChart.coder());
        EXPECT_EQ(transform.convertVarExprsToSymbolicSizes(sizes, expr), row.fNames) << row.fExpr;
        EXPECT_EQ(CG::printExpr(root->slot(0)), row.fAfter) << row.fExpr;
    }
}

TEST(SymbolicDimensionsConstraintsRegistrator, ARootReadIsReplacedAndNamed) {
    Rig rig;
    CG::Fcn* fcn = rig.fcn("int32 n;", "");
    rig.fChart.coder().registerVar(fcn->localScope()->findVar("n"), 8);
    CG::Expr* root = rig.fReader.readExpr(fcn, "n");
    SymbolicDimensionsConstraintsRegistrator transform(&rig.fServices, &rig.fChart.coder());
    CG::SymbolicSizeFactory sizes(&rig.fChart.ctx());
    CG::Expr* place = root;
    std::set<std::string> names;
    EXPECT_TRUE(transform.swapDerefWithVarExprIfNeeded(sizes, static_cast<CG::DerefExpr*>(root),
                                                       place, names));
    EXPECT_EQ(names, std::set<std::string>{"n"});
    ASSERT_NE(place, root);
    EXPECT_EQ(CG::printExpr(place), "$n");
    EXPECT_EQ(static_cast<CG::SymbolicSizeExpr*>(place)->size(), sizes.idSize("n"));
    EXPECT_EQ(place->type(), root->type());
}

} // namespace
