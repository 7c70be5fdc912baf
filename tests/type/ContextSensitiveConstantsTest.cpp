// Settling the chart's context-sensitive constants: colon-equal assignments become plain ones, and
// every literal takes the type that its operator calls for. A function is read untyped, its
// literals are made context-sensitive constants, the domain type checker types it bottom-up, and
// the transform, taken from the registry, runs on its scope.
//
// In the bodies a number followed by c is a context-sensitive constant without literal text, which
// the printer writes as 3:inferred until it is settled; a number in single quotes, '2.5', is one
// that carries the text it was written with.

#include "type/QuorvelContextSensitiveTypeChecking.hpp"

#include "support/CheckerRig.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TypeException.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QvTest::Blame;

/// Marks that the reader takes for strings and the fixture turns into constants.
constexpr char kBareMark = '#';
constexpr char kTextMark = '$';

bool isIdentifierChar(char aChar) {
    return std::isalnum(static_cast<unsigned char>(aChar)) != 0 || aChar == '_';
}

/// The length of the number at the start of aText: digits, a fraction and an exponent.
std::size_t numberLength(std::string_view aText) {
    std::size_t i = 0;
    auto digits = [&] {
        while (i < aText.size() && std::isdigit(static_cast<unsigned char>(aText[i])) != 0) ++i;
    };
    digits();
    if (i < aText.size() && aText[i] == '.') {
        ++i;
        digits();
    }
    if (i + 1 < aText.size() && (aText[i] == 'e' || aText[i] == 'E')) {
        std::size_t mark = i++;
        if (aText[i] == '+' || aText[i] == '-') ++i;
        std::size_t before = i;
        digits();
        if (i == before) i = mark;
    }
    return i;
}

