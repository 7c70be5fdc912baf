#include "cg_ir/transform/TypeLowering.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Node.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ScopeTreeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Symbol.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTable.hpp"
#include "foundation/Assert.hpp"
#include "foundation/MemPool.hpp"

#include <cstddef>
#include <vector>

namespace CG {

namespace {

/// Yields a replacement with its insides lowered by the lowering that made the builder. The
/// lowering knows its own builders and follows them without calling create.
class RebuildingTypeBuilder : public TypeBuilder {
public:
    RebuildingTypeBuilder(TypeLowering* aLowering, Type* aReplacement, bool aLowerInsides)
        : fLowering(aLowering), fReplacement(aReplacement), fLowerInsides(aLowerInsides) {}
    Type* create() override {
        return fLowerInsides ? fLowering->rebuilt(fReplacement) : fReplacement;
    }
    int id() const override { return 2; }
    Scope* scope() const override { return fReplacement->scope(); }
    void bindTemplateActuals(TemplateActuals const&) override {}

    TypeLowering* lowering() const { return fLowering; }
    Type* replacement() const { return fReplacement; }
    bool lowersInsides() const { return fLowerInsides; }

private:
    TypeLowering* fLowering;
    Type* fReplacement;
    bool fLowerInsides;
};

bool isDeclaredAggregate(Type const* aType) {
    return AggregateType::isa(aType) && aType->unqualified() == aType;
}

/// Calls aVisit with each type directly inside aType, in a fixed order: the unqualified type of
/// a qualified one, the pointee, the element type, the inputs then the outputs, the fields.
template <class Visit>
void forEachInside(Type* aType, Visit&& aVisit) {
    if (aType->unqualified() != aType) {
        aVisit(aType->unqualified());
        return;
    }
    if (auto* pointer = PointerType::isa(aType) ? static_cast<PointerType*>(aType) : nullptr) {
        if (!pointer->isOpaque()) aVisit(pointer->pointee());
    } else if (MatrixType::isa(aType)) {
        aVisit(static_cast<MatrixType*>(aType)->base());
    } else if (ComplexType::isa(aType)) {
        aVisit(static_cast<ComplexType*>(aType)->base());
    } else if (FcnType::isa(aType)) {
        auto* fcn = static_cast<FcnType*>(aType);
        for (Type* input : fcn->inputs()) aVisit(input);
        for (Type* output : fcn->outputs()) aVisit(output);
    } else if (AggregateType::isa(aType)) {
        auto* aggregate = static_cast<AggregateType*>(aType);
        for (int i = 0; i < aggregate->numFields(); ++i) aVisit(aggregate->fieldType(i));
    }
}

} // namespace

TypeLowering::LoweredTypesMap* TypeLowering::LoweredTypesMap::internal() {
    auto* map = new LoweredTypesMap();
    map->fInternal = true;
    return map;
}

Type* TypeLowering::LoweredTypesMap::find(Type const* aType) const {
    auto it = fLowered.find(aType);
    return it != fLowered.end() ? it->second : nullptr;
}

TypeLowering::TypeLowering(Ctx* aCtx, MemPool* aPool, LoweredTypesMap* aMap,
                           AllowLoweringLoweredTypes aAllowLoweringLoweredTypes)
    : fCtx(aCtx), fPool(aPool), fMap(aMap),
      fAllowLoweringLoweredTypes(static_cast<bool>(aAllowLoweringLoweredTypes)) {
    CG_ASSERT(aCtx != nullptr);
    if (fMap == nullptr) fMap = LoweredTypesMap::internal();
    if (fMap->isInternal()) fOwnedMap.reset(fMap);
}

TypeLowering::~TypeLowering() = default;

Type* TypeLowering::lowerFunctionTypeInput(FcnType*, std::uint32_t, Type* aLoweredInput) {
    return aLoweredInput;
}

MemPool* TypeLowering::pool() const { return fPool != nullptr ? fPool : fCtx->pool(); }

namespace {

template <class T>
TypeBuilder* rebuildingBuilder(TypeLowering* aLowering, T* aReplacement, bool aLowerInsides) {
    if (aReplacement == nullptr) return nullptr;
    return aLowering->pool()->make<RebuildingTypeBuilder>(aLowering, aReplacement, aLowerInsides);
}

} // namespace

TypeBuilder* TypeLowering::lower(DynamicMatrixType* aReplacement) {
    return rebuildingBuilder(this, aReplacement, fAllowLoweringLoweredTypes);
}
TypeBuilder* TypeLowering::lower(StaticMatrixType* aReplacement) {
    return rebuildingBuilder(this, aReplacement, fAllowLoweringLoweredTypes);
}
TypeBuilder* TypeLowering::lower(StructType* aReplacement) {
    return rebuildingBuilder(this, aReplacement, fAllowLoweringLoweredTypes);
}
TypeBuilder* TypeLowering::lower(ClassType* aReplacement) {
    return rebuildingBuilder(this, aReplacement, fAllowLoweringLoweredTypes);
}
TypeBuilder* TypeLowering::lower(UnionType* aReplacement) {
    return rebuildingBuilder(this, aReplacement, fAllowLoweringLoweredTypes);
}

/// One settling of the types reachable from a type that is not lowered yet. The graph has a node
/// per type to rebuild and an edge per type inside it; its cycles pass through aggregates, the
/// only types that can be declared before their insides exist.
class TypeLowering::Run {
public:
    explicit Run(TypeLowering& aOwner) : fOwner(aOwner) {}

