// Assignments and calls. One rule decides whether a value of one type may go into a variable of
// another, for an assignment and for an argument alike; the assignment rules find the two types,
// and the call rules match the callee's function type against the call, argument by argument.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "custom_code/TorvikMgr.hpp"
#include "foundation/Assert.hpp"
#include "type/TypeMessages.hpp"
#include "type/TypeTools.hpp"

#include <string>

namespace QV::xform {

namespace {

/// The coder's role of a cache variable, which takes the type of whatever it is assigned to.
constexpr int kCacheVariableRole = 72;

/// A message of type checking without arguments.
resource_core::BaseMsgID typeCheckingMessage(char const* aIdentifier) {
    return {Quorvel::detail::kTypeChecking, aIdentifier, 0};
}

/// A message of type checking with one string argument.
resource_core::BaseMsgID typeCheckingMessage(char const* aIdentifier, char const* aText) {
    return Quorvel::detail::makeMessage(Quorvel::detail::kTypeChecking, aIdentifier,
                                        std::string(aText != nullptr ? aText : ""));
}

// A missing expression and one without a type both answer null here, so callers handle the two as
// one case.
CG::Type* typeOf(CG::Expr* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

// Kind 3 counts as unknown here and as a string in the two tests below, so a rule that treats
// strings on their own must also ask isBlockString. Null is not unknown.
bool isUnknown(CG::Type* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}

bool isBlockString(CG::Type* aType) { return aType != nullptr && aType->kind() == 3; }

bool isString(CG::Type* aType) {
    return aType != nullptr && (aType->kind() == 1 || aType->kind() == 3);
}

bool isStaticMatrix(CG::Type* aType) { return CG::StaticMatrixType::isa(aType); }

/// What may take a matrix from a custom-code call: an unknown type, a matrix or a pointer.
bool acceptsAMatrixFromCustomCode(CG::Type* aType) {
    // Without a type there is nothing that could take the matrix, so a position past the declared
    // inputs of a callee that is not variadic refuses it.
    if (aType == nullptr) return false;
    switch (aType->kind()) {
    case 2:
    case 3:
    case 8:
    case 9:
    case 12:
        return true;
    default:
        return false;
    }
}

bool equalsExactly(CG::Type* aA, CG::Type* aB) {
    // Two missing types are equal and a missing one differs from every present one; equals is
    // called only when both exist.
    if (aA == nullptr || aB == nullptr) return aA == aB;
    return aA->equals(aB);
}

/// The comparison of an argument with a parameter that the custom-code service typed: scope,
/// names, qualifiers and structure tags do not count.
bool equalsForCustomCode(CG::Type* aActual, CG::Type* aFormal) {
    if (aActual == nullptr || aFormal == nullptr) return aActual == aFormal;
    CG::TypeCmpOptions options;
    options.fScopeCmp = 1;
    options.fNameCmp = 1;
    options.fQualsCmp = 1;
    options.fStructTagCmp = 1;
    return aActual->equals(aFormal, options);
}

// Null for a type that is not a pointer.
CG::Type* pointeeOf(CG::Type* aType) {
    return CG::PointerType::isa(aType) ? static_cast<CG::PointerType*>(aType)->pointee() : nullptr;
}

// Zero for a type without a bit width, so that a comparison with a width such as 8 fails.
int numBitsOf(CG::Type* aType) {
    return CG::QuasiNumericType::isa(aType) ? static_cast<CG::QuasiNumericType*>(aType)->numBits()
                                            : 0;
}

bool isChar(CG::Type* aType) { return aType != nullptr && aType->kind() == 15; }

/// The operand of a cast, and of a cast of a cast: the value that the argument passes on.
CG::Expr* skipCasts(CG::Expr* aExpr) {
    // For a cast of a cast of x this ends at x; an expression that is no cast comes back
    // unchanged.
    CG::Expr* at = aExpr;
    while (CG::CastExpr::isa(at)) at = static_cast<CG::CastExpr*>(at)->expr();
    return at;
}

/// The callee's parameter variable at an input position; null past its declared inputs.
CG::Var* formalAt(CG::Fcn* aCallee, std::uint32_t aIndex) {
    // With two declared inputs, positions 0 and 1 have a variable and position 2 answers null,
    // which keeps the access below within bounds.
    if (aCallee == nullptr || aIndex >= static_cast<std::uint32_t>(aCallee->numInputs()))
        return nullptr;
    return aCallee->inputs()[aIndex];
}

/// The input type at a position of the callee's own function type; a variadic function type
/// passes the inputs beyond its declared ones as the last declared one.
CG::Type* ownInputTypeAt(CG::Fcn* aCallee, std::uint32_t aIndex) {
    CG::FcnType* own = aCallee != nullptr ? aCallee->fcnType() : nullptr;
    // The test for zero inputs also guards the last line, which takes the last element of the
    // list.
    if (own == nullptr || own->numInputs() == 0) return nullptr;
    // With two declared inputs, position 3 answers the type at position 1 when the function is
    // variadic and null when it is not.
    if (aIndex < own->numInputs()) return own->inputs()[aIndex];
    return CG::FcnType::IsVariadicT(own) ? own->inputs().back() : nullptr;
}

} // namespace

// Assignment between types.

CG::Type* QuorvelDomainTypeChecker::
    expectedOutputTypeForAnAssignmentOperationOrAParameterAssignmentBetweenTypes(
        CG::Type* aLhsBaseType, CG::Type* aRhsType, CG::Node* aNode, CG::Var* aVar) const {
    // The left type has to be settled by the caller. An inferred type may stand on the right only,
    // where it is accepted further down for an arithmetic left side.
    CG_ASSERT(!CG::InferredType::isa(aLhsBaseType));
    CG::Type* lhs = aLhsBaseType;
    CG::Type* rhs = aRhsType;
    // Pointers are stripped first, so a pointer to an unknown type is as undecided as the unknown
    // type itself. A block string is kept out of this exit because isUnknown holds for it too.
    // This comes before the equality test: two equal pointers to an unknown type answer unknown.
    if (isUnknown(CG::TypeTools::stripPointerRecursively(lhs)) && !isBlockString(lhs))
        return fTypeFactory.unknownType();
    // The value cannot be judged yet, so the left type is answered without a message.
    if (isUnknown(CG::TypeTools::stripPointerRecursively(rhs)) && !isBlockString(rhs)) return lhs;
    // From here on the two types differ, and none of the checks below has to accept an identical
    // pair.
    if (equalsExactly(lhs, rhs)) return lhs;
    // A block string on the left is decided completely here: kinds 1 and 3 may go into it, and any
    // other known type is an error.
    if (isBlockString(lhs)) {
        if (isString(rhs)) return lhs;
        return logErrorAndGetErrorType(aNode,
                                       typeCheckingMessage("TypeMismatchErrorExcpectString"));
    }
    // This stands before the matrix and complexity checks, so a pointer stored into a plain value
    // is reported under its own message and not as a failure of a later rule.
    if (!type::isaNonPxArrayPointerType(lhs) && type::isaNonPxArrayPointerType(rhs))
        return logErrorAndGetErrorType(
            aNode,
            typeCheckingMessage("AssignmentOperationCannotAssignPointerTypeToOtherBaseTypes"));
    // A matrix needs a matrix on the left, of a shape that the cast rules take as equal. A left
    // side for which isPxArray holds is exempt from both demands.
    if (CG::MatrixType::isa(rhs)) {
        if (!type::isPxArray(lhs)) {
            if (!CG::MatrixType::isa(lhs))
                return logErrorAndGetErrorType(
                    aNode, typeCheckingMessage("InvalidMatrixTypeInAssignment"));
            // The flag belongs to the variable being written or the parameter being filled.
            // Without a variable or a coder context the shapes are compared without tolerance.
            bool tolerance = aVar != nullptr && fCtxCoder != nullptr && fCtxCoder->fcnFlag52(aVar);
            if (!type::areShapesCastablyEqual(static_cast<CG::MatrixType*>(lhs),
                                              static_cast<CG::MatrixType*>(rhs), tolerance))
                return logErrorAndGetErrorType(
                    aNode, Quorvel::TypeChecking::InvalidShapeConversion(
                               type::cdr_string_from_shape(rhs), type::cdr_string_from_shape(lhs)));
        }
        if (CG::DynamicMatrixType::isa(rhs) && !CG::DynamicMatrixType::isa(lhs))
            return logErrorAndGetErrorType(aNode, typeCheckingMessage("IncompatibleDynamicMatrix"));
    }
    if (!type::areComplexitiesCompatibleForAssignment(lhs, rhs))
        return logErrorAndGetErrorType(aNode, typeCheckingMessage("IncompatibleComplexTypes"));
    // This exit stands after the complexity check, so such a left side is still refused when the
    // complexities do not go together.
    if (type::isPxArray(lhs)) return lhs;
    // A pair of pointers gets its final verdict in this block and never reaches the structure and
    // arithmetic rules below.
    if (CG::PointerType::isa(lhs) && CG::PointerType::isa(rhs)) {
        auto* lhsPointer = static_cast<CG::PointerType*>(lhs);
        auto* rhsPointer = static_cast<CG::PointerType*>(rhs);
        if (isInt8PointerPassedToPointerOfChar(lhsPointer, rhsPointer) ||
            arePointersCompatible(lhsPointer, rhsPointer))
            return lhs;
        return logErrorAndGetErrorType(aNode,
                                       Quorvel::TypeChecking::TypeMismatchErrorInAssignment());
    }
    // The shapes have passed the test above by now, so only the element types are still open.
    if (isStaticMatrix(lhs) && isStaticMatrix(rhs) &&
        isCompatibleInt8MatrixPassedToCharMatrix(static_cast<CG::MatrixType*>(lhs),
                                                 static_cast<CG::MatrixType*>(rhs)))
        return lhs;
    // One of the following pairings is enough. The arithmetic test looks through the outer type,
    // so a matrix and a scalar are judged by the same condition, their shapes having been dealt
    // with above.
    bool lhsArithmetic = type::isStrippedOffTypeArithmetic(lhs);
    if ((isStringOrPointerToChar(lhs) && isStringOrPointerToChar(rhs)) ||
        (lhsArithmetic && (type::isStrippedOffTypeArithmetic(rhs) || type::isPxArray(rhs))) ||
        areTypesCompatibleStructsOrCompatibleUnions(lhs, rhs) ||
        (CG::InferredType::isa(rhs) && lhsArithmetic) || type::isPxArray(rhs))
        return lhs;
    // The arguments run from source to target, the reverse of the other helpers here. An answer
    // ends the rule, so the general mismatch below is logged only when this helper finds nothing.
    if (CG::Type* conversionError = getErrorTypeIfTypeConversionHasError(rhs, lhs, aNode))
        return conversionError;
    return logErrorAndGetErrorType(aNode, Quorvel::TypeChecking::TypeMismatchErrorInAssignment());
}

// Assignments.

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAnAssignExpression(CG::AssignExpr* aExpr) {
    // The rule is shared with the colon assignment; the one step reserved for this node kind, the
    // retyping of cache variables, tests the kind itself.
    return expectedOutputTypeForAnAssignmentOperation(aExpr);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAColonAssignExpression(CG::Expr* aExpr) {
    CG::Type* rhsType = typeOf(aExpr->slot(1));
    if (!isUnknown(rhsType)) return expectedOutputTypeForAnAssignmentOperation(aExpr);
    // What the right-hand side will be is not known yet: the left-hand side decides alone.
    CG::Type* lhsType = typeOf(aExpr->slot(0));
    // A left side without a type gives the error type without a message from this rule.
    if (lhsType == nullptr) return fTypeFactory.errorType();
    if (isUnknown(lhsType)) return lhsType;
    // The left side is an address, so the value assigned has the type that the pointer leads to.
    if (CG::PointerType::isa(lhsType))
        return getPlainBaseTypeOf(static_cast<CG::PointerType*>(lhsType));
    return fTypeFactory.errorType();
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAnAssignmentOperation(CG::Expr* aExpr) {
    // Slot 0 holds the address written to and slot 1 the value. The left type is therefore
    // expected to be a pointer, and the value is compared with what it points at.
    CG::Expr* lhs = aExpr->slot(0);
    CG::Expr* rhs = aExpr->slot(1);
    CG::Type* lhsType = typeOf(lhs);
    CG::Type* rhsType = typeOf(rhs);
    bool customCode = fCtxCoder != nullptr && fCtxCoder->hasCustomCode();
    auto notAnAddress = [&] {
        // A message appears only when the chart has custom code; otherwise the error type is
        // answered silently.
        if (customCode)
            return logErrorAndGetErrorType(lhs, Quorvel::TypeChecking::CannotBeDereferenced());
        return fTypeFactory.errorType();
    };
    if (lhsType == nullptr) {
        // An error on the right already decides the result, so the left side gets no message on
        // top of it.
        if (CG::ErrorType::isa(rhsType)) return fTypeFactory.errorType();
        return notAnAddress();
    }
    // An operand in error passes the error on without a new message, which keeps one ill-typed
    // operand from raising a chain of them.
    if (CG::ErrorType::isa(lhsType) || CG::ErrorType::isa(rhsType)) return fTypeFactory.errorType();
    if (!CG::PointerType::isa(lhsType) && !isUnknown(lhsType)) return notAnAddress();

    // An unknown left side gives an unknown base type. It takes the short list of checks at the
    // end instead of the rule between types.
    CG::Type* baseType = CG::PointerType::isa(lhsType)
                             ? getPlainBaseTypeOf(static_cast<CG::PointerType*>(lhsType))
                             : fTypeFactory.unknownType();
    // Targets of strings are settled here, before the rule between types, and the message goes to
    // the right-hand side.
    if (type::isStringTypeOrMatrixOfStrings(baseType)) {
        if (isString(rhsType) || type::isPxArray(rhsType)) return baseType;
        return logErrorAndGetErrorType(rhs,
                                       typeCheckingMessage("AssignmentToStringExpectStringOnRhs"));
    }
    // String targets have left the method above, so a block string on the right can only be
    // meeting a target of another type.
    if (isBlockString(rhsType))
        return logErrorAndGetErrorType(
            lhs, typeCheckingMessage("AssignmentFromStringExpectStringOnLhs"));
    // This has to be asked here: the rule between types sees only the type of the right-hand side
    // and cannot tell that its value is a null constant.
    if (CG::PointerType::isa(baseType) && isExpressionRepresentsANullConstant(rhs)) return baseType;

    // A cache variable read on the right adopts the type of the target. If the target is a double
    // and the variable was an integer, the variable and the read both become double, and the rule
    // below then finds equal types.
    if (CG::AssignExpr::isa(aExpr) && CG::DerefExpr::isa(rhs)) {
        CG::Expr* read = static_cast<CG::DerefExpr*>(rhs)->expr();
        CG::Var* var = CG::VarExpr::isa(read) ? static_cast<CG::VarExpr*>(read)->var() : nullptr;
        cdr::VarInfo const* info =
            var != nullptr && fCtxCoder != nullptr ? fCtxCoder->getVarInfo(var) : nullptr;
        if (info != nullptr && info->getVarType() == kCacheVariableRole) {
            updateCacheVariableTypes(baseType, static_cast<CG::DerefExpr*>(rhs));
            // The local copy was taken before the retyping and would otherwise still hold the old
            // type.
            rhsType = baseType;
        }
    }

    if (!isUnknown(baseType)) {
        // The search covers the whole right-hand subtree, so a custom-code call nested inside a
        // larger expression is found too. The message is placed on the call itself.
        if (CG::MatrixType::isa(baseType))
            if (CG::Expr* call = type::getCallToCustomCodeFunctionInSubtree(rhs))
                return logErrorAndGetErrorType(
                    call, Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext());
        // The variable behind the left side is passed along only for its shape tolerance; messages
        // go to the right-hand side.
        return expectedOutputTypeForAnAssignmentOperationOrAParameterAssignmentBetweenTypes(
            baseType, rhsType, rhs,
            CG::ExprTools::getVarSkipRhsNoOp(lhs, CG::ExprTools::kVarItself));
    }
    // With an unknown target, a matrix or a fixed-point value that is not an integer is refused at
    // once. Any other value leaves the result unknown.
    if (CG::MatrixType::isa(rhsType))
        return logErrorAndGetErrorType(rhs,
                                       typeCheckingMessage("UnknownTypeOnLHSOfMatrixAssignment"));
    if (CG::FixptType::isa(rhsType) && type::isStrippedOffTypeANonIntegerFixpoint(rhsType))
        return logErrorAndGetErrorType(rhs,
                                       typeCheckingMessage("MixingFixpointAndValuesOfUnknownType"));
    return fTypeFactory.unknownType();
}

void QuorvelDomainTypeChecker::updateCacheVariableTypes(CG::Type* aType, CG::DerefExpr* aDeref) {
    // Three types have to stay in step: the variable has the type T, the reference to it is a
    // pointer to T, and reading through that reference gives T again. The operand must be a plain
    // variable reference, which the caller has tested.
    auto* deref = CG::Node::asserting_cast<CG::DerefExpr>(aDeref);
    auto* ref = CG::Node::asserting_cast<CG::VarExpr>(deref->expr());
    ref->var()->setType(aType);
    ref->setType(fTypeFactory.pointerType(aType));
    deref->setType(aType);
}

// Calls.

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACallExpression(CG::CallExpr* aCall) {
    // A math function type goes first. Only without one does a forward reference leave the call
    // untyped, with its arguments unchecked.
    CG::FcnType* fcnType = getQuorvelMathCallFunctionTypeIfItExists(aCall);
    if (fcnType == nullptr) {
        if (isAForwardReferencedFunctionCall(aCall)) return fTypeFactory.untypedType();
        fcnType = aCall->calleeFcnType();
    }
    CG::Fcn* callee = aCall->calleeFcnOrNull();
    // A sizeof call is answered before its arguments are matched, so their types play no part in
    // the result.
    if (fCtxCoder->isCustomCodeFcn(callee) && type::isSizeofCall(aCall))
        return fTypeFactory.targetUintType();

    CG::Type* matrixTypeIfStaticExpand = nullptr;
    // A callee whose parameters the custom-code service types is never expanded over a matrix.
    if (!fCtxCoder->fcnFlag53(callee))
        matrixTypeIfStaticExpand =
            type::getMatrixTypeIfCallRepresentsAStaticExpand(aCall, fcnType, fCtxCoder);
    bool expanded = matrixTypeIfStaticExpand != nullptr;

    // This must come before the next check, which asserts equal counts and reads the declared
    // inputs by the call's positions.
    if (fcnType->numInputs() != aCall->numInputs()) return fTypeFactory.errorType();
    if (areFunctionAndCallDoNotAgreeOnInputsAndOutputs(fcnType, aCall, expanded))
        return fTypeFactory.errorType();

    // A call has one value: the first output, or void for a function without outputs.
    CG::Type* result = fcnType->numOutputs() > 0 ? fcnType->outputs()[0] : fTypeFactory.voidType();
    if (!expanded) return result;
    CG_ASSERT(matrixTypeIfStaticExpand != nullptr);
    // An expanded call gives one result per element. For example, a function returning double,
    // expanded over a 3-by-4 matrix, yields a 3-by-4 matrix of double.
    return type::cdr_expand_type_to_matrix(result, matrixTypeIfStaticExpand);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMultiOutputCallExpression(
    CG::MultiOutputCallExpr* aCall) {
    if (isAForwardReferencedFunctionCall(aCall)) return fTypeFactory.untypedType();
    if (areFunctionAndCallDoNotAgreeOnInputsAndOutputs(aCall->calleeFcnType(), aCall))
        return fTypeFactory.errorType();
    // The call itself has no value, however many outputs the function has.
    return fTypeFactory.voidType();
}

CG::FcnType*
QuorvelDomainTypeChecker::getQuorvelMathCallFunctionTypeIfItExists(CG::CallExpr* aCall) const {
    // The factory is a handle on the context: a copy answers the same types.
    CG::TypeFactory types(fCtx);
    CG::Fcn* fcn = type::getMathFunctionIfItExists(fCtxCoder, aCall, &types);
    // Null tells the caller to go on with the callee's own function type.
    if (fcn == nullptr) return nullptr;
    CG::FcnType* mathFcnType = fcn->fcnType();
    // A call carries one result type, or none when it is untyped or void.
    std::uint32_t numResultTypes = aCall->isUntyped() || aCall->type()->kind() == 5 ? 0U : 1U;
    // There is no return in this branch. If the report comes back, the function type is still
    // answered, and the caller's own count test turns differing input counts into the error type.
    if (aCall->numInputs() != mathFcnType->numInputs() ||
        numResultTypes != mathFcnType->numOutputs())
        fServices->getErrorManager()->reportError(
            aCall, typeCheckingMessage("IncorrectNumberOfArgumentsToMathCall",
                                       type::getCalleeName(aCall)));
    CG_ASSERT(mathFcnType->numOutputs() == 1);
    return mathFcnType;
}

bool QuorvelDomainTypeChecker::areFunctionAndCallDoNotAgreeOnInputsAndOutputs(
    CG::FcnType* aFcnType, CG::CallExpr* aCall, bool aStaticExpand) const {
    // A function with several outputs may be called for a single value only when the checker was
    // built to ignore unused outputs.
    CG_ASSERT(fIgnoreUnusedFcnOutput || aFcnType->numOutputs() <= 1);
    return areFunctionAndCallDoNotAgreeOnInputs(aFcnType, aCall, aStaticExpand);
}

bool QuorvelDomainTypeChecker::areFunctionAndCallDoNotAgreeOnInputsAndOutputs(
    CG::FcnType* aFcnType, CG::MultiOutputCallExpr* aCall) const {
    // Single-output functions belong to the other overload. A function of three outputs called for
    // two fails this assertion.
    CG_ASSERT(aFcnType->numOutputs() >= 2 && aFcnType->numOutputs() == aCall->numOutputs());
    return areFunctionAndCallDoNotAgreeOnInputs(aFcnType, aCall, false);
}

bool QuorvelDomainTypeChecker::areFunctionAndCallDoNotAgreeOnInputs(CG::FcnType* aFcnType,
                                                                    CG::AbstractCallExpr* aCall,
                                                                    bool aStaticExpand) const {
    // The loop over the arguments runs to the call's count and indexes the function type's inputs,
    // so the counts must agree.
    CG_ASSERT(aFcnType->numInputs() == aCall->numInputs());
    return areActualParametersOfCallIncorrectlyTyped(aFcnType, aCall, aStaticExpand);
}

bool QuorvelDomainTypeChecker::areActualParametersOfCallIncorrectlyTyped(
    CG::FcnType* aFcnType, CG::AbstractCallExpr* aCall, bool aStaticExpand) const {
    CG::Fcn* callee = aCall->calleeFcn();
    bool customCode = fCtxCoder->hasCustomCode();
    bool customCodeCallee = fCtxCoder->isCustomCodeFcn(callee);
    // The custom-code service types the parameters, and they are compared more strictly.
    bool typedByCustomCode = fCtxCoder->fcnFlag53(callee);
    // Most findings are collected here and the loop goes on, so that later arguments get their
    // messages too; the checks that return true end the matching at once.
    bool illTyped = false;
    for (std::uint32_t i = 0; i < aCall->numInputs(); ++i) {
        CG::Expr* actual = aCall->input(i);
        CG::Type* actualType = typeOf(actual);
        CG::Type* formalType = aFcnType->inputs()[i];
        CG::Var* formal = formalAt(callee, i);
        // The mismatch is recorded against the type in the function type, before the next line may
        // replace it with the one from the custom-code service.
        checkDaskernFcnInportTypeMismatchInCalChart(aFcnType, aCall, formal, actual, formalType);
        if (typedByCustomCode) formalType = Torvik::TorvikMgr::getParamType(formal);

        if (!type::isTypeComplexScalarOrMatrix(actualType) &&
            type::isTypeComplexScalarOrMatrix(formalType)) {
            // A real argument does not widen to a complex parameter. The remaining checks still
            // run for this argument.
            logErrorAndGetErrorType(
                actual, typeCheckingMessage("FcnExpectsComplexInputData", callee->name()));
            illTyped = true;
        }
        if (CG::MatrixType::isa(formalType)) {
            // A cast has a known type of its own and would hide an operand whose type is still
            // unknown, so the test and the message look at the value beneath the casts.
            CG::Expr* passed = skipCasts(actual);
            if (isUnknown(typeOf(passed))) {
                logErrorAndGetErrorType(
                    passed, typeCheckingMessage("UnknownTypePassedToFcnExpectingMatrix"));
                return true;
            }
        }

        if (!typedByCustomCode) {
            // This is the callee's own declared type, which can differ from the function type
            // being matched when that one came from a math function.
            CG::Type* ownType = ownInputTypeAt(callee, i);
            if (customCode && actualType != nullptr && customCodeCallee &&
                CG::MatrixType::isa(actualType) && !acceptsAMatrixFromCustomCode(ownType)) {
                logErrorAndGetErrorType(actual,
                                        Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext());
                return true;
            }
            // An expanded call passes each element on its own.
            if (aStaticExpand) actualType = type::cdr_type_strip_off_matrix(actualType);
            // The parameter plays the left side of an assignment and the argument the right side;
            // the parameter variable supplies the shape tolerance.
            CG::Type* passed =
                expectedOutputTypeForAnAssignmentOperationOrAParameterAssignmentBetweenTypes(
                    formalType, actualType, actual, formal);
            if (CG::ErrorType::isa(passed)) illTyped = true;
            continue;
        }

        // The same demand as for other callees, but asked of the type that the service gave.
        if (customCode && customCodeCallee && CG::MatrixType::isa(actualType) &&
            !acceptsAMatrixFromCustomCode(formalType)) {
            logErrorAndGetErrorType(actual,
                                    Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext());
            return true;
        }
        if (CG::MatrixType::isa(formalType) && CG::MatrixType::isa(actualType)) {
            if (isCompatibleInt8MatrixPassedToCharMatrix(static_cast<CG::MatrixType*>(formalType),
                                                         static_cast<CG::MatrixType*>(actualType)))
                continue;
            // Only the elements are compared in this branch. The shapes are left to the comparison
            // and the assignment rule after it.
            CG::Type* actualBase = CG::TypeTools::baseType(actualType);
            CG::Type* formalBase = CG::TypeTools::baseType(formalType);
            bool compatible = CG::StructType::isa(actualBase) && CG::StructType::isa(formalBase)
                                  ? type::areStructTypesRowMajorCompatible(actualBase, formalBase)
                                  : areTypesCompatible(actualBase, formalBase);
            if (!compatible) {
                logErrorAndGetErrorType(actual,
                                        Quorvel::TypeChecking::TypeMismatchErrorInAssignment());
                return true;
            }
        } else if (CG::PointerType::isa(formalType) && actualType != nullptr) {
            // For a matrix of int32 passed to a pointer to int32, both sides reduce to int32 and
            // compare equal below. A pointer to a matrix is reduced to its elements as well.
            if (CG::MatrixType::isa(actualType)) {
                // A matrix passed for a pointer: its elements against what the pointer leads to.
                actualType = CG::TypeTools::stripMatrix(actualType);
                formalType = pointeeOf(formalType);
                if (CG::MatrixType::isa(formalType))
                    formalType = CG::TypeTools::stripMatrix(formalType);
                if (formalType != nullptr) {
                    if (CG::IntegerType::isa(actualType)) {
                        // Elements of 8 bits may stand for char whatever their sign, so this comes
                        // before the sign test.
                        if (isChar(formalType) && numBitsOf(actualType) == 8) continue;
                        // Integers of different sign are refused here, since an int32 matrix
                        // behind a pointer to uint32 would have its elements read under the wrong
                        // sign.
                        if (CG::IntegerType::isa(formalType) &&
                            static_cast<CG::IntegerType*>(formalType)->isSigned() !=
                                static_cast<CG::IntegerType*>(actualType)->isSigned()) {
                            logErrorAndGetErrorType(
                                actual, Quorvel::TypeChecking::TypeMismatchErrorInAssignment());
                            return true;
                        }
                    }
                    // A pointer to void takes a matrix of any element type.
                    if (formalType->kind() == 5) continue;
                }
            } else if (aStaticExpand) {
                actualType = type::cdr_type_strip_off_matrix(actualType);
            } else if (actualType->kind() == 1 &&
                       (type::isIntegerTypeOfTargetIntSize(pointeeOf(formalType)) ||
                        isChar(CG::TypeTools::baseType(formalType)))) {
                // A string of kind 1 may go to a pointer to char or to an integer of the target's
                // int size; no further comparison is made.
                continue;
            }
        } else if (aStaticExpand) {
            actualType = type::cdr_type_strip_off_matrix(actualType);
        }
        // Both types may have been reduced to elements by now. A difference in qualifiers alone
        // passes here, and other differences are put to the assignment rule.
        if (equalsForCustomCode(actualType, formalType)) continue;
        CG::Type* passed =
            expectedOutputTypeForAnAssignmentOperationOrAParameterAssignmentBetweenTypes(
                formalType, actualType, actual, formal);
        if (CG::ErrorType::isa(passed)) illTyped = true;
    }
    // A call without arguments never enters the loop and is well typed.
    return illTyped;
}

} // namespace QV::xform
