// Random programs through the whole schedule of the example: each program is made from a seed,
// computed with native C++ arithmetic while it is made, built as the functions of a chart, compiled
// for just-in-time simulation and run by the evaluator. Both must agree on every output.
//
// The programs keep clear of what C++ leaves undefined (signed overflow, division by zero or of
// the least integer by -1, shifts by counts outside the width, conversions out of range) and of
// the limits that the lowerings keep: an increment whose value is used is always a prefix one, a
// compound assignment's target is a plain variable, no assignment stands in an operand that may
// be skipped, a call of several outputs names each of them once, in distinct variables, and a
// call whose value is used answers the first.
//
// A failure prints its seed, the program as read and as compiled. To run more from a given seed:
//
//     QV_RANDOM_SEED=<first seed> QV_RANDOM_PROGRAMS=<count> qv_tests --gtest_filter='Random*'

#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "driver/Driver.hpp"
#include "foundation/Assert.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The types of the programs: int32, double, int16, uint8 and single.
enum class Ty : std::uint8_t { Int, Real, Short, Byte, Single };

bool isInteger(Ty aTy) { return aTy == Ty::Int || aTy == Ty::Short || aTy == Ty::Byte; }

/// The simulation run time's "qv_MIN" (aMin) or "qv_MAX" of two integers: the first of two equal.
QvTest::ExternalFcn runtimePick(bool aMin) {
    // The chosen argument itself is handed back, so it keeps its own kind and type. For 5 and 2
    // the minimum is index 1 (2 < 5), the maximum index 0. For 3 and 3 both comparisons are false,
    // which gives index 0.
    return [aMin](std::vector<QvTest::Value> const& aArgs) {
        std::int64_t const x = aArgs.at(0).asInt();
        std::int64_t const y = aArgs.at(1).asInt();
        return aArgs.at(aMin ? (y < x ? 1 : 0) : (y > x ? 1 : 0));
    };
}

/// A native value: the integer of an integer type, or the double (for a single, rounded to
/// single).
struct Val {
    // The type decides which of the two numbers counts: fInt for the integer types, fReal for the
    // other two. The unused one stays zero.
    Ty fTy = Ty::Int;
    std::int64_t fInt = 0;
    double fReal = 0.0;

    double real() const { return isInteger(fTy) ? static_cast<double>(fInt) : fReal; }
};

/// What the program must not do: the candidate that would do it is dropped.
struct Unsafe {};

// Meant for the integer types; whatever is neither Short nor Byte gets the limits of int32. The
// answers are 64-bit, so a value that is too large can be compared with them before it is
// narrowed.
std::int64_t lowest(Ty aTy) {
    return aTy == Ty::Short  ? std::numeric_limits<std::int16_t>::min()
           : aTy == Ty::Byte ? 0
                             : std::numeric_limits<std::int32_t>::min();
}
std::int64_t highest(Ty aTy) {
    return aTy == Ty::Short  ? std::numeric_limits<std::int16_t>::max()
           : aTy == Ty::Byte ? std::numeric_limits<std::uint8_t>::max()
                             : std::numeric_limits<std::int32_t>::max();
}

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

/// An integer of that type; one outside it is a conversion that the programs avoid.
Val intVal(std::int64_t aValue, Ty aTy = Ty::Int) {
    // Integer results are computed in 64 bits and pass through here, which turns an int32 overflow
    // into a dropped candidate. For example 2147483647 + 1 arrives as 2147483648, exceeds
    // highest(Ty::Int) and throws instead of wrapping.
    if (aValue < lowest(aTy) || aValue > highest(aTy)) throw Unsafe{};
    return {aTy, aValue, 0.0};
}

Val realVal(double aValue, Ty aTy = Ty::Real) {
    // Infinities and NaNs never enter a program's values, so the comparison of outputs can use
    // plain equality.
    if (!std::isfinite(aValue)) throw Unsafe{};
    if (aTy == Ty::Single) {
        // The range is checked before the cast because converting a double beyond float's range is
        // undefined. The rounded value is held in a double again, which represents every float
        // exactly.
        if (std::fabs(aValue) > std::numeric_limits<float>::max()) throw Unsafe{};
        aValue = static_cast<float>(aValue);
    }
    return {aTy, 0, aValue};
}

Val zero(Ty aTy) { return isInteger(aTy) ? intVal(0, aTy) : realVal(0.0, aTy); }

/// C's conversion on assignment and on a cast.
Val convert(Val const& aValue, Ty aTo) {
    if (isInteger(aTo)) {
        if (isInteger(aValue.fTy)) return intVal(aValue.fInt, aTo);
        // The fraction goes first, toward zero, and only then is the range checked. 255.9 becomes
        // 255 and fits a uint8, -0.5 becomes 0 and fits too, while 256.0 throws.
        double truncated = std::trunc(aValue.fReal);
        // The condition is written as a negated conjunction so that a value which compares false
        // with everything would be refused as well.
        if (!(truncated >= static_cast<double>(lowest(aTo)) &&
              truncated <= static_cast<double>(highest(aTo))))
            throw Unsafe{};
        return intVal(static_cast<std::int64_t>(truncated), aTo);
    }
    return realVal(aValue.real(), aTo);
}

/// The type of an arithmetic operation: C's integer promotions and usual arithmetic
/// conversions.
Ty arithmeticTy(Ty aLeft, Ty aRight) {
    // Types narrower than int32 never survive an operation: uint8 with int16 gives Int. A double
    // on either side wins over a single, and a single wins over any integer, even an int32.
    if (aLeft == Ty::Real || aRight == Ty::Real) return Ty::Real;
    if (aLeft == Ty::Single || aRight == Ty::Single) return Ty::Single;
    return Ty::Int;
}

// These names go into the declarations and casts that Writer prints, so they must be type names
// that the reader knows; irType must map each Ty to the matching type.
char const* tyName(Ty aTy) {
    switch (aTy) {
    case Ty::Int:
        return "int32";
    case Ty::Real:
        return "double";
    case Ty::Short:
        return "int16";
    case Ty::Byte:
        return "uint8";
    case Ty::Single:
        return "single";
    }
    return "";
}

// The programs.

struct Expr;
using ExprP = std::shared_ptr<Expr const>;

// One node of an expression tree, used for all kinds. The generator fills it by position (kind,
// type, variable, constant, operator, function, kids), so the order of the fields matters. Nodes
// are constant once made and may be shared.
struct Expr {
    enum Kind : std::uint8_t {
        Var,
        Const,
        Neg,
        BitNot,
        Binary,
        Compare,
        Not,
        And,
        Or,
        Ternary,
        Cast,
        Call,
        Assign,
        Compound,
        PreIncrement,
        PreDecrement,
    };
    Kind fKind;
    // The type of the value that the node answers. The generator reads it to choose valid
    // operators, and Native converts to it for a cast and a conditional.
    Ty fTy;
    // The variable that is read or assigned, as a position in Function::fVars. It stays -1 in
    // nodes that name no variable, and Generator::checkSequenced relies on that.
    int fVar = -1;
    Val fConst;
    // The operator as it is written, without the "=" of a compound assignment: "+" stands for "+="
    // there.
    std::string fOp;
    // The callee of a call, as a position in Program::fFcns.
    int fFcn = -1;
    std::vector<ExprP> fKids;
};

struct Stmt;
using Block = std::vector<std::shared_ptr<Stmt const>>;

