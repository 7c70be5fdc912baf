#include "chart/Model.hpp"

namespace QV::ir {

namespace {

using rq::zero::meta::Class;

/// The meta classes of the chart model, each below the one it derives from.
template <class Handle>
struct MetaOf;

#define QV_IR_META(Name, Base)                                                                     \
    template <>                                                                                    \
    struct MetaOf<Name> {                                                                          \
        static Class::Impl const& get() {                                                          \
            static Class::Impl const sClass("QV::ir::" #Name, &Base);                              \
            return sClass;                                                                         \
        }                                                                                          \
    };

QV_IR_META(Object, rq::zero::modelElementClass())
QV_IR_META(Container, MetaOf<Object>::get())
QV_IR_META(Chart, MetaOf<Container>::get())
QV_IR_META(State, MetaOf<Container>::get())
QV_IR_META(Box, MetaOf<Container>::get())
QV_IR_META(Function, MetaOf<Container>::get())
QV_IR_META(TruthTableFunction, MetaOf<Function>::get())
QV_IR_META(PellamFunction, MetaOf<Function>::get())
QV_IR_META(DaskernFunction, MetaOf<Function>::get())
QV_IR_META(Transition, MetaOf<Object>::get())
QV_IR_META(Symbol, MetaOf<Object>::get())
QV_IR_META(Data, MetaOf<Symbol>::get())
QV_IR_META(Message, MetaOf<Symbol>::get())
QV_IR_META(Variable, MetaOf<Object>::get())
QV_IR_META(Context, MetaOf<Object>::get())

#undef QV_IR_META

} // namespace

#define QV_IR_HANDLE_BODY(Name, Base)                                                              \
    Name::Name(Impl* aImpl) : Base(static_cast<Base::Impl*>(aImpl)) {}                             \
    Name::Name(rq::zero::ModelElement const& aElement)                                             \
        : Base(dynamic_cast<Name::Impl*>(aElement.impl())) {}                                      \
    Name::Impl* Name::impl() const {                                                               \
        return static_cast<Name::Impl*>(rq::zero::ModelElement::impl());                           \
    }                                                                                              \
    rq::zero::meta::Class Name::metaClass() { return Class(&MetaOf<Name>::get()); }

Object::Object(Impl* aImpl) : rq::zero::ModelElement(aImpl) {}
Object::Object(rq::zero::ModelElement const& aElement)
    : rq::zero::ModelElement(dynamic_cast<Object::Impl*>(aElement.impl())) {}
Object::Impl* Object::impl() const {
    return static_cast<Object::Impl*>(rq::zero::ModelElement::impl());
}
rq::zero::meta::Class Object::metaClass() { return Class(&MetaOf<Object>::get()); }

QV_IR_HANDLE_BODY(Container, Object)
QV_IR_HANDLE_BODY(Chart, Container)
QV_IR_HANDLE_BODY(State, Container)
QV_IR_HANDLE_BODY(Box, Container)
QV_IR_HANDLE_BODY(Function, Container)
QV_IR_HANDLE_BODY(TruthTableFunction, Function)
QV_IR_HANDLE_BODY(PellamFunction, Function)
QV_IR_HANDLE_BODY(DaskernFunction, Function)
QV_IR_HANDLE_BODY(Transition, Object)
QV_IR_HANDLE_BODY(Symbol, Object)
QV_IR_HANDLE_BODY(Data, Symbol)
QV_IR_HANDLE_BODY(Message, Symbol)
QV_IR_HANDLE_BODY(Variable, Object)
QV_IR_HANDLE_BODY(Context, Object)

#undef QV_IR_HANDLE_BODY

Chart Object::Impl::getChart() const { return Chart(fChart); }

Container::Impl::Impl()
    : fSymbols(this, rq::zero::meta::Property{"container"}, true),
      fContainers(this, rq::zero::meta::Property{"parent"}, true) {}

std::vector<Data> Container::Impl::getData() const {
    std::vector<Data> data;
    for (rq::zero::ModelElement const& symbol : fSymbols)
        if (Data datum(symbol); datum) data.push_back(datum);
    return data;
}

std::vector<State> State::Impl::getChildStates() const {
    std::vector<State> states;
    for (rq::zero::ModelElement const& container : fContainers)
        if (State state(container); state) states.push_back(state);
    return states;
}

Symbol Variable::Impl::getSymbol() const { return Symbol(fSymbol); }

} // namespace QV::ir
