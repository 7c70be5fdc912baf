#pragma once
// What the custom-code service knows of the functions that custom code defines: the type that each
// parameter really has in the custom code, which may differ from the type under which the chart
// declares the parameter. The caller records these types, variable by variable; they live in the
// context of the variable and die with it.

namespace CG {
class Type;
class Var;
namespace transform {
class MajorityLoweringTools;
}
} // namespace CG

namespace Torvik {

class TorvikMgr {
public:
    /// Records the actual type of a custom-code function's parameter variable, replacing an
    /// earlier one.
    static void setParamType(CG::Var* aVar, CG::Type* aType);
    /// The actual type of the parameter variable: the one recorded, else the variable's own type;
    /// null for a null variable.
    static CG::Type* getParamType(CG::Var* aVar);
    /// The type in which custom code really holds a variable declared with aDeclared: custom
    /// code lays matrices out row-major.
    static CG::Type* getActualTypeForCustomCodeVar(CG::Type* aDeclared,
                                                   CG::transform::MajorityLoweringTools& aTools);
};

} // namespace Torvik