struct Stmt {
    enum Kind : std::uint8_t { Eval, If, For, MultiCall };
    Kind fKind;
    // The expression of an Eval statement or the condition of an If.
    ExprP fExpr;
    // Either the first branch of an If or the body of a For.
    Block fThen;
    Block fElse;
    // Tells an else branch that turned out empty from a missing one. Only the printed text
    // differs; when run, both do nothing.
    bool fHasElse = false;
    /// A loop's index and trip count.
    int fIndex = -1;
    int fTrips = 0;
    /// A multi-output call's callee, inputs and the variables that take its outputs.
    int fFcn = -1;
    std::vector<ExprP> fArgs;
    // Positions in the caller's fVars, in the order of the callee's outputs.
    std::vector<int> fOutputs;
    /// An increment written after its operand; its value is unused.
    bool fPostfix = false;
};

struct VarDecl {
    std::string fName;
    Ty fTy;
    enum Role : std::uint8_t { Input, Output, Local, Index } fRole;
};

// Variables are named by their position in fVars everywhere, so new ones may only be appended; a
// reordering would redirect every expression that is already made.
struct Function {
    std::string fName;
    std::vector<VarDecl> fVars;
    std::vector<int> fInputs;
    std::vector<int> fOutputs;
    Block fBody;
};

struct Program {
    // A function calls only functions that stand before it here. That rules out recursion, so each
    // native run ends, and lets the functions be read one after the other.
    std::vector<Function> fFcns;  // callees first, the step last
    std::vector<Val> fStepInputs; // the step's inputs, in order
};

// Running natively.

class Native {
public:
    // Holds the program by reference, so the program must outlive it. The generator uses this
    // while the program still grows: the functions that a statement calls are then finished, and
    // the statement itself is passed in directly.
    explicit Native(Program const& aProgram) : fProgram(aProgram) {}

    // Every call gets a frame of its own, so a callee cannot change its caller's variables. The
    // inputs are copied unconverted and must already have the types of the callee's inputs. Unsafe
    // passes through to whoever is trying the statement.
    std::vector<Val> call(int aFcn, std::vector<Val> const& aInputs) const {
        Function const& fcn = fProgram.fFcns[static_cast<std::size_t>(aFcn)];
        std::vector<Val> frame(fcn.fVars.size());
        for (std::size_t v = 0; v < fcn.fVars.size(); ++v) frame[v] = zero(fcn.fVars[v].fTy);
        for (std::size_t i = 0; i < fcn.fInputs.size(); ++i)
            frame[static_cast<std::size_t>(fcn.fInputs[i])] = aInputs[i];
        block(fcn.fBody, frame);
        std::vector<Val> outputs;
        for (int output : fcn.fOutputs) outputs.push_back(frame[static_cast<std::size_t>(output)]);
        return outputs;
    }

    void block(Block const& aBlock, std::vector<Val>& aFrame) const {
        for (auto const& stmt : aBlock) this->stmt(*stmt, aFrame);
    }

