#include "type/ReplaceMatrixPointerArithmeticExpr.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"
#include "tag/CGStringTag.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

constexpr char kDecls[] = "double[3]* p; double[3]* p2; int32 k; uint8 i; double d; double y; "
                          "double* q; int32* r; opaque<pxArray> px; int32[2] v; boolean f; "
                          "double[2][3] m2; int64 w;";

/// A function of kDecls and a local mm, a matrix of 400 rows of double[3], that aBody may index:
/// mm[i] is then the address of a row, a pointer to a matrix.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx;
    QV::cdr::CtxCoder fCoder;
    host::HostServices fServices;
    CG::Fcn* fFcn = nullptr;

    explicit Program(std::string_view aBody, CG::TargetWordLengths aTarget = {})
        : fCtx(std::make_unique<CG::Ctx>(aTarget)), fCoder(fCtx.get(), {}) {
        QvTest::IrReader reader(fCtx.get());
        fFcn = reader.readFcn(std::string(kDecls) + " out double[3]* row;", "");
        CG::TypeFactory types(fCtx.get());
        CG::CoreConstructionFacade(fFcn, nullptr)
            .localV("mm", types.matrixType(types.matrixType(types.doubleType(), {3}), {400}));
        reader.readBody(fFcn, aBody);
    }
    void run() {
        QV::xform::ReplaceMatrixPointerArithmeticExpr(&fServices, &fCoder)
            .apply(fCtx->globalScope());
    }
    std::string body() const { return QvTest::bodyText(fFcn->cfg()); }
    /// Identifier and the node blamed, as printed, of every diagnostic.
    std::vector<std::pair<std::string, std::string>> reports() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics())
            out.emplace_back(diagnostic.fMessage.identifier(),
                             diagnostic.fNode != nullptr
                                 ? CG::printExpr(static_cast<CG::Expr*>(diagnostic.fNode))
                                 : "");
        return out;
    }
};

using Reports = std::vector<std::pair<std::string, std::string>>;

TEST(ReplaceMatrixPointerArithmeticExpr, AddingAnIntegerToAPointerToAMatrixIndexesIt) {
    struct Row {
        char const* fBefore;
        char const* fAfter;
    };
    Row const rows[] = {
        {"y = *(p + k);", "y = p[k];"},
        // The pointer on the right: the other operand is still the subscript.
        {"q = k + p;", "q = &p[k];"},
        // An element reference of a matrix of matrices: the offset extends its subscript.
        {"row = &mm[i] + k;", "row = &mm[i + k];"},
        // The inner addition is indexing by the time the outer one is rewritten.
        {"q = (p + 1) + k;", "q = &p[1 + k];"},
        {"p = p + k; q = p2 + 2;", "p = &p[k]; q = &p2[2];"},
        {"if (p + k == q) { q = p + 1; }", "if (&p[k] == q) { q = &p[1]; }"},
    };
    for (Row const& row : rows) {
        Program program(row.fBefore);
        program.run();
        EXPECT_EQ(program.body(), row.fAfter) << row.fBefore;
        EXPECT_EQ(QvTest::verifyFcn(program.fFcn), std::vector<std::string>{}) << row.fBefore;
        EXPECT_EQ(program.reports(), Reports{}) << row.fBefore;
    }
}

