// The data initialisation of LowerHighLevelNodes: the route that each datum takes and what it
// emits, and the checks of workspace values against the datum's type.

#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "lowering/DataInitRig.hpp"
#include "support/Evaluator.hpp"
#include "tag/CGStringTag.hpp"

#include <limits>

namespace {

using QvTest::DataInitRig;
using QvTest::pxValue;

/// A rig whose chart has the run-time structure that the run-time fetch passes.
class WorkspaceRig : public DataInitRig {
public:
    using DataInitRig::DataInitRig;
    /// A datum from the workspace, held in block parameter 3.
    CG::Var* workspaceDatum(std::string const& aName, CG::Type* aType,
                            QV::ir::Container aParent = {}) {
        // The run-time structure variable is made once per rig, so a second datum reuses it. It is
        // named S, which is why the expected fetches read qv_pxe_get_xfun_param(S, ...).
        if (chart().chartCoder().getDkStructVar() == nullptr) {
            CG::Type* dkStruct = CG::cg_type_opaque_ptr_create(
                &chart().ctx(), chart().ctx().globalScope(), "DkStruct");
            chart().chartCoder().setDkStructVar(
                CG::VarFactory(&chart().ctx(), chart().scope()).createVar("S", dkStruct));
        }
        // The datum starts out as local data. A test that needs another scope overwrites dataScope
        // on the datum's object after this call and before lowering.
        CG::Var* var = datum(aName, aType, host::kLocalData, aParent);
        variable(var)->fFromWorkspace = true;
        // The index becomes the second argument of the fetch, so a workspace datum of this rig
        // prints as "3u" there. The third argument is the typed flag, which the tests look at.
        variable(var)->fParameterIndex = 3;
        return var;
    }
};

/// The expressions of a function of one kind, in the order of the walk.
std::vector<CG::Expr*> exprsOf(CG::Fcn* aFcn, CG::Op aOp) {
    // Walks the nodes of the graph and, within each statement, its expressions in post-order, so
    // an operand is met before the expression that uses it. For "x = (int32)f()" the call is
    // visited before the cast, and the cast before the assignment.
    std::vector<CG::Expr*> found;
    for (CG::OrderedCfgNodeIterator walk(aFcn->cfg()); CG::Node* node = walk.current();
         walk.advance()) {
        // The walk also yields nodes that are not statements. They have to be skipped here because
        // the cast to CG::Stmt below is unchecked.
        if (!node->isStmt()) continue;
        CG::ExprPostOrderIterator<CG::Expr> exprs;
        for (exprs.init(static_cast<CG::Stmt*>(node)); CG::Expr* expr = exprs.current();
             exprs.advance())
            if (expr->op() == aOp) found.push_back(expr);
    }
    return found;
}

// Gives the string that the lowering attached to a node, or null when the node has no tag of this
// category. A test can therefore check both that a tag is there and that it is absent.
char const* tagOf(CG::Ctx* aCtx, CG::Node* aNode) {
    auto* tag = static_cast<QV::xform::tag::CGStringTag*>(
        CG::GenericTag::getTag(aCtx, aNode, QV::xform::tag::CGStringTag::category()));
    return tag != nullptr ? tag->getString() : nullptr;
}

// Lowers one untyped and one typed fetch side by side. The int32 datum passes 0u and gets a single
// cast, while the uint64 datum passes 1u and gets two casts to the same type.
TEST(DataInitialization, SimulationFetchesTheBlockParameterAtRunTime) {
    WorkspaceRig rig("sim");
    CG::TypeFactory const& types = rig.types();
    CG::Var* x = rig.workspaceDatum("x", types.sint32Type());
    CG::Var* u = rig.workspaceDatum("u", types.uint64Type());
    EXPECT_EQ(rig.lower({x, u}), "x = (int32)qv_pxe_get_xfun_param(S, 3u, 0u); "
                                 "u = (uint64)(uint64)qv_pxe_get_xfun_param(S, 3u, 1u);");
    // The untyped fetch tags the call, the typed one its inner cast, which is marked.
    std::vector<CG::Expr*> calls = exprsOf(rig.fcn(), CG::Op::CALL_EXPR);
    // This has to be an ASSERT, because the checks below index calls[0] and calls[1] and would
    // read past the end of a shorter vector.
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_STREQ(tagOf(&rig.chart().ctx(), calls[0]), "x");
    // Climbing from the typed call, the first parent is the inner cast and the next one the outer.
    // Both print as (uint64), so only the tree shows which of them carries the tag and the
    // explicit flag.
    CG::Expr* inner = static_cast<CG::Expr*>(calls[1]->parent());
    EXPECT_STREQ(tagOf(&rig.chart().ctx(), inner), "u");
    EXPECT_NE(inner->flags() & CG::kExplicitCastFlag, 0U);
    EXPECT_EQ(static_cast<CG::Expr*>(inner->parent())->flags() & CG::kExplicitCastFlag, 0U);
    // The casts saturate and round to the nearest.
    for (CG::Expr* cast : exprsOf(rig.fcn(), CG::Op::CAST_EXPR))
        EXPECT_EQ(cast->mathModes(), (CG::MathModes{1, 1}));
    // The prototype, declared for each datum.
    CG::Fcn* fetch = static_cast<CG::CallExpr*>(calls[0])->calleeFcnOrNull();
    // The callee is looked up through the call expression, since each call has its own prototype
    // of the same name. A lookup by name could not tell the two apart, and the last check of this
    // test relies on their being different functions.
    EXPECT_EQ(fetch->scope(), rig.chart().coder().getScopeForPxArrayFcns());
    EXPECT_EQ(fetch->fcnKind(), CG::FcnKind::ExternalPrototype);
    EXPECT_TRUE(fetch->isImported());
    EXPECT_TRUE(fetch->outputs().front()->isReadOnlyAndConstInC());
    EXPECT_NE(fetch, static_cast<CG::CallExpr*>(calls[1])->calleeFcnOrNull());
}

// Each row varies what decides the typed flag. A request or the structure data type is enough
// alone, while a fixed-point data type gives 1u only when chartPfbFlag is set.
TEST(DataInitialization, TypedFlagComesFromTheRequestTheTypeOrTheContext) {
    struct Row {
        char const* fWhat;
        bool fRequests;
        bool fPfbChart;
        QV::ir::DataType fDataType;
        bool fFixpt;
        char const* fFlag;
    } const rows[] = {
        {"plain", false, false, QV::ir::DataType(0), false, "0u"},
        {"requested", true, false, QV::ir::DataType(0), false, "1u"},
        {"structure", false, false, QV::ir::DataType::QV_STRUCT_TYPE, false, "1u"},
        {"fixed point outside a function block", false, false, QV::ir::DataType::QV_FIXPT_TYPE,
         true, "0u"},
        {"fixed point in a function block", false, true, QV::ir::DataType::QV_FIXPT_TYPE, true,
         "1u"},
    };
    for (Row const& row : rows) {
        WorkspaceRig rig("sim");
        // The flag has to be on the chart before lower() runs, since the choice between 0u and 1u
        // is made during lowering.
        rig.chart().chart()->chartPfbFlag = row.fPfbChart;
        CG::TypeFactory const& types = rig.types();
        // The cast gives both arms of the conditional one common pointer type.
        CG::Type* type =
            row.fFixpt ? static_cast<CG::Type*>(types.fixptType(true, 16, -4)) : types.doubleType();
        CG::Var* x = rig.workspaceDatum("x", type);
        rig.variable(x)->fRequestsTypedParameter = row.fRequests;
        rig.variable(x)->fDataType = row.fDataType;
        // The value's attributes repeat the type's: signed, 16 bits, exponent -4. With a match no
        // mismatch is reported, so the check for empty diagnostics below holds for the fixed-point
        // rows too.
        rig.variable(x)->fValueFixpt = true;
        rig.variable(x)->fValueSigned = true;
        rig.variable(x)->fValueWordLength = 16;
        rig.variable(x)->fValueExponent = -4;
        std::string body = rig.lower({x});
        // Searching for "3u, 1u)" or "3u, 0u)" with the closing parenthesis ties the match to the
        // last argument of the fetch, whatever casts the row's type puts around it.
        EXPECT_NE(body.find(std::string("3u, ") + row.fFlag + ")"), std::string::npos)
            << row.fWhat << ": " << body;
        EXPECT_TRUE(rig.diagnostics().empty()) << row.fWhat;
        // Fixed point read from the workspace: the outer cast carries the fixed-point flags.
        CG::Expr* outer = static_cast<CG::Expr*>(
            static_cast<CG::AssignExpr*>(exprsOf(rig.fcn(), CG::Op::ASSIGN_EXPR)[0])->slot(1));
        // The mask covers three bits, 0x800, 0x200 and 0x100. Comparing with the full mask
        // requires all three on a fixed-point cast, and comparing with 0 requires that a double
        // cast has none of them.
        EXPECT_EQ(outer->flags() & 0xB00U, row.fFixpt ? 0xB00U : 0U) << row.fWhat;
    }
}

// A datum whose parent is a top box is read from a workspace variable, not fetched as a block
// parameter. The error prefix is set before each read and set back after it, so the text for 'm'
// applies to that one assignment only.
TEST(DataInitialization, MachineDataReadTheirWorkspaceVariableWithinAnErrorPrefix) {
    WorkspaceRig rig("sim");
    // This handle keeps the box alive while the rig uses it, because the datum's symbol does not
    // own its parent.
    QV::ir::Box machine(new QV::ir::Box::Impl());
    machine->fIsTop = true;
    machine->fName = u"machine";
    CG::Var* m = rig.workspaceDatum("m", rig.types().doubleType(), machine);
    // The datum is passed twice so that the second lowering meets the workspace variable made by
    // the first. In "m = (double)m" the two names belong to different variables: the left one is
    // the datum, the right one the workspace variable.
    EXPECT_EQ(rig.lower({m, m}),
              "qv_set_error_prefix_string(\"\\\"Error evaluating machine data 'm' in PELLAM base "
              "workspace.\\\\n\\\";\"); m = (double)m; qv_set_error_prefix_string(\"Quorvel "
              "Runtime Error (chart): \"); "
              "qv_set_error_prefix_string(\"\\\"Error evaluating machine data 'm' in PELLAM base "
              "workspace.\\\\n\\\";\"); m = (double)m; qv_set_error_prefix_string(\"Quorvel "
              "Runtime Error (chart): \");");
    // The second initialisation finds the workspace variable of the first.
    CG::Scope* workspace = rig.chart().coder().getScopeForPxArrayVars();
    // The scope is a list of symbols of several possible kinds, so only variables are counted. A
    // count of 2 would mean that the second initialisation had declared its own copy.
    int count = 0;
    for (CG::Symbol* member = workspace->first(); member != nullptr; member = member->next())
        count += CG::Var::isa(member) ? 1 : 0;
    EXPECT_EQ(count, 1);
    CG::Var* source = workspace->findVar("m");
    EXPECT_TRUE(CG::PointerType::isanPxArrayType(source->type()));
    // Since datum and workspace variable share the name m, the printed text cannot show which one
    // is read. The check therefore compares the variable pointer in slot 0 of each read.
    for (CG::Expr* read : exprsOf(rig.fcn(), CG::Op::DEREF_EXPR))
        EXPECT_EQ(static_cast<CG::VarExpr*>(read->slot(0))->var(), source);
}

// An array datum takes the workspace variable directly. The trap is the double variable of the
// same name that is created first: a lookup by name alone would return it, so the search has to
// compare the type as well.
TEST(DataInitialization, APxArrayDatumReadsItsWorkspaceVariableAsItIs) {
    WorkspaceRig rig("sim");
    CG::Scope* workspace = rig.chart().coder().getScopeForPxArrayVars();
    // A variable of the datum's name but of another type comes first in the workspace.
    CG::Var* other =
        CG::VarFactory(&rig.chart().ctx(), workspace).createVar("w", rig.types().doubleType());
    CG::Var* w = rig.workspaceDatum("w", rig.types().pxArrayType());
    // Both sides print as w, so this line proves only that there is no cast, fetch or prefix.
    // Which variable is read is settled by the pointer checks at the end.
    EXPECT_EQ(rig.lower({w, w}), "w = w; w = w;");
    EXPECT_TRUE(rig.diagnostics().empty());
    // No fetch, no error prefix and no cast.
    EXPECT_TRUE(exprsOf(rig.fcn(), CG::Op::CALL_EXPR).empty());
    EXPECT_TRUE(exprsOf(rig.fcn(), CG::Op::CAST_EXPR).empty());
    // The first initialisation makes the workspace variable of the array type, the second finds
    // it; the other stays unread.
    std::vector<CG::Var*> vars;
    // Members come in the order of their creation, so the double variable is expected at index 0
    // and the one made by the lowering at index 1. Two lowered statements still give only one new
    // variable.
    for (CG::Symbol* member = workspace->first(); member != nullptr; member = member->next())
        if (CG::Var::isa(member)) vars.push_back(static_cast<CG::Var*>(member));
    // The size is asserted before vars[1] is used. A size of 3 would mean that the second
    // initialisation did not find the variable of the first.
    ASSERT_EQ(vars.size(), 2U);
    EXPECT_EQ(vars[0], other);
    CG::Var* source = vars[1];
    EXPECT_STREQ(source->name(), "w");
    EXPECT_TRUE(CG::PointerType::isanPxArrayType(source->type()));
    std::vector<CG::Expr*> reads = exprsOf(rig.fcn(), CG::Op::DEREF_EXPR);
    ASSERT_EQ(reads.size(), 2U);
    for (CG::Expr* read : reads) {
        EXPECT_EQ(static_cast<CG::VarExpr*>(read->slot(0))->var(), source);
        // The direct read carries no name tag, unlike the fetch of a block parameter, where the
        // call or its inner cast is tagged with the datum's name.
        EXPECT_EQ(tagOf(&rig.chart().ctx(), read), nullptr);
    }
}

// The datum, its type and its value are the same in every row, and only the parent changes.
// Fixed-point data are fetched typed when the parent is a function of the numeric language or a
// truth table with language 1.
TEST(DataInitialization, NumericTablesAndFunctionsFetchFixedPointTyped) {
    struct Row {
        char const* fWhat;
        // A plain function pointer is enough because the lambdas capture nothing. Each call builds
        // a new parent, so no state passes from one row to the next.
        QV::ir::Container (*fParent)();
        char const* fFlag;
    } const rows[] = {
        {"truth table of the numeric language",
         [] {
             QV::ir::TruthTableFunction table(new QV::ir::TruthTableFunction::Impl());
             // Language 1 is what makes this table's fetch typed. The next row leaves the language
             // at its default and gets 0u with an otherwise equal table.
             table->fLanguage = 1;
             return QV::ir::Container(table);
         },
         "1u"},
        {"truth table of another language",
         [] {
             return QV::ir::Container(
                 QV::ir::TruthTableFunction(new QV::ir::TruthTableFunction::Impl()));
         },
         "0u"},
        {"numeric-language function",
         [] {
             return QV::ir::Container(QV::ir::PellamFunction(new QV::ir::PellamFunction::Impl()));
         },
         "1u"},
    };
    for (Row const& row : rows) {
        // The datum's symbol does not keep its parent alive.
        QV::ir::Container const parent = row.fParent();
        // The rig is declared after the parent and so is destroyed before it, which keeps the
        // parent valid for as long as the rig's symbols refer to it.
        WorkspaceRig rig("sim");
        CG::Var* x = rig.workspaceDatum("x", rig.types().fixptType(true, 16, -4), parent);
        // The handle shares the record with the rig, so what is set through it here is what
        // lower() reads.
        QV::ir::Variable variable = rig.variable(x);
        variable->fDataType = QV::ir::DataType::QV_FIXPT_TYPE;
        variable->fValueFixpt = true;
        variable->fValueSigned = true;
        variable->fValueWordLength = 16;
        variable->fValueExponent = -4;
        std::string body = rig.lower({x});
        EXPECT_NE(body.find(std::string("3u, ") + row.fFlag + ")"), std::string::npos)
            << row.fWhat << ": " << body;
        EXPECT_TRUE(rig.diagnostics().empty()) << row.fWhat;
    }
}

// The cast to double needs three things at once: the variable asks for it, the datum's scope is an
// input or scope 3, and the chart reads its parameters as double. The last three rows each take
// away one of them and lose the cast.
TEST(DataInitialization, AParameterIsReadAsDoubleOnlyWhenDatumScopeAndChartAllAgree) {
    struct Row {
        char const* fWhat;
        bool fCasts;
        std::uint32_t fScope;
        bool fChartReadsDouble;
        bool fDouble;
    } const rows[] = {
        {"an input", true, host::kInputData, true, true},
        {"scope 3", true, 3, true, true},
        {"not asked for", false, host::kInputData, true, false},
        {"a local", true, host::kLocalData, true, false},
        {"a chart that reads parameters as they are", true, host::kInputData, false, false},
    };
    for (Row const& row : rows) {
        // Each row runs for a scalar and for a matrix, because the two find their parameter in
        // different scopes of the chart coder and must still agree on the cast.
        for (bool matrix : {false, true}) {
            WorkspaceRig rig("codegen");
            CG::TypeFactory const& types = rig.types();
            CG::Type* int16 = types.sint16Type();
            // The 2-by-3 datum has its parameter stored as a flat vector of 6 elements, one for
            // each of the 2 * 3 elements of the matrix.
            CG::Var* x = rig.workspaceDatum("x", matrix ? types.matrixType(int16, {2, 3}) : int16);
            // Two things carry the name p_x: this datum, whose record goes into fUniqueInitParam,
            // and the variable created next in the chart coder's parameter scope.
            CG::Var* param = rig.datum("p_x", int16, host::kParameterData);
            CG::Scope* parameters = matrix ? rig.chart().chartCoder().getMatrixParameterScope()
                                           : rig.chart().chartCoder().getParameterScope();
            CG::VarFactory(&rig.chart().ctx(), parameters)
                .createVar("p_x", matrix ? types.matrixType(int16, {6}) : int16);
            QV::ir::Variable variable = rig.variable(x);
            variable->fUniqueInitParam = rig.variable(param);
            variable->fCastsParameterToDouble = row.fCasts;
            rig.chart().chart()->chartDoubleParameterFlag = row.fChartReadsDouble;
            // The datum was created as local data, so its scope is overwritten here. This must
            // come before lower(), or every row would behave like the row "a local".
            QV::ir::Data(rig.chart().coder().getVarInfo(x)->getObject())->dataScope = row.fScope;
            std::string body = rig.lower({x});
            // A search is used instead of a comparison of the whole body, so that one check serves
            // the scalar assignment and the matrix form alike.
            EXPECT_EQ(body.find("(double)p_x") != std::string::npos, row.fDouble)
                << row.fWhat << (matrix ? ", matrix: " : ", scalar: ") << body;
            EXPECT_TRUE(rig.diagnostics().empty()) << row.fWhat;
        }
    }
}

// Three routes share one function: x copies its parameter as it is, d copies the same parameter
// with a cast because its three conditions hold, and m takes its literal because its parent is a
// top box.
TEST(DataInitialization, GeneratedCodeCopiesTheParameterAndMachineDataTakeTheLiteral) {
    WorkspaceRig rig("codegen");
    CG::TypeFactory const& types = rig.types();
    CG::Var* x = rig.workspaceDatum("x", types.sint16Type());
    CG::Var* d = rig.workspaceDatum("d", types.sint16Type());
    CG::Var* px = rig.datum("p_x", types.sint16Type(), host::kParameterData);
    CG::VarFactory(&rig.chart().ctx(), rig.chart().chartCoder().getParameterScope())
        .createVar("p_x", types.sint16Type());
    rig.variable(x)->fUniqueInitParam = rig.variable(px);
    // Read as double: asked for, a datum of an input, and a chart that reads its parameters so.
    rig.variable(d)->fUniqueInitParam = rig.variable(px);
    // Only d asks for the cast. The chart flag set below applies to x as well, and x still prints
    // without a cast, which shows that the request is made per variable.
    rig.variable(d)->fCastsParameterToDouble = true;
    rig.chart().chart()->chartDoubleParameterFlag = true;
    QV::ir::Data(rig.chart().coder().getVarInfo(d)->getObject())->dataScope = host::kInputData;
    QV::ir::Box machine(new QV::ir::Box::Impl());
    machine->fIsTop = true;
    CG::Var* m = rig.workspaceDatum("m", types.sint16Type(), machine);
    // The value 4 is given as a literal of the datum's type and prints as 4i16. No parameter is
    // set for m.
    rig.literal(m, pxValue({1, 1}, {4}));
    EXPECT_EQ(rig.lower({x, d, m}), "x = p_x; d = (double)p_x; m = 4i16;");
}

// Runs the generated code instead of comparing its text, since the element order is what matters.
// The same matrix is stored in both layouts and must come out equal, wherever the generated code
// takes each element from.
TEST(DataInitialization, MatrixParametersLandInTheirLayoutsElements) {
    for (bool rowMajor : {true, false}) {
        QV::cdr::CodingSettings settings = QvTest::settingsOf("codegen");
        settings.fRowMajorParameterLayout = rowMajor;
        WorkspaceRig rig(settings);
        CG::TypeFactory const& types = rig.types();
        CG::Var* m = rig.workspaceDatum("m", types.matrixType(types.doubleType(), {2, 3}));
        CG::Var* param = rig.datum("p_m", types.doubleType(), host::kParameterData);
        CG::Var* p =
            CG::VarFactory(&rig.chart().ctx(), rig.chart().chartCoder().getMatrixParameterScope())
                .createVar("p_m", types.matrixType(types.doubleType(), {6}));
        rig.variable(m)->fUniqueInitParam = rig.variable(param);
        rig.lower({m});
        QvTest::Evaluator run(&rig.chart().ctx());
        // The parameter holds [1 2 3; 4 5 6] in the layout's element order.
        std::vector<double> const elements = rowMajor ? std::vector<double>{1, 2, 3, 4, 5, 6}
                                                      : std::vector<double>{1, 4, 2, 5, 3, 6};
        for (std::size_t k = 0; k < 6; ++k)
            run.global(p).elements()[k] = QvTest::Value::floating(types.doubleType(), elements[k]);
        run.call(rig.fcn());
        // The expected value is 3 * row + column + 1, so element (1, 0) is 4. The row-major
        // parameter holds that 4 at index 3 and the column-major one at index 1, so a wrong layout
        // shows up as a wrong number.
        for (std::uint64_t row = 0; row < 2; ++row)
            for (std::uint64_t column = 0; column < 3; ++column)
                EXPECT_EQ(run.global(m).at({row, column}).asDouble(),
                          static_cast<double>(3 * row + column + 1))
                    << (rowMajor ? "row-major " : "column-major ") << row << "," << column;
    }
}

// With a symbolic dimension the parameter is assigned whole, not element by element. A sizing
// value that is not scalar is reported, but the assignment is the same in both runs.
TEST(DataInitialization, SymbolicSizesTakeTheWholeParameterAndWantAScalarSize) {
    for (bool scalarSizing : {true, false}) {
        WorkspaceRig rig("codegen");
        CG::TypeFactory const& types = rig.types();
        CG::MatrixTypeCreation creation =
            CG::cg_type_matrix_create_start(types.doubleType(), false);
        // The type becomes N by 3, with N symbolic. The dimensions are added in order between the
        // start and end calls, so this one has to come before the fixed 3.
        CG::cg_type_matrix_create_add_symbolic_dimension(creation, false,
                                                         rig.chart().ctx().symbolicSize("N"));
        CG::cg_type_matrix_create_add_dimension(creation, false, CG::Size64(3));
        CG::Var* m =
            rig.workspaceDatum("m", CG::cg_type_matrix_create_end(creation, nullptr, nullptr));
        CG::Var* param = rig.datum("p_m", types.doubleType(), host::kParameterData);
        CG::VarFactory(&rig.chart().ctx(), rig.chart().chartCoder().getMatrixParameterScope())
            .createVar("p_m", types.matrixType(types.doubleType(), {6}));
        rig.variable(m)->fUniqueInitParam = rig.variable(param);
        // The request alone adds no cast, because the datum is still local data. The expected text
        // is therefore "m = p_m;" without (double).
        rig.variable(m)->fCastsParameterToDouble = true;
        // The scalar 2 stands for N and gives 2 * 3 = 6, the length of p_m. The pair [2 3] has two
        // elements, which is what the diagnostic reports.
        rig.variable(m)->fSizingValue =
            scalarSizing ? pxValue({1, 1}, {2}) : pxValue({1, 2}, {2, 3});
        EXPECT_EQ(rig.lower({m}), "m = p_m;");
        std::vector<std::string> const expected =
            scalarSizing ? std::vector<std::string>{}
                         : std::vector<std::string>{"InitValForSymbolicDimsNotScalar(\"m\")"};
        EXPECT_EQ(QvTest::summaries(rig.diagnostics()), expected);
    }
}

// The initial value is listed column by column whichever way the type stores its elements, so the
// lowering has to map positions for the type that is not column-major. Reading back by row and
// column makes the check independent of storage.
TEST(DataInitialization, MatrixInitialValueLandsInItsElements) {
    for (bool columnMajor : {true, false}) {
        DataInitRig rig;
        CG::TypeFactory const& types = rig.types();
        CG::Var* m = rig.datum("m", types.matrixType(types.sint32Type(), {2, 3}, columnMajor));
        // [1 2 3; 4 5 6], column by column.
        rig.literal(m, pxValue({2, 3}, {1, 4, 2, 5, 3, 6}), {2, 3});
        rig.lower({m});
        EXPECT_TRUE(rig.diagnostics().empty());
        QvTest::Evaluator run(&rig.chart().ctx());
        run.call(rig.fcn());
        for (std::uint64_t row = 0; row < 2; ++row)
            for (std::uint64_t column = 0; column < 3; ++column)
                EXPECT_EQ(run.global(m).at({row, column}).asInt(),
                          static_cast<std::int64_t>(3 * row + column + 1));
    }
}

TEST(DataInitialization, EnumerationsTakeTheirDefaultUnlessInScope11) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    CG::EnumType* colour = types.enumType("Colour", rig.chart().scope(), types.sint32Type());
    colour->addEnumerator("Red", 0);
    colour->addEnumerator("Green", 1);
    // The default is Green, not the enumerator with value 0. That lets the text tell the two
    // routes apart: Green comes from the default, Red from an empty value or a zero literal.
    colour->setDefaultElement(1);
    CG::Var* e = rig.datum("e", colour);
    CG::Var* f = rig.datum("f", colour);
    CG::Var* g = rig.datum("g", colour);
    // A matrix takes the scalar default in one assignment.
    CG::Var* h = rig.datum("h", types.matrixType(colour, {2, 2}));
    for (CG::Var* var : {e, f, g, h}) rig.variable(var)->fDataType = QV::ir::DataType::QV_ENUM_TYPE;
    // A datum of scope 11 goes straight to the routes: the literal, an empty value.
    QV::ir::Data(rig.chart().coder().getVarInfo(f)->getObject())->dataScope = 11;
    // An initial value of another class is reported and still initialised by the routes.
    rig.literal(g, std::shared_ptr<pxArray>(pxCreateObjectScalar("Shade", 0)), {}, u"Shade.Dark");
    // e and h have no value and take the default, and h does so in one assignment for all four
    // elements. f skips the default because of scope 11, and g takes its value 0 although the
    // class Shade does not match Colour.
    EXPECT_EQ(rig.lower({e, f, g, h}), "e = Green; f = Red; g = Red; h = Green;");
    EXPECT_EQ(QvTest::summaries(rig.diagnostics()),
              std::vector<std::string>{"InitValTypeMismatchEnum(\"g\", 'Colour', \"Shade.Dark\")"});
}

