#pragma once
// Size propagation: a function's expressions take the shapes again that the present types of its
// variables give them, bottom-up, after variables changed their matrix types.
//
// Each expression is retyped once its operands are, from their types; its element type stays the
// one that type checking gave it, only the shape follows:
//
// - a variable's address is a pointer to the variable's type, and a read through a pointer has the
//   pointee's type;
// - element-wise operators (arithmetic, bitwise, shifts, comparisons, logical operators, complex
//   parts, negations) and the two branches of a conditional have the shape of their matrix
//   operand, a static one before a variable-size one, the left one before the right one; with no
//   matrix operand they are scalars;
// - casts, checks and rotates have the shape of their first operand, or none when it is a
//   scalar, as element-wise unary operators do;
// - a pointer addition and a virtual assignment have the type of their address operand;
// - a transpose reverses the dimensions of its operand; a product of two static two-dimensional
//   matrices is rows of the left by columns of the right;
// - an assignment, compound or not, and an increment or decrement have the type of their target.
//
// Every other expression keeps its type, and an untyped expression stays untyped. A variable's
// address without its variable is a broken invariant of the IR and asserts.
//
// Shapes conflict only where the types prove it: two static matrices of the same rank with a
// dimension that both know as different numbers; two static matrices known in every dimension
// whose dimensions other than 1 differ; the inner dimensions of a product, known and different; a
// matrix of a known number of elements other than one assigned to a scalar. Both sides of an
// assignment, compound ones included, must agree as the operands of an element-wise operator do.
// Symbolic sizes and variable-size matrices never conflict here: they are checked where their sizes
// are known.
//
//     double[N][3] a; double[<:?][<:?] b (was)     a = b + 1.0;
//     b: double[N][3] now                      =>  b + 1.0 is double[N][3] again

#include <exception>
#include <functional>

namespace CG {
class Node;
class Stmt;
class Symbol;
} // namespace CG

namespace KTQCG {

/// The node at which size propagation found shapes that cannot agree.
class TypePropException : public std::exception {
public:
    explicit TypePropException(CG::Node* aNode) : fNode(aNode) {}
    char const* what() const noexcept override { return "Type Propagation Failure"; }
    CG::Node* node() const { return fNode; }

private:
    CG::Node* fNode;
};

/// Which statements to retype; an empty predicate takes every statement.
using PropagationPredicate = std::function<bool(CG::Stmt*)>;

/// Retypes the statements of aFcn's body, a function, in the graph's order, each statement's
/// expressions operands first; a function without a body is left alone. Throws
/// TypePropException at the first expression whose shapes conflict; what was retyped before it
/// stays retyped.
void KTQPropagateSizes(CG::Symbol* aFcn, PropagationPredicate const& aPredicate);

} // namespace KTQCG