TEST(ReplaceMatrixPointerArithmeticExpr, TheReferenceIsTheAdditionsReplacementWithItsTagsAndMarks) {
    Program program("q = p + k;");
    CG::Stmt* stmt = program.fFcn->cfg()->start()->successor(0);
    auto* assign = static_cast<CG::AssignExpr*>(stmt->slot(0));
    CG::Expr* add = assign->rhs();
    QV::xform::tag::CGStringTag::registerCategory(program.fCtx.get());
    char label[] = "offset of p";
    QV::xform::tag::CGStringTag::setCGStringTag(add, label);
    std::uint64_t modifications = program.fFcn->cfg()->modCount();
    program.run();
    CG::Expr* reference = assign->rhs();
    ASSERT_TRUE(CG::MatrixRefExpr::isa(reference));
    auto const* tag = static_cast<QV::xform::tag::CGStringTag const*>(CG::GenericTag::getTag(
        program.fCtx.get(), reference, QV::xform::tag::CGStringTag::category()));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->getString(), label);
    EXPECT_EQ(CG::printType(reference->type()), "double*");
    EXPECT_NE(add->flags() & CG::kReplacedFlag, 0U);
    EXPECT_EQ(program.fFcn->cfg()->numReplacedNodes(), 1U);
    EXPECT_NE(program.fFcn->cfg()->flags() & CG::kCfgLinksChangedFlag, 0U);
    EXPECT_GT(program.fFcn->cfg()->modCount(), modifications);
    // Compacted: the addition left the node list.
    EXPECT_EQ(add->listIndex(), CG::Node::kNotListed);
}

TEST(ReplaceMatrixPointerArithmeticExpr, LeavesPointersToOtherThanMatricesAndOtherOperatorsAlone) {
    for (char const* body : {
             "q = q + k;",     // a pointer to a scalar
             "r = k + r;",     //
             "y = px + k;",    // the numeric language's array
             "f = p == p2;",   // a comparison of two pointers to matrices
             "p = p2;",        // an assignment of one
             "q = &m2[1, 2];", // an element of a matrix is no pointer arithmetic
             "k = k + 1;",
         }) {
        Program program(body);
        program.run();
        EXPECT_EQ(program.body(), body);
        EXPECT_EQ(program.reports(), Reports{}) << body;
    }
}

TEST(ReplaceMatrixPointerArithmeticExpr, AFunctionWithoutSuchArithmeticIsNotCompacted) {
    Program program("q = q + k;");
    CG::Expr* add =
        static_cast<CG::AssignExpr*>(program.fFcn->cfg()->start()->successor(0)->slot(0))->rhs();
    CG::Expr* read = static_cast<CG::BinaryExpr*>(add)->rhs();
    // A node that only compaction would drop from the list.
    static_cast<CG::BinaryExpr*>(add)->setRhs(
        QvTest::IrReader(program.fCtx.get()).readExpr(program.fFcn, "k"));
    program.run();
    EXPECT_NE(read->listIndex(), CG::Node::kNotListed);
}

TEST(ReplaceMatrixPointerArithmeticExpr, ReportsEveryOtherArithmeticOperationAndGoesOn) {
    struct Row {
        char const* fBody;
        char const* fClass;
    };
    Row const rows[] = {
        {"q = p - k;", "MinusExpr"},      {"q = p * k;", "MultiplyExpr"},
        {"q = p / k;", "DivideExpr"},     {"q = p % k;", "ModuloExpr"},
        {"q = p << k;", "ShiftLeftExpr"}, {"q = k >>a p;", "ShiftRightArithmeticExpr"},
    };
    for (Row const& row : rows) {
        Program program(std::string(row.fBody) + " q = p + k;");
        program.run();
        EXPECT_EQ(program.body(), std::string(row.fBody) + " q = &p[k];");
        ASSERT_EQ(program.fServices.errors().diagnostics().size(), 1U) << row.fBody;
        resource_core::BaseMsgID const& message =
            program.fServices.errors().diagnostics()[0].fMessage;
        EXPECT_EQ(message.component(), "Quorvel:TypeChecking");
        EXPECT_EQ(message.identifier(), "PointerArithmeticWithThisOperationIsNotSupported");
        EXPECT_EQ(message.args(),
                  std::vector<resource_core::BaseMsgID::Argument>{std::string(row.fClass)});
        CG::Node* blamed = program.fServices.errors().diagnostics()[0].fNode;
        ASSERT_NE(blamed, nullptr);
        EXPECT_STREQ(blamed->className(), row.fClass);
        EXPECT_TRUE(blamed->isInGraph());
        EXPECT_EQ(QvTest::verifyFcn(program.fFcn), std::vector<std::string>{});
    }
    // A shift right that is not arithmetic is neither rewritten nor reported.
    Program logical("q = p >> k;");
    logical.run();
    EXPECT_EQ(logical.reports(), Reports{});
}

