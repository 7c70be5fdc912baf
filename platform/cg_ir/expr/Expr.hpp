#pragma once
// Expression classes. Operands: a call has the callee at 0, then inputs, then outputs; a subscript
// has the matrix at 0; a conditional has the condition at 0; an assignment has the address at 0.
// A VarExpr is an address (its type is a pointer) and a DerefExpr reads it.

#include "cg_ir/base/Node.hpp"

#include <array>
#include <cstddef>

namespace CG {

class Const;
class Fcn;
class FcnType;
class Var;

class Expr : public Node {
public:
    CG_NODE_COMMON(Expr)

    /// aNew takes this node's place in its parent, and this node is detached; it stays readable and
    /// may be attached again, below aNew among other places. aNew may be an operand of this node.
    void replaceWith(Expr* aNew);
    /// replaceWith, after flagging this node as replaced (kReplacedFlag).
    void markAndReplaceWith(Expr* aNew);
    /// A copy of the whole tree, in the same graph, detached.
    Expr* cloneDeep() const;
    /// The topmost expression above this one.
    Expr* root();

protected:
    using Node::Node;
};

class LeafExpr : public Expr {
public:
    CG_NODE_COMMON(LeafExpr)

protected:
    using Expr::Expr;
};

class VarExpr : public LeafExpr {
public:
    CG_NODE_COMMON(VarExpr)
    VarExpr(NodeClass const* aClass, Cfg* aCfg, Expr** aSlots, std::uint32_t aNumSlots,
            std::source_location aOrigin)
        : LeafExpr(aClass, aCfg, aSlots, aNumSlots, aOrigin) {}
    Var* var() const { return fVar; }
    void setVar(Var* aVar) { fVar = aVar; }

private:
    Var* fVar = nullptr;
};

class ConstExpr : public LeafExpr {
public:
    CG_NODE_COMMON(ConstExpr)
    using LeafExpr::LeafExpr;
    Const* value() const { return fConst; }
    void setValue(Const* aConst) { fConst = aConst; }

private:
    Const* fConst = nullptr;
};

class NullExpr : public LeafExpr {
public:
    CG_NODE_COMMON(NullExpr)
    using LeafExpr::LeafExpr;
};

/// The size of a type in bytes, as the target computes it.
class SizeofExpr : public LeafExpr {
public:
    CG_NODE_COMMON(SizeofExpr)
    using LeafExpr::LeafExpr;
    Type* sizeofType() const { return fOfType; }
    void setSizeofType(Type* aType) { fOfType = aType; }

private:
    Type* fOfType = nullptr;
};

class SymbolicSize;

class SymbolicSizeExpr : public LeafExpr {
public:
    CG_NODE_COMMON(SymbolicSizeExpr)
    using LeafExpr::LeafExpr;
    SymbolicSize* size() const { return fSize; }
    void setSize(SymbolicSize* aSize) { fSize = aSize; }

private:
    SymbolicSize* fSize = nullptr;
};

class UnaryExpr : public Expr {
public:
    CG_NODE_COMMON(UnaryExpr)
    Expr* expr() const { return slot(0); }
    void setExpr(Expr* aExpr) { setSlot(0, aExpr); }

protected:
    using Expr::Expr;
};

class BinaryExpr : public Expr {
public:
    CG_NODE_COMMON(BinaryExpr)
    Expr* lhs() const { return slot(0); }
    Expr* rhs() const { return slot(1); }
    void setLhs(Expr* aExpr) { setSlot(0, aExpr); }
    void setRhs(Expr* aExpr) { setSlot(1, aExpr); }

protected:
    using Expr::Expr;
};

/// A member of a structure: the structure at 0, the second slot unused.
class StructMemberExpr : public BinaryExpr {
public:
    CG_NODE_COMMON(StructMemberExpr)
    Expr* structure() const { return slot(0); }
    int fieldIndex() const { return fFieldIndex; }
    void setFieldIndex(int aIndex) { fFieldIndex = aIndex; }

protected:
    using BinaryExpr::BinaryExpr;

private:
    int fFieldIndex = -1;
};

/// Kinds of checks that the IR carries.
enum CheckKind : int {
    /// A condition that formal verification proves; generated code drops it.
    CHECK_GUIDELINE = 6,
};

/// A guideline check around an expression: the checked expression at 0. A check also carries
/// constant links, numbered from 0, whose meaning is the verification's.
class CheckExpr : public Expr {
public:
    CG_NODE_COMMON(CheckExpr)
    using Expr::Expr;
    Expr* expr() const { return slot(0); }
    int checkKind() const { return fCheckKind; }
    void setCheckKind(int aKind) { fCheckKind = aKind; }

