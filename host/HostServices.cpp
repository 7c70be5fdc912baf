/*
 * Gives a compile run its host side: a list of diagnostics, notices of transforms, and answers to
 * lowering questions. The reporting methods append to one list in the order of the calls, with the
 * place already turned into text, and hasErrors and print read that list. The lowering service
 * answers from its tables of handlers, counters and variables, and builds initial value constants
 * and enumeration copies itself. Temporal counters have to be added before getTemporalCounter can
 * answer one.
 */
#include "host/HostServices.hpp"

#include "cg_ir/base/Node.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Utf.hpp"
#include "px/PxArray.hpp"

#include <algorithm>
#include <ostream>
#include <utility>
#include <variant>

namespace host {

namespace {

// The text is made when the diagnostic is recorded, so printing does not look at the node again. A
// null node gives an empty place, which format leaves out.
std::string placeOf(CG::Node const* aNode) {
    if (aNode == nullptr) return {};
    return std::string("node ") + aNode->className() + " #" + std::to_string(aNode->sequenceId());
}

std::string placeOf(QV::ir::Object const& aObject) {
    if (!aObject) return "chart object";
    return "object " + std::to_string(aObject->getTarid());
}

// Numbers are printed bare and both kinds of string in quotes, so the number 3 and the string "3"
// stay distinct in the output.
std::string argumentText(resource_core::BaseMsgID::Argument const& aArgument) {
    if (auto const* number = std::get_if<long>(&aArgument)) return std::to_string(*number);
    if (auto const* text = std::get_if<std::string>(&aArgument)) return "\"" + *text + "\"";
    return "\"" + foundation::utf16ToUtf8(std::get<std::u16string>(aArgument)) + "\"";
}

} // namespace

// Differs from reportError in the flag after the node; hasErrors counts both alike.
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

void CollectingErrorManager::reportErrorOnObject(QV::ir::Object const& aObject,
                                                 resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, placeOf(aObject), nullptr, false, aObject});
}

void CollectingErrorManager::reportWarningOnObject(QV::ir::Object const& aObject,
                                                   resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back(
        {Severity::Warning, aMessage, placeOf(aObject), nullptr, false, aObject});
}

// Each step puts the parent's name in front: for a datum t in state on of chart c, the name grows
// from t to on/t to c/on/t. A null object gives an empty name.
std::u16string CollectingErrorManager::getObjectFullName(QV::ir::Object const& aObject) {
    std::u16string name;
    // Up the containers to the chart.
    for (QV::ir::Object::Impl const* object = aObject.impl(); object != nullptr;
         object = object->fParent)
        name = object->getName() + (name.empty() ? u"" : u"/") + name;
    return name;
}

void CollectingErrorManager::reportErrorWithoutLocation(resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, {}});
}

void CollectingErrorManager::reportErrorOnChart(QV::ir::Chart const& aChart,
                                                resource_core::BaseMsgID const& aMessage) {
    std::string place = "chart";
    // A null chart leaves the plain word, since there is no name to add.
    if (aChart) place += " \"" + foundation::utf16ToUtf8(getChartFullName(aChart)) + "\"";
    fDiagnostics.push_back({Severity::Error, aMessage, std::move(place), nullptr, false, aChart});
}

std::u16string CollectingErrorManager::getChartFullName(QV::ir::Chart const& aChart) {
    return getObjectFullName(aChart);
}

void CollectingErrorManager::reportErrorOnContext(QV::ir::Context const& aContext,
                                                  resource_core::BaseMsgID const& aMessage) {
    fDiagnostics.push_back({Severity::Error, aMessage, "context", nullptr, false, aContext});
}

std::u16string CollectingErrorManager::getContextFullName(QV::ir::Context const& aContext) {
    return aContext ? aContext->getName() : std::u16string();
}

std::u16string CollectingErrorManager::getVarName(CG::Var* aVar) {
    if (aVar == nullptr || aVar->name() == nullptr) return {};
    return foundation::utf8ToUtf16(aVar->name());
}

std::int32_t HostLoweringService::inportMismatchValue14(CG::Expr* aActual) const {
    return aActual != nullptr ? static_cast<std::int32_t>(aActual->kind()) : 0;
}

