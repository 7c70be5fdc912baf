/*
 * Checks that a type exception keeps its node and its message however it travels: thrown and
 * caught as one of its bases, cloned, or rethrown from a clone. The fixture builds one mismatch on
 * a real expression and a helper compares what arrives with it. The last test looks at the
 * messages alone, at their component and the order of their arguments.
 */
#include "type/TypeException.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "support/IrReader.hpp"
#include "type/TypeMessages.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>

namespace {

using StaticExpandMismatch =
    TypeException<Quorvel::TypeChecking::IncompatibleMatrixShapesToStaticExpand>;
using Foundation = foundation::core::except::Exception<foundation::core::except::IInternalException,
                                                       std::exception, void>;

struct TypeExceptions : ::testing::Test {
    CG::Ctx ctx;
    QvTest::IrReader reader{&ctx};
    CG::Fcn* fcn = reader.readFcn("double x;", "");
    CG::Expr* node = reader.readExpr(fcn, "x + 1");

    // Returns a new exception on each call; the positions 0 and 2 are what the helper later
    // expects as arguments.
    StaticExpandMismatch mismatch() const {
        return StaticExpandMismatch(
            node, Quorvel::TypeChecking::IncompatibleMatrixShapesToStaticExpand(0, 2));
    }
    /// The node, component, identifier and integer arguments that the exception carries.
    void expectCarried(ITypeException const& aException) const {
        // Compares addresses: the exception refers to the node and does not carry a copy of it.
        EXPECT_EQ(aException.node(), node);
        resource_core::BaseMsgID const& message = aException.messageId();
        EXPECT_EQ(message.component(), "Quorvel:TypeChecking");
        EXPECT_EQ(message.identifier(), "IncompatibleMatrixShapesToStaticExpand");
        // Guards the two indexed reads below. In a helper a failed assertion only returns from the
        // helper, not from the test.
        ASSERT_EQ(message.numArgs(), 2U);
        EXPECT_EQ(std::get<long>(message.arg(0)), 0);
        EXPECT_EQ(std::get<long>(message.arg(1)), 2);
    }
};

TEST_F(TypeExceptions, CarryTheirNodeAndMessageThroughEveryBaseTheyAreCaughtAs) {
    try {
        throw mismatch();
    } catch (ITypeException const& exception) {
        expectCarried(exception);
    }
    // The same exception must be catchable by handlers that know only the standard library, the
    // foundation's exception template or its interface.
    EXPECT_THROW(throw mismatch(), std::exception);
    EXPECT_THROW(throw mismatch(), Foundation);
    EXPECT_THROW(throw mismatch(), foundation::core::except::IInternalException);
}

TEST_F(TypeExceptions, ClonesAndRethrownCopiesKeepNodeAndMessage) {
    StaticExpandMismatch original = mismatch();
    std::unique_ptr<foundation::core::except::IInternalException> clone = original.clone();
    // The clone comes back as a pointer to the interface; the cast succeeds only if the full
    // dynamic type was kept.
    auto const* copy = dynamic_cast<StaticExpandMismatch const*>(clone.get());
    ASSERT_NE(copy, nullptr);
    expectCarried(*copy);
    try {
        copy->rethrow();
    } catch (StaticExpandMismatch const& rethrown) {
        expectCarried(rethrown);
        // What is caught is a new object, so it does not depend on the lifetime of the clone.
        EXPECT_NE(&rethrown, copy);
    }
}

TEST_F(TypeExceptions, MessagesTakeTheirArgumentsInTheOrderOfTheirParameters) {
    // The arguments differ in their C++ type, a literal and a std::string, yet both are stored as
    // std::string.
    Quorvel::TypeChecking::InvalidShapeConversion conversion("[2 3]", std::string("scalar"));
    EXPECT_EQ(conversion.identifier(), "InvalidShapeConversion");
    ASSERT_EQ(conversion.numArgs(), 2U);
    EXPECT_EQ(std::get<std::string>(conversion.arg(0)), "[2 3]");
    EXPECT_EQ(std::get<std::string>(conversion.arg(1)), "scalar");
    Quorvel::cdr::BothInputTypesToAnArithmeticOperatorCannotBeInferred both;
    EXPECT_EQ(both.component(), "Quorvel:cdr");
    EXPECT_EQ(both.numArgs(), 0U);
}

} // namespace