    void stmt(Stmt const& aStmt, std::vector<Val>& aFrame) const {
        switch (aStmt.fKind) {
        case Stmt::Eval:
            eval(*aStmt.fExpr, aFrame);
            return;
        case Stmt::If:
            if (truth(*aStmt.fExpr, aFrame))
                block(aStmt.fThen, aFrame);
            else
                block(aStmt.fElse, aFrame);
            return;
        case Stmt::For: {
            auto index = static_cast<std::size_t>(aStmt.fIndex);
            // After the loop the index holds the trip count, for example 3 after three trips and 0
            // after none. That value counts, because the step copies its indexes to outputs. It
            // must agree with the loop header that Writer prints.
            for (aFrame[index] = intVal(0); aFrame[index].fInt < aStmt.fTrips;
                 aFrame[index] = intVal(aFrame[index].fInt + 1))
                block(aStmt.fThen, aFrame);
            return;
        }
        case Stmt::MultiCall: {
            // All arguments are evaluated before the call and the outputs are stored after it, so
            // an argument that reads one of the target variables still sees the old value.
            std::vector<Val> inputs;
            Function const& callee = fProgram.fFcns[static_cast<std::size_t>(aStmt.fFcn)];
            for (std::size_t i = 0; i < aStmt.fArgs.size(); ++i)
                inputs.push_back(
                    convert(eval(*aStmt.fArgs[i], aFrame),
                            callee.fVars[static_cast<std::size_t>(callee.fInputs[i])].fTy));
            std::vector<Val> outputs = call(aStmt.fFcn, inputs);
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                auto target = static_cast<std::size_t>(aStmt.fOutputs[i]);
                // The target's own type decides the conversion, so an output of 300 that goes to a
                // uint8 variable throws Unsafe here although the callee itself ran well.
                aFrame[target] = convert(outputs[i], aFrame[target].fTy);
            }
            return;
        }
        }
    }

    // Runs a node as a condition; only comparisons and logical nodes are accepted. It works
    // together with eval, which calls it for these kinds and turns the answer into 1 or 0.
    bool truth(Expr const& aExpr, std::vector<Val>& aFrame) const {
        switch (aExpr.fKind) {
        case Expr::Compare: {
            Val left = eval(*aExpr.fKids[0], aFrame);
            Val right = eval(*aExpr.fKids[1], aFrame);
            if (isInteger(left.fTy) && isInteger(right.fTy))
                return compare(aExpr.fOp, left.fInt, right.fInt);
            // C compares an integer with a single as a single.
            Ty const common = arithmeticTy(left.fTy, right.fTy);
            // The conversion may round and so change the answer: int32 16777217 compared with
            // single 16777216 is equal, because the integer has no exact single and rounds to
            // 16777216.
            return compare(aExpr.fOp, convert(left, common).fReal, convert(right, common).fReal);
        }
        case Expr::Not:
            return !truth(*aExpr.fKids[0], aFrame);
        case Expr::And:
            // The native && and || skip the right operand just as the program does. Evaluating it
            // regardless could throw Unsafe for an operation that the program never performs.
            return truth(*aExpr.fKids[0], aFrame) && truth(*aExpr.fKids[1], aFrame);
        case Expr::Or:
            return truth(*aExpr.fKids[0], aFrame) || truth(*aExpr.fKids[1], aFrame);
        default:
            ADD_FAILURE() << "not a condition";
            return false;
        }
    }

    // Expects one of the six comparison operators; whatever is not matched by name counts as "!=".
    template <class T>
    static bool compare(std::string const& aOp, T aLeft, T aRight) {
        if (aOp == "<") return aLeft < aRight;
        if (aOp == "<=") return aLeft <= aRight;
        if (aOp == ">") return aLeft > aRight;
        if (aOp == ">=") return aLeft >= aRight;
        if (aOp == "==") return aLeft == aRight;
        return aLeft != aRight;
    }

    static Val arithmetic(std::string const& aOp, Val const& aLeft, Val const& aRight) {
        Ty const ty = arithmeticTy(aLeft.fTy, aRight.fTy);
        if (ty != Ty::Int) {
            // Each operand is converted to the operation's type first.
            double left = convert(aLeft, ty).fReal;
            double right = convert(aRight, ty).fReal;
            // For a single, the operation is done in double and then rounded by realVal. Double is
            // precise enough that, for these four operations, this gives the same result as
            // computing in single directly.
            if (aOp == "+") return realVal(left + right, ty);
            if (aOp == "-") return realVal(left - right, ty);
            if (aOp == "*") return realVal(left * right, ty);
            // A negative zero equals 0.0, so it is refused as well.
            if (right == 0.0) throw Unsafe{};
            return realVal(left / right, ty);
        }
        // Operands are in the range of int32, so the 64-bit sum, difference and product are exact:
        // 65536 * 65536 gives 4294967296, which intVal then refuses.
        std::int64_t left = aLeft.fInt;
        std::int64_t right = aRight.fInt;
        if (aOp == "+") return intVal(left + right);
        if (aOp == "-") return intVal(left - right);
        if (aOp == "*") return intVal(left * right);
        if (aOp == "&") return intVal(left & right);
        if (aOp == "|") return intVal(left | right);
        if (aOp == "^") return intVal(left ^ right);
        if (aOp == "<<" || aOp == ">>a") {
            if (right < 0 || right > 31) throw Unsafe{};
            if (aOp == ">>a") return intVal(left >> right);
            // Multiplying by a power of two also covers negative values: -3 << 2 gives -12. The
            // product is at most 2 to the 62nd in size, so it fits 64 bits before intVal checks it
            // against int32.
            return intVal(left * (std::int64_t{1} << right));
        }
        // Only "/" and "%" come this far. The least integer divided by -1 would be refused by
        // intVal anyway, but its remainder is a harmless 0 in 64 bits, so the remainder needs this
        // explicit check.
        if (right == 0 || (left == kIntMin && right == -1)) throw Unsafe{};
        return intVal(aOp == "/" ? left / right : left % right);
    }

    // Evaluates a node and carries out the assignments inside it on aFrame. The frame is never
    // resized here, so a reference to one of its variables stays valid while the operands are
    // evaluated.
    Val eval(Expr const& aExpr, std::vector<Val>& aFrame) const {
        auto kid = [&](std::size_t aIndex) { return eval(*aExpr.fKids[aIndex], aFrame); };
        switch (aExpr.fKind) {
        case Expr::Var:
            return aFrame[static_cast<std::size_t>(aExpr.fVar)];
        case Expr::Const:
            return aExpr.fConst;
        case Expr::Neg: {
            Val operand = kid(0);
            // An integer operand is promoted: negating a uint8 5 gives the int32 -5. Negating the
            // least int32 would give 2147483648 and throws.
            return isInteger(operand.fTy) ? intVal(-operand.fInt)
                                          : realVal(-operand.fReal, operand.fTy);
        }
        case Expr::BitNot:
            return intVal(~kid(0).fInt);
        case Expr::Binary: {
            // Two separate statements fix the order, left before right, so native runs are
            // repeatable. The compiled program need not share that order;
            // Generator::checkSequenced drops the expressions for which it would matter.
            Val left = kid(0);
            Val right = kid(1);
            return arithmetic(aExpr.fOp, left, right);
        }
        case Expr::Compare:
        case Expr::Not:
        case Expr::And:
        case Expr::Or:
            return intVal(truth(aExpr, aFrame) ? 1 : 0);
        case Expr::Ternary: {
            // Only the chosen arm is evaluated. The conversion then gives it the common type of
            // both arms, so an integer 1 beside a double arm becomes 1.0.
            Val chosen = truth(*aExpr.fKids[0], aFrame) ? kid(1) : kid(2);
            return convert(chosen, aExpr.fTy);
        }
        case Expr::Cast:
            return convert(kid(0), aExpr.fTy);
        case Expr::Call: {
            Function const& callee = fProgram.fFcns[static_cast<std::size_t>(aExpr.fFcn)];
            std::vector<Val> inputs;
            for (std::size_t i = 0; i < aExpr.fKids.size(); ++i)
                inputs.push_back(
                    convert(kid(i), callee.fVars[static_cast<std::size_t>(callee.fInputs[i])].fTy));
            return call(aExpr.fFcn, inputs).front();
        }
        case Expr::Assign: {
            Val& target = aFrame[static_cast<std::size_t>(aExpr.fVar)];
            // The assignment answers the converted value, not the source: 3.7 assigned to a uint8
            // stores and answers 3.
            Val value = convert(kid(0), target.fTy);
            target = value;
            return value;
        }
        case Expr::Compound: {
            // The source is evaluated before the target is read.
            Val source = kid(0);
            Val& target = aFrame[static_cast<std::size_t>(aExpr.fVar)];
            // The operation runs in the common type and is converted back afterwards. An int16 100
            // with += 0.5 is computed as the double 100.5 and stored as 100; a uint8 250 with +=
            // 10 gives 260 and throws.
            Val value = convert(arithmetic(aExpr.fOp, target, source), target.fTy);
            target = value;
            return value;
        }
        case Expr::PreIncrement:
        case Expr::PreDecrement: {
            Val& target = aFrame[static_cast<std::size_t>(aExpr.fVar)];
            Val one = intVal(1);
            // Computed as an int32 and then narrowed, so incrementing a uint8 255 or decrementing
            // a uint8 0 throws instead of wrapping.
            Val value = convert(
                arithmetic(aExpr.fKind == Expr::PreIncrement ? "+" : "-", target, one), target.fTy);
            target = value;
            return value;
        }
        }
        return {};
    }

private:
    Program const& fProgram;
};

// Printing, in the notation that the reader takes.

