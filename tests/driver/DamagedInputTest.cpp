// The full schedule over damaged input, and over expressions too deep for a recursive walk. A run
// may end normally, with diagnostics, with a type exception or with a failed assertion, or where
// the caller's lowering service asks for the fallback, with FallbackException, the designed end of
// a run that the chart's other path takes over; it may never crash, hang or trip a sanitizer. Each
// run goes in a child process of its own, with an alarm, so that one fault names its seed and its
// damage instead of ending the whole test.

#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "driver/Driver.hpp"
#include "examples/Thermostat.hpp"
#include "foundation/Assert.hpp"
#include "framework/Exceptions.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A run picks its target by index, so the order here decides which seed meets which target. A name
// that host::targetSettings does not know makes the run fail.
constexpr char const* kTargets[] = {"sim", "jit", "codegen", "plc"};
// The alarm covers one child's whole run: building, printing and verifying as well as the
// schedule.
constexpr unsigned kRunSeconds = 20;
// With the 512 KiB stack below, 524288 / 10000 leaves about 52 bytes a level, too little for a
// walk that spends a stack frame on each level.
constexpr int kDepth = 10000;
// Ordinary code runs in far less; a recursion 10,000 deep does not fit.
constexpr std::size_t kDeepStackBytes = 512 * 1024;

// Read from the file again for each run, inside the child, so that no run depends on a schedule
// another has used.
QV::xform::driver::ReadableSchedule fullSchedule() {
    std::ifstream in(QV_EXAMPLE_SCHEDULE);
    QV::xform::driver::ReadableSchedule schedule;
    in >> schedule;
    return schedule;
}

