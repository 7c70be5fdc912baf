#include "sanitize/MinMax.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kDecls[] = "int32 a, b, c; double x, y, z;";

/// The function read, in a compilation for simulation or not.
struct MinMaxRig {
    MinMaxRig(char const* aBody, bool aSimulation, char const* aDecls = kDecls)
        : fRead(QvTest::readFcn(aDecls, aBody)),
          fCoder(fRead.fCtx.get(), {.fSimulation = aSimulation}) {}

    std::string run() {
        QV::xform::MinMax(&fServices, &fCoder).processScope(fRead.fCtx->globalScope());
        EXPECT_EQ(QvTest::verifyFcn(fRead.fFcn), std::vector<std::string>{});
        return QvTest::bodyText(fRead.cfg());
    }
    CG::Scope* helpers() const { return fCoder.getScopeForHelperFcns(); }
    /// The names of the helper scope's functions, in order.
    std::vector<std::string> helperFcns() const {
        std::vector<std::string> names;
        for (CG::Symbol* symbol = helpers()->first(); symbol != nullptr; symbol = symbol->next())
            if (CG::Fcn::isa(symbol)) names.emplace_back(symbol->name());
        return names;
    }

    QvTest::ReadResult fRead;
    QV::cdr::CtxCoder fCoder;
    host::HostServices fServices;
};

using Names = std::vector<std::string>;

TEST(MinMax, OutsideSimulationEveryTypeGetsTheIntrinsic) {
    MinMaxRig rig("c = a < b ? a : b; z = x < y ? y : x;", false);
    EXPECT_EQ(rig.run(), "c = min(a, b); z = max(x, y);");
    EXPECT_EQ(rig.helperFcns(), Names{});
}

TEST(MinMax, SimulationRoutesAllButFloatingValuesToTheRunTime) {
    MinMaxRig rig("c = a > b ? a : b; c = a < b ? a : b; z = x > y ? x : y;", true);
    EXPECT_EQ(rig.run(), "c = qv_MAX(b, a); c = qv_MIN(a, b); z = max(y, x);");
    EXPECT_EQ(rig.helperFcns(), (Names{"qv_MIN", "qv_MAX"}));
    for (auto const& [name, result] : {std::pair{"qv_MIN", "min"}, std::pair{"qv_MAX", "max"}}) {
        CG::Fcn* fcn = QV::xform::getOrCreateMinMaxExternFcn(rig.helpers(), name, result);
        EXPECT_EQ(fcn->fcnKind(), CG::FcnKind::ExternalPrototype) << name;
        EXPECT_TRUE(fcn->isPure()) << name;
        ASSERT_EQ(fcn->numInputs(), 2) << name;
        ASSERT_EQ(fcn->numOutputs(), 1) << name;
        EXPECT_STREQ(fcn->inputs()[0]->name(), "x");
        EXPECT_STREQ(fcn->inputs()[1]->name(), "y");
        EXPECT_STREQ(fcn->outputs()[0]->name(), result);
        for (CG::Type* type : {fcn->inputType(0), fcn->inputType(1), fcn->outputType(0)})
            EXPECT_EQ(type->typeKind(), CG::TypeKind::Unknown) << name;
    }
    // The lookups above found the functions of the run.
    EXPECT_EQ(rig.helperFcns(), (Names{"qv_MIN", "qv_MAX"}));
}

TEST(MinMax, TheRunTimeFunctionsComputeWhatTheConditionalComputed) {
    // The run time's min(x, y) is x < y ? x : y, and its max(x, y) is x < y ? y : x.
    auto pick = [](bool aMin) {
        return [aMin](std::vector<QvTest::Value> const& aArgs) {
            bool less = aArgs.at(0).asInt() < aArgs.at(1).asInt();
            return aArgs.at(aMin == less ? 0 : 1);
        };
    };
    char const* const bodies[] = {"y1 = u1 > u2 ? u1 : u2;", "y1 = u1 > u2 ? u2 : u1;",
                                  "y1 = u1 < u2 ? u1 : u2;", "y1 = u1 <= u2 ? u2 : u1;"};
    for (char const* body : bodies) {
        MinMaxRig before(body, true, "in int32 u1; in int32 u2; out int32 y1;");
        MinMaxRig after(body, true, "in int32 u1; in int32 u2; out int32 y1;");
        EXPECT_NE(after.run(), body);
        QvTest::Evaluator runBefore(before.fRead.fCtx.get());
        QvTest::Evaluator runAfter(after.fRead.fCtx.get());
        runAfter.handle("qv_MIN", pick(true));
        runAfter.handle("qv_MAX", pick(false));
        CG::Type* type = before.fRead.fFcn->inputType(0);
        for (auto [u1, u2] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{-5, -5}}) {
            std::vector<QvTest::Value> inputs{QvTest::Value::integer(type, u1),
                                              QvTest::Value::integer(type, u2)};
            EXPECT_EQ(runAfter.run(after.fRead.fFcn, inputs).asInt(),
                      runBefore.run(before.fRead.fFcn, inputs).asInt())
                << body << " on " << u1 << ", " << u2;
        }
        EXPECT_EQ(runAfter.externalCalls().size(), 3U) << body;
    }
}

TEST(MinMax, ASecondRunReusesTheRunTimeFunctions) {
    MinMaxRig rig("c = a < b ? a : b;", true);
    // A qv_MIN declared before is reused, and only qv_MAX is added.
    CG::Fcn* declared = QV::xform::getOrCreateMinMaxExternFcn(rig.helpers(), "qv_MIN", "min");
    EXPECT_EQ(rig.run(), "c = qv_MIN(a, b);");
    EXPECT_EQ(rig.helperFcns(), (Names{"qv_MIN", "qv_MAX"}));
    EXPECT_EQ(QV::xform::getOrCreateMinMaxExternFcn(rig.helpers(), "qv_MIN", "min"), declared);
    rig.run();
    EXPECT_EQ(rig.helperFcns(), (Names{"qv_MIN", "qv_MAX"}));
}

TEST(MinMax, IsSkippedUnderEitherCoderFlag) {
    CG::Ctx ctx;
    host::HostServices services;
    struct Row {
        QV::cdr::CodingSettings fSettings;
        bool fSkip;
    };
    Row const rows[] = {
        {{}, false},
        {{.fSimulation = true}, false},
        {{.fCodingFlag10 = true}, true},
        {{.fCodingFlag11 = true}, true},
    };
    for (Row const& row : rows) {
        QV::cdr::CtxCoder coder(&ctx, row.fSettings);
        EXPECT_EQ(QV::xform::MinMax::skip(&services, &coder), row.fSkip);
    }
    EXPECT_TRUE(QV::xform::Dictionary::get().contains("MinMax"));
}

} // namespace
