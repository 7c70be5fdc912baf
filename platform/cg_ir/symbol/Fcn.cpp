/*
 * Keeps three records of a function's parameters in step: the variables of its input/output scope,
 * the input and output vectors, and the function type. Adding a parameter appends one variable to
 * scope and vector, then rebuilds the type. Rereading takes the scope as the truth, refills both
 * vectors and then either rebuilds the type or installs a given one.
 */
#include "cg_ir/symbol/Fcn.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <algorithm>

namespace CG {

Fcn::Fcn(Ctx* aCtx, char const* aName, Type* aType, Scope* aIoScope, Scope* aLocalScope)
    : Const(aCtx, aName, aType, Form::Function), fIoScope(aIoScope), fLocalScope(aLocalScope) {
    if (fIoScope != nullptr) fIoScope->setOwner(this);
    if (fLocalScope != nullptr) fLocalScope->setOwner(this);
}

FcnType* Fcn::fcnType() const { return static_cast<FcnType*>(type()); }

Type* Fcn::inputType(int aIndex) const {
    CG_ASSERT(aIndex >= 0 && aIndex < numInputs());
    return fInputs[static_cast<std::size_t>(aIndex)]->type();
}

Type* Fcn::outputType(int aIndex) const {
    CG_ASSERT(aIndex >= 0 && aIndex < numOutputs());
    return fOutputs[static_cast<std::size_t>(aIndex)]->type();
}

bool Fcn::isInputVar(Var const* aVar) const {
    return std::find(fInputs.begin(), fInputs.end(), aVar) != fInputs.end();
}

Var* Fcn::addInput(char const* aName, Type* aType) {
    Var* var = ctx()->pool()->make<Var>(ctx(), ctx()->cgString(aName), aType);
    var->setRole(Var::Role::Input);
    // Needs an input/output scope. Inputs go in before the first output, because readParameters
    // splits by scope position and would count an input appended after an output on the wrong
    // side.
    fIoScope->append(var);
    fInputs.push_back(var);
    refreshType();
    return var;
}

Var* Fcn::addOutput(char const* aName, Type* aType) {
    Var* var = ctx()->pool()->make<Var>(ctx(), ctx()->cgString(aName), aType);
    var->setRole(Var::Role::Output);
    fIoScope->append(var);
    fOutputs.push_back(var);
    refreshType();
    return var;
}

void Fcn::adjustTypeBasedOnIoScope(int aNumInputs) {
    readParameters(aNumInputs);
    refreshType();
}

void Fcn::setTypeRehash(FcnType* aType) {
    CG_ASSERT(aType != nullptr);
    // Checked before anything changes, so that a refused type leaves the function as it was.
    std::vector<Type*> declared = aType->inputs();
    // The joined list hides where the inputs end: scope types A, B, C match both (A, B) to C and
    // (A) to (B, C). The input count passed to readParameters decides the split.
    declared.insert(declared.end(), aType->outputs().begin(), aType->outputs().end());
    std::vector<Type*> present;
    if (fIoScope != nullptr)
        for (Symbol* symbol : *fIoScope)
            if (Var::isa(symbol)) present.push_back(static_cast<Var*>(symbol)->type());
    bool const typeMatchesParameters = present == declared;
    CG_ASSERT(typeMatchesParameters);
    readParameters(static_cast<int>(aType->numInputs()));
    // aType itself is set, since refreshType would carry over the variadic flag of the old type.
    setType(aType);
}

void Fcn::readParameters(int aNumInputs) {
    CG_ASSERT(aNumInputs >= 0);
    fInputs.clear();
    fOutputs.clear();
    if (fIoScope != nullptr)
        for (Symbol* symbol : *fIoScope) {
            if (!Var::isa(symbol)) continue;
            auto* var = static_cast<Var*>(symbol);
            // numInputs() is the count taken so far, so both vectors must start empty. With three
            // variables and aNumInputs 2, the tests 0 < 2, 1 < 2 and 2 < 2 give two inputs and one
            // output.
            bool input = numInputs() < aNumInputs;
            var->setRole(input ? Var::Role::Input : Var::Role::Output);
            (input ? fInputs : fOutputs).push_back(var);
        }
    CG_ASSERT(numInputs() == aNumInputs);
}

void Fcn::refreshType() {
    std::vector<Type*> inputs;
    std::vector<Type*> outputs;
    for (Var* var : fInputs) inputs.push_back(var->type());
    for (Var* var : fOutputs) outputs.push_back(var->type());
    // A variadic function stays variadic as its declared parameters grow.
    setType(TypeFactory(ctx()).fcnType(inputs, outputs, FcnType::IsVariadicT(type())));
}

} // namespace CG
