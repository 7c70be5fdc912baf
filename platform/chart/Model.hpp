#pragma once
// The chart model: a chart is a container of states, boxes and functions, each holding symbols
// (data and messages) and nested containers; every object has an id ("tarid") and a name. The
// classes are counted handles over their implementations, as the model framework has them; a
// handle made from an element of another class is empty.

#include "chart/ModelElement.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace QV::ir {

class Chart;

/// The chart data types, as indexes of the type-name table.
enum class DataType : std::uint32_t {
    QV_FIXPT_TYPE = 11,
    QV_STRUCT_TYPE = 13,
    QV_ENUM_TYPE = 14,
};

namespace tag {
/// Data that later stages attach to a chart object under an int key.
class ObjectTag {
public:
    virtual ~ObjectTag() = default;
};
} // namespace tag

#define QV_IR_HANDLE(Name, Base)                                                                   \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        class Impl;                                                                                \
        Name() = default;                                                                          \
        explicit Name(Impl* aImpl);                                                                \
        /** Empty unless the element is a Name. */                                                 \
        explicit Name(rq::zero::ModelElement const& aElement);                                     \
        Impl* operator->() const { return impl(); }                                                \
        Impl* impl() const;                                                                        \
        static rq::zero::meta::Class metaClass();                                                  \
    };

QV_IR_HANDLE(Object, rq::zero::ModelElement)
QV_IR_HANDLE(Container, Object)
QV_IR_HANDLE(Chart, Container)
QV_IR_HANDLE(State, Container)
QV_IR_HANDLE(Box, Container)
QV_IR_HANDLE(Function, Container)
QV_IR_HANDLE(TruthTableFunction, Function)
QV_IR_HANDLE(PellamFunction, Function)
QV_IR_HANDLE(DaskernFunction, Function)
QV_IR_HANDLE(Transition, Object)
QV_IR_HANDLE(Symbol, Object)
QV_IR_HANDLE(Data, Symbol)
QV_IR_HANDLE(Message, Symbol)
QV_IR_HANDLE(Variable, Object)

#undef QV_IR_HANDLE

class Object::Impl : public rq::zero::ModelElement::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Object::metaClass(); }

    std::uint32_t getTarid() const { return fTarid; }
    std::u16string const& getName() const { return fName; }
    /// The chart the object belongs to; empty for the chart's own context.
    Chart getChart() const;
    std::map<int, std::shared_ptr<tag::ObjectTag>>& getTags() { return fTags; }

    std::uint32_t fTarid = 0;
    std::u16string fName;
    Chart::Impl* fChart = nullptr;
    std::map<int, std::shared_ptr<tag::ObjectTag>> fTags;
};

class Container::Impl : public Object::Impl {
public:
    Impl();
    rq::zero::meta::Class metaClass() const override { return Container::metaClass(); }

    rq::zero::ReferenceCollection& getSymbols() { return fSymbols; }
    rq::zero::ReferenceCollection& getContainers() { return fContainers; }
    /// The data among the symbols, in order.
    std::vector<Data> getData() const;
    bool getIsTop() const { return fIsTop; }

    rq::zero::ReferenceCollection fSymbols;
    rq::zero::ReferenceCollection fContainers;
    bool fIsTop = false;
};

class Chart::Impl : public Container::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Chart::metaClass(); }

    /// 0 and 1 are the two action languages of charts; the rules of several passes tell them apart.
    int getActionLanguage() const { return fActionLanguage; }
    State getTopVirtualState() const { return fTopVirtualState; }
    std::map<std::uint32_t, Object> const& getObjectMap() const { return fObjectMap; }

    int fActionLanguage = 1;
    State fTopVirtualState;
    std::map<std::uint32_t, Object> fObjectMap;
    bool saturateOnIntegerOverflow = false;
    bool clearExplicitCastMarks = false;
    bool weakTypingEnabled = false;
    bool chartPfbFlag = false;
    bool chartExtraChecksFlag = false;
    bool chartExecAtInitFlag = false;
    bool isContinuousTime = false;
    bool chartFlagA = false;
};

class State::Impl : public Container::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return State::metaClass(); }
    std::vector<State> getChildStates() const;
};

class Box::Impl : public Container::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Box::metaClass(); }
};

class Function::Impl : public Container::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Function::metaClass(); }
};

class TruthTableFunction::Impl : public Function::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return TruthTableFunction::metaClass(); }
};

class PellamFunction::Impl : public Function::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return PellamFunction::metaClass(); }
};

class DaskernFunction::Impl : public Function::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return DaskernFunction::metaClass(); }
};

class Transition::Impl : public Object::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Transition::metaClass(); }
};

class Symbol::Impl : public Object::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Symbol::metaClass(); }
    /// The variable that holds the symbol's value.
    Variable getVariable() const { return fVariable; }
    Variable fVariable;
};

class Data::Impl : public Symbol::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Data::metaClass(); }

    /// Where the datum lives: local, input, output, parameter, constant and the like, by code.
    std::uint32_t dataScope = 1;
    bool dataFlagA = false;
    bool dataFlagB = false;
    bool dataFlagC = false;
    bool dataFlagD = false;
};

class Message::Impl : public Symbol::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Message::metaClass(); }
};

class Variable::Impl : public Object::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Variable::metaClass(); }

    DataType getDataType() const { return fDataType; }
    Symbol getSymbol() const;

    DataType fDataType = DataType(0);
    Symbol::Impl* fSymbol = nullptr;
    bool variableFlagA = false;
    bool variableFlagB = false;
};

} // namespace QV::ir