TEST(DataInitialization, MessagesAlwaysTakeTheTypedDefaults) {
    DataInitRig rig;
    CG::TypeFactory const& types = rig.types();
    CG::EnumType* colour = types.enumType("Colour", rig.chart().scope(), types.sint32Type());
    colour->addEnumerator("Red", 0);
    colour->addEnumerator("Green", 1);
    colour->setDefaultElement(1);
    // A message of scope 11, which for a datum would skip the defaults.
    QV::ir::Message message(new QV::ir::Message::Impl());
    // The same scope gave a datum the empty value Red in the test before. Here the result must be
    // Green, which shows that the scope is not consulted for a message.
    message->dataScope = 11;
    QV::ir::Variable variable(new QV::ir::Variable::Impl());
    // The links are set by hand in both directions, the variable to its message and the message to
    // its variable, since the rig's datum() builds data and not messages.
    variable->fSymbol = message.impl();
    variable->fDataType = QV::ir::DataType::QV_ENUM_TYPE;
    message->fVariable = variable;
    CG::Var* var = CG::VarFactory(&rig.chart().ctx(), rig.chart().scope()).createVar("msg", colour);
    QV::cdr::VarInfoSettings info;
    info.fObject = message;
    // Two registrations are needed: one leads from the variable to its object, the other from the
    // record back to the variable.
    rig.chart().coder().setVarInfo(var, info);
    rig.chart().coder().setVariableInfo(variable, {var, nullptr});
    EXPECT_EQ(rig.lower({var}), "msg = Green;");
}