// The same number that placeOf prints after the # for a node, or 0 without an expression.
std::uint64_t HostLoweringService::inportMismatchValue15(CG::Expr* aActual) const {
    return aActual != nullptr ? aActual->sequenceId() : 0;
}

// Warnings do not count, so a list that holds nothing else answers false.
bool CollectingErrorManager::hasErrors() const {
    return std::any_of(fDiagnostics.begin(), fDiagnostics.end(), [](Diagnostic const& aDiagnostic) {
        return aDiagnostic.fSeverity == Severity::Error;
    });
}

// A warning of component lang with identifier unused, arguments 3 and x, on a Var node numbered 12
// becomes: warning lang:unused(3, "x") at node Var #12. Without arguments the parentheses stay,
// empty.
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

// The callback's first argument tells a begin from an end. With no callback set, the notice is
// dropped.
void CallbackObserver::beginTransform(std::string const& aName) {
    if (fCallback) fCallback(true, aName);
}

void CallbackObserver::endTransform(std::string const& aName) {
    if (fCallback) fCallback(false, aName);
}

} // namespace host

namespace host {

namespace {

/// The constant of a scalar type for element i of the value.
CG::Const* elementConst(CG::ConstFactory const& aConstants, CG::Type* aType, pxArray const* aValue,
                        std::size_t aIndex) {
    // An index past the end reads as zero, so a scalar made from an empty array becomes 0.
    double real = aIndex < pxGetNumberOfElements(aValue) ? pxGetPr(aValue)[aIndex] : 0.0;
    double const* imag = pxGetPi(aValue);
    double imagPart =
        imag != nullptr && aIndex < pxGetNumberOfElements(aValue) ? imag[aIndex] : 0.0;
    // The cast drops any fraction: 2.7 selects the enumeration value 2.
    if (auto* enumeration = CG::EnumType::isa(aType) ? static_cast<CG::EnumType*>(aType) : nullptr)
        return aConstants.enumConst(enumeration, static_cast<std::int64_t>(real));
    // A complex constant is made of two constants of the base type; a value with no imaginary data
    // gets an imaginary part of 0. For the other types the imaginary part is ignored.
    if (CG::ComplexType::isa(aType)) {
        CG::Type* base = static_cast<CG::ComplexType*>(aType->unqualified())->base();
        return aConstants.complexConst(aType, aConstants.numericConst(base, real),
                                       aConstants.numericConst(base, imagPart));
    }
    CG_ASSERT(CG::QuasiNumericType::isa(aType));
    return aConstants.numericConst(aType, real);
}

} // namespace

// A type that is not a matrix takes the first element of the value. For a matrix, aType gives the
// base type and the storage order while the value gives the dimensions, so the constant's type can
// differ from aType.
CG::Const* HostLoweringService::createInitialValueConst(CG::Ctx* aCtx, CG::Scope* aScope,
                                                        QV::ir::Variable const&,
                                                        pxArray const* aValue,
                                                        CG::Type* aType) const {
    CG_ASSERT(aValue != nullptr && aType != nullptr);
    CG::ConstFactory constants(aCtx, aScope);
    if (!CG::MatrixType::isa(aType)) return elementConst(constants, aType, aValue, 0);
    auto* matrix = static_cast<CG::MatrixType*>(aType->unqualified());
    // The value's own dimensions; its elements come column by column.
    std::vector<std::uint64_t> dims(pxGetDimensions(aValue),
                                    pxGetDimensions(aValue) + pxGetNumberOfDimensions(aValue));
    CG::StaticMatrixType* type =
        CG::TypeFactory(aCtx).matrixType(matrix->base(), dims, matrix->isColumnMajor());
    std::size_t count = pxGetNumberOfElements(aValue);
    std::vector<CG::Const*> elements;
    elements.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The k-th element in the type's storage order, as a column-major index.
        std::size_t index = k;
        // Row-major storage needs the elements in another order than the value has them. For 2 by
        // 3, k = 1 has subscripts (0, 1) and index 0 + 1 * 2 = 2, and k = 3 has (1, 0) and index
        // 1; the whole order is 0, 2, 4, 1, 3, 5.
        if (!type->isColumnMajor()) {
            index = 0;
            std::size_t rest = k;
            std::size_t stride = 1;
            std::vector<std::size_t> subscripts(dims.size());
            // Splits k with the last dimension running fastest. No dimension is zero here, as the
            // value would then have no elements and the outer loop would not run.
            for (std::size_t d = dims.size(); d-- > 0;) {
                subscripts[d] = rest % dims[d];
                rest /= dims[d];
            }
            // The stride is multiplied by dims[d] before d moves on, so the first dimension has
            // stride 1 and the next one the size of the first.
            for (std::size_t d = 0; d < dims.size(); stride *= dims[d], ++d)
                index += subscripts[d] * stride;
        }
        elements.push_back(elementConst(constants, matrix->base(), aValue, index));
    }
    return constants.staticMatrixConst(type, std::move(elements));
}

