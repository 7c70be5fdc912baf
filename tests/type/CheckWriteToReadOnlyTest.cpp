#include "type/CheckWriteToReadOnlyLocation.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/transform/ReplaceRefWithVal.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Utf.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// k, s.x, cs and the elements of cm are read-only; wm is read-only as a whole, its elements are
// not; pc points to a read-only structure and qq to a read-only integer; u.pk is a field that
// points to one, cv.p a field of a read-only structure that points to a plain integer.
constexpr char kDecls[] = "const int32 k; int32 a; struct S { const int32 x; int32 y; } s; "
                          "const struct S cs; struct S* pc; int32[3] cm; const int32[3] wm; "
                          "int32* qq; const unknown z; struct U u; const struct U cu; "
                          "struct V { int32* p; } v; const struct V cv; "
                          "fcn h(int32) -> (int32 y1, int32 y2); fcn g(const int32*) -> ();";

using Texts = std::vector<std::string>;

std::size_t listedNodes(CG::Cfg* aCfg) {
    std::size_t count = 0;
    for ([[maybe_unused]] CG::Node* node : aCfg->nodes()) ++count;
    return count;
}

/// A user-code function read with the types that the reader cannot spell.
struct CheckRig {
    explicit CheckRig(char const* aBody, QV::cdr::FcnSource aSource = 1, bool aValueForms = false) {
        CG::TypeFactory types(fCtx.get());
        CG::Type* readOnlyInt = types.makeReadOnly(types.sint32Type());
        CG::StructType* withPointer = types.structType("U", fCtx->globalScope());
        withPointer->addField("pk", types.pointerType(readOnlyInt));
        QvTest::IrReader reader(fCtx.get());
        fFcn = reader.readFcn(kDecls, "");
        CG::Scope* locals = fFcn->localScope();
        CG::Type* structure = locals->findVar("s")->type();
        locals->findVar("pc")->setType(types.pointerType(types.makeReadOnly(structure)));
        locals->findVar("cm")->setType(types.matrixType(readOnlyInt, {3}));
        locals->findVar("qq")->setType(types.pointerType(readOnlyInt));
        reader.readBody(fFcn, aBody);
        if (aValueForms) CG::cg_classic2core_replaceRefWithVal(fFcn);
        QV::cdr::FcnInfoSettings info;
        info.fSource = aSource;
        fCoder.setFcnInfo(fFcn, info);
    }

    void run() { QV::xform::CheckWriteToReadOnlyLocation(&fServices, &fCoder).processFcn(fFcn); }

    /// The statements blamed, in order of the errors.
    Texts blamed() const {
        Texts texts;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:TypeChecking");
            EXPECT_EQ(diagnostic.fMessage.identifier(), "WriteToReadOnlyLocation");
            EXPECT_EQ(diagnostic.fMessage.numArgs(), 0U);
            EXPECT_TRUE(diagnostic.fLogged);
            EXPECT_TRUE(diagnostic.fNode != nullptr && diagnostic.fNode->isStmt());
            if (diagnostic.fNode != nullptr && diagnostic.fNode->isStmt())
                texts.push_back(CG::printStmt(static_cast<CG::Stmt*>(diagnostic.fNode)));
        }
        return texts;
    }

    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    CG::Fcn* fFcn = nullptr;
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder{fCtx.get(), {.fHasCustomCode = true}};
};

TEST(CheckWriteToReadOnlyLocation, BlamesEachFullWriteOfAReadOnlyLocationOnItsStatement) {
    struct Row {
        char const* fBody;
        Texts fBlamed;
    };
    Row const rows[] = {
        {"k = 1; a = 2; k += a;", {"k = 1;", "k += a;"}},
        {"s.x = 1; s.y = 2;", {"s.x = 1;"}},
        {"[a, k] = h(1);", {"[a, k] = h(1);"}},
        {"cm[1] = 2;", {"cm[1] = 2;"}},
        // An element counts by its own type, as a field does.
        {"wm[1] = 2;", {}},
        // The structure is read-only, and then the field too.
        {"cs.y = 1; cs.x = 2;", {"cs.y = 1;", "cs.x = 2;", "cs.x = 2;"}},
        {"pc.x = 1;", {"pc.x = 1;", "pc.x = 1;"}},
        {"k = (s.x = 1);", {"k = (s.x = 1);", "k = (s.x = 1);"}},
        // Reads, addresses passed on and unknown types are no writes to a read-only location.
        {"a = k + s.x + cm[1]; g(&k); z = 1;", {}},
    };
    for (Row const& row : rows) {
        CheckRig rig(row.fBody);
        rig.run();
        EXPECT_EQ(rig.blamed(), row.fBlamed) << row.fBody;
        EXPECT_EQ(QvTest::verifyFcn(rig.fFcn), Texts{}) << row.fBody;
    }
}

