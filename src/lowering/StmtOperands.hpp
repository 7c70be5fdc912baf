#pragma once
// The operands of the chart coder's statements, and the numbers that they carry: integer
// constants in their operand slots.

#include "cg_ir/base/Node.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/util_prim/FXPTools.hpp"
#include "foundation/Assert.hpp"

#include <cstdint>
#include <optional>

namespace QV::xform::lowering {

/// Operand aSlot of a statement; null when it has fewer.
inline CG::Expr* operandOf(CG::Node* aStmt, std::uint32_t aSlot) {
    return aSlot < aStmt->numSlots() ? aStmt->slot(aSlot) : nullptr;
}

/// The integer constant in operand aSlot; it must be a constant expression of an integer type.
inline CG::QuasiNumericConst* integerOperand(CG::Node* aStmt, std::uint32_t aSlot) {
    CG::ConstExpr* operand = CG::ConstExpr::cast(operandOf(aStmt, aSlot));
    CG_ASSERT(operand != nullptr);
    CG::Const* constant = operand->value();
    CG_ASSERT(CG::QuasiNumericConst::isa(constant) && CG::IntegerType::isa(constant->type()));
    return static_cast<CG::QuasiNumericConst*>(constant);
}

/// The value of that constant as an unsigned int or unsigned long; it must fit.
template <class T>
T unsignedOperand(CG::Node* aStmt, std::uint32_t aSlot) {
    std::optional<T> value =
        CG::FXPTools::dataValueToOptionalNative<T>(integerOperand(aStmt, aSlot)->fxpValue());
    if (!value) CG_FAIL("The value does not fit in the native type.");
    return *value;
}

} // namespace QV::xform::lowering
