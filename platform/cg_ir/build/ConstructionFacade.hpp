#pragma once
// The construction facades: one place to make typed expressions, statements and control flow in a
// function. Every operation takes the place in the library that makes the node, by default the
// caller's.
//
// SimpleConstructionFacade makes expressions, constants, types and locals. CoreConstructionFacade
// adds an insertion point: statements are appended there in order, and if and for open blocks of
// their own. Opened on a function with no position, it appends at the end of the body;
// beginControlFlowStack moves the insertion point before a statement until endControlFlowStack.

#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace CG {

class BasicBlockRegion;
class Cfg;
class Ctx;
class Edge;
class Fcn;
class IdxVal;
class IfRegion;
class InPort;
class Region;
class TypeChecker;
class SimpleConstructionFacade {
public:
    /// aTypeChecker null: the context's own.
    SimpleConstructionFacade(Fcn const* aFcn, TypeChecker* aTypeChecker,
                             MathModes const* aModes = nullptr);
    SimpleConstructionFacade(SimpleConstructionFacade const&) = delete;
    SimpleConstructionFacade& operator=(SimpleConstructionFacade const&) = delete;
    virtual ~SimpleConstructionFacade();

    Fcn* fcn() const { return fFcn; }
    Cfg* cfg() const { return fCfg; }
    Ctx* context() const { return fCtx; }
    NodeFactory& nodeFactory() const { return *fNodes; }
    ConstFactory const& constFactory() const { return fConsts; }
    TypeFactory const& typeFactory() const { return fTypes; }

    // Types.
    Type* boolT() const { return fTypes.boolType(); }
    Type* doubleT() const { return fTypes.doubleType(); }
    Type* singleT() const { return fTypes.singleType(); }
    Type* sint8T() const { return fTypes.sint8Type(); }
    Type* sint16T() const { return fTypes.sint16Type(); }
    Type* sint32T() const { return fTypes.sint32Type(); }
    Type* targetIntT() const { return fTypes.targetIntType(); }
    Type* targetUintT() const { return fTypes.targetUintType(); }

    // Constants.
    Const* boolC(bool aValue) const;
    Const* uint8C(std::uint64_t aValue) const;
    Const* uint32C(std::uint64_t aValue) const;
    Const* sint32C(std::int64_t aValue) const;
    Const* doubleC(double aValue) const;
    /// An index of the target's integer type.
    Const* indexC(std::int64_t aValue) const;
    Const* stringC(std::string_view aText) const;

    // Variables.
    /// A new variable in the function's local scope.
    Var* localV(std::string_view aName, Type* aType) const;

    // Expressions.
    Expr* varE(Var* aVar, Origin aOrigin = Origin::current()) const;
    /// The value of a variable, or the value at an address.
    Expr* derefE(Var* aVar, Origin aOrigin = Origin::current()) const;
    Expr* derefE(Expr* aAddress, Origin aOrigin = Origin::current()) const;
    Expr* constE(Const* aConst, Origin aOrigin = Origin::current()) const;
    Expr* numericConstE(Type* aType, double aValue, Origin aOrigin = Origin::current()) const;
    Expr* boolE(bool aValue, Origin aOrigin = Origin::current()) const;
    Expr* uint32E(std::uint64_t aValue, Origin aOrigin = Origin::current()) const;
    Expr* sint32E(std::int64_t aValue, Origin aOrigin = Origin::current()) const;
    Expr* targetIntE(std::int64_t aValue, Origin aOrigin = Origin::current()) const;
    Expr* targetUintE(std::uint64_t aValue, Origin aOrigin = Origin::current()) const;
    Expr* cloneE(Expr const* aExpr, Origin aOrigin = Origin::current()) const;