std::string realText(double aValue) {
    std::ostringstream out;
    // Seventeen significant digits are enough for any double to be read back as the same value.
    out.precision(17);
    out << aValue;
    std::string text = out.str();
    // A whole number would otherwise print like an integer and change the type of the literal: 3
    // becomes "3.0", while 0.5 and 1e+20 stay as they are.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Prints one function as text. The text has to mean what Native computes, so a new kind of
// expression or statement needs its case in both. The program is needed only for the names of
// callees.
class Writer {
public:
    Writer(Program const& aProgram, Function const& aFcn) : fProgram(aProgram), fFcn(aFcn) {}

    std::string name(int aVar) const { return fFcn.fVars[static_cast<std::size_t>(aVar)].fName; }

    std::string expr(Expr const& aExpr) const {
        // Every composite expression but a call brings its own parentheses, so the text never
        // depends on the reader's operator precedence.
        auto kid = [&](std::size_t aIndex) { return expr(*aExpr.fKids[aIndex]); };
        switch (aExpr.fKind) {
        case Expr::Var:
            return name(aExpr.fVar);
        case Expr::Const:
            if (isInteger(aExpr.fConst.fTy)) return std::to_string(aExpr.fConst.fInt);
            // The suffix marks a single literal, as in 2.5f; without it the literal would be a
            // double and operations on it would be done in another type.
            return realText(aExpr.fConst.fReal) + (aExpr.fConst.fTy == Ty::Single ? "f" : "");
        case Expr::Neg:
            // The space keeps the sign apart from a negative literal: "(- -5)" rather than
            // "(--5)", which would look like a decrement.
            return "(- " + kid(0) + ")";
        case Expr::BitNot:
            return "(~" + kid(0) + ")";
        case Expr::Binary:
        case Expr::Compare:
            return "(" + kid(0) + " " + aExpr.fOp + " " + kid(1) + ")";
        case Expr::Not:
            return "(!" + kid(0) + ")";
        case Expr::And:
            return "(" + kid(0) + " && " + kid(1) + ")";
        case Expr::Or:
            return "(" + kid(0) + " || " + kid(1) + ")";
        case Expr::Ternary:
            return "(" + kid(0) + " ? " + kid(1) + " : " + kid(2) + ")";
        case Expr::Cast:
            return "((" + std::string(tyName(aExpr.fTy)) + ")" + kid(0) + ")";
        case Expr::Call:
            return fProgram.fFcns[static_cast<std::size_t>(aExpr.fFcn)].fName + "(" +
                   list(aExpr.fKids) + ")";
        case Expr::Assign:
            return "(" + name(aExpr.fVar) + " = " + kid(0) + ")";
        case Expr::Compound:
            return "(" + name(aExpr.fVar) + " " + aExpr.fOp + "= " + kid(0) + ")";
        case Expr::PreIncrement:
            return "(++" + name(aExpr.fVar) + ")";
        case Expr::PreDecrement:
            return "(--" + name(aExpr.fVar) + ")";
        }
        return {};
    }

    std::string list(std::vector<ExprP> const& aExprs) const {
        std::string text;
        for (auto const& each : aExprs) text += (text.empty() ? "" : ", ") + expr(*each);
        return text;
    }

    /// A statement; an assignment's outer parentheses are dropped.
    std::string stmt(Stmt const& aStmt) const {
        switch (aStmt.fKind) {
        case Stmt::Eval: {
            Expr const& top = *aStmt.fExpr;
            // The postfix form is used only where the value is dropped, so it has the same effect
            // as the prefix node that Native runs.
            if (aStmt.fPostfix)
                return name(top.fVar) + (top.fKind == Expr::PreIncrement ? "++;" : "--;");
            std::string text = expr(top);
            // The first and last characters are the parentheses that expr put there: "(v0 = 3)"
            // becomes "v0 = 3".
            if (top.fKind == Expr::Assign || top.fKind == Expr::Compound)
                text = text.substr(1, text.size() - 2);
            return text + ";";
        }
        case Stmt::If: {
            std::string text = "if (" + expr(*aStmt.fExpr) + ") { " + block(aStmt.fThen) + "}";
            if (aStmt.fHasElse) text += " else { " + block(aStmt.fElse) + "}";
            return text;
        }
        case Stmt::For: {
            std::string index = name(aStmt.fIndex);
            return "for (" + index + " = 0; " + index + " < " + std::to_string(aStmt.fTrips) +
                   "; " + index + " += 1) { " + block(aStmt.fThen) + "}";
        }
        case Stmt::MultiCall: {
            std::string outputs;
            for (int output : aStmt.fOutputs)
                outputs += (outputs.empty() ? "" : ", ") + name(output);
            return "[" + outputs +
                   "] = " + fProgram.fFcns[static_cast<std::size_t>(aStmt.fFcn)].fName + "(" +
                   list(aStmt.fArgs) + ");";
        }
        }
        return {};
    }

    std::string block(Block const& aBlock) const {
        std::string text;
        for (auto const& each : aBlock) text += stmt(*each) + " ";
        return text;
    }

    // Declares the variables in the order of fVars, for example "in uint8 x0; out double y0; int32
    // v0; ". Inputs and outputs must appear here in the same order as in fInputs and fOutputs,
    // because arguments and results are matched by position.
    std::string decls() const {
        std::string text;
        for (VarDecl const& var : fFcn.fVars) {
            char const* role = var.fRole == VarDecl::Input    ? "in "
                               : var.fRole == VarDecl::Output ? "out "
                                                              : "";
            text += std::string(role) + tyName(var.fTy) + " " + var.fName + "; ";
        }
        return text;
    }

private:
    Program const& fProgram;
    Function const& fFcn;
};

// The step's input values for a failure report; the program text alone does not show them.
std::string inputsText(Program const& aProgram) {
    std::string text = "inputs:";
    for (Val const& input : aProgram.fStepInputs)
        text += " " + (isInteger(input.fTy) ? std::to_string(input.fInt) : realText(input.fReal));
    return text + "\n";
}

// Making programs.

class Generator {
public:
    // All choices draw from this one generator, so a seed fixes the whole program. Adding,
    // removing or reordering a draw changes the program that a seed stands for, and so may another
    // standard library, since distributions are not specified exactly.
    explicit Generator(std::uint64_t aSeed) : fRandom(aSeed) {}

    // Makes one program per generator: the functions are gathered in fProgram, so a second call
    // would append to the first program.
    Program program() {
        int callees = pick(0, 3);
        for (int c = 0; c < callees; ++c) callee(c);
        step();
        return fProgram;
    }

private:
    // Both ends are included, so aLow must not exceed aHigh; a position in a list is drawn from 0
    // to its size minus 1.
    int pick(int aLow, int aHigh) {
        return std::uniform_int_distribution<int>(aLow, aHigh)(fRandom);
    }
    bool chance(int aPercent) { return pick(1, 100) <= aPercent; }
    Ty anyTy() {
        // The weights are 40% int32, 25% double, 10% int16, 10% uint8 and 15% single.
        int choice = pick(0, 99);
        return choice < 40   ? Ty::Int
               : choice < 65 ? Ty::Real
               : choice < 75 ? Ty::Short
               : choice < 85 ? Ty::Byte
                             : Ty::Single;
    }

    /// A value of that type; integers mostly small, so that products stay in range.
    Val constant(Ty aTy) {
        switch (aTy) {
        case Ty::Int:
            return intVal(chance(10) ? pick(-100000, 100000) : pick(-20, 20));
        case Ty::Short:
            return intVal(chance(10) ? pick(-32768, 32767) : pick(-20, 20), aTy);
        case Ty::Byte:
            return intVal(chance(10) ? pick(0, 255) : pick(0, 20), aTy);
        default:
            // Multiples of an eighth from -20 to 20 are exact in single and in double, so literals
            // bring in no rounding of their own.
            return realVal(pick(-160, 160) / 8.0, aTy);
        }
    }

    int declare(Function& aFcn, std::string const& aName, Ty aTy, VarDecl::Role aRole) {
        // Answers the position rather than a reference, because later declarations may move the
        // vector's elements.
        aFcn.fVars.push_back({aName, aTy, aRole});
        return static_cast<int>(aFcn.fVars.size()) - 1;
    }

    /// A function of one to three inputs and outputs, which later functions may call.
    void callee(int aNumber) {
        Function fcn;
        fcn.fName = "f" + std::to_string(aNumber);
        int inputs = pick(1, 3);
        int outputs = pick(1, 3);
        for (int i = 0; i < inputs; ++i)
            fcn.fInputs.push_back(declare(fcn, "x" + std::to_string(i), anyTy(), VarDecl::Input));
        for (int i = 0; i < outputs; ++i)
            fcn.fOutputs.push_back(declare(fcn, "y" + std::to_string(i), anyTy(), VarDecl::Output));
        // The body is tried with these sample inputs only. With the arguments of a real call it
        // may still do something unsafe; that call then throws Unsafe and the calling statement is
        // dropped.
        std::vector<Val> samples;
        for (int input : fcn.fInputs)
            samples.push_back(constant(fcn.fVars[static_cast<std::size_t>(input)].fTy));
        // The outputs have to be declared before this, since body takes a function without outputs
        // for the step. The function joins the program only afterwards, so it cannot call itself.
        body(fcn, samples, pick(1, 2), 2, 1);
        fProgram.fFcns.push_back(std::move(fcn));
    }

    void step() {
        Function fcn;
        fcn.fName = "step";
        int inputs = pick(1, 3);
        for (int i = 0; i < inputs; ++i) {
            Ty ty = anyTy();
            fcn.fInputs.push_back(declare(fcn, "u" + std::to_string(i), ty, VarDecl::Input));
            // The values are chosen along with the declarations and the body is made around them.
            // The step is therefore known to run for exactly these inputs, and the final
            // comparison uses the same ones.
            fProgram.fStepInputs.push_back(constant(ty));
        }
        body(fcn, fProgram.fStepInputs, pick(2, 5), 6, 2);
        fProgram.fFcns.push_back(std::move(fcn));
    }

    /// Locals set from constants, statements, then every output copied from a local or from an
    /// expression; the step's outputs are all its locals.
    void body(Function& aFcn, std::vector<Val> const& aInputs, int aLocals, int aStatements,
              int aLoops) {
        // The helpers look up variables through this pointer, so it must be set before any
        // expression is made. It points to a local of callee or step and is good only during this
        // call.
        fFcn = &aFcn;
        fCallable.clear();
        for (std::size_t f = 0; f < fProgram.fFcns.size(); ++f)
            fCallable.push_back(static_cast<int>(f));
        // Read before any output is added, because the step gets its outputs at the end of this
        // method.
        bool isStep = aFcn.fOutputs.empty();
        fLocals.clear();
        fIndexes.clear();
        for (int i = 0; i < aLocals; ++i)
            fLocals.push_back(declare(aFcn, "v" + std::to_string(i), anyTy(), VarDecl::Local));
        for (int i = 0; i < aLoops; ++i)
            fIndexes.push_back(declare(aFcn, "i" + std::to_string(i), Ty::Int, VarDecl::Local));
        // Sized once all locals and indexes are declared, as it is looked up by position in fVars.
        // The outputs that the step adds later are never loop indexes.
        fActive.assign(aFcn.fVars.size(), false);

        std::vector<Val> frame(aFcn.fVars.size());
        // Each variable gets a random start value. For locals and indexes the same value becomes
        // the literal of an initial assignment, so a later Native::call, whose frame starts at
        // zero, reaches the same state before the first statement.
        for (std::size_t v = 0; v < aFcn.fVars.size(); ++v) frame[v] = constant(aFcn.fVars[v].fTy);
        for (std::size_t i = 0; i < aInputs.size(); ++i)
            frame[static_cast<std::size_t>(aFcn.fInputs[i])] = aInputs[i];
        std::vector<int> initialised = fLocals;
        initialised.insert(initialised.end(), fIndexes.begin(), fIndexes.end());
        for (int local : initialised) {
            auto assign =
                std::make_shared<Expr>(Expr{Expr::Assign,
                                            varTy(local),
                                            local,
                                            {},
                                            "",
                                            -1,
                                            {constExpr(frame[static_cast<std::size_t>(local)])}});
            aFcn.fBody.push_back(evalStmt(assign));
        }
        Native native(fProgram);
        native.block(aFcn.fBody, frame);
        // From here the frame follows the program statement by statement, and each new statement
        // is judged by the values that the earlier ones left.
        Block rest = block(frame, aStatements, 2, aLoops);
        aFcn.fBody.insert(aFcn.fBody.end(), rest.begin(), rest.end());

        if (isStep) {
            for (int local : std::vector<int>(fLocals)) {
                // The number in the name is the variable's position, not its own number: with one
                // input, v0 stands at position 1 and is copied to r1. The frame is not enlarged
                // for these outputs, so nothing more may be run on it after this.
                int output =
                    declare(aFcn, "r" + std::to_string(local), varTy(local), VarDecl::Output);
                aFcn.fOutputs.push_back(output);
                aFcn.fBody.push_back(evalStmt(std::make_shared<Expr>(
                    Expr{Expr::Assign, varTy(output), output, {}, "", -1, {varExpr(local)}})));
            }
            for (int index : fIndexes) {
                int output = declare(aFcn, "r" + std::to_string(index), Ty::Int, VarDecl::Output);
                aFcn.fOutputs.push_back(output);
                aFcn.fBody.push_back(evalStmt(std::make_shared<Expr>(
                    Expr{Expr::Assign, Ty::Int, output, {}, "", -1, {varExpr(index)}})));
            }
            return;
        }
        for (int output : aFcn.fOutputs) {
            // The source may be of another type than the output, and the assignment converts it.
            // These assignments are not run here; if one proves unsafe, the statement that calls
            // this function is dropped.
            ExprP source = chance(50) ? varExpr(fLocals[static_cast<std::size_t>(
                                            pick(0, static_cast<int>(fLocals.size()) - 1))])
                                      : plainExpr(varTy(output), 2);
            aFcn.fBody.push_back(evalStmt(std::make_shared<Expr>(
                Expr{Expr::Assign, varTy(output), output, {}, "", -1, {source}})));
        }
    }

    Ty varTy(int aVar) const { return fFcn->fVars[static_cast<std::size_t>(aVar)].fTy; }

    /// A literal: an integer is written as an int32.
    static ExprP constExpr(Val aValue) {
        // Only the type changes, never the value. The node must say what the printed literal
        // means, since expr picks operators and result types by it.
        if (isInteger(aValue.fTy)) aValue.fTy = Ty::Int;
        return std::make_shared<Expr>(Expr{Expr::Const, aValue.fTy, -1, aValue, "", -1, {}});
    }
    ExprP varExpr(int aVar) const {
        return std::make_shared<Expr>(Expr{Expr::Var, varTy(aVar), aVar, {}, "", -1, {}});
    }
    static std::shared_ptr<Stmt const> evalStmt(ExprP aExpr) {
        auto stmt = std::make_shared<Stmt>();
        stmt->fKind = Stmt::Eval;
        stmt->fExpr = std::move(aExpr);
        return stmt;
    }

    /// A variable that a program may read: an input, a local or an index of a loop.
    int readable() {
        std::vector<int> vars;
        // Outputs are left out because they get their value only at the end of the body. The list
        // is never empty, as every function has at least one input.
        for (std::size_t v = 0; v < fFcn->fVars.size(); ++v)
            if (fFcn->fVars[v].fRole != VarDecl::Output) vars.push_back(static_cast<int>(v));
        return vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
    }
    /// A local that a statement may write.
    int writable() {
        // Loop indexes are not among fLocals, so a body cannot change its loop's count of trips.
        return fLocals[static_cast<std::size_t>(pick(0, static_cast<int>(fLocals.size()) - 1))];
    }

    ExprP leaf(Ty aTy) {
        if (chance(65)) {
            int var = readable();
            // A variable of another type is still taken in 40% of these cases, which brings mixed
            // types into expressions. Callers must therefore look at the type of the node that
            // they get, not at the one they asked for.
            if (varTy(var) == aTy || chance(40)) return varExpr(var);
        }
        return constExpr(constant(aTy));
    }

    /// An expression without effects of about aTy (conversions settle the rest).
    ExprP plainExpr(Ty aTy, int aDepth) {
        // Saved and restored, since this is also called from inside expressions that may assign
        // and go on doing so afterwards.
        bool saved = fEffects;
        fEffects = false;
        ExprP made = expr(aTy, aDepth);
        fEffects = saved;
        return made;
    }

    ExprP expr(Ty aTy, int aDepth) {
        // The depth falls by one at each level, which ends the recursion; a quarter of the
        // expressions stop earlier.
        if (aDepth <= 0 || chance(25)) return leaf(aTy);
        int choice = pick(0, 99);
        auto make = [&](Expr::Kind aKind, Ty aTyOf, std::string aOp, std::vector<ExprP> aKids) {
            return std::make_shared<Expr>(
                Expr{aKind, aTyOf, -1, {}, std::move(aOp), -1, std::move(aKids)});
        };
        if (choice < 40) {
            static char const* const kAny[] = {"+", "-", "*", "/"};
            // The chart language shifts right arithmetically.
            static char const* const kInt[] = {"%", "&", "|", "^", "<<", ">>a"};
            ExprP left = expr(isInteger(aTy) ? Ty::Int : anyTy(), aDepth - 1);
            if (!isInteger(aTy) || chance(50)) {
                // With an integer on the left, the right side is asked for aTy so that the result
                // tends toward it: for a double, an int32 left and a double right give a double.
                // With a floating left, any type will do.
                ExprP right = expr(isInteger(left->fTy) ? aTy : anyTy(), aDepth - 1);
                Ty ty = arithmeticTy(left->fTy, right->fTy);
                return make(Expr::Binary, ty, kAny[pick(0, 3)], {left, right});
            }
            std::string op = kInt[pick(0, 5)];
            ExprP right = expr(Ty::Int, aDepth - 1);
            // Shift counts are forced into 0 to 31, by a literal or by a mask; -1 & 31, for
            // instance, gives 31. Random counts would mostly be unsafe, and few shifts would be
            // left.
            if ((op == "<<" || op == ">>a") && (chance(70) || !isInteger(right->fTy)))
                right = constExpr(intVal(pick(0, 31)));
            else if (op == "<<" || op == ">>a")
                right = make(Expr::Binary, Ty::Int, "&", {right, constExpr(intVal(31))});
            // leaf may have answered a floating variable where an integer was asked for, and these
            // operators take integers only. The operands are then dropped for a single leaf.
            if (!isInteger(left->fTy) || !isInteger(right->fTy)) return leaf(aTy);
            return make(Expr::Binary, Ty::Int, op, {left, right});
        }
        if (choice < 48) {
            ExprP operand = expr(aTy, aDepth - 1);
            if (isInteger(operand->fTy) && chance(40))
                return make(Expr::BitNot, Ty::Int, "", {operand});
            return make(Expr::Neg, isInteger(operand->fTy) ? Ty::Int : operand->fTy, "", {operand});
        }
        if (choice < 58) {
            // Only the condition of a conditional is always evaluated.
            ExprP condition = this->condition(aDepth - 1);
            ExprP then = plainExpr(aTy, aDepth - 1);
            ExprP otherwise = plainExpr(aTy, aDepth - 1);
            // Arms of one type keep it; otherwise the arithmetic type applies, so uint8 and int16
            // arms give Int. Native::eval converts the chosen arm to this type.
            Ty ty =
                then->fTy == otherwise->fTy ? then->fTy : arithmeticTy(then->fTy, otherwise->fTy);
            return make(Expr::Ternary, ty, "", {condition, then, otherwise});
        }
        if (choice < 66) return make(Expr::Cast, aTy, "", {expr(anyTy(), aDepth - 1)});
        if (choice < 78 && !fCallable.empty()) {
            int fcn = fCallable[static_cast<std::size_t>(
                pick(0, static_cast<int>(fCallable.size()) - 1))];
            Function const& callee = fProgram.fFcns[static_cast<std::size_t>(fcn)];
            // A call whose value is used answers its callee's first output.
            std::vector<ExprP> args;
            // Arguments are made without assignments, so the order in which they are evaluated
            // cannot matter.
            for (int input : callee.fInputs)
                args.push_back(
                    plainExpr(callee.fVars[static_cast<std::size_t>(input)].fTy, aDepth - 1));
            auto call = std::make_shared<Expr>(
                Expr{Expr::Call,
                     callee.fVars[static_cast<std::size_t>(callee.fOutputs[0])].fTy,
                     -1,
                     {},
                     "",
                     fcn,
                     args});
            return call;
        }
        if (choice >= 78 && fEffects) {
            // An assignment inside the expression, to a variable that nothing else in the
            // statement names.
            int var = writable();
            // fNamed covers assigned variables only, and it is marked before the source is made,
            // so that no nested assignment takes the same variable. A read of the variable
            // elsewhere is not noticed here; checkSequenced finds it later.
            if (fNamed[static_cast<std::size_t>(var)]) return leaf(aTy);
            fNamed[static_cast<std::size_t>(var)] = true;
            int form = pick(0, 3);
            if (form == 0)
                return std::make_shared<Expr>(Expr{
                    Expr::Assign, varTy(var), var, {}, "", -1, {expr(varTy(var), aDepth - 1)}});
            if (form == 1) {
                std::string op = compoundOp(varTy(var));
                ExprP source =
                    expr(op == "+" || op == "-" || op == "*" || op == "/" ? anyTy() : Ty::Int,
                         aDepth - 1);
                // The remainder and the bitwise operators need an integer source. The replacement
                // starts at 1, so a remainder never gets a zero divisor from it.
                if (!isInteger(source->fTy) && !(op == "+" || op == "-" || op == "*" || op == "/"))
                    source = constExpr(intVal(pick(1, 9)));
                return std::make_shared<Expr>(
                    Expr{Expr::Compound, varTy(var), var, {}, op, -1, {source}});
            }
            return std::make_shared<Expr>(Expr{form == 2 ? Expr::PreIncrement : Expr::PreDecrement,
                                               varTy(var),
                                               var,
                                               {},
                                               "",
                                               -1,
                                               {}});
        }
        return leaf(aTy);
    }

    /// Throws Unsafe unless every variable that aTop assigns below its root is named nowhere else
    /// in it, so that the order of evaluation cannot matter.
    void checkSequenced(Expr const& aTop) const {
        // Counts how often each variable is named and notes which ones are assigned below the
        // root. "v0 = v0 + 1" passes, since its only assignment is the root. "v0 = (v1 = 2) + v1"
        // throws, since v1 is assigned inside and named twice.
        std::vector<int> names(fFcn->fVars.size(), 0);
        std::vector<bool> assigned(fFcn->fVars.size(), false);
        std::vector<Expr const*> pending{&aTop};
        while (!pending.empty()) {
            Expr const* each = pending.back();
            pending.pop_back();
            if (each->fVar >= 0) {
                ++names[static_cast<std::size_t>(each->fVar)];
                // The root's own assignment happens after its operands are evaluated, so reading
                // its target in them is well defined.
                if (each->fKind != Expr::Var && each != &aTop)
                    assigned[static_cast<std::size_t>(each->fVar)] = true;
            }
            for (auto const& kid : each->fKids) pending.push_back(kid.get());
        }
        for (std::size_t v = 0; v < names.size(); ++v)
            if (assigned[v] && names[v] > 1) throw Unsafe{};
    }

    std::string compoundOp(Ty aTarget) {
        static char const* const kAll[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
        // The first four operators suit every type, the last four integer targets only.
        return kAll[pick(0, isInteger(aTarget) ? 7 : 3)];
    }

    ExprP condition(int aDepth) {
        int choice = pick(0, 99);
        auto make = [&](Expr::Kind aKind, std::string aOp, std::vector<ExprP> aKids) {
            return std::make_shared<Expr>(
                Expr{aKind, Ty::Int, -1, {}, std::move(aOp), -1, std::move(aKids)});
        };
        // At depth zero only a comparison of leaves is possible, which ends the recursion. Above
        // that, 60% are comparisons, 10% negations and 15% each "and" and "or".
        if (aDepth <= 0 || choice < 60) {
            static char const* const kCompare[] = {"<", "<=", ">", ">=", "==", "!="};
            ExprP left = expr(anyTy(), aDepth);
            ExprP right = expr(anyTy(), aDepth);
            return make(Expr::Compare, kCompare[pick(0, 5)], {left, right});
        }
        if (choice < 70) return make(Expr::Not, "", {condition(aDepth - 1)});
        // The right operand may be skipped, so it has no effects.
        ExprP left = condition(aDepth - 1);
        bool saved = fEffects;
        fEffects = false;
        ExprP right = condition(aDepth - 1);
        fEffects = saved;
        return make(choice < 85 ? Expr::And : Expr::Or, "", {left, right});
    }

    /// Statements made one at a time, each kept only if it runs safely from aFrame, which
    /// follows them.
    Block block(std::vector<Val>& aFrame, int aCount, int aDepth, int aLoops) {
        Block made;
        for (int s = 0; s < aCount; ++s) {
            // After eight failed attempts the statement is left out, so a block may hold fewer
            // statements than asked for, or none.
            for (int attempt = 0; attempt < 8; ++attempt) {
                // Each attempt works on a copy, because a statement that throws halfway may have
                // changed some variables already. The copy replaces aFrame only once the statement
                // is kept.
                std::vector<Val> frame = aFrame;
                std::shared_ptr<Stmt const> candidate = safeStmt(frame, aDepth, aLoops);
                if (candidate == nullptr) continue;
                made.push_back(candidate);
                aFrame = frame;
                break;
            }
        }
        return made;
    }

    /// A statement that has run on aFrame, or none when the one made could not.
    std::shared_ptr<Stmt const> safeStmt(std::vector<Val>& aFrame, int aDepth, int aLoops) {
        try {
            // No statement comes back in two cases: it threw Unsafe, or a loop was chosen while no
            // index was free. After a throw aFrame may be half changed and must be discarded.
            return stmt(aFrame, aDepth, aLoops);
        } catch (Unsafe const&) {
            return nullptr;
        }
    }

    /// A statement that has run on aFrame; throws Unsafe when it cannot.
    std::shared_ptr<Stmt const> stmt(std::vector<Val>& aFrame, int aDepth, int aLoops) {
        Native native(fProgram);
        // The marks hold for one statement. The nested blocks of an If clear them too, which does
        // no harm because its condition is finished and checked by then.
        fNamed.assign(fFcn->fVars.size(), false);
        // With depth left, below 15 is an If and below 27 a loop. Below 40 is a call of several
        // outputs if one is possible, below 50 an increment or decrement, below 70 a compound
        // assignment, and the rest are assignments. A case that does not apply falls through to
        // the next.
        int choice = pick(0, 99);
        auto made = std::make_shared<Stmt>();
        if (aDepth > 0 && choice < 15) {
            made->fKind = Stmt::If;
            fEffects = true;
            made->fExpr = condition(2);
            checkSequenced(*made->fExpr);
            // The condition runs on the real frame, so what it assigns is seen by both branches;
            // the copy for the untaken branch must be made after it.
            bool taken = native.truth(*made->fExpr, aFrame);
            std::vector<Val> untaken = aFrame;
            // The branch that is not taken is still made by running it, but on a copy that is
            // thrown away. Its statements are thus valid for at least one state, and the real
            // frame keeps only the effects of the taken branch.
            made->fThen = block(taken ? aFrame : untaken, pick(1, 3), aDepth - 1, aLoops);
            made->fHasElse = chance(60);
            if (made->fHasElse)
                made->fElse = block(taken ? untaken : aFrame, pick(1, 3), aDepth - 1, aLoops);
            return made;
        }
        if (aDepth > 0 && choice < 27) {
            int index = -1;
            // The index of an open loop is passed over, because an inner loop using it would reset
            // the outer one's count. The number of indexes so limits the nesting: one level in a
            // callee, two in the step.
            for (int candidate : fIndexes)
                if (!fActive[static_cast<std::size_t>(candidate)]) index = candidate;
            if (index < 0) return nullptr;
            made->fKind = Stmt::For;
            made->fIndex = index;
            made->fTrips = pick(0, 4);
            std::vector<Val> first = aFrame;
            // The body is made in the state of the first trip, with the index at 0. This happens
            // even for a loop of no trips, whose body is then never run by the loop.
            first[static_cast<std::size_t>(index)] = intVal(0);
            // Must be undone once the body is made, or the index would stay reserved. The nested
            // block catches Unsafe itself, so the line that frees it is reached.
            fActive[static_cast<std::size_t>(index)] = true;
            Block body = block(first, pick(1, 3), aDepth - 1, aLoops);
            fActive[static_cast<std::size_t>(index)] = false;
            // The body was made for the first trip; what fails on a later one goes.
            for (;;) {
                // The last statement goes, whichever one failed. If the second of three fails on a
                // later trip, the third is dropped first, then the second, and the first remains.
                // The body shrinks with each failure, so this ends.
                made->fThen = body;
                // Every try starts from the state before the loop, not from what a failed try
                // left.
                std::vector<Val> frame = aFrame;
                try {
                    native.stmt(*made, frame);
                    aFrame = frame;
                    return made;
                } catch (Unsafe const&) {
                    if (body.empty()) throw;
                    body.pop_back();
                }
            }
        }
        made->fKind = Stmt::Eval;
        fEffects = true;
        if (choice < 40 && !fCallable.empty()) {
            int fcn = fCallable[static_cast<std::size_t>(
                pick(0, static_cast<int>(fCallable.size()) - 1))];
            Function const& callee = fProgram.fFcns[static_cast<std::size_t>(fcn)];
            // Each output needs a local of its own, so the callee must not have more outputs than
            // there are locals. Otherwise the statement stays an Eval and goes on below as an
            // increment.
            if (callee.fOutputs.size() >= 2 && callee.fOutputs.size() <= fLocals.size()) {
                made->fKind = Stmt::MultiCall;
                made->fFcn = fcn;
                for (int input : callee.fInputs)
                    made->fArgs.push_back(
                        plainExpr(callee.fVars[static_cast<std::size_t>(input)].fTy, 2));
                // Shuffling the locals and keeping the first few gives distinct targets in random
                // order.
                std::vector<int> targets = fLocals;
                std::shuffle(targets.begin(), targets.end(), fRandom);
                targets.resize(callee.fOutputs.size());
                made->fOutputs = targets;
                native.stmt(*made, aFrame);
                return made;
            }
        }
        int target = writable();
        // Keeps nested assignments off the statement's own target; reading it in the source
        // remains allowed.
        fNamed[static_cast<std::size_t>(target)] = true;
        if (choice < 50) {
            made->fExpr =
                std::make_shared<Expr>(Expr{choice < 45 ? Expr::PreIncrement : Expr::PreDecrement,
                                            varTy(target),
                                            target,
                                            {},
                                            "",
                                            -1,
                                            {}});
            made->fPostfix = chance(50);
        } else if (choice < 70) {
            std::string op = compoundOp(varTy(target));
            bool anySource = op == "+" || op == "-" || op == "*" || op == "/";
            ExprP source = expr(anySource ? anyTy() : Ty::Int, 3);
            // As inside expressions, an operator for integers gets a small non-zero literal when
            // the source turned out floating.
            if (!isInteger(source->fTy) && !anySource) source = constExpr(intVal(pick(1, 9)));
            made->fExpr = std::make_shared<Expr>(
                Expr{Expr::Compound, varTy(target), target, {}, op, -1, {source}});
        } else {
            made->fExpr = std::make_shared<Expr>(
                Expr{Expr::Assign, varTy(target), target, {}, "", -1, {expr(varTy(target), 3)}});
        }
        // A native run cannot show a dependence on the order of evaluation, since it always uses
        // the same order; hence this separate check.
        checkSequenced(*made->fExpr);
        native.stmt(*made, aFrame);
        return made;
    }

    std::mt19937_64 fRandom;
    // Holds finished functions only; the one being made is added after its body is complete.
    Program fProgram;
    Function* fFcn = nullptr;
    // Positions in the current function's fVars of the locals that statements may write.
    std::vector<int> fLocals;
    std::vector<int> fIndexes;
    /// The loops that are open around the statement being made.
    std::vector<bool> fActive;
    /// The variables that the statement being made assigns inside an expression.
    std::vector<bool> fNamed;
    /// Whether the expression being made may assign.
    bool fEffects = false;
    /// The functions made so far, which the one being made may call.
    std::vector<int> fCallable;
};

// Compiling and running.

std::string scheduleText() {
    std::ifstream in(QV_EXAMPLE_SCHEDULE);
    std::ostringstream text;
    // A file that cannot be opened gives an empty text, which the test checks before it starts.
    text << in.rdbuf();
    return text.str();
}

std::uint64_t knob(char const* aName, std::uint64_t aDefault) {
    char const* text = std::getenv(aName);
    // An unset or empty variable gives the default. Text that does not start with a number is read
    // as 0.
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : aDefault;
}

CG::Type* irType(CG::TypeFactory const& aTypes, Ty aTy) {
    switch (aTy) {
    case Ty::Int:
        return aTypes.sint32Type();
    case Ty::Real:
        return aTypes.doubleType();
    case Ty::Short:
        return aTypes.sint16Type();
    case Ty::Byte:
        return aTypes.uint8Type();
    case Ty::Single:
        return aTypes.singleType();
    }
    return nullptr;
}

/// The chart coder's kinds of the functions: the step of the chart, and a state's during
/// function for the functions that it calls.
constexpr QV::CdrFcnTypeEnum kChartStep = 1;
constexpr QV::CdrFcnTypeEnum kStateDuring = 2;

/// Builds the program as the functions of a chart, compiles it for just-in-time simulation and
/// runs its step; answers what went wrong, or nothing.
std::string compileAndCompare(Program const& aProgram, std::string const& aSchedule) {
    std::optional<QV::cdr::CodingSettings> target = host::targetSettings("jit");
    if (!target) return "no target jit";
    host::ChartBuilder chart("random", *target);
    host::HostServices services;
    // Simulation starts its counters of call cycles in the chart's initialisation.
    chart.chartCoder().fcns().fInit =
        chart.function("chart_init", kChartStep, [](CG::CoreConstructionFacade&) {});
    QvTest::IrReader reader(&chart.ctx(), QvTest::Typing::None);
    CG::Fcn* step = nullptr;
    for (Function const& fcn : aProgram.fFcns) {
        Writer writer(aProgram, fcn);
        // Callees come first in the program, so each one has been read before a call names it.
        // After the last round this pointer is the step, which is the function that is run below.
        step = reader.readFcn(writer.decls(), writer.block(fcn.fBody), fcn.fName);
        chart.coder().setFcnInfo(step, {fcn.fName == "step" ? kChartStep : kStateDuring});
    }
    // Printed now because the driver works on this same scope; afterwards only the compiled form
    // can be printed.
    std::string const program = CG::printScope(chart.ctx().globalScope());
    QV::xform::driver::ReadableSchedule schedule;
    std::istringstream scheduleIn(aSchedule);
    scheduleIn >> schedule;
    std::ostringstream failure;
    // Exceptions become part of the report rather than ending the test, so the program that caused
    // them is still printed and the next seeds still run.
    try {
        QV::xform::driver::Driver(&services, &chart.coder(), schedule)
            .run(chart.ctx().globalScope());
    } catch (foundation::AssertionFailure const& error) {
        failure << "the run ended on a broken invariant: " << error.what() << "\n";
    } catch (std::exception const& error) {
        failure << "the run ended: " << error.what() << "\n";
    }
    // The run may report errors without throwing, so a normal return alone does not count as
    // success.
    if (services.errors().hasErrors()) {
        failure << "errors were reported:\n";
        services.errors().print(failure);
    }
    if (failure.str().empty()) {
        CG::TypeFactory types(&chart.ctx());
        std::vector<QvTest::Value> inputs;
        for (Val const& input : aProgram.fStepInputs)
            inputs.push_back(isInteger(input.fTy)
                                 ? QvTest::Value::integer(irType(types, input.fTy), input.fInt)
                                 : QvTest::Value::floating(irType(types, input.fTy), input.fReal));
        // The step is the last function. It ran on these same inputs while it was made, so no
        // Unsafe is expected from this call.
        std::vector<Val> expected = Native(aProgram).call(
            static_cast<int>(aProgram.fFcns.size()) - 1, aProgram.fStepInputs);
        try {
            QvTest::Evaluator run(&chart.ctx());
            // In simulation MinMax makes integer minima and maxima calls of the run time.
            run.handle("qv_MIN", runtimePick(true));
            run.handle("qv_MAX", runtimePick(false));
            std::vector<QvTest::Value> outputs = run.call(step, inputs);
            Function const& stepFcn = aProgram.fFcns.back();
            if (outputs.size() != expected.size())
                failure << outputs.size() << " outputs, expected " << expected.size() << "\n";
            for (std::size_t i = 0; i < outputs.size() && i < expected.size(); ++i) {
                // The comparison is exact, with no tolerance, and the kind must agree too: an
                // integer output that comes back as a floating value fails even if the numbers are
                // equal.
                bool same = isInteger(expected[i].fTy)
                                ? outputs[i].kind() == QvTest::Value::Kind::Integer &&
                                      outputs[i].asInt() == expected[i].fInt
                                : outputs[i].kind() == QvTest::Value::Kind::Floating &&
                                      outputs[i].asDouble() == expected[i].fReal;
                if (!same)
                    failure << stepFcn.fVars[static_cast<std::size_t>(stepFcn.fOutputs[i])].fName
                            << " is " << outputs[i] << ", expected "
                            << (isInteger(expected[i].fTy) ? std::to_string(expected[i].fInt)
                                                           : realText(expected[i].fReal))
                            << "\n";
            }
        } catch (std::exception const& error) {
            failure << "the evaluator stopped: " << error.what() << "\n";
        }
    }
    if (!failure.str().empty())
        failure << "program:\n"
                << program << "\n"
                << inputsText(aProgram) << "compiled:\n"
                << CG::printScope(chart.ctx().globalScope());
    // An empty text means that both runs agreed.
    return failure.str();
}

/// Random programs, from QV_RANDOM_SEED (1 by default) on, QV_RANDOM_PROGRAMS of them (300 by
/// default), compute through the whole schedule what they compute natively.
TEST(RandomPrograms, ComputeThroughTheWholeScheduleWhatTheyComputeNatively) {
    std::string const schedule = scheduleText();
    ASSERT_FALSE(schedule.empty()) << "cannot read " << QV_EXAMPLE_SCHEDULE;
    std::uint64_t const first = knob("QV_RANDOM_SEED", 1);
    std::uint64_t const count = knob("QV_RANDOM_PROGRAMS", 300);
    int failures = 0;
    // Seeds are independent of one another, so a reported one can be repeated alone by giving it
    // as the first seed with a count of 1. The loop ends after five failures to keep the report
    // readable.
    for (std::uint64_t seed = first; seed < first + count && failures < 5; ++seed) {
        Program program = Generator(seed).program();
        std::string failure = compileAndCompare(program, schedule);
        if (failure.empty()) continue;
        ++failures;
        ADD_FAILURE() << "seed " << seed << "\n" << failure;
    }
}

} // namespace
