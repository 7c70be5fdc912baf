#pragma once
// Builders that a type lowering hands back: each makes the symbol that replaces another.

namespace CG {

class Scope;
class Symbol;
class Type;

/// Arguments of a template type; types here have none, so binding them changes nothing.
class TemplateActuals {};

class SymbolBuilder {
public:
    virtual ~SymbolBuilder() = default;
};

class TypeBuilder : public SymbolBuilder {
public:
    virtual Type* create() = 0;
    /// Which builder this is: 1 for one that yields an existing type, 2 for one of a type
    /// lowering that rebuilds a replacement from its lowered insides.
    virtual int id() const = 0;
    /// The scope of the type made.
    virtual Scope* scope() const = 0;
    virtual void bindTemplateActuals(TemplateActuals const& aActuals) = 0;
};

/// Yields a type that exists already.
class ExistingTypeBuilder : public TypeBuilder {
public:
    explicit ExistingTypeBuilder(Type* aType) : fType(aType) {}
    Type* create() override { return fType; }
    int id() const override { return 1; }
    Scope* scope() const override;
    void bindTemplateActuals(TemplateActuals const&) override {}

private:
    Type* fType;
};

} // namespace CG