    /// How a type met lowers: to a settled type, or to whatever rebuilding fRebuild gives.
    struct Resolution {
        Type* fFinal = nullptr;
        Type* fRebuild = nullptr;
    };

    Resolution resolve(Type* aType) {
        if (Type* known = fOwner.fMap->find(aType)) return {known, nullptr};
        auto cached = fResolved.find(aType);
        if (cached != fResolved.end()) return cached->second;
        Resolution resolution = replacementOf(aType);
        fResolved.emplace(aType, resolution);
        fResolvedOrder.push_back(aType);
        return resolution;
    }

    /// Finds every type that rebuilding aTarget needs and that is not settled yet.
    void explore(Type* aTarget) {
        if (isSettled(aTarget)) return;
        addNode(aTarget);
        for (std::size_t next = 0; next < fNodes.size(); ++next) {
            Type* type = fNodes[next].fType;
            fNodes[next].fFirstEdge = fEdges.size();
            forEachInside(type, [&](Type* aInside) {
                Resolution resolution = resolve(aInside);
                fEdges.push_back({aInside, resolution});
                if (resolution.fRebuild != nullptr && !isSettled(resolution.fRebuild) &&
                    !fIndex.contains(resolution.fRebuild))
                    addNode(resolution.fRebuild);
            });
            fNodes[next].fEndEdge = fEdges.size();
        }
    }

    /// Decides which nodes change, builds their new forms and records every type resolved.
    void settle() {
        markChanged();
        TypeFactory factory(fOwner.fCtx);
        for (Node& node : fNodes) {
            if (!node.fChanged) {
                fOwner.fRebuilt[node.fType] = node.fType;
            } else if (isDeclaredAggregate(node.fType)) {
                Type* declared = declareLike(factory, node.fType);
                fOwner.fRebuilt[node.fType] = declared;
                fOwner.fRebuilt[declared] = declared;
                fOwner.fMap->insert(declared, declared);
            }
        }
        buildChangedNonAggregates(factory);
        for (Node& node : fNodes) {
            if (!node.fChanged || !isDeclaredAggregate(node.fType)) continue;
            auto* original = static_cast<AggregateType*>(node.fType);
            auto* declared = static_cast<AggregateType*>(fOwner.fRebuilt[original]);
            for (std::size_t e = node.fFirstEdge; e < node.fEndEdge; ++e)
                declared->addField(original->fieldName(static_cast<int>(e - node.fFirstEdge)),
                                   loweredInside(fEdges[e]));
        }
        for (Type* type : fResolvedOrder) {
            Resolution const& resolution = fResolved[type];
            fOwner.fMap->insert(type, resolution.fFinal != nullptr
                                          ? resolution.fFinal
                                          : fOwner.fRebuilt.at(resolution.fRebuild));
        }
    }

private:
    struct Edge {
        Type* fInside;
        Resolution fResolution;
    };
    struct Node {
        Type* fType = nullptr;
        std::size_t fFirstEdge = 0;
        std::size_t fEndEdge = 0;
        /// The nodes that have this one inside them.
        std::vector<std::size_t> fUsers;
        bool fChanged = false;
        /// For the ordered build: 1 while its insides are built, 2 once it is built.
        unsigned char fBuildState = 0;
    };

