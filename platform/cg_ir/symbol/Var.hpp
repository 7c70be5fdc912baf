#pragma once

#include "cg_ir/symbol/Symbol.hpp"

#include <cstdint>

namespace CG {

class Type;

/// Flags of a variable.
enum VarFlag : std::uint32_t {
    /// The variable counts the open activations of the functions of a call cycle.
    kCycleCounterVarFlag = 0x200000,
};

class Var : public Symbol {
public:
    Var(Ctx* aCtx, char const* aName, Type* aType)
        : Symbol(aCtx, SymbolKind::Var, aName), fType(aType) {}

    Type* type() const { return fType; }
    void setType(Type* aType) { fType = aType; }
    std::uint32_t flags() const { return fFlags; }
    void overwriteAllFlags(std::uint32_t aFlags) { fFlags = aFlags; }

    /// A parameter of the function whose input/output scope holds it.
    bool isInput() const { return fRole == Role::Input; }
    bool isOutput() const { return fRole == Role::Output; }
    bool isStatic() const { return fStatic; }
    void setIsStatic(bool aStatic) { fStatic = aStatic; }
    bool isReadOnlyAndConstInC() const { return fReadOnly; }
    void setReadOnlyAndConstInC(bool aReadOnly) { fReadOnly = aReadOnly; }

    enum class Role : std::uint8_t { Plain, Input, Output };
    Role role() const { return fRole; }
    void setRole(Role aRole) { fRole = aRole; }

    static bool isa(Symbol const* aSymbol) {
        return aSymbol != nullptr && aSymbol->symbolKind() == SymbolKind::Var;
    }

private:
    Type* fType;
    std::uint32_t fFlags = 0;
    Role fRole = Role::Plain;
    bool fStatic = false;
    bool fReadOnly = false;
};

} // namespace CG
