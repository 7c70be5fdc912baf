/*
 * Checks which type the Quorvel type checker gives to assignments and calls, and which expression
 * it blames when they do not fit. Many of the tests are tables given to expectTyping, whose rows
 * hold declarations, an expression, the expected type and the expected blames. The others type an
 * expression once through a CheckerRig, change what the coder, the checker or a node knows, and
 * then ask for the type again. Reports gather in the rig's services, so the helpers that type
 * again clear them first, and blames have to be read after the last typing.
 */
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "custom_code/TorvikMgr.hpp"
#include "support/CheckerRig.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TypingTable.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using QvTest::Blame;
using QvTest::CheckerRig;
using QvTest::expectTyping;

// Gives null for a symbol that is not a function. The name must come from declarations that
// typeExpr has already read into this rig.
CG::Fcn* fcnNamed(CheckerRig& aRig, std::string_view aName) {
    CG::Symbol* symbol = aRig.ctx().globalScope()->findByName(aName);
    return CG::Fcn::isa(symbol) ? static_cast<CG::Fcn*>(symbol) : nullptr;
}

// Searches the local scope of the rig's function, where the declared variables live, whereas
// fcnNamed searches the global scope.
CG::Var* varNamed(CheckerRig& aRig, std::string_view aName) {
    return aRig.fcn()->localScope()->findVar(aName);
}

/// Types the last expression again, bottom-up, with aChecker, after forgetting the reports so
/// far: the expression as the checker meets it once what the test has told the coder since was
/// known from the start, and once construction has typed the nodes.
CG::Type* retype(CheckerRig& aRig, QV::xform::QuorvelDomainTypeChecker& aChecker) {
    aRig.services().errors().clear();
    // Operands come before the expressions that use them, so expectedType meets operand types set
    // in this same pass. In a = c the read of c has its new type before the assignment is looked
    // at, and the root comes last.
    for (CG::Expr* expr : CG::postOrder<CG::Expr>(aRig.root()))
        expr->setType(aChecker.expectedType(expr));
    return aRig.root()->type();
}

// An argument that is not a string becomes "?" instead of being dropped, so count and positions
// stay those of the message: a string, a number and a string give three entries.
std::vector<std::string> stringArgs(resource_core::BaseMsgID const& aMessage) {
    std::vector<std::string> out;
    for (resource_core::BaseMsgID::Argument const& arg : aMessage.args())
        out.push_back(std::holds_alternative<std::string>(arg) ? std::get<std::string>(arg) : "?");
    return out;
}

// An accepted assignment has the type of its left side, so a = d is int32 although d is double.
// Conversion goes one way for complex values: double into complex<double> fits, the reverse is
// refused. Structures fit only when both sides have the same structure type, as s = r shows
// against s = t. An empty blame list means that nothing may be reported.
TEST(AssignmentRules, AcceptWhatConvertsAndBlameTheRightHandSideForTheRest) {
    expectTyping({
        {"int32 a; int8 b;", "a = b", "int32", {}},
        {"int32 a; double d;", "a = d", "int32", {}},
        {"int32 a;",
         "a = \"text\"",
         "error",
         {{"AttemptedTypeConversionBetweenUnsupportedTypes", "\"text\""}}},
        {"struct S { int32 x; } s; int32 a;",
         "a = s",
         "error",
         {{"TypeConversionInvolvingStructTypeIsNotAllowed", "s"}}},
        {"struct S { int32 x; } s; struct T { double y; } t;",
         "s = t",
         "error",
         {{"TypeConversionInvolvingStructTypeIsNotAllowed", "t"}}},
        {"struct S { int32 x; } s, r;", "s = r", "struct S", {}},
        {"double d; complex<double> c;", "d = c", "error", {{"IncompatibleComplexTypes", "c"}}},
        {"double d; complex<double> c;", "c = d", "complex<double>", {}},
        {"int32 a; int32* p;",
         "a = p",
         "error",
         {{"AssignmentOperationCannotAssignPointerTypeToOtherBaseTypes", "p"}}},
        {"int32 a; inferred k;", "a = k", "int32", {}},
    });
}