TEST(CheckWriteToReadOnlyLocation, AFieldValueWrittenInFullIsThePointerThatItHolds) {
    // *u.pk = 1 writes through the pointer held in u.pk, which points to a read-only integer.
    // As a read of the field the address is not examined; as its value form, after the
    // conversion, it is. u itself is not written.
    CheckRig asRead("*u.pk = 1;");
    asRead.run();
    EXPECT_EQ(asRead.blamed(), Texts{});
    // Nor does the structure value's own flag count: cv is read-only, but what cv.p points to
    // is not, and cu.pk is blamed once, for its pointee.
    struct Row {
        char const* fBody;
        Texts fBlamed;
    };
    Row const rows[] = {
        {"*u.pk = 1;", {"(u).pk = 1;"}},
        {"*cv.p = 1;", {}},
        {"*cu.pk = 1;", {"(cu).pk = 1;"}},
    };
    for (Row const& row : rows) {
        CheckRig converted(row.fBody, 1, true);
        converted.run();
        EXPECT_EQ(converted.blamed(), row.fBlamed) << row.fBody;
    }
}

TEST(CheckWriteToReadOnlyLocation, AHolderOrPointeeOfAnUnknownKindIsNoReadOnlyLocation) {
    // Both writes are blamed as the reader types them; with their holders typed as an unknown
    // kind, or as a pointer to one, they pass without a report or an assertion.
    for (char const* body : {"s.x = 1;", "cm[1] = 2;"}) {
        CheckRig typed(body);
        typed.run();
        EXPECT_EQ(typed.blamed().size(), 1U) << body;
        CG::TypeFactory types(typed.fCtx.get());
        for (CG::Type* unknown : {types.unknownType(), types.blockStringType()}) {
            for (CG::Type* holderType :
                 {unknown, static_cast<CG::Type*>(types.pointerType(unknown))}) {
                CheckRig rig(body);
                for (CG::Node* node : rig.fFcn->cfg()->nodes())
                    if (node->op() == CG::Op::MEMBER_REF_EXPR ||
                        node->op() == CG::Op::MATRIX_REF_EXPR)
                        node->slot(0)->setType(holderType);
                rig.run();
                EXPECT_EQ(rig.blamed(), Texts{})
                    << body << " with its holder a " << holderType->toString();
            }
        }
    }
}

TEST(CheckWriteToReadOnlyLocation, AnElementReferenceAtThePlaceOfAPointerWritesItsPointee) {
    // qq[0] indexes the pointer's value, whose pointee is no matrix and no pointer: nothing to
    // examine. Indexing at the pointer's own address reaches the read-only integer.
    CheckRig rig("qq[0] = 2;");
    rig.run();
    EXPECT_EQ(rig.blamed(), Texts{});
    CG::Node* element = nullptr;
    for (CG::Node* node : rig.fFcn->cfg()->nodes())
        if (node->op() == CG::Op::MATRIX_REF_EXPR) element = node;
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->slot(0)->op(), CG::Op::DEREF_EXPR);
    element->slot(0)->replaceWith(element->slot(0)->slot(0));
    rig.run();
    EXPECT_EQ(rig.blamed().size(), 1U);
}

TEST(CheckWriteToReadOnlyLocation, ExaminesOnlyUserCodeAndCompactsWhatItExamines) {
    for (QV::cdr::FcnSource source : {0, 1, 5, 6}) {
        CheckRig rig("k = 1;", source);
        // A node made and left detached: compaction drops it.
        std::size_t const listed = listedNodes(rig.fFcn->cfg());
        CG::NodeFactory(rig.fFcn->cfg(), nullptr).nullExpr(nullptr);
        rig.run();
        bool const userCode = source >= 1 && source <= 5;
        EXPECT_EQ(rig.blamed().size(), userCode ? 1U : 0U) << source;
        EXPECT_EQ(listedNodes(rig.fFcn->cfg()), userCode ? listed : listed + 1) << source;
    }
    CheckRig noInfo("k = 1;");
    noInfo.fCoder.setFcnInfo(noInfo.fFcn, {});
    noInfo.run();
    EXPECT_TRUE(noInfo.blamed().empty());
}

TEST(CheckWriteToReadOnlyLocation, MemberAndElementReferencesGoThroughPointers) {
    CheckRig rig("", 1);
    QvTest::IrReader(rig.fCtx.get(), QvTest::Typing::None).readBody(rig.fFcn, "s.y = 1;");
    try {
        rig.run();
        ADD_FAILURE() << "an untyped member reference passed";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(std::string(failure.what()).find("structPtrT"), std::string::npos)
            << failure.what();
    }
}

