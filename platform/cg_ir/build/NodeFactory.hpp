#pragma once
// Makes nodes in a graph and types them with a type checker (null: the context's own). Every
// operation takes the place in the library that makes the node, by default the caller's.

#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"

#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <span>

namespace CG {

class Cfg;
class Const;
class Ctx;
class Fcn;
class Type;
class TypeChecker;
class Var;

using Origin = std::source_location;

class NodeFactory {
public:
    NodeFactory(Cfg* aCfg, TypeChecker* aTypeChecker);

    Cfg* cfg() const { return fCfg; }
    Ctx* ctx() const { return fCtx; }
    TypeChecker* typeChecker() const { return fChecker; }

    /// An expression of any kind with the given operands. Without aType the type checker types it.
    Expr* expr(Op aOp, std::span<Expr* const> aOperands, Type* aType = nullptr,
               Origin aOrigin = Origin::current());
    Expr* expr(Op aOp, std::initializer_list<Expr*> aOperands, Type* aType = nullptr,
               Origin aOrigin = Origin::current()) {
        return expr(aOp, std::span<Expr* const>(aOperands.begin(), aOperands.size()), aType,
                    aOrigin);
    }
    /// A chart-language node (kinds 4000 to 4151).
    Expr* chartExpr(std::uint32_t aKind, std::span<Expr* const> aOperands, Type* aType = nullptr,
                    Origin aOrigin = Origin::current());
    SeseStmt* chartStmt(std::uint32_t aKind, std::span<Expr* const> aOperands,
                        Origin aOrigin = Origin::current());

    VarExpr* varExpr(Var* aVar, Origin aOrigin = Origin::current());
    ConstExpr* constExpr(Const* aConst, Origin aOrigin = Origin::current());
    DerefExpr* derefExpr(Expr* aAddress, Type* aType = nullptr, Origin aOrigin = Origin::current());
    NullExpr* nullExpr(Type* aType, Origin aOrigin = Origin::current());
    /// A definition of the variable that aAddress names, with no value: the chains count it as a
    /// write, and nothing is stored.
    VirtualAssignExpr* virtualAssignExpr(Expr* aAddress, Origin aOrigin = Origin::current());
    SizeofExpr* sizeofExpr(Type* aOfType, Origin aOrigin = Origin::current());
    CastExpr* castExpr(Type* aType, Expr* aExpr = nullptr, Origin aOrigin = Origin::current());
    MatrixStaticExpandExpr* matrixStaticExpandExpr(Type* aType, Expr* aExpr = nullptr,
                                                   Origin aOrigin = Origin::current());
    /// A matrix of type aType whose every element is aValue; aDims holds its dimension sizes.
    Expr* matrixExpandExpr(Expr* aValue, Expr* aDims, Type* aType,
                           Origin aOrigin = Origin::current());
    /// aMatrix's elements, in column-major order, laid into dimensions aDims of type aType.
    Expr* matrixReshapeValExpr(Expr* aMatrix, Expr* aDims, Type* aType,
                               Origin aOrigin = Origin::current());
    UnaryExpr* unaryExpr(Op aOp, Expr* aExpr, Type* aType = nullptr,
                         Origin aOrigin = Origin::current());
    BinaryExpr* binaryExpr(Op aOp, Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                           Origin aOrigin = Origin::current());
    BinaryExpr* notEqualExpr(Expr* aLhs, Expr* aRhs, Type* aType = nullptr,
                             Origin aOrigin = Origin::current()) {
        return binaryExpr(Op::NOT_EQUAL_EXPR, aLhs, aRhs, aType, aOrigin);
    }
    AssignExpr* assignExpr(Expr* aAddress, Expr* aValue, Type* aType = nullptr,
                           Origin aOrigin = Origin::current());
    ConditionalExpr* conditionalExpr(Expr* aCondition, Expr* aThen, Expr* aElse,
                                     Type* aType = nullptr, Origin aOrigin = Origin::current());
    CallExpr* callExpr(Fcn* aFcn, std::span<Expr* const> aInputs, Type* aType = nullptr,
                       Origin aOrigin = Origin::current());
    MultiOutputCallExpr* multiOutputCallExpr(Fcn* aFcn, std::span<Expr* const> aInputs,
                                             std::span<Expr* const> aOutputs,
                                             Origin aOrigin = Origin::current());
    StructMemberExpr* memberRefExpr(Expr* aStructAddress, int aField, Type* aType = nullptr,
                                    Origin aOrigin = Origin::current());
    StructMemberExpr* memberValExpr(Expr* aStruct, int aField, Type* aType = nullptr,
                                    Origin aOrigin = Origin::current());
    MatrixSubExpr* matrixRefExpr(Expr* aMatrixAddress, std::span<Expr* const> aSubscripts,
                                 Type* aType = nullptr, Origin aOrigin = Origin::current());
    MatrixSubExpr* matrixValExpr(Expr* aMatrix, std::span<Expr* const> aSubscripts,
                                 Type* aType = nullptr, Origin aOrigin = Origin::current());
    /// The address of dimension aIndex of a matrix: a subscript of its dimensions.
    MatrixSubExpr* matrixDimSizeRefExpr(Expr* aMatrixAddress, Expr* aIndex, Type* aType = nullptr,
                                        Origin aOrigin = Origin::current());
    /// The size of dimension aIndex of a matrix value.
    MatrixSubExpr* matrixDimSizeValExpr(Expr* aMatrix, Expr* aIndex, Type* aType = nullptr,
                                        Origin aOrigin = Origin::current());
    /// Whether any element of a matrix of conditions holds: a boolean.
    Expr* matrixAnyExpr(Expr* aMatrix, Origin aOrigin = Origin::current());
    /// The stored integer of a fixed-point value, as aContainerType (TypeFactory::containerType).
    StripExpr* stripExpr(Type* aContainerType, Expr* aExpr, Origin aOrigin = Origin::current());
    CheckExpr* checkExpr(int aCheckKind, Expr* aExpr, Type* aType = nullptr,
                         Origin aOrigin = Origin::current());