/// The body with each 3c and '2.5' written as a marked string, "#3" and "$2.5".
std::string markConstants(std::string_view aBody) {
    std::string out;
    for (std::size_t i = 0; i < aBody.size();) {
        char c = aBody[i];
        bool starts = std::isdigit(static_cast<unsigned char>(c)) != 0 &&
                      (i == 0 || (!isIdentifierChar(aBody[i - 1]) && aBody[i - 1] != '.'));
        if (starts) {
            std::size_t length = numberLength(aBody.substr(i));
            std::size_t end = i + length;
            if (end < aBody.size() && aBody[end] == 'c' &&
                (end + 1 == aBody.size() || !isIdentifierChar(aBody[end + 1]))) {
                out += std::string("\"") + kBareMark + std::string(aBody.substr(i, length)) + "\"";
                i = end + 1;
                continue;
            }
            out += aBody.substr(i, length);
            i = end;
            continue;
        }
        if (c == '\'') {
            std::size_t close = aBody.find('\'', i + 1);
            out += std::string("\"") + kTextMark + std::string(aBody.substr(i + 1, close - i - 1)) +
                   "\"";
            i = close + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

/// One chart of one function at a time, each in a context of its own.
struct Chart {
    Chart()
        : fCtx(std::make_unique<CG::Ctx>(QvTest::target32())), fTypes(fCtx.get()),
          fCoder(std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{})),
          fReader(std::make_unique<QvTest::IrReader>(fCtx.get(), QvTest::Typing::None)) {
        // The reader's opaque<pxArray> is the numeric language's array.
        fTypes.pxArrayType();
    }

    std::unique_ptr<CG::Ctx> fCtx;
    CG::TypeFactory fTypes;
    host::HostServices fServices;
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    std::unique_ptr<QvTest::IrReader> fReader;
};

/// What the coder knows of the function read.
enum class Info { Eligible, Ineligible, None };

/// A chart function ready for the transform: typed as type checking leaves it.
class ContextSensitiveConstants : public ::testing::Test {
protected:
    /// Reads the body into a new chart, makes its marked literals context-sensitive constants and
    /// types every expression after its operands. aRetype gives variables types that the reader
    /// cannot spell.
    CG::Fcn* read(std::string_view aDecls, std::string_view aBody, Info aInfo = Info::Eligible,
                  std::function<void(CG::Fcn*)> const& aRetype = nullptr) {
        fChart = std::make_unique<Chart>();
        CG::Fcn* fcn = fChart->fReader->readFcn(aDecls, markConstants(aBody));
        if (aRetype) aRetype(fcn);
        if (aInfo != Info::None) {
            QV::cdr::FcnInfoSettings info;
            info.fEligibleForTransforms = aInfo == Info::Eligible;
            fChart->fCoder->setFcnInfo(fcn, info);
        }
        CG::ConstFactory consts(fChart->fCtx.get(), nullptr);
        QV::xform::QuorvelDomainTypeChecker checker(fChart->fCtx.get(), fChart->fCoder.get(),
                                                    &fChart->fServices, false);
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) {
                if (auto* constant =
                        CG::ConstExpr::isa(expr) ? static_cast<CG::ConstExpr*>(expr) : nullptr;
                    constant != nullptr && CG::StringConst::isa(constant->value())) {
                    std::string text = static_cast<CG::StringConst*>(constant->value())->toString();
                    if (!text.empty() && (text[0] == kBareMark || text[0] == kTextMark)) {
                        std::string number = text.substr(1);
                        constant->setValue(
                            consts.valueConst(fChart->fTypes.inferredType(),
                                              FXP::DataValue(std::strtod(number.c_str(), nullptr)),
                                              text[0] == kTextMark ? number.c_str() : nullptr));
                    }
                }
                expr->setType(checker.expectedType(expr));
            }
        fTypedDiagnostics = fChart->fServices.errors().diagnostics().size();
        return fcn;
    }

    /// Runs the registered transform on the chart's scope.
    void run(CG::Fcn* aFcn) {
        QV::xform::AbstractTransformFactory* factory =
            QV::xform::Dictionary::get().get("QuorvelContextSensitiveTypeChecking");
        EXPECT_FALSE(factory->skip(&fChart->fServices, fChart->fCoder.get()));
        factory->create(&fChart->fServices, fChart->fCoder.get())->apply(aFcn->scope());
        for (std::string const& problem : QvTest::verifyFcn(aFcn)) ADD_FAILURE() << problem;
    }

    /// The body after the transform.
    std::string settle(std::string_view aDecls, std::string_view aBody) {
        CG::Fcn* fcn = read(aDecls, aBody);
        run(fcn);
        return QvTest::bodyText(fcn->cfg());
    }

    /// What the transform reported, after what type checking did.
    std::vector<Blame> reported() const {
        std::vector<Blame> out;
        auto const& diagnostics = this->diagnostics();
        for (std::size_t i = fTypedDiagnostics; i < diagnostics.size(); ++i) {
            auto const* expr = CG::Expr::isa(diagnostics[i].fNode)
                                   ? static_cast<CG::Expr const*>(diagnostics[i].fNode)
                                   : nullptr;
            out.push_back({diagnostics[i].fMessage.identifier(),
                           expr != nullptr ? CG::printExpr(expr) : diagnostics[i].fPlace});
        }
        return out;
    }

    std::vector<host::Diagnostic> const& diagnostics() const {
        return fChart->fServices.errors().diagnostics();
    }

    std::unique_ptr<Chart> fChart;
    std::size_t fTypedDiagnostics = 0;
};

struct Row {
    char const* fDecls;
    char const* fBefore;
    char const* fAfter;
};

constexpr char kDecls[] = "int8 k; int16 a; uint8 b; int32 r; single s; double d; boolean t; "
                          "unknown u;";

TEST_F(ContextSensitiveConstants, ColonEqualGivesTheRightSideTheLeftSidesElementType) {
    Row const rows[] = {
        // The minus folds into a constant of the fixed-point form of int16.
        {kDecls, "a := - 3c;", "a = fixpt<sfix16>(-3);"},
        {kDecls, "d := - - 4c;", "d = 4.0;"},
        {kDecls, "s := 2.5c;", "s = 2.5f;"},
        // The sum takes the left side's type, and so does its constant.
        {kDecls, "a := k + 3c;", "a = k + fixpt<sfix16>(3);"},
        {kDecls, "a := 3c - k;", "a = fixpt<sfix16>(3) - k;"},
        // A floating left side makes a factor floating; otherwise the other factor scales it.
        {kDecls, "s := k * 2c;", "s = k * 2.0f;"},
        {kDecls, "a := k * 4c;", "a = k * fixpt<sfix8_E2>(4);"},
        {kDecls, "a := k / 4c;", "a = k / fixpt<sfix8_E2>(4);"},
        {kDecls, "a := 4c / k;", "a = fixpt<sfix8_En4>(4) / k;"},
        // A matrix takes its element type.
        {"double[3] m;", "m := m * 0.5c;", "m = m * 0.5;"},
        // A left side that is not arithmetic, and right sides without constants.
        {"struct S { int32 f; } x, y;", "x := y;", "x = y;"},
        {kDecls, "a := - k;", "a = -k;"},
        {kDecls, "d := u;", "d = u;"},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(settle(row.fDecls, row.fBefore), row.fAfter) << row.fBefore;
        EXPECT_EQ(reported(), std::vector<Blame>{}) << row.fBefore;
    }
}

TEST_F(ContextSensitiveConstants, TheAssignmentTakesTheColonEqualsPlaceAndType) {
    CG::Fcn* fcn = read(kDecls, "a := - 3c;");
    CG::Stmt* stmt = nullptr;
    for (CG::Stmt* each : CG::statements(fcn->cfg()))
        if (CG::ExprStmt::isa(each)) stmt = each;
    ASSERT_NE(stmt, nullptr);
    CG::Expr* colonEqual = stmt->slot(0);
    CG::Type* type = colonEqual->type();
    run(fcn);
    CG::Expr* assignment = stmt->slot(0);
    ASSERT_TRUE(CG::AssignExpr::isa(assignment));
    EXPECT_EQ(assignment->type(), type);
    EXPECT_NE(colonEqual->flags() & CG::kReplacedFlag, 0U);
    EXPECT_EQ(colonEqual->parent(), nullptr);
    // The constant has the type of its new value.
    auto* constant = CG::ConstExpr::cast(assignment->slot(1));
    EXPECT_EQ(constant->type(), constant->value()->type());
    EXPECT_EQ(CG::printType(constant->type()), "sfix16");
}

TEST_F(ContextSensitiveConstants, AColonEqualRightSideTakesTheLeftSidesTypeInItsOwnShape) {
    constexpr char kShaped[] = "int8 k; int16 a; single s; double d; int8[3] v; double[3] m; "
                               "unknown u;";
    struct Case {
        char const* fBody;
        char const* fRhsType;
    };
    Case const cases[] = {
        {"a := k + 3c;", "int16"}, {"d := - k;", "double"},       {"s := k * 2c;", "single"},
        {"a := k / 4c;", "int16"}, {"m := v + 1c;", "double[3]"}, {"a := u + 1c;", "unknown"},
    };
    for (Case const& row : cases) {
        CG::Fcn* fcn = read(kShaped, row.fBody);
        run(fcn);
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            if (CG::ExprStmt::isa(stmt)) {
                EXPECT_EQ(CG::printType(stmt->slot(0)->slot(1)->type()), row.fRhsType) << row.fBody;
            }
    }
}

TEST_F(ContextSensitiveConstants, EachOperatorGivesItsConstantAType) {
    constexpr char kMore[] = "int8 k; int16 a; uint8 b; int32 r; single s; double d; boolean t; "
                             "double[3] m; boolean[3] e; complex<double>[3] z; complex<single> w; "
                             "fcn g(int16) -> (int16); fcn h(double[3]) -> (double); "
                             "fcn g2(int16, single) -> (int16 y1, int8 y2); fcn v(int8, ...);";
    Row const rows[] = {
        // Comparisons and integer operators take the other operand's type.
        {kMore, "t = k < 4c;", "t = k < fixpt<sfix8>(4);"},
        {kMore, "t = 2.5c >= s;", "t = 2.5f >= s;"},
        {kMore, "e = z == 1c;", "e = z == 1.0;"},
        {kMore, "r = b | 3c;", "r = b | fixpt<ufix8>(3);"},
        {kMore, "r = 3c % d;", "r = fixpt<sfix32>(3) % d;"},
        // Sums take it too, floating or fixed point.
        {kMore, "a = k + 3c;", "a = k + fixpt<sfix8>(3);"},
        {kMore, "d = d - 3c;", "d = d - 3.0;"},
        {kMore, "s = 3c + s;", "s = 3.0f + s;"},
        {kMore, "d = d * 2c;", "d = d * 2.0;"},
        {kMore, "d = 1c / s;", "d = 1.0f / s;"},
        // Assignments, arguments, casts and branches take the type wanted there.
        {kMore, "a = - 3c;", "a = fixpt<sfix16>(-3);"},
        {kMore, "a = g(- - 3c);", "a = g(fixpt<sfix16>(3));"},
        {kMore, "d = h(2c);", "d = h(2.0);"},
        {kMore, "[a, k] = g2(2c, 1c);", "[a, k] = g2(fixpt<sfix16>(2), 1.0f);"},
        // Past the inputs that a variadic callee declares, its last one.
        {kMore, "v(2c, 3c, - 4c);", "v(fixpt<sfix8>(2), fixpt<sfix8>(3), fixpt<sfix8>(-4));"},
        {kMore, "a = (int16)3c;", "a = (int16)fixpt<sfix16>(3);"},
        {kMore, "a = t ? k : 3c;", "a = t ? k : fixpt<sfix8>(3);"},
        // Shift amounts, subscripts and logical operands are target integers.
        {kMore, "r = k << 2c;", "r = k << fixpt<sfix32>(2);"},
        {kMore, "d = m[1c];", "d = m[fixpt<sfix32>(1)];"},
        {kMore, "t = t && 1c;", "t = t && fixpt<sfix32>(1);"},
        {kMore, "t = !0c;", "t = !fixpt<sfix32>(0);"},
        // A covered right side is converted inside its coverage definition.
        {kMore, "a = @AssignmentConditionCoverageDef(t, - 3c);",
         "a = @AssignmentConditionCoverageDef(t, fixpt<sfix16>(-3));"},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(settle(row.fDecls, row.fBefore), row.fAfter) << row.fBefore;
        EXPECT_EQ(reported(), std::vector<Blame>{}) << row.fBefore;
    }
}

TEST_F(ContextSensitiveConstants, MatrixComplexAndArrayOperandsGiveTheirElementType) {
    constexpr char kShaped[] = "double[3] m, n; complex<single> w, v; boolean t; boolean q; "
                               "opaque<pxArray> p; double d; char h;";
    Row const rows[] = {
        {kShaped, "n = t ? m : 1c;", "n = t ? m : 1.0;"},
        {kShaped, "v = t ? 2c : w;", "v = t ? 2.0f : w;"},
        // The numeric language's array holds doubles.
        {kShaped, "q = p < 2c;", "q = p < 2.0;"},
        {kShaped, "d = p + 2c;", "d = p + 2.0;"},
        {kShaped, "d = 3c * p;", "d = 3.0 * p;"},
        {kShaped, "d = t ? p : 3c;", "d = t ? p : 3.0;"},
        // A char compares as the signed 8-bit integer that holds its code.
        {kShaped, "q = h == 65c;", "q = h == fixpt<sfix8>(65);"},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(settle(row.fDecls, row.fBefore), row.fAfter) << row.fBefore;
        EXPECT_EQ(reported(), std::vector<Blame>{}) << row.fBefore;
    }
}

TEST_F(ContextSensitiveConstants, LiteralTextCarriesOverToFloatingConstants) {
    Row const rows[] = {
        {kDecls, "s := '2.5';", "s = 2.5F;"},
        {kDecls, "d := - '2.5';", "d = - 2.5;"},
        {kDecls, "d = '7';", "d = 7;"},
        {kDecls, "a := '3';", "a = fixpt<sfix16>(3);"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(settle(row.fDecls, row.fBefore), row.fAfter) << row.fBefore;
}

TEST_F(ContextSensitiveConstants, ConstantsThatNoOperatorSettlesAreReportedAndStay) {
    constexpr char kCalls[] = "int8 k; int32 r; boolean t; unknown u; opaque<pxArray> p; "
                              "fcn f(opaque<pxArray>) -> (int32);";
    struct Case {
        char const* fBefore;
        char const* fAfter;
        char const* fBlamed;
    };
    Case const cases[] = {
        {"if (1c) { r = 1c; }", "if (1:inferred) { r = fixpt<sfix32>(1); }", "1:inferred"},
        {"if (- 1c) { }", "if (-1:inferred) {}", "-1:inferred"},
        {"r = ~2c;", "r = ~2:inferred;", "2:inferred"},
        {"r = 1c ? k : r;", "r = 1:inferred ? k : r;", "1:inferred"},
        {"u = u + 3c;", "u = u + 3:inferred;", "3:inferred"},
        {"u = u * - 3c;", "u = u * -3:inferred;", "-3:inferred"},
        {"r = f(- 2c);", "r = f(-2:inferred);", "-2:inferred"},
        // A check passes the constant's type on and is reported in its place.
        {"r = check<0>(2c);", "r = check<0>(2:inferred);", "check<0>(2:inferred)"},
    };
    for (Case const& row : cases) {
        SCOPED_TRACE(row.fBefore);
        EXPECT_EQ(settle(kCalls, row.fBefore), row.fAfter);
        EXPECT_EQ(reported(),
                  (std::vector<Blame>{
                      {"ContextSensitiveConstantsCanOnlyBeUsedInSpecificOperators", row.fBlamed}}));
        EXPECT_EQ(diagnostics().back().fMessage.component(), "Quorvel:cdr");
    }
}

TEST_F(ContextSensitiveConstants, AValueOutsideTheTargetRangeWarnsAndIsConvertedAllTheSame) {
    EXPECT_EQ(settle(kDecls, "b := 300c;"), "b = fixpt<ufix8>(44);");
    EXPECT_EQ(reported(), (std::vector<Blame>{
                              {"UnableToRepresentTheConstantValuePrecisely", "fixpt<ufix8>(44)"}}));
    auto const& warning = diagnostics().back();
    EXPECT_EQ(warning.fSeverity, host::Severity::Warning);
    EXPECT_EQ(std::get<std::string>(warning.fMessage.args().at(0)), "300");
    EXPECT_EQ(std::get<std::string>(warning.fMessage.args().at(1)), "uint8");
}

TEST_F(ContextSensitiveConstants, AFixedPointLeftSideWithABiasIsReportedForProductsAndQuotients) {
    // The reader spells no bias; the left side is given one before typing.
    auto retype = [&](CG::Fcn* aFcn) {
        CG::Type* biased =
            CG::TypeFactory(aFcn->ctx()).fixptType(true, 16, 1.0, 0, 0.5, false, nullptr);
        for (CG::Symbol* symbol : *aFcn->localScope())
            if (std::string_view(symbol->name()) == "a")
                static_cast<CG::Var*>(symbol)->setType(biased);
    };
    for (auto [body, identifier] :
         {std::pair{"a := k * 4c;", "FixedPointMultiplicationDoesNotSupportNonZeroBiases"},
          std::pair{"a := k / 4c;", "FixedPointDivisionDoesNotSupportNonZeroBiases"}}) {
        SCOPED_TRACE(body);
        CG::Fcn* fcn = read(kDecls, body, Info::Eligible, retype);
        run(fcn);
        // Forcing the type and converting the constant each report it at the operator.
        std::string op = std::string("k ") + body[7] + " fixpt<sfix8_E2>(4)";
        EXPECT_EQ(reported(), (std::vector<Blame>{{identifier, op}, {identifier, op}}));
        EXPECT_EQ(QvTest::bodyText(fcn->cfg()), "a = " + op + ";");
    }
}

TEST_F(ContextSensitiveConstants, TwoInferredOperandsEndTheRunWithATypeException) {
    CG::Fcn* fcn = read(kDecls, "r = k + 4c;");
    // Type checking would have stopped at such a sum; here an operand is made inferred after it.
    for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
        for (CG::DerefExpr* deref : CG::postOrder<CG::DerefExpr>(stmt))
            deref->setType(fChart->fTypes.inferredType());
    try {
        run(fcn);
        ADD_FAILURE() << "the sum was settled";
    } catch (ITypeException const& failure) {
        EXPECT_EQ(failure.messageId().identifier(),
                  "BothInputTypesToAnArithmeticOperatorCannotBeInferred");
        EXPECT_EQ(CG::printExpr(static_cast<CG::Expr*>(failure.node())), "k + 4:inferred");
    }
}

TEST_F(ContextSensitiveConstants, FunctionsNotEligibleForTransformsAreLeftAlone) {
    for (Info info : {Info::Ineligible, Info::None}) {
        CG::Fcn* fcn = read(kDecls, "a := - 3c;", info);
        run(fcn);
        EXPECT_EQ(QvTest::bodyText(fcn->cfg()), "a := -3:inferred;");
        EXPECT_EQ(reported(), std::vector<Blame>{});
    }
}

} // namespace
