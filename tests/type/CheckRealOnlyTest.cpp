/*
 * Tests the pass that reports complex data when code is generated for real data only. A Rig builds
 * a small chart in memory, run() sends its scope through CheckRealOnly, and diagnostics() turns
 * the reports into strings, so that a test compares the whole list, order included. The chart has
 * to be complete before run() is called, and the reports are read afterwards. Two tests work
 * without run(): one asks skip() directly, the other typeContainsComplex().
 */
#include "type/CheckRealOnly.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Utf.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using Facade = CG::CoreConstructionFacade;

// Shared by the rig's chart and the test of skip(), where these settings let the pass run as long
// as complex data is not allowed.
constexpr QV::cdr::CodingSettings kCodegen{.fKTQ = true};

/// Role of the chart coder for a variable set from a complex value.
constexpr int kInitializedFromComplex = 92;

struct Rig {
    host::HostServices fServices;
    // The name given here shows up in the reports as the path prefix, as in chart/z.
    host::ChartBuilder fChart{"chart", kCodegen};

    CG::TypeFactory const& types() const { return fChart.types(); }
    CG::Type* complexDouble() const { return types().complexType(types().doubleType()); }

    void run() {
        // Calls the pass directly, without asking skip() first.
        QV::xform::CheckRealOnly(&fServices, &fChart.coder()).processScope(fChart.scope());
        for (CG::Symbol* symbol : *fChart.scope()) {
            // The scope holds data beside functions, and a function may lack a flow graph. What
            // remains must still satisfy the verifier after the pass.
            if (CG::Fcn::isa(symbol) && static_cast<CG::Fcn*>(symbol)->cfg() != nullptr) {
                EXPECT_TRUE(QvTest::verifyFcn(static_cast<CG::Fcn*>(symbol)).empty());
            }
        }
    }

    /// Each diagnostic as "identifier(arguments)@where": on an object, logged on a node of a
    /// class, or without location.
    std::vector<std::string> diagnostics() const {
        std::vector<std::string> result;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fSeverity, host::Severity::Error);
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            std::string text = diagnostic.fMessage.identifier() + "(";
            // Arguments are joined without a separator. std::get throws for one that is not UTF-16
            // text, which fails the test instead of hiding the surprise.
            for (auto const& arg : diagnostic.fMessage.args())
                text += foundation::utf16ToUtf8(std::get<std::u16string>(arg));
            // Later tests override earlier ones, so a report with both an object and a node is
            // shown by its node.
            std::string where = "none";
            if (diagnostic.fObject) where = "object";
            if (diagnostic.fNode != nullptr)
                where = std::string(diagnostic.fLogged ? "logged " : "") +
                        diagnostic.fNode->className();
            result.push_back(text + ")@" + where);
        }
        return result;
    }
};

TEST(CheckRealOnly, RunsOnlyForCodeGenerationWithoutComplexData) {
    host::HostServices services;
    CG::Ctx ctx;
    // Builds a fresh coder for each question, so no setting carries over from one case to the
    // next.
    auto skips = [&](QV::cdr::CodingSettings aTarget, bool aAllowsComplex) {
        QV::cdr::CtxCoder coder(&ctx, aTarget);
        QV::cdr::CompileSettingsData settings;
        settings.fSettingFlag3 = aAllowsComplex;
        coder.setCompileSettings(QV::cdr::CompileSettings(settings));
        return QV::xform::CheckRealOnly::skip(&services, &coder);
    };
    EXPECT_FALSE(skips(kCodegen, false));
    EXPECT_TRUE(skips(kCodegen, true));
    EXPECT_TRUE(skips({.fSimulation = true}, false));
}

// The search goes through matrix elements and structure fields to any depth shown here, as in a
// matrix of structures that hold a complex matrix. It does not follow pointers, so a pointer to
// complex counts as real, and a null type gives false.
TEST(CheckRealOnly, ComplexDataHidesInMatricesAndStructures) {
    Rig rig;
    CG::TypeFactory const& types = rig.types();
    CG::Type* complex = rig.complexDouble();
    // Names the fields f0, f1 and so on by position, so rows need to give only the types.
    auto structOf = [&](char const* aName, std::vector<CG::Type*> const& aFields) {
        CG::StructType* type = types.structType(aName, rig.fChart.scope());
        for (std::size_t i = 0; i < aFields.size(); ++i)
            type->addField(("f" + std::to_string(i)).c_str(), aFields[i]);
        return type;
    };
    struct Row {
        CG::Type* fType;
        bool fComplex;
    };
    Row const rows[] = {
        {complex, true},
        {types.matrixType(complex, {2, 3}), true},
        {types.dynamicMatrixType(complex, {4}, {false}, true), true},
        {structOf("WithComplex", {types.doubleType(), complex}), true},
        {structOf("WithComplexMatrix", {types.sint32Type(), types.matrixType(complex, {3})}), true},
        {types.matrixType(structOf("Nested", {types.matrixType(complex, {2})}), {2}), true},
        {structOf("Real", {types.doubleType(), types.matrixType(types.doubleType(), {3})}), false},
        {types.doubleType(), false},
        {types.pointerType(complex), false},
        {nullptr, false},
    };
    for (Row const& row : rows)
        EXPECT_EQ(QV::xform::typeContainsComplex(row.fType), row.fComplex)
            << (row.fType != nullptr ? row.fType->toString() : "no type");
}