    static constexpr int kNumConstLinks = 8;
    /// The constant at link aIndex, or null.
    Const* constLink(int aIndex) const {
        CG_ASSERT(aIndex >= 0 && aIndex < kNumConstLinks);
        return fConstLinks[static_cast<std::size_t>(aIndex)];
    }
    /// Sets the constant at link aIndex; in a graph, this counts as a change of its links.
    void setConstLink(int aIndex, Const* aConst);

private:
    int fCheckKind = 0;
    std::array<Const*, kNumConstLinks> fConstLinks{};
};

class ConditionalExpr : public Expr {
public:
    CG_NODE_COMMON(ConditionalExpr)
    using Expr::Expr;
    Expr* condition() const { return slot(0); }
    Expr* thenExpr() const { return slot(1); }
    Expr* elseExpr() const { return slot(2); }
};

class AbstractCallExpr : public Expr {
public:
    CG_NODE_COMMON(AbstractCallExpr)
    Expr* callee() const { return slot(0); }
    /// The called function, seen through a static expansion around the callee; asserts that there
    /// is one.
    Fcn* calleeFcn() const;
    /// The called function, or null when the callee is not a function constant.
    Fcn* calleeFcnOrNull() const;
    /// Makes the callee a constant of aFcn.
    void setCalleeFcn(Fcn* aFcn);
    FcnType* calleeFcnType() const;
    std::uint32_t numInputs() const { return fNumInputs; }
    Expr* input(std::uint32_t aIndex) const {
        CG_ASSERT(aIndex < fNumInputs);
        return slot(1 + aIndex);
    }
    void setInput(std::uint32_t aIndex, Expr* aExpr) {
        CG_ASSERT(aIndex < fNumInputs);
        setSlot(1 + aIndex, aExpr);
    }
    void setNumInputs(std::uint32_t aCount) { fNumInputs = aCount; }

protected:
    using Expr::Expr;

private:
    std::uint32_t fNumInputs = 0;
};

class CallExpr : public AbstractCallExpr {
public:
    CG_NODE_COMMON(CallExpr)
    using AbstractCallExpr::AbstractCallExpr;
};

/// A call whose outputs are written through the addresses after its inputs.
class MultiOutputCallExpr : public AbstractCallExpr {
public:
    CG_NODE_COMMON(MultiOutputCallExpr)
    using AbstractCallExpr::AbstractCallExpr;
    std::uint32_t numOutputs() const { return numSlots() - 1 - numInputs(); }
    Expr* output(std::uint32_t aIndex) const { return slot(1 + numInputs() + aIndex); }
    void setOutput(std::uint32_t aIndex, Expr* aExpr) {
        CG_ASSERT(aIndex < numOutputs());
        setSlot(1 + numInputs() + aIndex, aExpr);
    }
    bool isOutputIndex(std::uint32_t aSlot) const { return aSlot > numInputs(); }
};

/// A subscript: the matrix at 0, then one index per dimension.
class MatrixSubExpr : public Expr {
public:
    CG_NODE_COMMON(MatrixSubExpr)
    Expr* matrix() const { return slot(0); }
    std::uint32_t numDimensions() const { return numSlots() - 1; }
    Expr* subscript(std::uint32_t aIndex) const { return slot(1 + aIndex); }

protected:
    using Expr::Expr;
};

/// The sizes of a matrix's dimensions: the matrix (its value or its address) at 0.
class MatrixDimsExpr : public UnaryExpr {
public:
    CG_NODE_COMMON(MatrixDimsExpr)
    using UnaryExpr::UnaryExpr;
    Expr* matrix() const { return slot(0); }
};

/// The all (kind 1106) or any (kind 1107) reduction of a matrix: the matrix at 0. The kinds have no
/// visitor operation of their own, and answer isa only as expressions; the class makes their
/// operand readable as that of a unary expression.
class MatrixAllOrAnyExpr : public UnaryExpr {
public:
    using UnaryExpr::UnaryExpr;
    static bool isa(Node const* aNode) {
        return aNode != nullptr &&
               (aNode->op() == Op::MATRIX_ALL_EXPR || aNode->op() == Op::MATRIX_ANY_EXPR);
    }
};

#define CG_PLAIN_EXPR(Name, Base)                                                                  \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        CG_NODE_COMMON(Name)                                                                       \
        using Base::Base;                                                                          \
    };