// Shapes are compared, not element counts: [2][3] and [3][2] both hold six elements, yet n = m is
// refused. A dimension of one does not matter, so int32[1][3] fits int32[3]. Element types may
// differ, as with int8 into double, but a dynamic matrix does not fit a fixed one.
TEST(AssignmentRules, MatricesMatchInShapeAndContainer) {
    expectTyping({
        {"int32 a; int32[2][3] m;", "a = m", "error", {{"InvalidMatrixTypeInAssignment", "m"}}},
        {"int32[3][2] n; int32[2][3] m;", "n = m", "error", {{"InvalidShapeConversion", "m"}}},
        {"int32[3] v; int32[1][3] m;", "v = m", "int32[3]", {}},
        {"double[2][3] n; int8[2][3] m;", "n = m", "double[2][3]", {}},
        {"int32[3] v; int32[:3] d;", "v = d", "error", {{"IncompatibleDynamicMatrix", "d"}}},
        {"char[4] c; int8[4] m;", "c = m", "char[4]", {}},
    });
    // The shapes in the message: the value's, then the variable's.
    CheckerRig rig;
    // A Blame holds the identifier and the blamed text, not the message arguments, so these are
    // read from the diagnostic itself.
    rig.typeExpr("int32[3][2] n; int32[2][3] m;", "n = m");
    // Stops the test here if the count is wrong, so that the index below never reaches into an
    // empty list.
    ASSERT_EQ(rig.services().errors().diagnostics().size(), 1U);
    EXPECT_EQ(stringArgs(rig.services().errors().diagnostics()[0].fMessage),
              (std::vector<std::string>{"[2 3]", "[3 2]"}));
}

// The literal matters as well as its type: 0 is accepted as the null constant, while 1 is a
// mismatch. A double gets its own message because it is not integral at all. Pointees char and
// int8 count as compatible, char and int16 do not, and void* converts in both directions.
TEST(AssignmentRules, PointersTakeCompatiblePointeesVoidAndTheNullConstant) {
    expectTyping({
        {"char* pc; int8* p8;", "pc = p8", "char*", {}},
        {"char* pc; int16* p16;", "pc = p16", "error", {{"TypeMismatchErrorInAssignment", "p16"}}},
        {"void* pv; int16* p16;", "pv = p16", "void*", {}},
        {"int16* p16; void* pv;", "p16 = pv", "int16*", {}},
        {"int16* p16;", "p16 = 0", "int16*", {}},
        {"int16* p16;", "p16 = 1", "error", {{"TypeMismatchErrorInAssignment", "1"}}},
        {"int16* p16; double d;",
         "p16 = d",
         "error",
         {{"CannotConvertNonIntegralValueToPointerType", "d"}}},
    });
}

// When a string goes into a number, the blame falls on the address of the target, written &a, and
// not on the value as in the row before it. A text literal also fits a char*, although that is no
// string variable.
TEST(AssignmentRules, StringsGoOnlyIntoStrings) {
    expectTyping({
        {"string s;", "s = \"text\"", "string", {}},
        {"string s; int32 a;", "s = a", "error", {{"AssignmentToStringExpectStringOnRhs", "a"}}},
        {"int32 a; blockstring b;",
         "a = b",
         "error",
         {{"AssignmentFromStringExpectStringOnLhs", "&a"}}},
        {"char* pc;", "pc = \"text\"", "char*", {}},
    });
}

// The variable stays unknown after the assignment; it does not take over the type of its value. In
// the other direction, a = u, the known left side decides and the result is int32.
TEST(AssignmentRules, AnUnknownVariableTakesScalarsOfIntegersAndFloatsOnly) {
    expectTyping({
        {"unknown u; int8 b;", "u = b", "unknown", {}},
        {"unknown u; double d;", "u = d", "unknown", {}},
        {"unknown u; int32[2] m;", "u = m", "error", {{"UnknownTypeOnLHSOfMatrixAssignment", "m"}}},
        {"unknown u; sfix16_En4 f;",
         "u = f",
         "error",
         {{"MixingFixpointAndValuesOfUnknownType", "f"}}},
        {"int32 a; unknown u;", "a = u", "int32", {}},
    });
}