TEST(DataInitialization, AStructureFromTheWorkspaceIsFetchedTyped) {
    WorkspaceRig rig("sim");
    CG::StructType* pair = rig.types().structType("P", rig.chart().scope());
    pair->addField("a", rig.types().doubleType());
    CG::Var* s = rig.workspaceDatum("s", pair);
    // The typed flag follows this data type. In the table of typed flags above, even a double
    // variable gets 1u once its record says structure.
    rig.variable(s)->fDataType = QV::ir::DataType::QV_STRUCT_TYPE;
    EXPECT_EQ(rig.lower({s}), "s = (struct P)(struct P)qv_pxe_get_xfun_param(S, 3u, 1u);");
}

TEST(DataInitialization, AScalarDatumWithAVectorValueIsReportedAndTakesTheFirstElement) {
    DataInitRig rig;
    CG::Var* x = rig.datum("x", rig.types().doubleType());
    // The text is passed beside the array because the diagnostic quotes it. The assignment itself
    // takes element 0, here 7. The datum y has no value and gets 0.0 without a diagnostic.
    rig.literal(x, pxValue({1, 3}, {7, 8, 9}), {}, u"[7 8 9]");
    CG::Var* y = rig.datum("y", rig.types().doubleType());
    EXPECT_EQ(rig.lower({x, y}), "x = 7.0; y = 0.0;");
    EXPECT_EQ(QvTest::summaries(rig.diagnostics()),
              std::vector<std::string>{"InitValSizeMismatchVector(\"x\", \"[7 8 9]\")"});
}