// None of these variables is used in an expression, so the closing NonRealCodeVariables report
// must be absent. The double is there to show that real data goes unmentioned.
TEST(CheckRealOnly, ComplexVariablesAloneAreReportedWithoutTheSummary) {
    Rig rig;
    rig.fChart.data("z", rig.complexDouble());
    CG::Var* seeded = rig.fChart.data("w", rig.types().matrixType(rig.complexDouble(), {2}));
    // Starts from the settings already stored and changes one field, so that the rest of the
    // variable's information survives the write. The role replaces the message: w is reported as
    // initialized from a complex type, not as being of one.
    QV::cdr::VarInfoSettings role = rig.fChart.coder().getVarInfo(seeded)->settings();
    role.fVarType = kInitializedFromComplex;
    rig.fChart.coder().setVarInfo(seeded, role);
    rig.fChart.data("real", rig.types().doubleType());
    // The chart coder knows nothing of this one: it goes by its IR name.
    CG::VarFactory(&rig.fChart.ctx(), rig.fChart.scope()).createVar("tmp", rig.complexDouble());
    // A local variable is reported even though its function has an empty body. It follows the
    // chart's own variables and carries no object.
    rig.fChart.function("unused", 2, [&](Facade& f) { f.localV("u", rig.complexDouble()); });
    rig.run();
    EXPECT_EQ(rig.diagnostics(), (std::vector<std::string>{
                                     "SymbolIsOfAComplexType(chart/z)@object",
                                     "SymbolIsInitializedFromAComplexType(chart/w)@object",
                                     "SymbolIsOfAComplexType(tmp)@none",
                                     "SymbolIsOfAComplexType(u)@none",
                                 }));
}

// For z = z * z the two reads come first, then the product, then the assignment, which makes four
// expression reports. The summary follows once at the end. The assignment of 1.0 to r is real and
// adds nothing.
TEST(CheckRealOnly, EveryComplexExpressionIsLoggedInnermostFirst) {
    Rig rig;
    CG::Var* z = rig.fChart.data("z", rig.complexDouble());
    rig.fChart.function("step", 2, [&](Facade& f) {
        CG::Var* r = f.localV("r", rig.types().doubleType());
        f.appendExprS(f.assignE(r, f.constE(f.doubleC(1.0))));
        f.appendExprS(f.assignE(z, f.multiplyE(f.derefE(z), f.derefE(z))));
    });
    rig.run();
    // The address of z on the left gives no report of its own, which agrees with pointers to
    // complex not counting as complex.
    EXPECT_EQ(rig.diagnostics(), (std::vector<std::string>{
                                     "SymbolIsOfAComplexType(chart/z)@object",
                                     "RealOnlyComplexErrInExpression()@logged DerefExpr",
                                     "RealOnlyComplexErrInExpression()@logged DerefExpr",
                                     "RealOnlyComplexErrInExpression()@logged MultiplyExpr",
                                     "RealOnlyComplexErrInExpression()@logged AssignExpr",
                                     "NonRealCodeVariables()@none",
                                 }));
}

TEST(CheckRealOnly, FunctionsOfTheNumericLanguageAreNotExamined) {
    // The body would give reports under kind 2, which the other tests use. Under 3 and 4 even the
    // complex local u is passed over. Each kind gets its own rig, so reports cannot mix.
    for (QV::CdrFcnTypeEnum kind : {3, 4}) {
        Rig rig;
        rig.fChart.function("pellam", kind, [&](Facade& f) {
            CG::Var* u = f.localV("u", rig.complexDouble());
            f.appendExprS(f.assignE(u, f.multiplyE(f.derefE(u), f.derefE(u))));
        });
        rig.run();
        EXPECT_TRUE(rig.diagnostics().empty()) << kind;
    }
}

TEST(CheckRealOnly, AFunctionWithoutInformationIsExamined) {
    Rig rig;
    // Built straight in the scope instead of through fChart.function, so no kind is given for it.
    // The pass must not take that for one of the kinds it leaves out.
    CG::Fcn* helper = CG::FcnBuilder(rig.fChart.scope(), "helper").create();
    Facade f(helper, nullptr);
    CG::Var* u = f.localV("u", rig.complexDouble());
    f.appendExprS(f.assignE(u, f.derefE(u)));
    rig.run();
    // In u = u only the right side is a read, so one DerefExpr is logged before the assignment.
    EXPECT_EQ(rig.diagnostics(), (std::vector<std::string>{
                                     "SymbolIsOfAComplexType(u)@none",
                                     "RealOnlyComplexErrInExpression()@logged DerefExpr",
                                     "RealOnlyComplexErrInExpression()@logged AssignExpr",
                                     "NonRealCodeVariables()@none",
                                 }));
}

} // namespace