// With both sides unknown there is no type to take, so v := u stays unknown. The matrix row
// expects the same identifier as a = m with the plain operator.
TEST(AssignmentRules, ColonEqualOfAnUnknownValueTakesTheVariablesType) {
    expectTyping({
        {"int16 x; unknown u;", "x := u", "int16", {}},
        {"unknown v; unknown u;", "v := u", "unknown", {}},
        // A value of known type is assigned as by the plain assignment.
        {"int16 x; int8 b;", "x := b", "int16", {}},
        {"int32 a; int32[2] m;", "a := m", "error", {{"InvalidMatrixTypeInAssignment", "m"}}},
    });
}

TEST(AssignmentRules, AnAddressWithoutTypeIsBlamedOnlyWithCustomCode) {
    // A vector of no type stands where an address belongs.
    char const* const decls = "int32 a;";
    // Names the node class directly, with the address as first operand and the value as second, so
    // that something other than a variable's address can stand on the left.
    char const* const expr = "@AssignExpr(vector(1), a)";
    {
        // The rig's own checker still gives the error type here, but the report is missing.
        // Testing the type alone would not tell the two cases apart.
        CheckerRig rig;
        EXPECT_EQ(CheckerRig::text(rig.typeExpr(decls, expr)), "error");
        EXPECT_EQ(rig.blames(), std::vector<Blame>{});
    }
    CheckerRig rig;
    rig.typeExpr(decls, expr);
    // The checker receives the coder by address, so the coder is declared first and outlives it.
    QV::cdr::CtxCoder coder(&rig.ctx(), {.fHasCustomCode = true});
    QV::xform::QuorvelDomainTypeChecker checker(&rig.ctx(), &coder, &rig.services(), false);
    EXPECT_EQ(CheckerRig::text(retype(rig, checker)), "error");
    EXPECT_EQ(rig.blames(), (std::vector<Blame>{{"CannotBeDereferenced", "vector(1)"}}));
}