    Resolution replacementOf(Type* aType) {
        TypeBuilder* builder = fOwner.lowerType(aType);
        if (builder == nullptr) return {nullptr, aType};
        auto* rebuilding = dynamic_cast<RebuildingTypeBuilder*>(builder);
        if (rebuilding != nullptr && rebuilding->lowering() == &fOwner) {
            if (!rebuilding->lowersInsides()) return {rebuilding->replacement(), nullptr};
            return {nullptr, rebuilding->replacement()};
        }
        Type* made = builder->create();
        // A builder that makes nothing keeps the type, as no builder would.
        if (made == nullptr) return {nullptr, aType};
        return {made, nullptr};
    }

    bool isSettled(Type* aType) const { return fOwner.fRebuilt.contains(aType); }

    void addNode(Type* aType) {
        fIndex.emplace(aType, fNodes.size());
        fNodes.emplace_back();
        fNodes.back().fType = aType;
    }

    /// A node changes when something inside it lowers to another type; a change spreads to every
    /// node that has the changed one inside it, so a cycle changes as a whole or not at all.
    void markChanged() {
        std::vector<std::size_t> changed;
        for (std::size_t n = 0; n < fNodes.size(); ++n) {
            bool direct = false;
            for (std::size_t e = fNodes[n].fFirstEdge; e < fNodes[n].fEndEdge; ++e) {
                Edge const& edge = fEdges[e];
                Type* target = edge.fResolution.fRebuild;
                if (target == nullptr) {
                    direct = direct || edge.fResolution.fFinal != edge.fInside;
                } else if (target != edge.fInside) {
                    direct = true;
                } else if (isSettled(target)) {
                    direct = direct || fOwner.fRebuilt.at(target) != target;
                } else {
                    fNodes[fIndex.at(target)].fUsers.push_back(n);
                }
            }
            if (direct) {
                fNodes[n].fChanged = true;
                changed.push_back(n);
            }
        }
        while (!changed.empty()) {
            std::size_t n = changed.back();
            changed.pop_back();
            for (std::size_t user : fNodes[n].fUsers) {
                if (fNodes[user].fChanged) continue;
                fNodes[user].fChanged = true;
                changed.push_back(user);
            }
        }
    }

    Type* loweredInside(Edge const& aEdge) const {
        if (aEdge.fResolution.fFinal != nullptr) return aEdge.fResolution.fFinal;
        auto it = fOwner.fRebuilt.find(aEdge.fResolution.fRebuild);
        // Only a replacement that contains the very type it replaces is met unbuilt: it keeps
        // that type inside, which ends the chain.
        return it != fOwner.fRebuilt.end() ? it->second : aEdge.fInside;
    }

    /// Builds the changed nodes that are no declared aggregates, insides first. Those are
    /// interned, so they can only be made from insides that exist.
    void buildChangedNonAggregates(TypeFactory const& aFactory) {
        std::vector<std::size_t> stack;
        for (std::size_t start = 0; start < fNodes.size(); ++start) {
            if (!fNodes[start].fChanged || isSettled(fNodes[start].fType)) continue;
            stack.push_back(start);
            while (!stack.empty()) {
                Node& node = fNodes[stack.back()];
                if (node.fBuildState == 0) {
                    node.fBuildState = 1;
                    for (std::size_t e = node.fFirstEdge; e < node.fEndEdge; ++e) {
                        Type* target = fEdges[e].fResolution.fRebuild;
                        if (target == nullptr || isSettled(target)) continue;
                        std::size_t inside = fIndex.at(target);
                        if (fNodes[inside].fBuildState == 0) stack.push_back(inside);
                    }
                    continue;
                }
                stack.pop_back();
                if (node.fBuildState == 2) continue;
                node.fBuildState = 2;
                fOwner.fRebuilt[node.fType] = build(aFactory, node);
            }
        }
    }