TEST(ReplaceMatrixPointerArithmeticExpr, AnOffsetThatMayNotIndexEndsTheWorkOnTheFunction) {
    Program program("q = p + k; q = p + v; q = p + k;");
    CG::Expr* first =
        static_cast<CG::AssignExpr*>(program.fFcn->cfg()->start()->successor(0)->slot(0))->rhs();
    program.run();
    EXPECT_EQ(program.body(), "q = &p[k]; q = p + v; q = p + k;");
    ASSERT_EQ(program.reports(), (Reports{{"UnexpectedTypeInMatrixIndex", "v"}}));
    EXPECT_TRUE(program.fServices.errors().diagnostics()[0].fMessage.args().empty());
    EXPECT_EQ(QvTest::verifyFcn(program.fFcn), std::vector<std::string>{});
    // Not compacted: the replaced addition keeps its place in the node list.
    EXPECT_NE(first->listIndex(), CG::Node::kNotListed);

    // Indexes of a fraction are the language's own; a matrix or a pointer are not indexes.
    Program fraction("q = p + d;");
    fraction.run();
    EXPECT_EQ(fraction.body(), "q = &p[d];");
    for (char const* body : {"q = v + p;", "q = p + p2;"}) {
        Program other(body);
        other.run();
        EXPECT_EQ(other.body(), body);
        ASSERT_EQ(other.reports().size(), 1U) << body;
        EXPECT_EQ(other.reports()[0].first, "UnexpectedTypeInMatrixIndex") << body;
    }
}

/// A target whose widest integer has 32 bits: an int64 takes two words and indexes nothing.
CG::TargetWordLengths narrowTarget() {
    CG::TargetWordLengths target;
    target.fLong = 32;
    target.fLongLong = 32;
    return target;
}

TEST(ReplaceMatrixPointerArithmeticExpr, ARejectedOffsetOfAnElementLeavesTheElementAsItWas) {
    // The sum of the uint8 subscript and the int64 offset is an int64, which may not index.
    Program program("row = &mm[i] + w;", narrowTarget());
    program.run();
    EXPECT_EQ(program.body(), "row = &mm[i] + w;");
    // The sum reported is one of copies, outside the graph.
    ASSERT_EQ(program.reports(), (Reports{{"UnexpectedTypeInMatrixIndex", "i + w"}}));
    EXPECT_FALSE(program.fServices.errors().diagnostics()[0].fNode->isInGraph());
    EXPECT_EQ(QvTest::verifyFcn(program.fFcn), std::vector<std::string>{});
}

TEST(ReplaceMatrixPointerArithmeticExpr, TheSumOfAnElementsSubscriptAndAnOffsetDoesNotWrap) {
    // In the subscript's type, 200 + 100 would wrap to 44.
    Program program("i = 200u8; k = 100; row = &mm[i] + k;");
    program.run();
    ASSERT_EQ(program.body(), "i = 200u8; k = 100; row = &mm[i + k];");
    QvTest::Evaluator run(program.fCtx.get());
    QvTest::Value row = run.run(program.fFcn);
    EXPECT_EQ(row.address().fPath, (std::vector<std::uint32_t>{300}));
}

TEST(ReplaceMatrixPointerArithmeticExpr,
     AnElementWithSeveralSubscriptsPlusAnOffsetIsABrokenInvariant) {
    Program program("q = &m2[1, 2] + k;");
    // The reference is typed as a pointer to a matrix, as a reference to a matrix of matrices is.
    CG::Expr* add =
        static_cast<CG::AssignExpr*>(program.fFcn->cfg()->start()->successor(0)->slot(0))->rhs();
    CG::Expr* element = static_cast<CG::BinaryExpr*>(add)->lhs();
    element->setType(QvTest::IrReader(program.fCtx.get()).readType("double[3]*"));
    try {
        program.run();
        ADD_FAILURE() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(std::string(failure.what()).find("matrixRefE->numDimensions() == 1"),
                  std::string::npos)
            << failure.what();
    }
}

} // namespace
