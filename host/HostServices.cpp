#include "host/HostServices.hpp"

#include "cg_ir/base/Node.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Utf.hpp"

#include <algorithm>
#include <ostream>
#include <variant>

namespace host {

namespace {

std::string placeOf(CG::Node const* aNode) {
    if (aNode == nullptr) return {};
    return std::string("node ") + aNode->className() + " #" + std::to_string(aNode->sequenceId());
}

std::string argumentText(resource_core::BaseMsgID::Argument const& aArgument) {
    if (auto const* number = std::get_if<long>(&aArgument)) return std::to_string(*number);
    if (auto const* text = std::get_if<std::string>(&aArgument)) return "\"" + *text + "\"";
    return "\"" + foundation::utf16ToUtf8(std::get<std::u16string>(aArgument)) + "\"";
}

} // namespace

void CollectingErrorManager::logError(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, placeOf(aNode), aNode, true});
}

void CollectingErrorManager::reportError(CG::Node* aNode,
                                         resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, placeOf(aNode), aNode});
}

void CollectingErrorManager::reportWarning(CG::Node* aNode,
                                           resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Warning, aMessage, placeOf(aNode), aNode});
}

void CollectingErrorManager::reportError(QV::ir::Object const&,
                                         resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, "chart object"});
}

void CollectingErrorManager::reportWarning(QV::ir::Object const&,
                                           resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Warning, aMessage, "chart object"});
}

void CollectingErrorManager::reportError(resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, {}});
}

void CollectingErrorManager::reportErrorOnChart(QV::ir::Chart const&,
                                                resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, "chart"});
}

std::u16string CollectingErrorManager::getVarName(CG::Var* aVar) {
    if (aVar == nullptr || aVar->name() == nullptr) return {};
    return foundation::utf8ToUtf16(aVar->name());
}

std::int32_t HostLoweringService::inportMismatchValue14(CG::Expr* aActual) const {
    return aActual != nullptr ? static_cast<std::int32_t>(aActual->kind()) : 0;
}

std::uint64_t HostLoweringService::inportMismatchValue15(CG::Expr* aActual) const {
    return aActual != nullptr ? aActual->sequenceId() : 0;
}

bool CollectingErrorManager::hasErrors() const {
    return std::any_of(fDiagnostics.begin(), fDiagnostics.end(), [](Diagnostic const& aDiagnostic) {
        return aDiagnostic.fSeverity == Severity::Error;
    });
}

std::string CollectingErrorManager::format(Diagnostic const& aDiagnostic) {
    std::string text = aDiagnostic.fSeverity == Severity::Error ? "error " : "warning ";
    text += aDiagnostic.fMessage.component() + ":" + aDiagnostic.fMessage.identifier() + "(";
    for (std::size_t i = 0; i < aDiagnostic.fMessage.numArgs(); ++i)
        text += (i != 0 ? ", " : "") + argumentText(aDiagnostic.fMessage.arg(i));
    text += ")";
    if (!aDiagnostic.fPlace.empty()) text += " at " + aDiagnostic.fPlace;
    return text;
}

void CollectingErrorManager::print(std::ostream& aOut) const {
    for (Diagnostic const& diagnostic : fDiagnostics) aOut << format(diagnostic) << '\n';
}

void CallbackObserver::beginTransform(std::string const& aName) {
    if (fCallback) fCallback(true, aName);
}

void CallbackObserver::endTransform(std::string const& aName) {
    if (fCallback) fCallback(false, aName);
}

} // namespace host