CG_PLAIN_EXPR(ConcatExpr, Expr)
CG_PLAIN_EXPR(LeftExtendExpr, Expr)
CG_PLAIN_EXPR(MatrixUpdateExpr, Expr)
CG_PLAIN_EXPR(RightExtendExpr, Expr)
CG_PLAIN_EXPR(SSAPhiExpr, Expr)
CG_PLAIN_EXPR(SSAVarUpdateExpr, Expr)
CG_PLAIN_EXPR(SliceExpr, Expr)
CG_PLAIN_EXPR(VectorExpr, Expr)
CG_PLAIN_EXPR(VekExpr, Expr)
CG_PLAIN_EXPR(CellRefExpr, Expr)
CG_PLAIN_EXPR(ReduceExpr, Expr)
CG_PLAIN_EXPR(OrReduceExpr, ReduceExpr)
CG_PLAIN_EXPR(AndReduceExpr, ReduceExpr)
CG_PLAIN_EXPR(XorReduceExpr, ReduceExpr)
CG_PLAIN_EXPR(AbstractMatrixCatExpr, Expr)
CG_PLAIN_EXPR(MatrixHCatExpr, AbstractMatrixCatExpr)
CG_PLAIN_EXPR(MatrixVCatExpr, AbstractMatrixCatExpr)
CG_PLAIN_EXPR(MatrixCatExpr, AbstractMatrixCatExpr)
CG_PLAIN_EXPR(MatrixValExpr, MatrixSubExpr)
CG_PLAIN_EXPR(MatrixRefExpr, MatrixSubExpr)
CG_PLAIN_EXPR(BitwiseNotExpr, UnaryExpr)
CG_PLAIN_EXPR(CastExpr, UnaryExpr)
CG_PLAIN_EXPR(ComplexRealExpr, UnaryExpr)
CG_PLAIN_EXPR(ComplexImaginaryExpr, UnaryExpr)
CG_PLAIN_EXPR(ComplexConjugateExpr, UnaryExpr)
CG_PLAIN_EXPR(DerefExpr, UnaryExpr)
CG_PLAIN_EXPR(StripExpr, UnaryExpr)
CG_PLAIN_EXPR(LogicalNotExpr, UnaryExpr)
CG_PLAIN_EXPR(MatrixStaticExpandExpr, UnaryExpr)
CG_PLAIN_EXPR(MatrixStaticExpandRefExpr, UnaryExpr)
CG_PLAIN_EXPR(MatrixTransposeExpr, UnaryExpr)
CG_PLAIN_EXPR(UnaryMinusExpr, UnaryExpr)
CG_PLAIN_EXPR(VirtualAssignExpr, UnaryExpr)
CG_PLAIN_EXPR(VirtualUseExpr, UnaryExpr)
CG_PLAIN_EXPR(ReinterpExpr, UnaryExpr)
CG_PLAIN_EXPR(MatrixDimsValExpr, MatrixDimsExpr)
CG_PLAIN_EXPR(MatrixDimsRefExpr, MatrixDimsExpr)
CG_PLAIN_EXPR(ComplexExpr, BinaryExpr)
CG_PLAIN_EXPR(LogicalAndExpr, BinaryExpr)
CG_PLAIN_EXPR(LogicalOrExpr, BinaryExpr)
CG_PLAIN_EXPR(MatrixExpandExpr, BinaryExpr)
CG_PLAIN_EXPR(MatrixMultiplyExpr, BinaryExpr)
CG_PLAIN_EXPR(RotateLeftExpr, BinaryExpr)
CG_PLAIN_EXPR(RotateRightExpr, BinaryExpr)
CG_PLAIN_EXPR(TypeQualExpr, BinaryExpr)
CG_PLAIN_EXPR(PointerAddExpr, BinaryExpr)
CG_PLAIN_EXPR(AddExpr, BinaryExpr)
CG_PLAIN_EXPR(DivideExpr, BinaryExpr)
CG_PLAIN_EXPR(MinusExpr, BinaryExpr)
CG_PLAIN_EXPR(ModuloExpr, BinaryExpr)
CG_PLAIN_EXPR(MultiplyExpr, BinaryExpr)
CG_PLAIN_EXPR(BitwiseAndExpr, BinaryExpr)
CG_PLAIN_EXPR(BitwiseOrExpr, BinaryExpr)
CG_PLAIN_EXPR(BitwiseXorExpr, BinaryExpr)
CG_PLAIN_EXPR(ShiftExpr, BinaryExpr)
CG_PLAIN_EXPR(ShiftLeftExpr, ShiftExpr)
CG_PLAIN_EXPR(ShiftRightExpr, ShiftExpr)
CG_PLAIN_EXPR(ShiftRightLogicalExpr, ShiftExpr)
CG_PLAIN_EXPR(ShiftRightArithmeticExpr, ShiftExpr)
CG_PLAIN_EXPR(RelationalExpr, BinaryExpr)
CG_PLAIN_EXPR(EqualExpr, RelationalExpr)
CG_PLAIN_EXPR(NotEqualExpr, RelationalExpr)
CG_PLAIN_EXPR(LessExpr, RelationalExpr)
CG_PLAIN_EXPR(LessOrEqualExpr, RelationalExpr)
CG_PLAIN_EXPR(GreaterExpr, RelationalExpr)
CG_PLAIN_EXPR(GreaterOrEqualExpr, RelationalExpr)
CG_PLAIN_EXPR(MemberRefExpr, StructMemberExpr)
CG_PLAIN_EXPR(MemberValExpr, StructMemberExpr)
CG_PLAIN_EXPR(MatrixReshapeExpr, BinaryExpr)
CG_PLAIN_EXPR(MatrixReshapeValExpr, MatrixReshapeExpr)
CG_PLAIN_EXPR(MatrixReshapeRefExpr, MatrixReshapeExpr)

#undef CG_PLAIN_EXPR

/// An assignment: the target's address at 0, the value at 1.
class AssignExpr : public BinaryExpr {
public:
    CG_NODE_COMMON(AssignExpr)
    using BinaryExpr::BinaryExpr;
    /// The variable at the root of the target, through elements, members, dimensions and reshapes
    /// of it; null when the target is reached some other way, through a pointer for one.
    VarExpr* getPartiallyAssignedVar() const;
};

} // namespace CG