    Expr* assignE(Expr* aAddress, Expr* aValue, Origin aOrigin = Origin::current()) const;
    Expr* assignE(Var* aVar, Expr* aValue, Origin aOrigin = Origin::current()) const;
    Expr* addE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
               Origin aOrigin = Origin::current()) const;
    Expr* minusE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                 Origin aOrigin = Origin::current()) const;
    Expr* multiplyE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                    Origin aOrigin = Origin::current()) const;
    Expr* divisionE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                    Origin aOrigin = Origin::current()) const;
    Expr* moduloE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                  Origin aOrigin = Origin::current()) const;
    Expr* bitwiseAndE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                      Origin aOrigin = Origin::current()) const;
    Expr* bitwiseOrE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                     Origin aOrigin = Origin::current()) const;
    Expr* bitwiseXorE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                      Origin aOrigin = Origin::current()) const;
    Expr* shiftLeftE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                     Origin aOrigin = Origin::current()) const;
    Expr* equalE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                 Origin aOrigin = Origin::current()) const;
    Expr* notEqualE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                    Origin aOrigin = Origin::current()) const;
    Expr* lessThanE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                    Origin aOrigin = Origin::current()) const;
    Expr* lessThanEqualE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                         Origin aOrigin = Origin::current()) const;
    Expr* greaterThanE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                       Origin aOrigin = Origin::current()) const;
    Expr* greaterThanEqualE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                            Origin aOrigin = Origin::current()) const;
    Expr* logicalAndE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                      Origin aOrigin = Origin::current()) const;
    Expr* logicalOrE(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                     Origin aOrigin = Origin::current()) const;
    Expr* logicalNotE(Expr* aExpr, Origin aOrigin = Origin::current()) const;
    Expr* unaryMinusE(Expr* aExpr, Origin aOrigin = Origin::current()) const;
    /// ++aVar: the variable becomes one more.
    Expr* incOneE(Var* aVar, Origin aOrigin = Origin::current()) const;
    Expr* castE(Type* aType, Expr* aExpr, Origin aOrigin = Origin::current()) const;
    Expr* conditionalE(Expr* aCondition, Expr* aThen, Expr* aElse,
                       Origin aOrigin = Origin::current()) const;
    Expr* callE(Fcn* aFcn, std::span<Expr* const> aInputs,
                Origin aOrigin = Origin::current()) const;
    Expr* callE(Fcn* aFcn, std::initializer_list<Expr*> aInputs = {},
                Origin aOrigin = Origin::current()) const {
        return callE(aFcn, std::span<Expr* const>(aInputs.begin(), aInputs.size()), aOrigin);
    }
    Expr* multiOutputCallE(Fcn* aFcn, std::span<Expr* const> aInputs,
                           std::span<Expr* const> aOutputs,
                           Origin aOrigin = Origin::current()) const;
    /// The value of a member of a structure value, and the address of a member at an address.
    Expr* structMemberE(Expr* aStruct, int aField, Origin aOrigin = Origin::current()) const;
    Expr* structMemberRefE(Expr* aStructAddress, int aField,
                           Origin aOrigin = Origin::current()) const;
    /// The address of the member of that name; the structure must have it.
    Expr* structMemberRefE(Expr* aStructAddress, char const* aFieldName,
                           Origin aOrigin = Origin::current()) const;
    /// The value of an element of a matrix value, and the address of an element at an address.
    Expr* matrixElementE(Expr* aMatrix, std::span<Expr* const> aSubscripts,
                         Origin aOrigin = Origin::current()) const;
    Expr* matrixElementRefE(Expr* aMatrixAddress, std::span<Expr* const> aSubscripts,
                            Origin aOrigin = Origin::current()) const;
    Expr* matrixDimsValE(Expr* aMatrix, Origin aOrigin = Origin::current()) const;
    /// The complex value of two parts; typed by the checker when aType is null.
    Expr* complexE(Expr* aReal, Expr* aImag, Type* aType = nullptr,
                   Origin aOrigin = Origin::current()) const;
    /// aValue laid into the dimensions of the static matrix type aType when it is a matrix of
    /// other dimensions and aType's sizes are all known; aValue itself otherwise.
    Expr* maybeReshapeE(Expr* aValue, Type* aType, Origin aOrigin = Origin::current()) const;

    /// A new statement that evaluates the expression, not yet in the graph.
    ExprStmt* exprS(Expr* aExpr, Origin aOrigin = Origin::current()) const;

