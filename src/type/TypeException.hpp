#pragma once
// The exception that the type tools throw where an expression cannot be typed at all: the node
// and the message, one class per message. It ends the run: every apply announces the end of its
// step and lets it pass.

#include "framework/Exceptions.hpp"
#include "qv_xform_export.hpp"
#include "type/TypeMessages.hpp"

#include <memory>

template <class M>
class QV_XFORM_EXPORT TypeException : public ITypeException {
public:
    TypeException(CG::Node* aNode, M const& aMessage) : fNode(aNode), fMessage(aMessage) {}
    /// A copy carries the node and the message, never the error information of the original.
    TypeException(TypeException const& aOther)
        : ITypeException(), fNode(aOther.fNode), fMessage(aOther.fMessage) {}
    TypeException& operator=(TypeException const&) = delete;

    std::unique_ptr<foundation::core::except::IInternalException> clone() const override {
        return std::make_unique<TypeException>(*this);
    }
    [[noreturn]] void rethrow() const override { throw TypeException(*this); }

    CG::Node* node() const override { return fNode; }
    resource_core::BaseMsgID const& messageId() const override { return fMessage; }

private:
    CG::Node* fNode;
    M fMessage;
};

// The instances that the type tools throw, defined once in the library so that every catcher
// sees the same classes.
#define QV_TYPE_EXCEPTION_INSTANCES(X)                                                             \
    X(Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext)                                     \
    X(Quorvel::TypeChecking::UnknownTypeInMatrixExpression)                                        \
    X(Quorvel::TypeChecking::IncompatibleMatrixShapes)                                             \
    X(Quorvel::TypeChecking::IncompatibleMatrixShapesToStaticExpand)                               \
    X(Quorvel::TypeChecking::ContextSensitiveConstantsCanOnlyBeUsedToRepresentDoubleValues)        \
    X(Quorvel::TypeChecking::ContextSensitiveConstantsMustBeNumericalConstants)                    \
    X(Quorvel::cdr::BothInputTypesToAnArithmeticOperatorCannotBeInferred)

#define QV_DECLARE_TYPE_EXCEPTION(M) extern template class TypeException<M>;
QV_TYPE_EXCEPTION_INSTANCES(QV_DECLARE_TYPE_EXCEPTION)
#undef QV_DECLARE_TYPE_EXCEPTION
