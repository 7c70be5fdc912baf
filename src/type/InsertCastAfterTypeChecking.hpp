#pragma once
// Makes the operands of typed IR agree with the types that their users want. Each eligible
// function is walked bottom-up, and at every node kind with a rule the operands are brought to
// the wanted type: by a cast (through double or the target's integer where a conversion needs
// it), by a comparison unequal to zero for a boolean target, by a static expansion for a scalar
// where a matrix is wanted, or, for a numeric literal wanted in single precision, by rewriting the
// literal as a single-precision constant.
//
//     if (x) { b = d; m = s; f = 1.5; }   =>   if (x != 0) { b = (int8)d; m = expand((double)s); f
//     = 1.5F; }
//
// A rewritten literal's text reads back as its value: a text with an exponent gets no ".0"
// (1e+20F), and a value that single precision cannot hold (an infinity, NaN, 1e300) gets no text.

#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class ConstExpr;
class Expr;
class Type;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT InsertCastAfterTypeChecking
    : public FcnTransform<InsertCastAfterTypeChecking> {
public:
    InsertCastAfterTypeChecking(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

/// Whether a value of type a needs no cast to serve as one of type b.
bool areEquivalentTypes(CG::Type* aA, CG::Type* aB);
/// A numeric literal wanted in single precision, which is rewritten rather than cast.
bool isNumericLiteralToConvert(CG::Expr* aExpr, CG::Type* aToType);
/// "0x..." or "0X...".
bool isHexLiteralText(char const* aText);
/// The text ends in "c" or "C".
bool hasTrailingCSuffix(char const* aText);

/// The settings of the function at hand, fixed when the visitor is made.
struct CastInserterSettings {
    bool fSaturateOnIntegerOverflow = false;
    bool fIsAction = false;
    bool fBreakpointOnOverflow = false;
    bool fClearExplicitCastMarks = false;
};

class CastInserterVisitor : public CG::NodeVisitor<void> {
public:
    CastInserterVisitor(cdr::CtxCoder const* aCoder, CG::Ctx* aCtx, CastInserterSettings aSettings);

    void visitNode(CG::Node* aNode) override;
    // The rules of the node kinds, in the visitor's slot order.
    void customNode(CG::Node* aNode) override;
    void visitAbstractCallExpr(CG::AbstractCallExpr* aNode) override;
    void visitArithmeticBinaryExpr(CG::BinaryExpr* aNode) override;
    void visitAssignExpr(CG::AssignExpr* aNode) override;
    void visitBitwiseBinaryExpr(CG::BinaryExpr* aNode) override;
    void visitBitwiseNotExpr(CG::BitwiseNotExpr* aNode) override;
    void visitCastExpr(CG::CastExpr* aNode) override;
    void visitCheckExpr(CG::CheckExpr* aNode) override;
    void visitComplexExpr(CG::ComplexExpr* aNode) override;
    void visitConditionalExpr(CG::ConditionalExpr* aNode) override;
    void visitIfStmt(CG::IfStmt* aNode) override;
    void visitLogicalAndExpr(CG::LogicalAndExpr* aNode) override;
    void visitLogicalNotExpr(CG::LogicalNotExpr* aNode) override;
    void visitLogicalOrExpr(CG::LogicalOrExpr* aNode) override;
    void visitMatrixSubExpr(CG::MatrixSubExpr* aNode) override;
    void visitModuloExpr(CG::ModuloExpr* aNode) override;
    void visitRelationalExpr(CG::RelationalExpr* aNode) override;
    void visitShiftExpr(CG::ShiftExpr* aNode) override;
    void visitUnaryMinusExpr(CG::UnaryMinusExpr* aNode) override;

    // The cast core. Each answers what now stands where the expression stood; an empty operand
    // slot has nothing to bring and stays empty.
    CG::Expr* insertCastAndOrExpandIn(CG::Expr* aExpr, CG::Type* aToType);
    CG::Expr* insertCastIn(CG::Expr* aExpr, CG::Type* aToType);
    CG::Expr* insertIntermediateCastIfNeeded(CG::Expr* aExpr, CG::Type* aToType);
    CG::Expr* insertNotEqualZeroIn(CG::Expr* aExpr, CG::Type* aToType);
    void expandOperandsToMatrixShape(CG::Expr* aNode, CG::Type* aShape);
    void convertLiteralToSingle(CG::ConstExpr* aLiteral);
    /// Brings a condition to boolean of its own shape; a boolean one stays as it is.
    void insertCastToBooleanIfNotAlreadyBoolean(CG::Expr* aExpr);

private:
    /// Brings each operand whose type is not the node's own to that type.
    void bringOperandsToNodeType(CG::Expr* aNode);
    /// Adjusts the shape, complexity and enumerations of each operand to the node's type, keeping
    /// the operand's number type.
    void bringArithmeticOperands(CG::Expr* aNode);

    cdr::CtxCoder const* fCtxCoder;
    CG::TypeFactory fTypeFactory;
    CG::Type* fEmbeddedIntType;
    bool fSaturateOnIntegerOverflow;
    bool fIsAction;
    bool fBreakpointOnOverflow;
    bool fClearExplicitCastMarks;
};

} // namespace QV::xform
