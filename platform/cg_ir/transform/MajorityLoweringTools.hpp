#pragma once
// The IR's tools for the layout of matrices. Raising a type gives its row-major form: every
// matrix within it, through complex values, pointers and the fields of aggregates, becomes
// row-major. A type without a column-major matrix raises to itself.
//
// A flip is a call of the library function that copies a matrix into the other layout. Making a
// function's majority correct puts flips exactly where a value's layout differs from the one its
// user wants: the value assigned to a matrix of the other layout, passed to a parameter of it, or
// an operand of an element-wise operator, a conditional's branch or a cast whose own type is laid
// out the other way. An address of a matrix passed to a parameter that wants the other layout (as
// a matrix, or as what it points to) becomes the address of a temporary in that layout, copied
// back after the statement on every way out of it unless the callee only reads it:
//
//     x = r(&a);   =>   temp = flip_majority(a); x = r(&temp); a = flip_majority(temp);
//
//     (a double[2][2], column-major; r takes double[2][2] rowmajor)

#include "cg_ir/util_prim/map/Map.hpp"

#include <map>
#include <set>

namespace CG {

class Ctx;
class Expr;
class Fcn;
class MemPool;
class Scope;
class TagSourceLocation;
class Type;

namespace transform {

/// 1: flips already in the function are removed before the layouts are made to agree.
enum class RemoveExistingFlipMajority : int { Keep = 0, Remove = 1 };

class MajorityLoweringTools {
public:
    /// Tools for the types of aCtx; what they remember between calls lives in aPool.
    MajorityLoweringTools(Ctx* aCtx, MemPool* aPool);
    MajorityLoweringTools(MajorityLoweringTools const&) = delete;
    MajorityLoweringTools& operator=(MajorityLoweringTools const&) = delete;

    /// The row-major form of aType; null stays null. A raised aggregate is a new declaration of
    /// the same kind and name, without a scope, made once per aggregate and these tools, so that
    /// an aggregate that points to itself raises to one that points to itself.
    Type* raiseMajorityType(Type* aType);
    /// The function that reads a value of aFrom as one of aTo.
    Fcn* buildReinterpCastFcn(Type* aFrom, Type* aTo);

    /// A call of the flip function; its input 0 is the value flipped.
    static bool isFlipMajorityExpr(Expr const* aExpr);
    /// Whether a variable or a function of aScope, or of a scope nested in it, has a type that
    /// holds a row-major matrix (through matrix elements, complex values, pointers, aggregate
    /// fields and parameters); with aConsiderExternalFcnMajority, an external prototype that
    /// takes its matrices row-major counts too. Each type is examined once.
    static bool scopeHasRowMajorTypes(Scope* aScope, bool aConsiderExternalFcnMajority);
    /// Puts flips where layouts differ, after removing the existing ones when asked: those that
    /// stand where the layouts are compared, so that a flip elsewhere, below a subscript say,
    /// stays. Costs in proportion to the function's size. Each flip put in adds to aFlips, when
    /// given, the source location of the value flipped (or null) with the value 1 for a flip to
    /// row-major and 0 for one to column-major.
    static void makeMajorityTypeCorrect(Fcn* aFcn, RemoveExistingFlipMajority aRemove,
                                        MultiMap<TagSourceLocation*, int>* aFlips);

private:
    using Memo = std::map<Type*, Type*>;

    bool holdsColumnMajorMatrix(Type* aType, std::set<Type*>& aVisiting);
    Type* raise(Type* aType);

    Ctx* fCtx;
    /// Raised forms, including a type's own when it has nothing to raise.
    Memo* fRaised;
};

} // namespace transform
} // namespace CG