    Type* build(TypeFactory const& aFactory, Node const& aNode) {
        Type* type = aNode.fType;
        auto inside = [&](std::size_t aIndex) {
            return loweredInside(fEdges[aNode.fFirstEdge + aIndex]);
        };
        if (type->unqualified() != type) return aFactory.qualified(inside(0), type->qualifiers());
        TypeTable& table = fOwner.fCtx->typeTable();
        switch (type->typeKind()) {
        case TypeKind::Pointer:
            return aFactory.pointerType(inside(0));
        case TypeKind::StaticMatrix: {
            auto* matrix = static_cast<StaticMatrixType*>(type);
            return table.staticMatrix(inside(0), matrix->dimensions(), matrix->isColumnMajor(),
                                      matrix->dimensionFlags(), matrix->dimensionSymbolicSizes());
        }
        case TypeKind::DynamicMatrix: {
            auto* matrix = static_cast<DynamicMatrixType*>(type);
            return table.dynamicMatrix(inside(0), matrix->dimensions(), matrix->dimensionFlags(),
                                       matrix->isColumnMajor(), matrix->dimensionSymbolicSizes());
        }
        case TypeKind::Complex:
            return aFactory.complexType(inside(0));
        case TypeKind::Fcn:
        case TypeKind::VarargFcn: {
            auto* fcn = static_cast<FcnType*>(type);
            std::vector<Type*> inputs;
            std::vector<Type*> outputs;
            for (std::uint32_t i = 0; i < fcn->numInputs(); ++i)
                inputs.push_back(fOwner.lowerFunctionTypeInput(fcn, i, inside(i)));
            for (std::uint32_t o = 0; o < fcn->numOutputs(); ++o)
                outputs.push_back(inside(fcn->numInputs() + o));
            return aFactory.fcnType(inputs, outputs, FcnType::IsVariadicT(fcn));
        }
        default:
            CG_ASSERT_TEXT(false, "a type without insides does not change");
            return type;
        }
    }

    /// A new, empty aggregate that takes aAggregate's place: its scope's declaration names it
    /// from now on, where the old one stood, and it keeps the old one's imported flag and tags.
    static Type* declareLike(TypeFactory const& aFactory, Type* aAggregate) {
        Type* declared = nullptr;
        switch (aAggregate->typeKind()) {
        case TypeKind::Union:
            declared = aFactory.unionType(aAggregate->name(), nullptr);
            break;
        case TypeKind::Class:
            declared = aFactory.classType(aAggregate->name(), nullptr);
            break;
        default:
            declared = aFactory.structType(aAggregate->name(), nullptr);
            break;
        }
        Ctx* ctx = aAggregate->ctx();
        declared->setImported(aAggregate->isImported());
        declared->propagateTags(aAggregate, ctx);
        if (Scope* home = aAggregate->scope()) {
            if (TypeDecl* declaration = declarationOf(home, aAggregate))
                declaration->setType(declared);
            else
                home->append(ctx->pool()->make<TypeDecl>(ctx, declared->name(), declared));
            TypeTable::setScope(declared, home);
        }
        return declared;
    }

    /// aScope's declaration of aType, found through the declarations of its name.
    static TypeDecl* declarationOf(Scope const* aScope, Type const* aType) {
        for (Symbol* symbol = aScope->findByName(aType->name()); symbol != nullptr;
             symbol = symbol->nextSameName())
            if (TypeDecl::isa(symbol) && static_cast<TypeDecl*>(symbol)->type() == aType)
                return static_cast<TypeDecl*>(symbol);
        return nullptr;
    }

