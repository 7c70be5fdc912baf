#pragma once
// Collects what the generated code may assume of the chart's symbolic matrix dimensions: which
// dimensions are equal (the operands of an element-wise operation, the two branches of a
// conditional, an argument and the parameter that receives it) and which dimension is greater
// than a constant subscript. The facts of all functions go into two relation maps, which the
// chart coder receives when the step ends; the IR does not change.
//
//     double[N][3] a; double[M][3] b; double[3] v;
//     y = a + b;                         equal:        M -> {N}
//     x = a[2][0];                       greater-than: N -> {2}
//     f(v);      (fcn f(double[K]))      equal:        3 -> {K}
//
// A symbolic dimension that reaches a function of the numeric language is reported on the chart
// unless the environment allows it there (DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock); the
// relation is kept all the same. An indirect call pairs no arguments with parameters: it has no
// callee whose parameters are known.
//
// Expects typed IR in which colon-equal assignments and the coverage nodes of matrix assignments
// are gone (QuorvelContextSensitiveTypeChecking, RemoveAssignmentCoverage).

#include "coder/ChartCoder.hpp"
#include "foundation/BaseMsgID.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CG {
class CallExpr;
class ConditionalExpr;
class DerefExpr;
class Expr;
class Fcn;
class MatrixSubExpr;
class MemPool;
class MultiOutputCallExpr;
class StaticMatrixType;
class SymbolicSize;
class SymbolicSizeFactory;
class Var;
} // namespace CG

namespace Quorvel::cdr {

/// A symbolic dimension reaches the numeric-language function of that name.
class QV_XFORM_EXPORT DisallowedSymbolicDimensionsInPXLFcns : public resource_core::BaseMsgID {
public:
    explicit DisallowedSymbolicDimensionsInPXLFcns(std::string const& aFcnName);
};

} // namespace Quorvel::cdr

namespace QV::xform {

class QV_XFORM_EXPORT SymbolicDimensionsConstraintsRegistrator
    : public FcnTransform<SymbolicDimensionsConstraintsRegistrator> {
public:
    using RelationMap = cdr::SymbolicSizeRelationMap;
    using MatrixTypes = std::vector<CG::StaticMatrixType*>;

    /// Makes the two empty relation maps in the pool of the coder context's IR context.
    SymbolicDimensionsConstraintsRegistrator(Services const* aServices,
                                             cdr::CtxCoder const* aCtxCoder);
    ~SymbolicDimensionsConstraintsRegistrator() override;

    /// Runs for a chart with symbolic dimensions in generated code, unless the chart implements a
    /// numeric-language function block; never without a chart.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCtxCoder);

    /// Collects the relations of one chart function; functions of other kinds are left alone.
    void processFcn(CG::Fcn* aFcn) const override;
    /// Hands both maps to the chart coder, also when they are empty.
    void finalize() const override;

    /// The relations that one expression gives, by its kind.
    void addConstraintsForExpr(CG::Expr* aExpr) const;
    /// The static matrix types of the operands, inputs and outputs, aligned with the operands;
    /// both empty when no operand has one.
    std::pair<MatrixTypes, MatrixTypes> getIOSymbolicSizes(CG::Expr* aExpr) const;
    /// The static matrix type of an operand, or null.
    CG::StaticMatrixType* getSymbolicSizes(CG::Expr* aExpr) const;
    /// Two operands of one shape: equal dimensions, or the known one's type for the result.
    void addConstraintsForBinaryPreservingSymbolicDimensions(CG::Expr* aExpr,
                                                             CG::StaticMatrixType* aLeft,
                                                             CG::StaticMatrixType* aRight) const;
    /// The two branches of a conditional have one shape.
    void addConstraintsForConditional(CG::ConditionalExpr* aExpr, MatrixTypes& aInputs) const;
    /// aFirst and aSecond are equal dimension by dimension; a vector counts as one column. With
    /// aRecord, aFirst becomes the type of aExpr.
    void addConstraintForSymbolicSizes(CG::Expr* aExpr, CG::StaticMatrixType* aFirst,
                                       CG::StaticMatrixType* aSecond, bool aRecord) const;
    /// The sizes of dimension aIndex of the two types; a vector has size 1 past its first.
    std::pair<CG::SymbolicSize*, CG::SymbolicSize*>
    createSymbolicSizes(int aLength1, int aLength2, int aIndex, CG::StaticMatrixType* aFirst,
                        CG::StaticMatrixType* aSecond) const;
    /// Records that two sizes are equal, keyed by the symbolic one or the one named first.
    void insertIntoEqualRelationMap(CG::SymbolicSize* aFirst, CG::SymbolicSize* aSecond) const;
    /// Records that aGreater is greater than aSmaller.
    void insertIntoGreaterThanRelationMap(CG::SymbolicSize* aGreater,
                                          CG::SymbolicSize* aSmaller) const;
    /// Adds aValue to the set of aKey.
    void put(RelationMap* aMap, CG::SymbolicSize* aKey, CG::SymbolicSize* aValue) const;
    /// Each dimension is greater than a constant subscript of it.
    void addSymbolicConstraintsForMatrixIndices(CG::MatrixSubExpr* aExpr,
                                                CG::StaticMatrixType const* aType) const;
    /// Each argument has the shape of the parameter that receives it.
    void addConstraintsForFcnCall(CG::CallExpr* aCall, MatrixTypes const& aInputs) const;
    void addConstraintsForMultiOutputFcnCall(CG::MultiOutputCallExpr* aCall,
                                             MatrixTypes const& aInputs,
                                             MatrixTypes const& aOutputs) const;
    /// Pairs parameter aVar with entry aIndex of aTypes, then moves aIndex on.
    void addConstraintsForVar(MatrixTypes const& aTypes, CG::Expr* aExpr, CG::Var* aVar,
                              unsigned& aIndex) const;
    /// Remembers a numeric-language callee that symbolic dimensions must not reach.
    void registerPXLFcn(CG::Fcn* aCallee) const;
    /// Whether the expression's kind gives no relation.
    bool skipExpr(CG::Expr* aExpr) const;

    /// Puts the identifier size of each size variable read in aRoot's tree in place of the read,
    /// and answers the variables' names; an empty set when a read is of some other variable, in
    /// which case the reads replaced before it stay replaced. A read at the root replaces aRoot.
    std::set<std::string> convertVarExprsToSymbolicSizes(CG::SymbolicSizeFactory& aFactory,
                                                         CG::Expr* aRoot) const;
    /// One read of that conversion: false when it reads a variable that is no size variable.
    bool swapDerefWithVarExprIfNeeded(CG::SymbolicSizeFactory& aFactory, CG::DerefExpr* aDeref,
                                      CG::Expr*& aRoot, std::set<std::string>& aNames) const;

private:
    cdr::CtxCoder const* fCtxCoder;
    CG::MemPool* fMemPool;
    /// Kept for the statement being walked only: operands are looked up in their own statement.
    mutable std::unordered_map<CG::Expr*, CG::StaticMatrixType*> fExprTypeMap;
    RelationMap* fEqualRelationMap;
    RelationMap* fGreaterThanRelationMap;
    mutable CG::Fcn* fPXLFcn = nullptr;
};

} // namespace QV::xform