/// The summaries of a whole run of the transform, with or without a chart.
Texts runReports(bool aWithChart, char const* aBody) {
    CheckRig rig(aBody);
    QV::ir::Context::Impl* context = new QV::ir::Context::Impl();
    context->fName = u"plant";
    rig.fCoder.setContext(QV::ir::Context(context));
    auto* chart = new QV::ir::Chart::Impl();
    chart->fName = u"thermostat";
    QV::cdr::ChartCoder chartCoder{QV::ir::Chart(chart)};
    if (aWithChart) rig.fCoder.setChartCoder(&chartCoder);
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("CheckWriteToReadOnlyLocation");
    factory->create(&rig.fServices, &rig.fCoder)->apply(rig.fCtx->globalScope());
    Texts reports;
    for (host::Diagnostic const& diagnostic : rig.fServices.errors().diagnostics())
        if (diagnostic.fMessage.identifier() == "WriteToReadOnlyFound")
            reports.push_back(host::CollectingErrorManager::format(diagnostic));
    return reports;
}

TEST(CheckWriteToReadOnlyLocation, ARunWithFindingsReportsOnceOnTheChartAndOnTheContext) {
    Texts const both = {
        "error Quorvel:TypeChecking:WriteToReadOnlyFound(\"thermostat\") at chart \"thermostat\"",
        "error Quorvel:TypeChecking:WriteToReadOnlyFound(\"plant\") at context"};
    EXPECT_EQ(runReports(true, "k = 1; k = 2;"), both);
    EXPECT_EQ(runReports(false, "k = 1;"), Texts{both[1]});
    EXPECT_EQ(runReports(true, "a = k;"), Texts{});
}

TEST(CheckWriteToReadOnlyLocation, FindingsInSeveralFunctionsGiveOneSummaryOnEachPlace) {
    CheckRig rig("k = 1;");
    QvTest::IrReader reader(rig.fCtx.get());
    QV::cdr::FcnInfoSettings userCode;
    userCode.fSource = 1;
    rig.fCoder.setFcnInfo(reader.readFcn("const int32 k2;", "k2 = 1; k2 = 2;", "other"), userCode);
    // A function without any information is left alone.
    reader.readFcn("const int32 k3;", "k3 = 1;", "generated");
    QV::ir::Context::Impl* context = new QV::ir::Context::Impl();
    context->fName = u"plant";
    rig.fCoder.setContext(QV::ir::Context(context));
    auto* chart = new QV::ir::Chart::Impl();
    chart->fName = u"thermostat";
    QV::cdr::ChartCoder chartCoder{QV::ir::Chart(chart)};
    rig.fCoder.setChartCoder(&chartCoder);
    QV::xform::Dictionary::get()
        .get("CheckWriteToReadOnlyLocation")
        ->create(&rig.fServices, &rig.fCoder)
        ->apply(rig.fCtx->globalScope());
    Texts blamed;
    Texts summaries;
    for (host::Diagnostic const& diagnostic : rig.fServices.errors().diagnostics()) {
        if (diagnostic.fMessage.identifier() == "WriteToReadOnlyFound")
            summaries.push_back(host::CollectingErrorManager::format(diagnostic));
        else if (diagnostic.fNode != nullptr && diagnostic.fNode->isStmt())
            blamed.push_back(CG::printStmt(static_cast<CG::Stmt*>(diagnostic.fNode)));
    }
    std::sort(blamed.begin(), blamed.end());
    EXPECT_EQ(blamed, (Texts{"k = 1;", "k2 = 1;", "k2 = 2;"}));
    EXPECT_EQ(summaries,
              (Texts{"error Quorvel:TypeChecking:WriteToReadOnlyFound(\"thermostat\") at chart "
                     "\"thermostat\"",
                     "error Quorvel:TypeChecking:WriteToReadOnlyFound(\"plant\") at context"}));
}

TEST(CheckWriteToReadOnlyLocation, IsSkippedWithoutCustomCode) {
    host::HostServices services;
    CG::Ctx ctx;
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("CheckWriteToReadOnlyLocation");
    EXPECT_EQ(factory->getName(), "CheckWriteToReadOnlyLocation");
    QV::cdr::CtxCoder without(&ctx, {});
    QV::cdr::CtxCoder with(&ctx, {.fHasCustomCode = true});
    EXPECT_TRUE(factory->skip(&services, &without));
    EXPECT_FALSE(factory->skip(&services, &with));
}

} // namespace