    TypeLowering& fOwner;
    std::unordered_map<Type const*, Resolution> fResolved;
    std::vector<Type*> fResolvedOrder;
    std::vector<Node> fNodes;
    std::vector<Edge> fEdges;
    std::unordered_map<Type const*, std::size_t> fIndex;
};

Type* TypeLowering::lowered(Type* aType) {
    if (aType == nullptr) return nullptr;
    if (Type* known = fMap->find(aType)) return known;
    return runFrom(aType, true);
}

Type* TypeLowering::rebuilt(Type* aType) {
    if (aType == nullptr) return nullptr;
    auto it = fRebuilt.find(aType);
    if (it != fRebuilt.end()) return it->second;
    return runFrom(aType, false);
}

Type* TypeLowering::runFrom(Type* aType, bool aOwnReplacement) {
    // The hooks run inside a settling; one that lowered types itself would settle them twice.
    CG_ASSERT(!fRunning);
    struct Running {
        bool& fFlag;
        explicit Running(bool& aFlag) : fFlag(aFlag) { fFlag = true; }
        Running(Running const&) = delete;
        Running& operator=(Running const&) = delete;
        ~Running() { fFlag = false; }
    } running(fRunning);

    Run run(*this);
    Type* target = aType;
    if (aOwnReplacement) {
        Run::Resolution resolution = run.resolve(aType);
        target = resolution.fRebuild;
    }
    if (target != nullptr) run.explore(target);
    run.settle();
    return aOwnReplacement ? fMap->find(aType) : fRebuilt.at(aType);
}

PrunedSymbolsPredicate const& defaultPrunedSymbolsPredicate() {
    static PrunedSymbolsPredicate const sPrunesNothing = [](Symbol const*) { return false; };
    return sPrunesNothing;
}

TypedScopeLowering::TypedScopeLowering(Ctx* aCtx, MemPool* aPool, Scope* aScope,
                                       TypeLowering* aTypeLowering, ValueLowering* aValueLowering,
                                       PrunedSymbolsPredicate const& aPruned)
    : fCtx(aCtx), fPool(aPool != nullptr ? aPool : aCtx->pool()), fScope(aScope),
      fTypeLowering(aTypeLowering), fValueLowering(aValueLowering), fPruned(aPruned) {
    CG_ASSERT(aTypeLowering != nullptr);
}

void TypedScopeLowering::lower() {
    if (fScope == nullptr) return;
    // The parameters and locals of a pruned function stay as they are, with its signature.
    auto pruned = [&](Symbol const* aSymbol) {
        if (fPruned(aSymbol)) return true;
        Scope const* home = aSymbol->scope();
        return home != nullptr && home->owner() != nullptr && fPruned(home->owner());
    };
    for (Var* var : ScopeTreeIterator<Var>(fScope))
        if (!pruned(var)) var->setType(fTypeLowering->lowered(var->type()));
    for (Const* value : ScopeTreeIterator<Const>(fScope)) {
        if (pruned(value)) continue;
        if (!Fcn::isa(value)) {
            lowerConst(value);
            continue;
        }
        auto* fcn = static_cast<Fcn*>(value);
        fcn->setType(fTypeLowering->lowered(fcn->type()));
        if (fcn->cfg() != nullptr) lowerGraph(fcn->cfg());
    }
}

void TypedScopeLowering::lowerGraph(Cfg* aCfg) {
    for (Node* node : aCfg->nodes()) {
        if (node->type() != nullptr) node->setType(fTypeLowering->lowered(node->type()));
        if (SizeofExpr::isa(node)) {
            auto* sizeofExpr = static_cast<SizeofExpr*>(node);
            sizeofExpr->setSizeofType(fTypeLowering->lowered(sizeofExpr->sizeofType()));
        } else if (ConstExpr::isa(node)) {
            auto* constExpr = static_cast<ConstExpr*>(node);
            // A function keeps the type that its own declaration gets, or keeps if pruned.
            if (constExpr->value() != nullptr && !Fcn::isa(constExpr->value()))
                constExpr->setValue(lowerConst(constExpr->value()));
        }
    }
}

Const* TypedScopeLowering::lowerConst(Const* aValue) {
    auto known = fLoweredConsts.find(aValue);
    if (known != fLoweredConsts.end()) return known->second;
    Const* result = aValue;
    Type* loweredType = fTypeLowering->lowered(aValue->type());
    if (loweredType != aValue->type() && !fPruned(aValue)) {
        Const* replacement =
            fValueLowering != nullptr ? fValueLowering->lowerValue(aValue, loweredType) : nullptr;
        if (replacement != nullptr) {
            result = replacement;
        } else {
            aValue->setType(loweredType);
            // The elements of a matrix and the parts of a complex value are constants of the
            // element type; they are flat, so they are lowered here and not walked.
            if (StaticMatrixConst::isa(aValue)) {
                for (Const* element : static_cast<StaticMatrixConst*>(aValue)->elements())
                    if (element != nullptr && fLoweredConsts.emplace(element, element).second)
                        element->setType(fTypeLowering->lowered(element->type()));
            } else if (ComplexConst::isa(aValue)) {
                auto* complex = static_cast<ComplexConst*>(aValue);
                for (Const* part :
                     {static_cast<Const*>(complex->real()), static_cast<Const*>(complex->imag())})
                    if (part != nullptr && fLoweredConsts.emplace(part, part).second)
                        part->setType(fTypeLowering->lowered(part->type()));
            }
        }
    }
    fLoweredConsts.emplace(aValue, result);
    return result;
}

} // namespace CG
