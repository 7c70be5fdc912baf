#pragma once
// The IR's recognition of minimum and maximum computations. A conditional that chooses between
// the two operands of its own comparison becomes a call of the function that the predicate gives
// for the minimum or the maximum of the operands' type:
//
//     a < b ? a : b    =>   min(a, b)          a > b ? a : b    =>   max(b, a)
//     a < b ? b : a    =>   max(a, b)          b > a ? a : b    =>   min(a, b)
//
// The IR's min(x, y) is x < y ? x : y and its max(x, y) is x < y ? y : x, so a strict comparison
// is rewritten exactly, unordered operands included, with the operands in the order that keeps
// the result. A comparison that admits equality (<=, >=) picks the other operand when the two
// compare equal, which can be seen only in floating values, as a zero's sign; unordered operands
// go the same way as in the intrinsic. So it is rewritten for every type but the floating ones.
//
// The operands must be free of effects, since the condition and the branch that is taken both
// evaluated them: variables, constants, dereferences, members and elements, casts and arithmetic
// of those, spelt the same in the comparison and in the branches. Operands, branches and the
// conditional must all have one type, so a conditional of promoted narrow integers stays. A
// conditional nested in an operand is recognised first and becomes a call, which is not among
// those operands, so the conditional around it stays. The call takes the conditional's type and
// tags.

#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/transform/ScopeTransform.hpp"

namespace CG {

class Fcn;
class Type;

namespace transform {

class RecognizeMinMax : public ScopeTransform {
public:
    /// Chooses the function that computes a recognised minimum or maximum.
    class Predicate {
    public:
        Predicate() = default;
        Predicate(Predicate const&) = default;
        Predicate& operator=(Predicate const&) = default;
        virtual ~Predicate() = default;
        /// The function of two inputs of aType that computes aKind (Intrinsic::MIN or MAX); null
        /// leaves the conditional as it is. The base answer is the IR's own intrinsic, for any
        /// type that it takes: a numeric type other than complex.
        virtual Fcn* getMinMaxFcn(Intrinsic::Id aKind, Type* aType);
    };

    /// Recognises with the base predicate.
    RecognizeMinMax();
    /// Recognises with aPredicate, which must outlive the transform.
    explicit RecognizeMinMax(Predicate* aPredicate);
    // The chosen predicate may be the object's own.
    RecognizeMinMax(RecognizeMinMax const&) = delete;
    RecognizeMinMax& operator=(RecognizeMinMax const&) = delete;

protected:
    void transformScope(Scope* aScope, Service const& aService) override;

private:
    Predicate fBase;
    Predicate* fPredicate;
};

} // namespace transform
} // namespace CG