TEST(DataInitialization, WorkspaceValuesAreCheckedAgainstSixtyFourBitAndFixedPointTypes) {
    // NaN compares unequal to everything, so it can match no bias. In the last row it forces the
    // attribute mismatch, and it also fails the test for 0.0 below, so that row's exponent is off
    // by one as well.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        char const* fWhat;
        bool fExtraChecks;
        bool fSigned;
        int fBits;
        int fExponent;
        bool fInteger;
        pxClassID fClass;
        bool fValueFixpt;
        bool fValueSigned;
        std::uint32_t fWordLength;
        double fBias;
        // The diagnostics are compared as a whole list, so their number and order count. The ufix8
        // row expects signedness first, then word length (16 against 8), then the scaling
        // attributes.
        std::vector<std::string> fDiagnostics;
    } const rows[] = {
        {"int64 from a double",
         true,
         true,
         64,
         0,
         true,
         pxDOUBLE_CLASS,
         false,
         false,
         0,
         0.0,
         {"InvalidInitValueForInt64(\"chart/x\", 'int64')"}},
        {"uint64 from an int64",
         true,
         false,
         64,
         0,
         true,
         pxINT64_CLASS,
         false,
         false,
         0,
         0.0,
         {"InvalidInitValueForInt64(\"chart/x\", 'uint64')"}},
        {"int64 from an int64", true, true, 64, 0, true, pxINT64_CLASS, false, false, 0, 0.0, {}},
        {"int64 without the checks",
         false,
         true,
         64,
         0,
         true,
         pxDOUBLE_CLASS,
         false,
         false,
         0,
         0.0,
         {}},
        {"sfix64 from an sfix64",
         true,
         true,
         64,
         0,
         false,
         pxDOUBLE_CLASS,
         true,
         true,
         64,
         0.0,
         {}},
        {"sfix64 from a biased value",
         true,
         true,
         64,
         0,
         false,
         pxDOUBLE_CLASS,
         true,
         true,
         64,
         1.0,
         {"InvalidInitValueForSfix64(\"chart/x\", 'int64', 1)"}},
        {"sfix16_En4 from ufix8 with a bias",
         true,
         true,
         16,
         -4,
         false,
         pxDOUBLE_CLASS,
         true,
         false,
         8,
         2.0,
         {"ParamValueSignedFixptMismatch(\"chart/x\")",
          "ParamFixptWordLengthMismatch(\"chart/x\", 16, 8)",
          "ParamFixptAttribMismatch(\"chart/x\")"}},
        {"ufix16_En4 from a signed value",
         true,
         false,
         16,
         -4,
         false,
         pxDOUBLE_CLASS,
         true,
         true,
         16,
         0.0,
         {"ParamValueUnsignedFixptMismatch(\"chart/x\")"}},
        {"sfix16_En4 from no fixed point",
         true,
         true,
         16,
         -4,
         false,
         pxDOUBLE_CLASS,
         false,
         true,
         16,
         nan,
         {"ParamValueFixptTypeMismatch(\"chart/x\")", "ParamFixptAttribMismatch(\"chart/x\")"}},
    };
    for (Row const& row : rows) {
        WorkspaceRig rig("sim");
        // The action language and the extra checks are set before lowering. The row without the
        // checks has the same mismatch as the first row and must stay silent.
        rig.chart().chart()->fActionLanguage = 0;
        rig.chart().chart()->chartExtraChecksFlag = row.fExtraChecks;
        CG::TypeFactory const& types = rig.types();
        CG::Type* type = row.fInteger
                             ? static_cast<CG::Type*>(types.intType(row.fBits, row.fSigned))
                             : types.fixptType(row.fSigned, row.fBits, row.fExponent);
        CG::Var* x = rig.workspaceDatum("x", type);
        QV::ir::Variable variable = rig.variable(x);
        variable->fRequestsTypedParameter = true;
        // Integer rows keep the default data type, so their outcome rests on the class of the
        // value. Fixed-point rows are compared by the attributes recorded for the value.
        if (!row.fInteger) variable->fDataType = QV::ir::DataType::QV_FIXPT_TYPE;
        // Only the class of this 1-by-1 array matters to the rows. A double value for int64 is
        // reported, an int64 value is not, and an int64 value for uint64 is reported again.
        variable->fInitialValue = pxCreateNumericMatrix(1, 1, row.fClass, pxREAL);
        variable->fValueFixpt = row.fValueFixpt;
        variable->fValueSigned = row.fValueSigned;
        variable->fValueWordLength = row.fWordLength;
        variable->fValueBias = row.fBias;
        // The value's exponent matches only where the row's bias does.
        variable->fValueExponent = row.fBias == 0.0 ? row.fExponent : row.fExponent - 1;
        std::string body = rig.lower({x});
        EXPECT_EQ(QvTest::summaries(rig.diagnostics()), row.fDiagnostics) << row.fWhat;
        for (host::Diagnostic const& diagnostic : rig.diagnostics()) {
            // The component follows from the kind of message: the 64-bit checks report under type
            // checking, the attribute checks under the coder's own component. Telling them apart
            // by prefix spares the table another column.
            bool sixtyFour = diagnostic.fMessage.identifier().starts_with("InvalidInitValueFor");
            EXPECT_EQ(diagnostic.fMessage.component(),
                      sixtyFour ? "Quorvel:TypeChecking" : "Quorvel:cdr");
            EXPECT_EQ(diagnostic.fObject, rig.chart().coder().getVarInfo(x)->getObject());
        }
        // The assignment is emitted all the same.
        EXPECT_EQ(body.rfind("x = ", 0), 0U) << row.fWhat;
    }
}