// Types a = c twice. The first pass converts a double c to int32 as usual; in the second, c itself
// changes type.
TEST(AssignmentRules, ACacheVariableTakesTheTypeOfWhatItIsAssignedTo) {
    CheckerRig rig;
    rig.typeExpr("int32 a; double c;", "a = c");
    CG::Var* cache = varNamed(rig, "c");
    // This registration is the one thing that changes between the two typings. It has to follow
    // typeExpr, which creates c, and come before retype.
    rig.coder().registerVar(cache, 72);
    EXPECT_EQ(CheckerRig::text(retype(rig, rig.checker())), "int32");
    // The variable itself is changed from double to int32, not merely the nodes that read it.
    EXPECT_EQ(CheckerRig::text(cache->type()), "int32");
    // The right-hand side is the read of c, and its operand is the address. Both must follow the
    // new type, giving int32 for the read and int32* for the address; a stale double* would leave
    // the tree inconsistent.
    auto* read = static_cast<CG::BinaryExpr*>(rig.root())->rhs();
    EXPECT_EQ(CheckerRig::text(read->type()), "int32");
    EXPECT_EQ(CheckerRig::text(static_cast<CG::UnaryExpr*>(read)->expr()->type()), "int32*");
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

// Arguments follow the assignment rules, with the parameter as left side, so a double passes for
// an int32 and the identifiers match those of assignments. A bad argument does not end the check
// here: in g(s, p) both are blamed, in argument order. A function without output gives void.
TEST(CallRules, ACallHasItsFunctionsOutputAndChecksEachArgument) {
    expectTyping({
        {"fcn g(int32) -> (int16); double d;", "g(d)", "int16", {}},
        {"fcn h(int32); int8 b;", "h(b)", "void", {}},
        {"fcn g(int32, int32) -> (int16); struct S { int32 x; } s; int32* p;",
         "g(s, p)",
         "error",
         {{"TypeConversionInvolvingStructTypeIsNotAllowed", "s"},
          {"AssignmentOperationCannotAssignPointerTypeToOtherBaseTypes", "p"}}},
        {"fcn g(int32[2][2]) -> (double); int32[2][2] m;", "g(m)", "double", {}},
        {"fcn g(int32[2][2]) -> (double); int32[3] v;",
         "g(v)",
         "error",
         {{"InvalidShapeConversion", "v"}}},
    });
}

// The shape comes from the matrix argument and the element type from the function's output: a 2 by
// 2 m and an int16 output give int16[2][2]. A scalar beside the matrix is allowed and converts as
// usual, but a structure is still refused.
TEST(CallRules, AScalarFunctionOverMatrixArgumentsIsExpandedElementWise) {
    expectTyping({
        {"fcn g(int32, int32) -> (int16); int32[2][2] m; int32 a;", "g(m, a)", "int16[2][2]", {}},
        {"fcn g(int32, double) -> (int16); int8[2][2] m; int8 a;", "g(m, a)", "int16[2][2]", {}},
        {"fcn g(int32, int32) -> (int16); int32[2][2] m; struct S { int32 x; } s;",
         "g(m, s)",
         "error",
         {{"TypeConversionInvolvingStructTypeIsNotAllowed", "s"}}},
    });
}

// A call is stricter than an assignment here: c = d takes a double into a complex variable, while
// the same double is refused as an argument.
TEST(CallRules, AComplexParameterNeedsAComplexArgument) {
    CheckerRig rig;
    EXPECT_EQ(
        CheckerRig::text(rig.typeExpr("fcn g(complex<double>) -> (double); double d;", "g(d)")),
        "error");
    EXPECT_EQ(rig.blames(), (std::vector<Blame>{{"FcnExpectsComplexInputData", "d"}}));
    // The blame points at the argument, whereas the message text names the called function.
    EXPECT_EQ(stringArgs(rig.services().errors().diagnostics()[0].fMessage),
              std::vector<std::string>{"g"});
}

// In the first row s would be refused for an int32 as well, yet only u is blamed, because the
// check ends at the first unknown value. The blame also looks through the cast and names u, not
// the cast expression.
TEST(CallRules, AMatrixParameterRefusesAnUnknownValueAndLooksNoFurther) {
    expectTyping({
        {"fcn g(int32[2], int32) -> (double); unknown u; struct S { int32 x; } s;",
         "g((int32[2])u, s)",
         "error",
         {{"UnknownTypePassedToFcnExpectingMatrix", "u"}}},
        {"fcn g(int32[2]) -> (double); unknown u;",
         "g(u)",
         "error",
         {{"UnknownTypePassedToFcnExpectingMatrix", "u"}}},
    });
}

// The outputs reach a and b through the bracket list, so the call has no value of its own and its
// type is void. Arguments are still checked, and a structure turns the result into error.
TEST(CallRules, AMultiOutputCallIsVoidWhenItsArgumentsFit) {
    expectTyping({
        {"fcn h(int32) -> (int32 y1, int32 y2); int32 a, b; double d;",
         "[a, b] = h(d)",
         "void",
         {}},
        {"fcn h(int32) -> (int32 y1, int32 y2); int32 a, b; struct S { int32 x; } s;",
         "[a, b] = h(s)",
         "error",
         {{"TypeConversionInvolvingStructTypeIsNotAllowed", "s"}}},
    });
}

/// Types the call of the rig's last expression again as construction leaves a call that only names
/// its function: of unknown type, which marks a math call.
CG::Type* retypeAsVanillaCall(CheckerRig& aRig) {
    aRig.services().errors().clear();
    // Has to be set just before the question, since expectedType recognises the math call by this
    // type. Only the root is asked again; the arguments keep the types that typeExpr gave them.
    aRig.root()->setType(aRig.types().unknownType());
    return aRig.checker().expectedType(aRig.root());
}

// Both arguments fit the declared prototype, so the report can only come from the count that the
// math function itself expects. The blame covers the whole call, not one argument.
TEST(CallRules, AMathCallWithTheWrongNumberOfArgumentsIsReported) {
    CheckerRig rig;
    rig.typeExpr("fcn sin(double, double) -> (double); double d;", "sin(d, d)");
    EXPECT_EQ(CheckerRig::text(retypeAsVanillaCall(rig)), "error");
    EXPECT_EQ(rig.blames(),
              (std::vector<Blame>{{"IncorrectNumberOfArgumentsToMathCall", "sin(d, d)"}}));
    EXPECT_EQ(stringArgs(rig.services().errors().diagnostics()[0].fMessage),
              std::vector<std::string>{"sin"});
}

// Prototype and argument are both int8, so a result of double shows that the declared output was
// not used. The int8 argument is accepted without a report.
TEST(CallRules, AMathCallHasTheMathFunctionsTypeWhateverItsPrototypeSays) {
    CheckerRig rig;
    rig.typeExpr("fcn sin(int8) -> (int8); int8 b;", "sin(b)");
    EXPECT_EQ(CheckerRig::text(retypeAsVanillaCall(rig)), "double");
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

// A mismatch with an inport is no error: the call stays void, no blame appears, and the difference
// is stored as a record in a memento of the coder.
TEST(CallRules, AnArgumentOfAnotherTypeThanItsBlockDiagramInportIsRecorded) {
    CheckerRig rig(QvTest::target32(), {.fOption15 = true});
    rig.typeExpr("fcn bd(int32, double); int8 b; double d;", "bd(b, d)");
    QV::ir::Chart chart(new QV::ir::Chart::Impl());
    chart->fActionLanguage = 0;
    QV::cdr::ChartCoder chartCoder(chart);
    rig.coder().setChartCoder(&chartCoder);
    CG::Fcn* bd = fcnNamed(rig, "bd");
    QV::cdr::FcnInfoSettings fcnInfo;
    fcnInfo.fIsDaskernFcn = true;
    fcnInfo.fObjectId = 41;
    // Object ids 41 and 42 differ on purpose for the checks below: a record with the function and
    // the inport exchanged would fail them.
    rig.coder().setFcnInfo(bd, fcnInfo);
    QV::ir::Data inport(new QV::ir::Data::Impl());
    inport->fTarid = 42;
    QV::cdr::VarInfoSettings varInfo;
    varInfo.fObject = inport;
    // Ties the first parameter to the inport object. The second parameter gets no such object
    // here.
    rig.coder().setVarInfo(bd->inputs()[0], varInfo);
    {
        QV::xform::QuorvelDomainTypeChecker checker(&rig.ctx(), &rig.coder(), &rig.services(),
                                                    false);
        EXPECT_EQ(CheckerRig::text(retype(rig, checker)), "void");
    }
    // The chart coder is a local declared after the rig and so is destroyed before it. Detaching
    // it keeps the rig's coder from holding a pointer to a dead object.
    rig.coder().setChartCoder(nullptr);
    // Only the int8 passed for the int32 differs from its inport.
    auto memento = rig.coder().fetchMemento<QV::xform::DaskernFcnInportTypeMismatchMemento>();
    // Both assertions end the test on failure, which protects the dereference and the index that
    // follow.
    ASSERT_NE(memento, nullptr);
    ASSERT_EQ(memento->fRecords.size(), 1U);
    // The lowering service's two answers for the actual argument.
    CG::Expr* actual = static_cast<CG::CallExpr*>(rig.root())->input(0);
    EXPECT_EQ(memento->fRecords[0].inportMismatchValue14,
              static_cast<std::int32_t>(actual->kind()));
    EXPECT_EQ(memento->fRecords[0].inportMismatchValue15, actual->sequenceId());
    EXPECT_EQ(memento->fRecords[0].fcnObjectId, 41U);
    EXPECT_EQ(memento->fRecords[0].inportObjectId, 42U);
    EXPECT_TRUE(memento->fRecords[0].isNumericInport);
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

/// A rig whose coder has custom code and knows cc as a custom-code function.
struct CustomCodeCall {
    CustomCodeCall(std::string_view aDecls, std::string_view aExpr, bool aTypedByService) {
        // Reads the declarations first, because cc can be looked up only once they have created
        // it. This first typing runs without the info set below, which is why type() types the
        // expression again.
        rig.typeExpr(aDecls, aExpr);
        QV::cdr::FcnInfoSettings info;
        info.fIsCustomCodeFcn = true;
        info.fFlag53 = aTypedByService;
        coder.setFcnInfo(fcnNamed(rig, "cc"), info);
    }
    // Dereferences the lookup, so it may be used only where the declarations contain cc. The index
    // counts parameters from 0 and is not checked.
    CG::Var* param(int aIndex) { return fcnNamed(rig, "cc")->inputs()[aIndex]; }
    // Types anew on each call and clears earlier reports, so parameter types and function info
    // must be set before it, and blames read after it.
    std::string type() { return CheckerRig::text(retype(rig, checker)); }

    // The order of these members matters: the coder points to the rig's context and the checker to
    // both, so the rig is built first and destroyed last.
    CheckerRig rig;
    QV::cdr::CtxCoder coder{&rig.ctx(), {.fHasCustomCode = true}};
    QV::xform::QuorvelDomainTypeChecker checker{&rig.ctx(), &coder, &rig.services(), false};
};

// Strict means that equal width is not enough: uint32[3] is refused for int32* and for int32[3],
// while int8[3] still fits char* and void* takes a matrix of structures. Scalars stay lenient, as
// int8 for int32 shows.
TEST(CallRules, ParametersTypedByTheCustomCodeServiceCompareStrictly) {
    struct ServiceRow {
        std::string_view fArgDecl;
        std::string_view fParamType;
        std::string fType;
        std::vector<Blame> fBlames;
    };
    ServiceRow const rows[] = {
        {"int32[3] x;", "int32*", "void", {}},
        {"uint32[3] x;", "int32*", "error", {{"TypeMismatchErrorInAssignment", "x"}}},
        {"int8[3] x;", "char*", "void", {}},
        {"struct S { int32 f; }; struct S[3] x;", "void*", "void", {}},
        {"int32[3] x;", "int32[3]", "void", {}},
        {"uint32[3] x;", "int32[3]", "error", {{"TypeMismatchErrorInAssignment", "x"}}},
        {"int32[3] x;", "int32", "error", {{"CustomCodeFcnUsedInMatrixContext", "x"}}},
        {"int8 x;", "int32", "void", {}},
    };
    for (ServiceRow const& row : rows) {
        std::string const decls = "fcn cc(double); " + std::string(row.fArgDecl);
        CustomCodeCall call(decls, "cc(x)", true);
        // Replaces the double that each declaration starts with, so the row's type is the one
        // compared. It must precede type(), and the type is made by the same rig that owns the
        // call.
        Torvik::TorvikMgr::setParamType(call.param(0), call.rig.type(row.fParamType));
        std::string const where = std::string(row.fArgDecl) + " for " + std::string(row.fParamType);
        EXPECT_EQ(call.type(), row.fType) << where;
        EXPECT_EQ(call.rig.blames(), row.fBlames) << where;
    }
    CustomCodeCall call("fcn cc(double);", "cc(\"text\")", true);
    Torvik::TorvikMgr::setParamType(call.param(0), call.rig.type("char*"));
    EXPECT_EQ(call.type(), "void");
    EXPECT_EQ(call.rig.blames(), std::vector<Blame>{});
}

// Unlike an ordinary scalar function, a custom-code function is not expanded over a matrix, so m
// is refused for a double. The structure s after it goes unblamed: the check stops at m.
TEST(CallRules, ACustomCodeFunctionTakesAMatrixOnlyForAMatrixOrAPointer) {
    {
        CustomCodeCall call("fcn cc(double, double); int32[3] m; struct S { int32 f; } s;",
                            "cc(m, s)", false);
        EXPECT_EQ(call.type(), "error");
        EXPECT_EQ(call.rig.blames(),
                  (std::vector<Blame>{{"CustomCodeFcnUsedInMatrixContext", "m"}}));
    }
    CustomCodeCall call("fcn cc(int32[3]); int32[3] m;", "cc(m)", false);
    EXPECT_EQ(call.type(), "void");
    EXPECT_EQ(call.rig.blames(), std::vector<Blame>{});
}

// The prototype says int8, so uint32 can only come from the special treatment of sizeof.
TEST(CallRules, ACustomCodeSizeofHasTheTargetsUnsignedInt) {
    CustomCodeCall call("fcn sizeof(double) -> (int8); double d;", "sizeof(d)", false);
    QV::cdr::FcnInfoSettings info;
    info.fIsCustomCodeFcn = true;
    call.coder.setFcnInfo(fcnNamed(call.rig, "sizeof"), info);
    EXPECT_EQ(call.type(), "uint32");
}

TEST(CallRules, OnlyACustomCodeSizeofOfOneValueOfKnownTypeHasTheTargetsUnsignedInt) {
    struct Row {
        std::string_view fDecls;
        std::string_view fExpr;
        /// The function that custom code defines; none when empty.
        std::string_view fCustomCode;
        std::string fType;
    };
    Row const rows[] = {
        {"fcn sizeof(double) -> (int8); struct S { int32 f; } s;", "sizeof(s)", "sizeof", "uint32"},
        // Not a sizeof: a name that only looks like one, two values, a value of unknown type.
        {"fcn sizeofx(double) -> (int8); double d;", "sizeofx(d)", "sizeofx", "int8"},
        {"fcn Sizeof(double) -> (int8); double d;", "Sizeof(d)", "Sizeof", "int8"},
        {"fcn sizeof(double, double) -> (int8); double d;", "sizeof(d, d)", "sizeof", "int8"},
        {"fcn sizeof(double) -> (int8); unknown u;", "sizeof(u)", "sizeof", "int8"},
        // Nor is an untyped value, which is no double either.
        {"fcn sizeof(double) -> (int8);", "sizeof(@NullExpr())", "sizeof", "error"},
        // A sizeof that custom code does not define is an ordinary call.
        {"fcn sizeof(double) -> (int8); double d;", "sizeof(d)", "", "int8"},
    };
    for (Row const& row : rows) {
        CustomCodeCall call(row.fDecls, row.fExpr, false);
        // With no name given, sizeof is never marked as custom code, and its declared int8 output
        // stands.
        if (!row.fCustomCode.empty()) {
            QV::cdr::FcnInfoSettings info;
            info.fIsCustomCodeFcn = true;
            call.coder.setFcnInfo(fcnNamed(call.rig, row.fCustomCode), info);
        }
        // Compares the type alone; the rows say nothing about blames.
        EXPECT_EQ(call.type(), row.fType) << row.fExpr << " in " << row.fDecls;
    }
}

TEST(CallRules, ACallOfAFunctionNotDeclaredYetStaysUntyped) {
    CheckerRig rig;
    rig.typeExpr("fcn g(int32) -> (int16);", "g(1)");
    auto* call = static_cast<CG::CallExpr*>(rig.root());
    // The callee names nothing yet.
    call->setSlot(0, CG::NodeFactory(rig.fcn()->cfg(), nullptr).constExpr(nullptr));
    // Untyped is not the same as error: the call is left open without a report.
    EXPECT_EQ(CheckerRig::text(rig.checker().expectedType(call)), "untyped");
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

} // namespace