void HostLoweringService::completeDeferredInit(CG::Cfg* aCfg, CG::Node* aStmt) const {
    // Recorded before the callback runs, so the callback finds the statement already in the list.
    fCompletions.push_back(aStmt);
    if (fCompletion) fCompletion(aCfg, aStmt);
}

// Handlers are found by the statement's kind, and a handler's answer is passed on as it is. Null
// also tells the caller that no handler is registered. The statement itself must not be null.
CG::Stmt* HostLoweringService::lowerDelegatedNode(CG::Cfg* aCfg, CG::Node* aStmt,
                                                  QV::cdr::CtxCoder const* aCoder) const {
    auto it = fDelegated.find(aStmt->kind());
    return it != fDelegated.end() ? it->second(aCfg, aStmt, aCoder) : nullptr;
}

// Answers the record's position among those of the same key pair: two records added under (7, 2)
// get 0 and 1. The getters take the keys the other way round, so these are read with aKey2 = 2 and
// then aKey1 = 7. Adding a record can move the earlier ones of that pair, so a reference from
// getTemporalCounter should not be kept across it.
std::uint32_t HostLoweringService::addTemporalCounter(std::uint32_t aKey1, std::uint32_t aKey2,
                                                      QV::TemporalCounterRecord aRecord) {
    std::vector<QV::TemporalCounterRecord>& records = fCounters[{aKey1, aKey2}];
    records.push_back(std::move(aRecord));
    return static_cast<std::uint32_t>(records.size() - 1);
}

QV::TemporalCounterRecord const&
HostLoweringService::getTemporalCounter(CG::Cfg* aCfg, std::uint32_t aKey2,
                                        std::uint32_t aKey1) const {
    std::vector<QV::TemporalCounterRecord> const& records = getTemporalCounters(aCfg, aKey2, aKey1);
    // The caller must know that the pair has a record; the first one added is the answer.
    CG_ASSERT(!records.empty());
    return records.front();
}

std::vector<QV::TemporalCounterRecord> const&
HostLoweringService::getTemporalCounters(CG::Cfg*, std::uint32_t aKey2, std::uint32_t aKey1) const {
    // Lets an unknown pair answer a reference that stays valid, without adding an entry to the
    // map.
    static std::vector<QV::TemporalCounterRecord> const sNone;
    auto it = fCounters.find({aKey1, aKey2});
    return it != fCounters.end() ? it->second : sNone;
}

// The flag stored with a variable limits it to simulation: with true it is legacy just when
// aCodingSimulation is set, with false in both cases. A variable that is not in the map is not
// legacy.
bool HostLoweringService::isLegacyVar(CG::Var const* aVar, bool aCodingSimulation) const {
    auto it = fLegacyVars.find(aVar);
    return it != fLegacyVars.end() && (aCodingSimulation || !it->second);
}

// Takes enumerations alone, as the assertion states. The copy has the same name, base type and
// members, in the same order, but belongs to aScope.
CG::Type* HostLoweringService::copyTypeToScope(CG::Type* aType, CG::Scope* aScope, bool) const {
    CG_ASSERT(CG::EnumType::isa(aType));
    auto* original = static_cast<CG::EnumType*>(aType);
    CG::EnumType* copy = CG::TypeFactory(original->ctx())
                             .enumType(original->name(), aScope, original->getBaseType());
    for (CG::Enumerator const& member : original->enumerators())
        copy->addEnumerator(member.fName, member.fValue);
    // Set after the members are in place, and skipped for an enumeration without members, which
    // has no element to name as default.
    if (!original->enumerators().empty()) copy->setDefaultElement(original->getDefaultElement());
    return copy;
}

} // namespace host
