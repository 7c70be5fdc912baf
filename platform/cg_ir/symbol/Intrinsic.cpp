#include "cg_ir/symbol/Intrinsic.hpp"

#include <utility>

namespace CG {

Intrinsic intrinsicFromName(std::string_view aName) {
    static constexpr std::pair<std::string_view, Intrinsic> kNames[] = {
        {"sin", Intrinsic::SIN},     {"cos", Intrinsic::COS},     {"tan", Intrinsic::TAN},
        {"asin", Intrinsic::ASIN},   {"acos", Intrinsic::ACOS},   {"atan", Intrinsic::ATAN},
        {"sinh", Intrinsic::SINH},   {"cosh", Intrinsic::COSH},   {"tanh", Intrinsic::TANH},
        {"exp", Intrinsic::EXP},     {"log", Intrinsic::LOG},     {"log10", Intrinsic::LOG10},
        {"sqrt", Intrinsic::SQRT},   {"ceil", Intrinsic::CEIL},   {"abs", Intrinsic::ABS},
        {"min", Intrinsic::MIN},     {"max", Intrinsic::MAX},     {"rem", Intrinsic::REM},
        {"floor", Intrinsic::FLOOR}, {"atan2", Intrinsic::ATAN2}, {"fmod", Intrinsic::FMOD},
        {"pow", Intrinsic::POW},     {"ldexp", Intrinsic::LDEXP}, {"labs", Intrinsic::LABS},
    };
    for (auto const& [name, id] : kNames)
        if (name == aName) return id;
    return Intrinsic::OTHER;
}

} // namespace CG