TEST(DataInitialization, EachScalingAttributeOfAFixedPointValueMustMatchItsType) {
    // Each row spoils one scaling attribute and leaves the other two equal to the type's bias 0,
    // exponent -4 and slope 1. An exponent of -3 with bias 0 and slope 1, for example, must be
    // reported by itself.
    struct Row {
        char const* fWhat;
        double fBias;
        std::int32_t fExponent;
        double fSlope;
    } const rows[] = {
        {"bias", 0.5, -4, 1.0},
        {"exponent", 0.0, -3, 1.0},
        {"slope", 0.0, -4, 1.25},
    };
    for (Row const& row : rows) {
        WorkspaceRig rig("sim");
        rig.chart().chart()->fActionLanguage = 0;
        rig.chart().chart()->chartExtraChecksFlag = true;
        CG::Var* x = rig.workspaceDatum("x", rig.types().fixptType(true, 16, -4));
        QV::ir::Variable variable = rig.variable(x);
        variable->fRequestsTypedParameter = true;
        variable->fDataType = QV::ir::DataType::QV_FIXPT_TYPE;
        variable->fInitialValue = pxCreateNumericMatrix(1, 1, pxDOUBLE_CLASS, pxREAL);
        variable->fValueFixpt = true;
        variable->fValueSigned = true;
        variable->fValueWordLength = 16;
        variable->fValueBias = row.fBias;
        variable->fValueExponent = row.fExponent;
        variable->fValueSlope = row.fSlope;
        rig.lower({x});
        // All three attributes lead to the same message, so the row's name is needed in the output
        // to show which one went unnoticed.
        EXPECT_EQ(QvTest::summaries(rig.diagnostics()),
                  std::vector<std::string>{"ParamFixptAttribMismatch(\"chart/x\")"})
            << row.fWhat;
    }
}

// The variable t is created directly in the scope, without the variable information that datum()
// records. Its statement is dropped without a failure, and the statement for x after it is still
// lowered.
TEST(DataInitialization, AVariableOfNoDatumLosesItsStatementOnly) {
    DataInitRig rig;
    CG::Var* loose = CG::VarFactory(&rig.chart().ctx(), rig.chart().scope())
                         .createVar("t", rig.types().doubleType());
    CG::Var* x = rig.datum("x", rig.types().doubleType());
    EXPECT_EQ(rig.lower({loose, x}), "x = 0.0;");
}

} // namespace
