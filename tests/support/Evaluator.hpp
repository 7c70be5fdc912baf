#pragma once
// Runs IR, so that a test can show what a rewritten function does rather than how it reads.
//
//     Evaluator run(ctx);
//     run.handle("rt_log", [](std::vector<Value> const& aArgs) { return Value(); });
//     for (int i = 0; i < 300; ++i) run.call(step);
//     EXPECT_EQ(run.global("counter").asInt(), 255);
//
// Memory. A variable of a function's input/output or local scope lives in the activation of that
// function: each call makes a frame, whose locals and outputs start at zero, so recursion works.
// Every other variable, and a static local, lives as long as the evaluator: the chart's data keep
// their values from one call to the next. A read of a variable of a function that is not running
// is an error; a function may read a variable of a function that called it.
//
// Values. Integers, booleans, characters and enumerations hold their integer; fixed point with
// binary-point scaling holds its stored integer; single and double a double (single rounded on
// every store). Complex values hold their real and imaginary parts. A static matrix holds its
// elements in the order in which its type lays them out: column-major, the first subscript varies
// fastest; row-major, the last. Subscripts count from 0. Structures hold their fields in
// declaration order. A pointer holds the address of an element of the memory, or is opaque: a
// handle that a test makes up and an external function receives.
//
// Arithmetic is exact on its operands and the exact result goes into the node's type with the
// node's overflow (0 wraps, 1 saturates) and rounding (0 toward zero, 1 to the nearest, ties away
// from zero); comparisons are exact across types. A floating operand or result makes the operation
// one on doubles; as in C, an integer operand of an operation on singles is a single first. A
// variable-size matrix holds its current sizes and its elements; only its sizes and copies of it
// are read. Assignment converts to the type of the target by the assignment's
// modes; a scalar assigned to a matrix fills it, and a matrix assigned to a matrix is copied in
// storage order, as the bytes would be.
//
// Calls. A function with a body runs in a new frame, inputs by value. An intrinsic is computed
// natively; a flip of majority copies the matrix into the other layout. Any other function
// without a body goes to the handler registered for its name, and every such call is recorded
// with its inputs and result. A parameter or result of unknown type takes a value as it is, and so
// does a result of the workspace's array type answered with a number: a cast reads that number.
// Anything the evaluator does not know, a node kind, a type, a call without a handler, an element
// out of bounds, throws EvalError naming what it met.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace CG {
class Ctx;
class Expr;
class Fcn;
class Node;
class Scope;
class Stmt;
class Type;
class Var;
} // namespace CG

namespace QvTest {

/// What the evaluator cannot or will not run, and faults of the program run: the message says
/// which.
class EvalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value;

/// A place in the evaluator's memory: a cell and the path of element and field indexes into it.
struct Address {
    std::shared_ptr<Value> fCell;
    std::vector<std::uint32_t> fPath;
};

class Value {
public:
    enum class Kind : std::uint8_t {
        Void,
        /// Integers, booleans, characters, enumerations and fixed point: a stored integer.
        Integer,
        /// Single and double.
        Floating,
        /// Real and imaginary part, as two elements.
        Complex,
        Matrix,
        /// A structure's fields; without a type, the outputs of an external function.
        Struct,
        String,
        Pointer,
        Function,
    };

    /// Nothing: what a call without outputs answers.
    Value() = default;
    /// The stored integer aStored of an integer, boolean, enumeration or fixed-point type, wrapped
    /// into the type.
    static Value integer(CG::Type* aType, std::int64_t aStored);
    /// A double, or a single rounded from it.
    static Value floating(CG::Type* aType, double aValue);
    static Value string(std::string aText);
    static Value pointer(CG::Type* aType, Address aAddress);
    /// An opaque pointer; handle 0 is the null pointer.
    static Value opaque(CG::Type* aType, std::uintptr_t aHandle);
    static Value function(CG::Fcn* aFcn);
    /// The outputs of an external function of several outputs, in order.
    static Value tuple(std::vector<Value> aOutputs);
    /// The zero of a type: numbers 0, every element and field zero, pointers null, text empty.
    static Value zero(CG::Type* aType);
    /// A variable-size matrix of those sizes, each within its bound, every element zero. Its zero
    /// has the bounds as sizes, and 0 where the dimension starts empty.
    static Value variableSize(CG::Type* aType, std::vector<std::uint64_t> aSizes);

    Kind kind() const { return fKind; }
    /// The IR type of the value; null for a tuple and for text made by string().
    CG::Type* type() const { return fType; }
    bool isVoid() const { return fKind == Kind::Void; }

    /// The stored integer; for a 64-bit unsigned type its bits.
    std::int64_t asInt() const;
    std::uint64_t asUnsigned() const { return static_cast<std::uint64_t>(asInt()); }
    /// The real value of a number: a fixed-point value is its stored integer times 2^exponent.
    double asDouble() const;
    /// Not zero, or a pointer that is not null.
    bool isTrue() const;
    std::string const& text() const;
    CG::Fcn* fcn() const;
    Address const& address() const;
    std::uintptr_t handle() const;