protected:
    /// Gives an operation the facade's overflow and rounding.
    Expr* withModes(Expr* aExpr) const;

    Fcn* fFcn;
    Cfg* fCfg;
    Ctx* fCtx;
    TypeFactory fTypes;
    ConstFactory fConsts;
    std::unique_ptr<NodeFactory> fNodes;
    /// The overflow and rounding of the operations and casts that the facade makes.
    MathModes fModes;
};

class CoreConstructionFacade : public SimpleConstructionFacade {
public:
    /// The two flags are reserved; no caller sets them.
    CoreConstructionFacade(Fcn const* aFcn, TypeChecker* aTypeChecker,
                           MathModes const* aModes = nullptr, bool aFlag1 = false,
                           bool aFlag2 = false);
    ~CoreConstructionFacade() override;

    /// Places a single-entry single-exit statement at the insertion point; answers it.
    Stmt* append(Stmt* aStmt) const;
    /// Appends a statement that evaluates the expression.
    Stmt* appendExprS(Expr* aExpr, Origin aOrigin = Origin::current()) const {
        return append(exprS(aExpr, aOrigin));
    }
    Stmt* appendCommentS(std::string_view aText, Origin aOrigin = Origin::current()) const;
    /// A call as an index value (cg_ir/build/IdxVal.hpp).
    IdxVal callIdxVal(Fcn* aFcn, std::initializer_list<IdxVal> aArgs,
                      Origin aOrigin = Origin::current()) const;

    /// Regions to be placed with Cfg::insertRegion, kept by the context: the statements, in order,
    /// and an if on the condition with the region of each branch (null for an empty branch).
    BasicBlockRegion* basicBlockR(std::initializer_list<Stmt*> aStmts) const;
    IfRegion* ifR(Expr* aCondition, Region* aThenRegion, Region* aElseRegion,
                  Origin aOrigin = Origin::current()) const;

    /// Opens a then-block; beginElse switches to the else-block, endIf closes both.
    IfStmt* beginIf(Expr* aCondition, Origin aOrigin = Origin::current());
    void beginElse();
    void endIf();
    /// Opens the body of for (index = start; index < end; index += step); endFor closes it.
    ForEntryStmt* beginFor(Expr* aIndexAddress, Expr* aStart, Expr* aEnd, Expr* aStep,
                           Origin aOrigin = Origin::current());
    void endFor();
    ForEntryStmt* beginCFor(Expr* aIndexAddress, Expr* aStart, Expr* aEnd, Expr* aStep,
                            Origin aOrigin = Origin::current()) {
        return beginFor(aIndexAddress, aStart, aEnd, aStep, aOrigin);
    }
    void endCFor() { endFor(); }

    /// Statements appended from now on go before the statement that owns aPort, in order.
    void beginControlFlowStack(InPort* aPort);
    /// Statements appended from now on go on aEdge, in order.
    void beginControlFlowStack(Edge* aEdge);
    void endControlFlowStack();

    /// The edge on which the next statement is placed.
    Edge* insertionEdge() const;

private:
    enum class Block : std::uint8_t { Position, Then, Else, Loop };
    struct Frame {
        Block fBlock;
        Edge* fEdge;
        Edge* fElseEdge;
    };
    std::vector<Frame> fStack;
};

} // namespace CG

namespace CG {

/// The facade of fixed-point code: what the core facade makes, with the modes of fixed-point
/// arithmetic given once.
class FixptConstructionFacade : public CoreConstructionFacade {
public:
    FixptConstructionFacade(Fcn const* aFcn, TypeChecker* aTypeChecker,
                            MathModes const* aModes = nullptr)
        : CoreConstructionFacade(aFcn, aTypeChecker, aModes) {}

    /// Gives the expression the verifier annotation of that kind, in place of any it had; the
    /// node reads it back as Node::vextralAnnotation.
    void annotateExprForVextral(Expr* aExpr, VextralAnnotationKind aKind) const {
        CG_ASSERT(aExpr != nullptr);
        aExpr->fVextralAnnotation = aKind;
    }
};

} // namespace CG
