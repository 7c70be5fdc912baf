#pragma once
// Functions are constants. A function's parameters are the variables of its input/output scope,
// in that scope's order; its body, when it has one, is a control-flow graph.

#include "cg_ir/symbol/Const.hpp"
#include "foundation/Assert.hpp"

#include <cstdint>
#include <vector>

namespace CG {

class Cfg;
class FcnType;
class Scope;
class Var;

namespace Effect {
/// What the debugger is told of a function's calls; the values are named in EffectTools.hpp.
enum StatusEnum : std::uint8_t;
} // namespace Effect

/// What the IR knows a function to be.
enum class FcnKind : std::uint8_t {
    /// Defined in the IR.
    Ordinary = 0,
    /// An intrinsic of the IR, identified by its intrinsic id.
    Intrinsic = 1,
    /// A prototype of a function defined elsewhere, such as the run time's.
    ExternalPrototype = 2,
    /// A builtin of the target language.
    Builtin = 3,
    /// A library function of the IR, identified by its algorithm intrinsic.
    Library = 4,
};

namespace FcnFlags {
/// The layout in which an external function takes its matrices.
enum class ExternalFcnMajorityModes : std::uint8_t { ColumnMajor = 0, RowMajor = 1, Any = 2 };
} // namespace FcnFlags

class Fcn : public Const {
public:
    Fcn(Ctx* aCtx, char const* aName, Type* aType, Scope* aIoScope, Scope* aLocalScope);

    /// The function type, kept up to date with the parameters.
    FcnType* fcnType() const;
    Scope* ioScope() const { return fIoScope; }
    Scope* localScope() const { return fLocalScope; }
    /// The body; null for a prototype.
    Cfg* cfg() const { return fCfg; }
    void setCfg(Cfg* aCfg) { fCfg = aCfg; }

    std::vector<Var*> const& inputs() const { return fInputs; }
    std::vector<Var*> const& outputs() const { return fOutputs; }
    int numInputs() const { return static_cast<int>(fInputs.size()); }
    int numOutputs() const { return static_cast<int>(fOutputs.size()); }
    Type* inputType(int aIndex) const;
    Type* outputType(int aIndex) const;
    bool isInputVar(Var const* aVar) const;
    /// Appends a parameter to the input/output scope and to the function type.
    Var* addInput(char const* aName, Type* aType);
    Var* addOutput(char const* aName, Type* aType);
    /// Reads the parameters again from the input/output scope, whose variables are the function's
    /// parameters in order: the first aNumInputs are its inputs, the others its outputs. The
    /// function type then follows their present types.
    void adjustTypeBasedOnIoScope(int aNumInputs);
    /// Gives the function aType, whose inputs and then outputs must be the types of the variables
    /// of the input/output scope in their present order; those variables become its parameters.
    void setTypeRehash(FcnType* aType);

    FcnKind fcnKind() const { return fKind; }
    void setFcnKind(FcnKind aKind) { fKind = aKind; }
    /// The intrinsic id, for an intrinsic; the algorithm intrinsic, for a library function.
    int intrinsicId() const { return fIntrinsicId; }
    void setIntrinsicId(int aId) { fIntrinsicId = aId; }
    /// Who owns the function, as the IR numbers it; 0 unless set.
    int fcnOwnership() const { return fOwnership; }
    /// The ownership of functions whose calls get no guideline checks.
    static constexpr int kUncheckedOwnership = 1;
    void setFcnOwnership(int aOwnership) { fOwnership = aOwnership; }
    /// Without effects: its result depends on its inputs alone.
    bool isPure() const { return fPure; }
    void setPure(bool aPure) { fPure = aPure; }
    /// Its inputs are not written through.
    bool hasReadOnlyInputs() const { return fReadOnlyInputs; }
    void setReadOnlyInputs(bool aReadOnly) { fReadOnlyInputs = aReadOnly; }
    /// The debugger-effect status, carried for the later stages (EffectTools::setDebuggerEffect).
    Effect::StatusEnum debuggerEffect() const { return fDebuggerEffect; }
    void setDebuggerEffect(Effect::StatusEnum aStatus) { fDebuggerEffect = aStatus; }

    /// A custom-code function that simulation reaches through its evaluation wrapper; its calls
    /// are bound to the real function before the code runs.
    bool isCevalCall() const { return fCevalCall; }
    void setIsCevalCall(bool aCeval) { fCevalCall = aCeval; }
    /// A function of the target's template language, which generated code expands in place.
    bool isVek() const { return fVek; }
    void setIsVek(bool aVek) { fVek = aVek; }
    /// Attribute bits that the later stages read; the transforms only set them.
    std::uint32_t attributes() const { return fAttributes; }
    void addAttributes(std::uint32_t aBits) { fAttributes |= aBits; }
    FcnFlags::ExternalFcnMajorityModes majorityMode() const { return fMajority; }
    void setMajorityMode(FcnFlags::ExternalFcnMajorityModes aMode) { fMajority = aMode; }

    static bool isa(Symbol const* aSymbol) {
        return Const::isa(aSymbol) && static_cast<Const const*>(aSymbol)->form() == Form::Function;
    }
    /// The constant as a function; it must be one.
    static Fcn* cast(Const* aConst) {
        CG_ASSERT(isa(aConst));
        return static_cast<Fcn*>(aConst);
    }

private:
    /// Takes the parameters from the input/output scope: the first aNumInputs are the inputs.
    void readParameters(int aNumInputs);
    void refreshType();

    Scope* fIoScope;
    Scope* fLocalScope;
    Cfg* fCfg = nullptr;
    std::vector<Var*> fInputs;
    std::vector<Var*> fOutputs;
    FcnKind fKind = FcnKind::Ordinary;
    int fIntrinsicId = -1;
    int fOwnership = 0;
    bool fPure = false;
    bool fReadOnlyInputs = false;
    Effect::StatusEnum fDebuggerEffect{};
    bool fCevalCall = false;
    bool fVek = false;
    std::uint32_t fAttributes = 0;
    FcnFlags::ExternalFcnMajorityModes fMajority = FcnFlags::ExternalFcnMajorityModes::ColumnMajor;
};

/// The functions that the target language itself provides (FcnKind::Builtin). Functions are all
/// made as Fcn: this class only answers which of them are builtins.
class BuiltinFcn : public Fcn {
public:
    static bool isa(Symbol const* aSymbol) {
        return Fcn::isa(aSymbol) && static_cast<Fcn const*>(aSymbol)->fcnKind() == FcnKind::Builtin;
    }
};

} // namespace CG
