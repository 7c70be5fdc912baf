#pragma once
// Rewrites of whole expressions that the builders share.

#include <source_location>

namespace CG {

class Expr;
class NodeFactory;
class StaticMatrixType;
class TypeFactory;
class Var;

namespace ExprTools {

/// The address of the value that aValue reads. A read through an address gives that address; a
/// member, an element or the dimensions of such a value give the reference form on its address:
///
///     MatrixVal(MemberVal(Deref(p), m), i)   =>   MatrixRef(MemberRef(p, m), i)
///
/// Each new node is typed as a pointer to the value's type (by the factory's checker when the
/// value is untyped) and made at aOrigin. aValue is used up: its address and its subscripts move
/// into the answer. A value that is no such read has no address and fails an assertion. aFlag is
/// reserved; no caller sets it.
Expr* takeAddress(NodeFactory& aNodes, TypeFactory const& aTypes, Expr* aValue, bool aFlag,
                  std::source_location aOrigin = std::source_location::current());

/// What getVarSkipRhsNoOp sees through besides casts that leave the value as it is.
enum VarLookupFlags : int {
    /// Only the variable reference itself.
    kVarItself = 0,
    /// Also member and element references and values, down to the variable that holds them.
    kThroughMembersAndElements = 1,
};

/// The variable that an address names, seen through casts to the operand's own type; null when
/// the address is not that of a variable (a pointer read, a call, or, without
/// kThroughMembersAndElements, a part of a variable).
Var* getVarSkipRhsNoOp(Expr* aAddress, int aFlags);

} // namespace ExprTools

namespace SizeTools {

/// The dimension sizes of a static matrix type as a constant vector of the target's unsigned
/// integers, one entry per dimension; every size must be known.
Expr* dimsValExprOfStaticMatrixType(NodeFactory& aNodes, StaticMatrixType const* aType,
                                    std::source_location aOrigin = std::source_location::current());

} // namespace SizeTools

} // namespace CG
