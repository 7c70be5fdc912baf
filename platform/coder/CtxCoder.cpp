/*
 * Keeps, for one compilation, what is known of functions, IR variables and chart variables in maps
 * keyed by pointer, and hands mementos from one transform to another. The set functions replace an
 * entry whole, while the register functions change only the role or kind, and the object or flags
 * they are given. Registering and the memento calls are const, so the maps they fill are mutable.
 * The remaining queries read these maps, the chart's object map, the coverage run time or the
 * scope of external prototypes.
 */
#include "coder/CtxCoder.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Node.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/ChartCoder.hpp"
#include "foundation/Assert.hpp"

#include <algorithm>
#include <iterator>

namespace QV::cdr {

namespace {

/// Function kinds whose functions hold the code of an action that the user wrote.
constexpr CdrFcnTypeEnum kActionKinds[] = {2,  3,  4,  5,  8,  9,  11, 19,
                                           20, 22, 31, 32, 88, 95, 96, 97};

/// Function sources whose code the user wrote; 5 is that of transitions.
constexpr FcnSource kUserCodeSources[] = {1, 2, 3, 4, 5};

/// Function kinds of the embedded numeric language.
constexpr CdrFcnTypeEnum kEpxKinds[] = {3, 4};

} // namespace

bool isUserCode(FcnSource aSource) {
    return std::find(std::begin(kUserCodeSources), std::end(kUserCodeSources), aSource) !=
           std::end(kUserCodeSources);
}

bool isAction(CdrFcnTypeEnum aKind) {
    return std::find(std::begin(kActionKinds), std::end(kActionKinds), aKind) !=
           std::end(kActionKinds);
}

// Kinds 3 and 4 are in kActionKinds too, so a function for which this holds also passes isAction.
bool isEpx(CdrFcnTypeEnum aKind) {
    return std::find(std::begin(kEpxKinds), std::end(kEpxKinds), aKind) != std::end(kEpxKinds);
}

// The global scope of aCtx is used at once to make the four child scopes, so the context must
// exist, with its global scope, before this object does.
CtxCoder::CtxCoder(CG::Ctx* aCtx, CodingSettings aSettings)
    : fCtx(aCtx), fSettings(aSettings), fContext(new ir::Context::Impl()),
      fExternalPrototypes(aCtx->globalScope()->createChild("external")),
      fHelperFcns(aCtx->globalScope()->createChild("helpers")),
      fPxArrayVars(aCtx->globalScope()->createChild("pxArrayVars")),
      fPxArrayFcns(aCtx->globalScope()->createChild("pxArrayFcns")) {}

CtxCoder::~CtxCoder() = default;

// The pointer leads into the map. It survives the insertion of other functions, but a later set or
// register call for the same function changes what it points to, and forgetFcnInfo leaves it
// dangling.
FcnInfo const* CtxCoder::getFcnInfo(CG::Fcn const* aFcn) const {
    auto it = fFcnInfos.find(aFcn);
    return it != fFcnInfos.end() ? &it->second : nullptr;
}

// Nothing of an earlier entry survives; to change the kind alone, use registerFcn.
void CtxCoder::setFcnInfo(CG::Fcn const* aFcn, FcnInfoSettings aSettings) {
    fFcnInfos.insert_or_assign(aFcn, FcnInfo(aSettings));
}

VariableInfo const* CtxCoder::getVariableInfo(ir::Variable const& aVariable) const {
    auto it = fVariableInfos.find(aVariable.impl());
    return it != fVariableInfos.end() ? &it->second : nullptr;
}

void CtxCoder::setVariableInfo(ir::Variable const& aVariable, VariableInfoSettings aSettings) {
    CG_ASSERT(aVariable);
    fVariableInfos.insert_or_assign(aVariable.impl(), VariableInfo(aSettings));
}

VarInfo const* CtxCoder::getVarInfo(CG::Var const* aVar) const {
    auto it = fVarInfos.find(aVar);
    return it != fVarInfos.end() ? &it->second : nullptr;
}

void CtxCoder::registerVar(CG::Var* aVar, int aRole) const {
    CG_ASSERT(aVar != nullptr);
    // A variable seen for the first time starts from default settings; a known one keeps its
    // entry, and added is not needed.
    auto [at, added] = fVarInfos.try_emplace(aVar, VarInfoSettings{});
    // VarInfo has no setters, so the settings are copied, changed and wrapped again. The message,
    // behaviour type and flags set earlier are carried over this way.
    VarInfoSettings settings = at->second.settings();
    settings.fVarType = aRole;
    at->second = VarInfo(std::move(settings));
}

void CtxCoder::registerVar(CG::Var* aVar, int aRole, ir::Object const& aObject) const {
    CG_ASSERT(aVar != nullptr);
    auto [at, added] = fVarInfos.try_emplace(aVar, VarInfoSettings{});
    VarInfoSettings settings = at->second.settings();
    settings.fVarType = aRole;
    // Unlike the overload without an object, this one overwrites the earlier object, even with an
    // empty one.
    settings.fObject = ir::Symbol(aObject);
    at->second = VarInfo(std::move(settings));
}

void CtxCoder::setVarInfo(CG::Var const* aVar, VarInfoSettings aSettings) {
    CG_ASSERT(aVar != nullptr);
    fVarInfos.insert_or_assign(aVar, VarInfo(std::move(aSettings)));
}

bool CtxCoder::isCustomCodeFcn(CG::Fcn const* aFcn) const {
    FcnInfo const* info = getFcnInfo(aFcn);
    return info != nullptr && info->settings().fIsCustomCodeFcn;
}

bool CtxCoder::fcnFlag49(CG::Fcn const* aFcn) const {
    FcnInfo const* info = getFcnInfo(aFcn);
    return info != nullptr && info->settings().fFlag49;
}

bool CtxCoder::fcnFlag50(CG::Fcn const* aFcn) const {
    FcnInfo const* info = getFcnInfo(aFcn);
    return info != nullptr && info->settings().fFlag50;
}

bool CtxCoder::fcnFlag53(CG::Fcn const* aFcn) const {
    FcnInfo const* info = getFcnInfo(aFcn);
    return info != nullptr && info->settings().fFlag53;
}

bool CtxCoder::fcnFlag58(CG::Fcn const* aFcn) const {
    FcnInfo const* info = getFcnInfo(aFcn);
    return info != nullptr && info->settings().fFlag58;
}

bool CtxCoder::fcnFlag52(CG::Var const* aVar) const {
    VarInfo const* info = getVarInfo(aVar);
    return info != nullptr && info->settings().fFlag52;
}

CG::Type* VarInfo::getBehaviorType(CG::Ctx*) const { return fSettings.fBehaviorType; }

void CtxCoder::registerFcn(CG::Fcn* aFcn, CdrFcnTypeEnum aKind) const {
    CG_ASSERT(aFcn != nullptr);
    FcnInfo const* known = getFcnInfo(aFcn);
    // An earlier entry supplies the other settings, so a function that had its source or flags set
    // before it is registered keeps them.
    FcnInfoSettings settings = known != nullptr ? known->settings() : FcnInfoSettings{};
    settings.fType = aKind;
    fFcnInfos.insert_or_assign(aFcn, FcnInfo(settings));
}

void CtxCoder::registerFcn(CG::Fcn* aFcn, CdrFcnTypeEnum aKind, bool aFlag1, bool aFlag2,
                           ir::Object const& aObject) const {
    // This call ensures that an entry exists, which is why the result of getFcnInfo below is
    // dereferenced without a test.
    registerFcn(aFcn, aKind);
    FcnInfoSettings settings = getFcnInfo(aFcn)->settings();
    settings.fRegistrationFlag1 = aFlag1;
    settings.fRegistrationFlag2 = aFlag2;
    settings.fObject = aObject;
    fFcnInfos.insert_or_assign(aFcn, FcnInfo(std::move(settings)));
}

SourceLocationInfo CtxCoder::getSourceLocation(CG::Node const* aNode) const {
    SourceLocationInfo info;
    CG::SourceLocation const* location = aNode != nullptr ? aNode->getLocation() : nullptr;
    if (location == nullptr) return info;
    // The span is filled in before the chart is consulted. Without a chart coder or chart, or with
    // an object id that the map lacks, the caller still gets the offset and length, with an empty
    // object.
    info.offset = location->fOffset;
    info.length = location->fLength;
    if (fChartCoder == nullptr) return info;
    // The local reference keeps the chart held while its object map is read below.
    ir::Chart chart = fChartCoder->getChart();
    if (!chart) return info;
    auto const& objects = chart->getObjectMap();
    if (auto it = objects.find(location->fObjectId); it != objects.end()) info.fObject = it->second;
    return info;
}

CG::Fcn* CtxCoder::getJitCoverageFcn(int aNumber) const {
    CG_ASSERT(fCoverageRuntime != nullptr);
    return fCoverageRuntime->getJitCoverageFcn(aNumber);
}

CG::Fcn* CtxCoder::getCoverageFcn(int aNumber) const {
    CG_ASSERT(fCoverageRuntime != nullptr);
    return fCoverageRuntime->getCoverageFcn(aNumber);
}

void CtxCoder::storeMemento(std::unique_ptr<xform::Memento> aMemento) const {
    CG_ASSERT(aMemento != nullptr);
    xform::Memento const& memento = *aMemento;
    // The key is the memento's own class, and fetchMemento looks for exactly that key. The cast in
    // the template overload relies on this match.
    fMementos.insert_or_assign(std::type_index(typeid(memento)), std::move(aMemento));
}

std::unique_ptr<xform::Memento> CtxCoder::fetchMemento(std::type_info const& aClass) const {
    auto it = fMementos.find(std::type_index(aClass));
    if (it == fMementos.end()) return nullptr;
    // Ownership moves out before the entry is erased, as erasing it first would destroy the
    // memento. A second fetch of the same class gives null until another is stored.
    std::unique_ptr<xform::Memento> memento = std::move(it->second);
    fMementos.erase(it);
    return memento;
}

CG::Fcn* CtxCoder::lookupExternalFcn(char const* aName,
                                     CG::FcnFlags::ExternalFcnMajorityModes aMode) const {
    using Mode = CG::FcnFlags::ExternalFcnMajorityModes;
    // Only the members of that name, from the scope's index: the rest of the scope is not read.
    for (CG::Symbol* symbol = fExternalPrototypes->findByName(aName); symbol != nullptr;
         symbol = symbol->nextSameName()) {
        if (!CG::Fcn::isa(symbol)) continue;
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        if (fcn->isCevalCall()) continue;
        // The first match in the chain wins. A function declared for Any serves every request, and
        // a request for Any takes a function of whatever layout; otherwise the two modes must be
        // equal, so one declared for the other layout is passed over.
        if (aMode == Mode::Any || fcn->majorityMode() == Mode::Any || fcn->majorityMode() == aMode)
            return fcn;
    }
    return nullptr;
}

} // namespace QV::cdr