    ExprStmt* exprStmt(Expr* aExpr, Origin aOrigin = Origin::current());
    IfStmt* ifStmt(Expr* aCondition, Origin aOrigin = Origin::current());
    /// A merge (aOp MERGE_STMT) or a join (JOIN_STMT) of that many branches.
    MergeStmt* mergeStmt(std::uint32_t aNumInPorts, Origin aOrigin = Origin::current(),
                         Op aOp = Op::MERGE_STMT);
    SwitchStmt* switchStmt(Expr* aValue, std::span<std::int64_t const> aCaseValues,
                           Origin aOrigin = Origin::current());
    ForEntryStmt* forEntryStmt(Expr* aIndex, Expr* aStart, Expr* aEnd, Expr* aStep,
                               Origin aOrigin = Origin::current());
    ForExitStmt* forExitStmt(AbstractForEntryStmt* aEntry, Origin aOrigin = Origin::current());
    CommentStmt* commentStmt(char const* aText, Origin aOrigin = Origin::current());
    LiteralTextStmt* literalTextStmt(char const* aText, Origin aOrigin = Origin::current());
    /// A statement of any single-entry single-exit kind with the given operands.
    SeseStmt* seseStmt(Op aOp, std::span<Expr* const> aOperands,
                       Origin aOrigin = Origin::current());
    StartStmt* startStmt(Origin aOrigin = Origin::current());
    EndStmt* endStmt(Origin aOrigin = Origin::current());

    /// A copy of the node alone, with the same data and empty slots, detached.
    Node* cloneShallow(Node const* aNode, Origin aOrigin = Origin::current());
    /// A copy of the whole expression tree, detached.
    Expr* cloneDeep(Expr const* aExpr, Origin aOrigin = Origin::current());

private:
    Node* make(NodeClass const* aClass, std::uint32_t aNumSlots, std::uint32_t aNumIn,
               std::uint32_t aNumOut, Origin aOrigin);
    Expr* finish(Expr* aExpr, std::span<Expr* const> aOperands, std::uint32_t aFirstSlot,
                 Type* aType);

    Cfg* fCfg;
    Ctx* fCtx;
    TypeChecker* fChecker;
};

} // namespace CG
