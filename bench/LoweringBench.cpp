// The lowerings on a chart whose observed data the chart coder records. Each function holds plain
// statements and the four change-detection statements:
//
//     n = (a + b) * c;  ...  @ChangeDetectionUpdate();  ...  @ChangeDetectionChartInit();
//     ...  @ChangeDetectionDeferredInit();  ...  @ChangeDetectionGuardedInit();  ...
//
// A quarter of the data cannot be read at chart initialisation, an eighth goes to an output port
// and a sixteenth is a member of a structure.
//
// LowerChangeDetection/wide  many functions of 32 statements, on a chart of 8 observed data
// LowerChangeDetection/long  one function, on a chart of one observed datum per 128 nodes
//
// Every iteration lowers fresh IR, made outside the timing; the nodes of the lowered functions are
// the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "lowering/LowerChangeDetection.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWideStatements = 32;
constexpr std::int64_t kWideData = 8;
constexpr std::int64_t kLongNodesPerDatum = 128;
/// The plain statements make about 1 / kPlainShare of a case's nodes; the lowered
/// change detection makes most of the rest.
constexpr std::int64_t kPlainShare = 2;

constexpr QV::xform::CdrNodeKind kChangeDetectionKinds[] = {
    QV::xform::CDR_CHANGE_DETECTION_UPDATE, QV::xform::CDR_CHANGE_DETECTION_CHART_INIT,
    QV::xform::CDR_CHANGE_DETECTION_DEFERRED_INIT, QV::xform::CDR_CHANGE_DETECTION_GUARDED_INIT};

/// A chart with its observed data and the functions of one case.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder =
        std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{});
    QV::ir::Chart fChart{new QV::ir::Chart::Impl()};
    std::unique_ptr<QV::cdr::ChartCoder> fChartCoder =
        std::make_unique<QV::cdr::ChartCoder>(fChart);
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    /// The nodes of the functions before they are lowered.
    std::int64_t fNodes = 0;
    std::vector<CG::Fcn*> fFcns;

    Program(std::int64_t aMinNodes, bool aWide) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fScope);
        QV::ir::State top(new QV::ir::State::Impl());
        top->getContainers().add(QV::ir::State(new QV::ir::State::Impl()));
        fChart->fTopVirtualState = top;
        fCoder->setChartCoder(fChartCoder.get());
        fChartCoder->setDkStructVar(vars.createVar("dk", types.opaquePointerType("DkStruct")));
        fChartCoder->vars().fDeferredInitFlag = vars.createVar("done", types.uint32Type());

        CG::StructType* bus = types.structType("Bus", fScope);
        CG::Type* busType = bus;
        bus->addField("a", types.sint32Type());
        bus->addField("b", types.doubleType());
        std::int64_t const data = aWide ? kWideData : aMinNodes / kLongNodesPerDatum;
        for (std::int64_t i = 0; i < data; ++i) {
            std::string const name = std::to_string(i);
            bool const isMember = i % 16 == 15;
            CG::Type* copyType = isMember ? types.doubleType() : types.sint32Type();
            CG::Var* datum = vars.createVar("d" + name, isMember ? busType : types.sint32Type());
            QV::cdr::VarInfoSettings info;
            info.fVarType =
                i % 4 == 3 ? QV::cdr::CDR_VAR_CHART_OUTPUT : QV::cdr::CDR_VAR_CHART_LOCAL;
            fCoder->setVarInfo(datum, info);
            bool const isOutput = i % 8 == 4;
            fChartCoder->addChangeDetectionRecord(
                {QV::cdr::ChangeDetectionData(datum, isOutput, static_cast<std::uint32_t>(i)),
                 isMember ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{},
                 {vars.createVar("p" + name, copyType), vars.createVar("s" + name, copyType)}});
        }

        CG::Var* a = vars.createVar("a", types.sint32Type());
        CG::Var* b = vars.createVar("b", types.sint32Type());
        CG::Var* c = vars.createVar("c", types.sint32Type());
        CG::Var* n = vars.createVar("n", types.sint32Type());
        std::int64_t const plainNodes = aMinNodes / kPlainShare;
        constexpr std::int64_t kPlainStatementNodes = 11;
        std::int64_t const perFcn = aWide ? kWideStatements - 4 : plainNodes / kPlainStatementNodes;
        for (std::int64_t built = 0; built < plainNodes;) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(fFcns.size() + 1)).create();
            fCoder->setFcnInfo(fcn, {});
            fFcns.push_back(fcn);
            CG::CoreConstructionFacade f(fcn, nullptr);
            for (std::int64_t s = 0; s < perFcn; ++s) {
                if (s % (perFcn / 4) == perFcn / 8 && s / (perFcn / 4) < 4)
                    f.append(
                        f.nodeFactory().chartStmt(kChangeDetectionKinds[s / (perFcn / 4)], {}));
                f.appendExprS(
                    f.assignE(n, f.multiplyE(f.addE(f.derefE(a), f.derefE(b)), f.derefE(c))));
                built += kPlainStatementNodes;
            }
        }
    }
};

void changeDetection(benchmark::State& aState, bool aWide) {
    host::HostServices services;
    bench::timeOnFreshCases<Program>(aState, aWide, [&](Program const& aProgram) {
        QV::xform::LowerChangeDetection(&services, aProgram.fCoder.get()).apply(aProgram.fScope);
    });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("LowerChangeDetection", changeDetection);
    return true;
}();

} // namespace