    /// Elements in storage order, fields in declaration order, real and imaginary part.
    std::vector<Value> const& elements() const { return fElements; }
    std::vector<Value>& elements() { return fElements; }
    /// The current sizes of a variable-size matrix; empty for any other value.
    std::vector<std::uint64_t> const& sizes() const { return fSizes; }
    /// The element of a matrix at those subscripts, through the layout of its type.
    Value const& at(std::vector<std::uint64_t> const& aSubscripts) const;
    Value& at(std::vector<std::uint64_t> const& aSubscripts);
    /// The field of a structure of that name.
    Value const& field(std::string_view aName) const;
    Value& field(std::string_view aName);

    /// Same kind, type and contents.
    friend bool operator==(Value const& aLeft, Value const& aRight);
    /// "uint8 255", "[1, 2, 3]", "{x: 1, y: 2.5}".
    std::string toString() const;

private:
    friend class Evaluator;
    friend struct ValueAccess;

    Kind fKind = Kind::Void;
    CG::Type* fType = nullptr;
    std::int64_t fInt = 0;
    double fFloat = 0.0;
    std::string fText;
    std::vector<Value> fElements;
    /// The current sizes of a variable-size matrix.
    std::vector<std::uint64_t> fSizes;
    std::shared_ptr<Address> fAddress;
    CG::Fcn* fFcn = nullptr;
};

std::ostream& operator<<(std::ostream& aOut, Value const& aValue);

/// An external function as a test supplies it: the inputs in, the result (void, one output or a
/// tuple of outputs) out.
using ExternalFcn = std::function<Value(std::vector<Value> const&)>;

/// One call of an external function.
struct ExternalCall {
    std::string fName;
    std::vector<Value> fInputs;
    Value fResult;
};

class Evaluator {
public:
    explicit Evaluator(CG::Ctx* aCtx);
    Evaluator(Evaluator const&) = delete;
    Evaluator& operator=(Evaluator const&) = delete;
    ~Evaluator();

    /// Calls of the function without a body of that name go to aFcn.
    void handle(std::string_view aName, ExternalFcn aFcn);
    /// Every external call so far, in order.
    std::vector<ExternalCall> const& externalCalls() const { return fCalls; }

    /// Runs aFcn on its inputs, converted to the parameters' types; answers its outputs.
    std::vector<Value> call(CG::Fcn* aFcn, std::vector<Value> const& aInputs = {});
    /// The first output of call(), or void for a function without outputs.
    Value run(CG::Fcn* aFcn, std::vector<Value> const& aInputs = {});
    /// The value of an expression in a frame of aFcn whose variables are all zero.
    Value evaluate(CG::Fcn* aFcn, CG::Expr* aExpr);

    /// The lasting value of a variable: a global, or a static local. Made zero on first use.
    Value& global(CG::Var* aVar);
    /// The first variable of that name in the context's global scope or a scope nested in it.
    Value& global(std::string_view aName);
    /// What a pointer points to; for a handler that writes through an argument.
    Value& at(Value const& aPointer);

    /// Statements run before a call is taken to loop forever.
    static constexpr std::uint64_t kStepLimit = 1'000'000;
    /// Nested calls before a recursion is taken to have no end.
    static constexpr std::size_t kDepthLimit = 1000;

private:
    struct Frame {
        CG::Fcn* fFcn;
        std::unordered_map<CG::Var const*, std::shared_ptr<Value>> fCells;
    };

    std::vector<Value> callBody(CG::Fcn* aFcn, std::vector<Value> const& aInputs);
    std::vector<Value> callExternal(CG::Fcn* aFcn, std::vector<Value> const& aInputs);
    void runGraph(CG::Fcn* aFcn);
    void stepFor(CG::Stmt* aEntry, std::uint32_t aArrivedBy);

    std::shared_ptr<Value> cell(CG::Var* aVar);
    Value& location(Address const& aAddress);
    /// The address aOffset elements after aAddress within the matrix that holds it: the subscript
    /// of a pointer to a scalar.
    Address offsetAddress(Address aAddress, std::int64_t aOffset);
    Address addressOf(CG::Expr* aExpr);
    Value load(Value const& aPointer);
    void store(Value const& aPointer, Value aValue, CG::Node const* aModes);

    Value eval(CG::Expr* aExpr);
    Value evalCall(CG::Expr* aCall);
    Value evalUpdate(CG::Expr* aExpr);
    Value evalSubscript(CG::Expr* aExpr);

    CG::Ctx* fCtx;
    std::vector<Frame> fFrames;
    std::unordered_map<CG::Var const*, std::shared_ptr<Value>> fGlobals;
    std::map<std::string, ExternalFcn, std::less<>> fHandlers;
    std::vector<ExternalCall> fCalls;
    std::uint64_t fSteps = 0;
};

} // namespace QvTest