/// Writes a line of the child's account to the parent.
void tell(int aFd, std::string const& aLine) {
    std::string line = aLine + "\n";
    // write may take only part of the line, so the loop goes on from what has been sent. An error
    // drops the rest, which costs part of the account but does not change the verdict on the run.
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(aFd, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

/// Runs aWork on a thread with a stack of aStackBytes, or on this one for 0.
void onStack(std::size_t aStackBytes, std::function<void()> aWork) {
    // The damaged runs take this way and keep the ordinary stack of the child.
    if (aStackBytes == 0) {
        aWork();
        return;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, aStackBytes);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create wants. The work travels as the void pointer instead; it points at the
    // parameter aWork, which stays alive because the thread is joined before this function
    // returns.
    auto run = [](void* aToRun) -> void* {
        (*static_cast<std::function<void()>*>(aToRun))();
        return nullptr;
    };
    // A failure to start the thread must not look like an accepted run. Aborting ends the child by
    // a signal, which the parent reports.
    if (pthread_create(&thread, &attributes, run, &aWork) != 0) std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

/// Runs aWork in a child process, bounded by an alarm. aWork writes its account to the descriptor
/// it is given and answers whether the run ended in one of the accepted ways. Answers empty when
/// it did, or else what the child told and how it ended.
std::string isolated(std::size_t aStackBytes, std::function<bool(int)> const& aWork) {
    // Element 0 is the reading end, kept by the parent, and element 1 the writing end, kept by the
    // child. Each side closes the end it does not use.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(kRunSeconds);
        // Stays false unless the work itself answers true.
        bool accepted = false;
        // onStack joins its thread, so accepted is settled before the exit status is chosen. The
        // child leaves by _exit, which skips the exit handlers and buffered output it inherited
        // from the test process; returning instead would let it go on running the parent's tests.
        onStack(aStackBytes, [&] { accepted = aWork(pipeFds[1]); });
        ::_exit(accepted ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string told;
    std::array<char, 4096> buffer{};
    // The loop ends when no writer is left, which is why the parent closed its own copy of the
    // writing end first. Reading comes before waitpid because a child with much to tell would
    // block on a full pipe while the parent waited for it to exit.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0;)
        told.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The account of an accepted run is dropped. The status must be a normal exit with 0; a child
    // that judged its own run unacceptable exits with 3.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::ostringstream why;
    why << told;
    // A child killed by a signal has no exit status, so the two cases are told apart before either
    // value is taken. The alarm's own signal is worded as a hang.
    if (WIFSIGNALED(status))
        why << (WTERMSIG(status) == SIGALRM
                    ? "hung: still running after the alarm"
                    : "killed by signal " + std::to_string(WTERMSIG(status)));
    else
        why << "exit status " << WEXITSTATUS(status);
    return why.str();
}

/// Runs the full schedule over the chart and tells how it ended; false for an end that is not
/// one of the accepted ones.
bool runSchedule(host::ChartBuilder& aChart, host::HostServices& aServices, int aFd) {
    try {
        // The driver is built inside the try block, so an exception from reading or compiling the
        // schedule is classed by the same handlers as one from a transform.
        QV::xform::driver::Driver driver(&aServices, &aChart.coder(), fullSchedule());
        driver.run(aChart.scope());
        tell(aFd, "ended with " + std::to_string(aServices.errors().diagnostics().size()) +
                      " diagnostics");
    } catch (ITypeException const& failure) {
        tell(aFd, "ended on a type exception " + failure.messageId().identifier());
    } catch (FallbackException const&) {
        tell(aFd, "ended on the fallback");
    } catch (foundation::AssertionFailure const& failure) {
        tell(aFd, std::string("ended on an assertion: ") + failure.what());
    } catch (std::exception const& failure) {
        // This handler stands last because handlers are tried in order: placed earlier, it would
        // also take any accepted exception that derives from std::exception.
        tell(aFd, std::string("ended on an unexpected exception: ") + failure.what());
        return false;
    }
    // Reached after a normal end and after the three accepted exceptions alike.
    return true;
}

// ---- The programs that are damaged ----

using Build = void (*)(host::ChartBuilder&, host::HostServices&);

/// The chart's initialisation, which simulation expects of every chart; these have nothing to set.
void initialisation(host::ChartBuilder& aChart) {
    aChart.chartCoder().fcns().fInit =
        aChart.function("chart_init", 1, [](CG::CoreConstructionFacade&) {});
}

/// Arithmetic, a branch, a conditional and a call of a function of the chart with a body.
void arithmetic(host::ChartBuilder& aChart, host::HostServices&) {
    CG::TypeFactory const& types = aChart.types();
    initialisation(aChart);
    CG::Var* a = aChart.data("a", types.sint32Type(), host::kInputData);
    CG::Var* b = aChart.data("b", types.sint32Type());
    CG::Var* y = aChart.data("y", types.doubleType(), host::kOutputData);
    // The function is created first and given its body afterwards, because the body refers to the
    // input and output variables that creation makes.
    CG::Fcn* twice = [&] {
        CG::FcnBuilder builder(aChart.scope(), "twice");
        builder.createInput("v", types.sint32Type());
        builder.createOutput("w", types.sint32Type());
        return builder.create();
    }();
    aChart.coder().setFcnInfo(twice, {2, true});
    {
        // The body sets w to v * 2, so an input of 3 gives 6.
        CG::CoreConstructionFacade f(twice, aChart.untyped());
        f.appendExprS(f.assignE(twice->outputs()[0],
                                f.multiplyE(f.derefE(twice->inputs()[0]), f.sint32E(2))));
    }
    aChart.function(
        "chart_step", 1,
        [&](CG::CoreConstructionFacade& f) {
            // Computes y = (a + b) * 0.5 - a / b, which mixes integer operands with a double
            // constant and a double target. With a = 6 and b = 2 that is 4 - 3 = 1.
            f.appendExprS(
                f.assignE(y, f.minusE(f.multiplyE(f.addE(f.derefE(a), f.derefE(b)),
                                                  f.numericConstE(types.doubleType(), 0.5)),
                                      f.divisionE(f.derefE(a), f.derefE(b)))));
            // With a = 3 and b = 5 the first branch sets b to -twice(3) = -6. With a = -4 and b =
            // -5 the other branch is taken, and since a is not above 0, b becomes 1.
            f.beginIf(f.lessThanE(f.derefE(a), f.derefE(b)));
            f.appendExprS(f.assignE(b, f.unaryMinusE(f.callE(twice, {f.derefE(a)}))));
            f.beginElse();
            f.appendExprS(f.assignE(b, f.conditionalE(f.greaterThanE(f.derefE(a), f.sint32E(0)),
                                                      f.derefE(a), f.sint32E(1))));
            f.endIf();
        },
        aChart.untyped());
}

/// A matrix indexed in a loop, a structure's member and a call of two outputs.
void aggregates(host::ChartBuilder& aChart, host::HostServices&) {
    CG::TypeFactory const& types = aChart.types();
    initialisation(aChart);
    CG::Var* m = aChart.data("m", types.vectorType(types.doubleType(), 4));
    CG::Var* i = aChart.data("i", types.sint32Type());
    // The fields are added before a variable of the type is declared. The step below addresses
    // them by position, 0 for lo and 1 for hi, so their order matters.
    CG::StructType* pair = types.structType("Pair", aChart.ctx().globalScope());
    pair->addField("lo", types.doubleType());
    pair->addField("hi", types.doubleType());
    CG::Var* p = aChart.data("p", pair, host::kOutputData);
    CG::Var* lo = aChart.data("lo", types.doubleType());
    CG::Var* hi = aChart.data("hi", types.doubleType());
    CG::Fcn* split = [&] {
        CG::FcnBuilder builder(aChart.scope(), "split");
        builder.createInput("t", types.doubleType());
        builder.createOutput("l", types.doubleType());
        builder.createOutput("h", types.doubleType());
        return builder.create();
    }();
    aChart.coder().setFcnInfo(split, {2, true});
    {
        CG::CoreConstructionFacade f(split, aChart.untyped());
        CG::Var* t = split->inputs().front();
        // The two outputs are t - 1 and t + 1: an input of 5 gives 4 and 6.
        f.appendExprS(f.assignE(split->outputs()[0],
                                f.minusE(f.derefE(t), f.numericConstE(types.doubleType(), 1))));
        f.appendExprS(f.assignE(split->outputs()[1],
                                f.addE(f.derefE(t), f.numericConstE(types.doubleType(), 1))));
    }
    aChart.function(
        "chart_step", 1,
        [&](CG::CoreConstructionFacade& f) {
            f.beginFor(f.varE(i), f.sint32E(0), f.sint32E(4), f.sint32E(1));
            // The index is built once for the element written and once for the element read, so
            // that the two sides do not hang on one shared expression.
            CG::Expr* at[] = {f.derefE(i)};
            CG::Expr* from[] = {f.derefE(i)};
            f.appendExprS(f.assignE(f.matrixElementRefE(f.varE(m), at),
                                    f.addE(f.matrixElementE(f.derefE(m), from),
                                           f.numericConstE(types.doubleType(), 1))));
            f.endFor();
            CG::Expr* first[] = {f.sint32E(0)};
            CG::Expr* inputs[] = {f.matrixElementE(f.derefE(m), first)};
            // The results are handed over as references to lo and hi, which the call fills. The
            // two assignments after it copy them into the members of p, so they have to follow the
            // call.
            CG::Expr* outputs[] = {f.varE(lo), f.varE(hi)};
            f.appendExprS(f.multiOutputCallE(split, inputs, outputs));
            f.appendExprS(f.assignE(f.structMemberRefE(f.varE(p), 0), f.derefE(lo)));
            f.appendExprS(f.assignE(f.structMemberRefE(f.varE(p), 1), f.derefE(hi)));
        },
        aChart.untyped());
}

// One program to damage. fBuild fills an empty chart, and fCustomCode goes into the coding
// settings before that chart is made.
struct Program {
    char const* fName;
    Build fBuild;
    bool fCustomCode;
};

// A seed chooses by its remainder modulo the length of this table, so adding or moving a row
// changes the program that an existing seed stands for.
constexpr Program kPrograms[] = {
    {"thermostat", example::buildThermostat, true},
    {"arithmetic", arithmetic, false},
    {"aggregates", aggregates, false},
};

// ---- The damage ----

enum class Damage {
    // The kinds are drawn as a number and cast, so the enumerators must run from 0 without gaps.
    WrongExprType,
    NoExprType,
    WrongVarType,
    NoVarType,
    NoFcnInfo,
    NoVarInfo,
    NoChart,
    NoCallee,
    EmptySlot,
    NoBody,
    WrongFcnKind,
    WrongVarRole,
};
// Must equal the number of enumerators above. Too small a value would leave the last kinds
// undrawn, and too large a one would draw numbers that no case handles.
constexpr int kDamages = 12;

/// Function kinds and variable roles that the transforms tell apart, with 0 for none.
constexpr QV::CdrFcnTypeEnum kFcnKinds[] = {0, 1, 2, 32, 60, 91, 92, 93, 94, 133, 134};
constexpr int kVarRoles[] = {0,
                             QV::cdr::CDR_VAR_DATA_STORE_MEMORY,
                             QV::cdr::CDR_VAR_CHART_LOCAL,
                             QV::cdr::CDR_VAR_CHART_OUTPUT,
                             QV::cdr::CDR_VAR_MACHINE_LOCAL,
                             QV::cdr::CDR_VAR_CHART_INPUT,
                             QV::cdr::CDR_VAR_CONTINUOUS_STATE,
                             QV::cdr::CDR_VAR_STATE_SHADOW,
                             QV::cdr::CDR_VAR_ACION_STATE_VAR,
                             QV::cdr::CDR_VAR_CT_DATA,
                             QV::cdr::CDR_VAR_ZERO_RESET,
                             QV::cdr::CDR_VAR_CYCLE_COUNTER,
                             QV::cdr::CDR_VAR_TEST_FINAL_RESULT,
                             QV::cdr::CDR_VAR_TEST_LAST_RESULT_TIME,
                             QV::cdr::CDR_VAR_CHART_CONSTANT,
                             QV::cdr::CDR_VAR_CONTINUOUS_STATE_SHADOW,
                             QV::cdr::CDR_VAR_PARAMETER};

/// What a program offers to be damaged.
struct Parts {
    // The pointers are borrowed from the chart. They are gathered anew for each damage, since an
    // earlier one may have removed a body and its expressions.
    std::vector<CG::Fcn*> fFcns;
    std::vector<CG::Var*> fVars;
    std::vector<CG::Expr*> fExprs;
    // A subset of fExprs, kept apart so that the damage to a callee can draw among calls alone.
    std::vector<CG::Expr*> fCalls;
};

Parts partsOf(host::ChartBuilder& aChart) {
    Parts parts;
    // Walks the chart's scope for variables and functions. The inputs and outputs of each function
    // are added to the variables, and the statements of its body supply the expressions.
    for (CG::Symbol* symbol : *aChart.scope()) {
        if (CG::Var::isa(symbol)) parts.fVars.push_back(static_cast<CG::Var*>(symbol));
        if (!CG::Fcn::isa(symbol)) continue;
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        parts.fFcns.push_back(fcn);
        for (CG::Var* var : fcn->inputs()) parts.fVars.push_back(var);
        for (CG::Var* var : fcn->outputs()) parts.fVars.push_back(var);
        // A function without a body has still offered itself and its signature by now; there are
        // just no expressions to collect from it.
        if (fcn->cfg() == nullptr) continue;
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::Expr* expr : CG::postOrder(stmt)) {
                parts.fExprs.push_back(expr);
                if (CG::AbstractCallExpr::isa(expr)) parts.fCalls.push_back(expr);
            }
    }
    return parts;
}

/// A type that fits nowhere in particular.
CG::Type* someType(host::ChartBuilder& aChart, std::mt19937& aRandom) {
    CG::TypeFactory const& types = aChart.types();
    // The remainder runs from 0 to 6, so the default case stands for 6 alone and the seven types
    // are about equally likely.
    switch (aRandom() % 7) {
    case 0:
        return types.boolType();
    case 1:
        return types.errorType();
    case 2:
        return types.unknownType();
    case 3:
        return types.matrixType(types.doubleType(), {2, 3});
    case 4:
        return types.pointerType(types.sint32Type());
    case 5:
        // A structure to which no field is added here.
        return types.structType("Damaged", aChart.ctx().globalScope());
    default:
        return types.voidType();
    }
}

template <class T>
T* pick(std::vector<T*> const& aFrom, std::mt19937& aRandom) {
    // An empty list gives null without drawing a number, which also keeps the remainder from
    // dividing by zero. Callers take null to mean that there is nothing of the kind to damage.
    return aFrom.empty() ? nullptr : aFrom[aRandom() % aFrom.size()];
}

/// Damages the chart as aDamage says, and says in words what it did; empty when the program has
/// nothing of the kind.
std::string damage(host::ChartBuilder& aChart, Damage aDamage, std::mt19937& aRandom) {
    // Collected from the chart as it stands now, so a second damage works on what the first one
    // left.
    Parts parts = partsOf(aChart);
    QV::cdr::CtxCoder& coder = aChart.coder();
    switch (aDamage) {
    case Damage::WrongExprType:
    case Damage::NoExprType: {
        CG::Expr* expr = pick(parts.fExprs, aRandom);
        if (expr == nullptr) return {};
        // No type is drawn when the type is to be removed, so the two kinds use up different
        // amounts of the random sequence.
        CG::Type* type = aDamage == Damage::NoExprType ? nullptr : someType(aChart, aRandom);
        // Printed before the type is replaced, so the account shows the expression as it was
        // before this damage.
        std::string text = "the type of " + CG::printExpr(expr) + " (" +
                           (type != nullptr ? type->toString() : std::string("none")) + ")";
        expr->setType(type);
        return text;
    }
    case Damage::WrongVarType:
    case Damage::NoVarType: {
        CG::Var* var = pick(parts.fVars, aRandom);
        if (var == nullptr) return {};
        CG::Type* type = aDamage == Damage::NoVarType ? nullptr : someType(aChart, aRandom);
        var->setType(type);
        return std::string("the type of variable ") + var->name() + " (" +
               (type != nullptr ? type->toString() : std::string("none")) + ")";
    }
    case Damage::NoFcnInfo: {
        CG::Fcn* fcn = pick(parts.fFcns, aRandom);
        if (fcn == nullptr) return {};
        // The function stays in its scope and keeps its body; what goes is the coder's information
        // on it.
        coder.forgetFcnInfo(fcn);
        return std::string("no information on function ") + fcn->name();
    }
    case Damage::NoVarInfo: {
        CG::Var* var = pick(parts.fVars, aRandom);
        if (var == nullptr) return {};
        coder.forgetVarInfo(var);
        return std::string("no information on variable ") + var->name();
    }
    case Damage::NoChart:
        // Needs nothing from the program, so this kind finds something to damage in every chart.
        coder.setChartCoder(nullptr);
        return "no chart";
    case Damage::NoCallee: {
        CG::Expr* call = pick(parts.fCalls, aRandom);
        if (call == nullptr) return {};
        std::string text = "no callee in " + CG::printExpr(call);
        // A call holds its callee in slot 0. The description was made beforehand, while the callee
        // could still be printed.
        call->setSlot(0, nullptr);
        return text;
    }
    case Damage::EmptySlot: {
        // Leaves such as constants may have no slots, and drawing among them would take a
        // remainder modulo 0 below. With three slots, a draw of 7 empties slot 7 % 3 = 1.
        std::vector<CG::Expr*> holders;
        for (CG::Expr* expr : parts.fExprs)
            if (expr->numSlots() > 0) holders.push_back(expr);
        CG::Expr* expr = pick(holders, aRandom);
        if (expr == nullptr) return {};
        std::uint32_t slot = aRandom() % expr->numSlots();
        std::string text = "slot " + std::to_string(slot) + " emptied in " + CG::printExpr(expr);
        expr->setSlot(slot, nullptr);
        return text;
    }
    case Damage::NoBody: {
        // Only functions that have a body are candidates; otherwise the account could claim a
        // damage that changed nothing.
        std::vector<CG::Fcn*> bodies;
        for (CG::Fcn* fcn : parts.fFcns)
            if (fcn->cfg() != nullptr) bodies.push_back(fcn);
        CG::Fcn* fcn = pick(bodies, aRandom);
        if (fcn == nullptr) return {};
        fcn->setCfg(nullptr);
        return std::string("no body in function ") + fcn->name();
    }
    case Damage::WrongFcnKind: {
        CG::Fcn* fcn = pick(parts.fFcns, aRandom);
        if (fcn == nullptr) return {};
        QV::cdr::FcnInfo const* known = coder.getFcnInfo(fcn);
        // Starts from a copy of the present settings, so that what is not overwritten below keeps
        // its value. A function whose information is gone, perhaps through the first damage of
        // this run, starts from default settings.
        QV::cdr::FcnInfoSettings settings =
            known != nullptr ? known->settings() : QV::cdr::FcnInfoSettings{};
        settings.fType = kFcnKinds[aRandom() % std::size(kFcnKinds)];
        // Each of the two flags is set in about one draw out of four, independently of the kind.
        settings.fIsCustomCodeFcn = aRandom() % 4 == 0;
        settings.fIsDaskernFcn = aRandom() % 4 == 0;
        coder.setFcnInfo(fcn, settings);
        return std::string("function ") + fcn->name() + " of kind " +
               std::to_string(settings.fType) + (settings.fIsCustomCodeFcn ? ", custom code" : "") +
               (settings.fIsDaskernFcn ? ", of the block diagram" : "");
    }
    case Damage::WrongVarRole: {
        CG::Var* var = pick(parts.fVars, aRandom);
        if (var == nullptr) return {};
        // The draw may hit the role the variable already has, in which case the run goes on with
        // that role registered again.
        int role = kVarRoles[aRandom() % std::size(kVarRoles)];
        coder.registerVar(var, role);
        return std::string("variable ") + var->name() + " in role " + std::to_string(role);
    }
    }
    // Every case above returns by itself, so this is reached only by a value outside the
    // enumeration.
    return {};
}

/// One seeded run: the seed chooses the program, the target and one or two damages.
bool damagedRun(unsigned aSeed, int aFd) {
    // The sequence of this generator is fixed by the C++ standard, and its numbers are reduced by
    // remainder instead of a library distribution. A reported seed therefore repeats the same
    // choices, as long as the order of the draws is kept.
    std::mt19937 draw(aSeed);
    // Program and target come from the seed itself, not from the generator, so twelve successive
    // seeds cover all 3 * 4 pairs. Seed 7 gives program 7 % 3 = 1, arithmetic, and target (7 / 3)
    // % 4 = 2, codegen.
    Program const& program = kPrograms[aSeed % std::size(kPrograms)];
    char const* target = kTargets[(aSeed / std::size(kPrograms)) % std::size(kTargets)];
    tell(aFd, std::string("program ") + program.fName + " on " + target);
    std::optional<QV::cdr::CodingSettings> settings = host::targetSettings(target);
    if (!settings.has_value()) return false;
    settings->fHasCustomCode = program.fCustomCode;
    host::ChartBuilder chart(program.fName, *settings);
    host::HostServices services;
    program.fBuild(chart, services);
    int count = 1 + static_cast<int>(draw() % 2);
    for (int i = 0; i < count; ++i) {
        auto kind = static_cast<Damage>(draw() % kDamages);
        // An empty answer means that the program had nothing of the kind. The run is still made,
        // with one damage fewer or with none.
        std::string done = damage(chart, kind, draw);
        if (!done.empty()) tell(aFd, "damage: " + done);
    }
    return runSchedule(chart, services, aFd);
}

TEST(DamagedInput, TheFullScheduleEndsInAnAcceptedWayOnEveryTarget) {
    // Every program on every target, thirty times each.
    constexpr unsigned kSeeds = 360;
    // 360 seeds over 12 pairs of program and target give the thirty runs each.
    for (unsigned seed = 0; seed < kSeeds; ++seed) {
        // The failure text is empty for an accepted run, so a mismatch prints the child's whole
        // account next to the seed.
        std::string failure = isolated(0, [seed](int aFd) { return damagedRun(seed, aFd); });
        EXPECT_EQ(failure, "") << "seed " << seed;
    }
}

// ---- Deep expressions ----

/// Builds one expression kDepth deep as the value assigned in the chart's step.
using DeepBuild = CG::Expr* (*)(host::ChartBuilder&, CG::CoreConstructionFacade&, CG::Fcn*);

CG::Expr* additions(host::ChartBuilder& aChart, CG::CoreConstructionFacade& f, CG::Fcn*) {
    // Grows on the left: after three rounds the value is ((x + 1) + 1) + 1, so the depth lies
    // along the first operand.
    CG::Expr* sum = f.derefE(aChart.scope()->findVar("x"));
    for (int i = 0; i < kDepth; ++i) sum = f.addE(sum, f.sint32E(1));
    return sum;
}

CG::Expr* negations(host::ChartBuilder& aChart, CG::CoreConstructionFacade& f, CG::Fcn*) {
    CG::Expr* value = f.derefE(aChart.scope()->findVar("x"));
    // A chain of nodes with one operand each, so there is no second operand for a walk to branch
    // into.
    for (int i = 0; i < kDepth; ++i) value = f.unaryMinusE(value);
    return value;
}

CG::Expr* conditionals(host::ChartBuilder& aChart, CG::CoreConstructionFacade& f, CG::Fcn*) {
    CG::Var* x = aChart.scope()->findVar("x");
    CG::Expr* value = f.derefE(x);
    // The previous value becomes the second operand of the next conditional. Two rounds give x > 1
    // ? (x > 0 ? x : 0) : 1, so the outermost test has the largest i.
    for (int i = 0; i < kDepth; ++i)
        value = f.conditionalE(f.greaterThanE(f.derefE(x), f.sint32E(i)), value, f.sint32E(i));
    return value;
}

CG::Expr* calls(host::ChartBuilder& aChart, CG::CoreConstructionFacade& f, CG::Fcn* aCallee) {
    CG::Expr* value = f.derefE(aChart.scope()->findVar("x"));
    // Each call is the argument of the next one. As the callee adds 1, three rounds on x = 4 would
    // give 7.
    for (int i = 0; i < kDepth; ++i) value = f.callE(aCallee, {value});
    return value;
}

struct DeepCase {
    char const* fName;
    DeepBuild fBuild;
};

/// Builds the deep expression, prints and verifies it and runs the full schedule over it.
bool deepRun(DeepCase const& aCase, char const* aTarget, int aFd) {
    tell(aFd, std::string(aCase.fName) + " on " + aTarget);
    std::optional<QV::cdr::CodingSettings> settings = host::targetSettings(aTarget);
    if (!settings.has_value()) return false;
    host::ChartBuilder chart("deep", *settings);
    host::HostServices services;
    initialisation(chart);
    CG::TypeFactory const& types = chart.types();
    // The builders of the deep expressions look this variable up by the name x, so it has to be in
    // the scope before the step is built.
    chart.data("x", types.sint32Type(), host::kInputData);
    CG::Var* y = chart.data("y", types.sint32Type(), host::kOutputData);
    // Made for all four cases, though only the nested calls use it, so that the charts differ in
    // nothing but the expression.
    CG::Fcn* next = [&] {
        CG::FcnBuilder builder(chart.scope(), "next");
        builder.createInput("v", types.sint32Type());
        builder.createOutput("w", types.sint32Type());
        return builder.create();
    }();
    chart.coder().setFcnInfo(next, {2, true});
    {
        CG::CoreConstructionFacade f(next, chart.untyped());
        f.appendExprS(
            f.assignE(next->outputs()[0], f.addE(f.derefE(next->inputs()[0]), f.sint32E(1))));
    }
    CG::Fcn* step = chart.function(
        "chart_step", 1,
        [&](CG::CoreConstructionFacade& f) {
            f.appendExprS(f.assignE(y, aCase.fBuild(chart, f, next)));
        },
        chart.untyped());
    // Checks that printing gets through the deep expression and yields some text; the text itself
    // is not compared.
    if (CG::printScope(chart.scope()).empty()) return false;
    // Unlike the damaged programs, this one is meant to be well formed, so a single problem
    // rejects the run before the schedule starts. All problems are told first.
    std::vector<std::string> problems = QvTest::verifyFcn(step);
    for (std::string const& problem : problems) tell(aFd, "verifier: " + problem);
    if (!problems.empty()) return false;
    return runSchedule(chart, services, aFd);
}

TEST(DamagedInput, ExpressionsTenThousandDeepAreBuiltPrintedVerifiedAndScheduled) {
    constexpr DeepCase kCases[] = {
        {"additions", additions},
        {"negations", negations},
        {"conditionals", conditionals},
        {"calls", calls},
    };
    for (DeepCase const& deep : kCases)
        for (char const* target : kTargets) {
            // Four cases on four targets make sixteen children. The small stack holds for the
            // whole run, so building and printing are tried on it as well as the transforms.
            std::string failure =
                isolated(kDeepStackBytes, [&](int aFd) { return deepRun(deep, target, aFd); });
            EXPECT_EQ(failure, "") << deep.fName << " on " << target;
        }
}

} // namespace
