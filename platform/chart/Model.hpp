#pragma once
// The chart model: a chart is a container of states, boxes and functions, each holding symbols
// (data and messages) and nested containers; every object has an id ("tarid") and a name. The
// classes are counted handles over their implementations, as the model framework has them; a
// handle made from an element of another class is empty.

#include "chart/ModelElement.hpp"
#include "px/PxArray.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

/// The keys of an object's tags.
enum ObjectTagKey : int {
    kCoverageTagKey = 1,
};
} // namespace tag

/// The coverage objectives of one chart object, by number. An entry of kStruckOut stands for an
/// objective that was taken out of the code.
class CoverageRecord {
public:
    static constexpr std::uint32_t kStruckOut = 0xFFFFFFFF;

    CoverageRecord() = default;
    CoverageRecord(std::vector<std::uint32_t> aAssignmentIds,
                   std::vector<std::uint32_t> aAssignmentConditionIds)
        : fAssignmentIds(std::move(aAssignmentIds)),
          fAssignmentConditionIds(std::move(aAssignmentConditionIds)) {}
    virtual ~CoverageRecord() = default;

    virtual std::vector<std::uint32_t> getAssignmentCoverageIds() const { return fAssignmentIds; }
    virtual std::vector<std::uint32_t> getAssignmentConditionCoverageIds() const {
        return fAssignmentConditionIds;
    }
    virtual void setAssignmentCoverageIds(std::vector<std::uint32_t> aIds) {
        fAssignmentIds = std::move(aIds);
    }
    virtual void setAssignmentConditionCoverageIds(std::vector<std::uint32_t> aIds) {
        fAssignmentConditionIds = std::move(aIds);
    }

private:
    std::vector<std::uint32_t> fAssignmentIds;
    std::vector<std::uint32_t> fAssignmentConditionIds;
};

namespace tag {
/// The tag under kCoverageTagKey: the object's coverage record.
class CoverageTag : public ObjectTag {
public:
    explicit CoverageTag(std::shared_ptr<CoverageRecord> aRecord)
        : coverageRecord(std::move(aRecord)) {}
    std::shared_ptr<CoverageRecord> coverageRecord;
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
QV_IR_HANDLE(Context, Object)

#undef QV_IR_HANDLE

class Object::Impl : public rq::zero::ModelElement::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Object::metaClass(); }

    std::uint32_t getTarid() const { return fTarid; }
    /// The number by which the run time knows the object among those of its class.
    std::uint32_t getNumber() const { return fNumber; }
    std::u16string const& getName() const { return fName; }
    /// The chart the object belongs to; empty for the chart's own context.
    Chart getChart() const;
    std::map<int, std::shared_ptr<tag::ObjectTag>>& getTags() { return fTags; }

    std::uint32_t fTarid = 0;
    std::uint32_t fNumber = 0;
    std::u16string fName;
    Chart::Impl* fChart = nullptr;
    /// The container that holds the object; null for the chart.
    Container::Impl* fParent = nullptr;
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
    /// Run-time error checking does not track which data were written.
    bool chartNoDataWrittenFlag = false;
    /// Matrix dimensions of the chart may be symbolic, kept by name in generated code.
    bool chartSymbolicDimsFlag = false;
    bool chartExtraChecksFlag = false;
    bool chartExecAtInitFlag = false;
    bool isContinuousTime = false;
    /// The chart is continuous-time in the model but simulated without its continuous state.
    bool isContinuousTimeSuppressed = false;
    bool chartFlagA = false;
    /// Parameters of input and output data are read as double in generated code.
    bool chartDoubleParameterFlag = false;
    /// The time between two executions; 0 or less for a chart that runs when it is triggered.
    double timeStep = 0.0;
    /// Absolute-time counters ask the run time whether their timer is active.
    bool runtimeTimerFlag = false;
    /// Absolute-time counters count executions rather than time.
    bool tickCountingFlag = false;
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
    /// The language of the table's actions; 1 is the numeric language.
    std::uint32_t getLanguage() const { return fLanguage; }
    std::uint32_t fLanguage = 0;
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
    /// The container that declares the symbol.
    Container getParent() const { return Container(fParent); }
    Variable fVariable;
};

class Data::Impl : public Symbol::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Data::metaClass(); }

    /// Where the datum lives: local, input, output, parameter, constant and the like, by code.
    std::uint32_t getDataScope() const { return dataScope; }
    std::uint32_t dataScope = 1;
    bool dataFlagA = false;
    bool dataFlagB = false;
    bool dataFlagC = false;
    bool dataFlagD = false;
};

class Message::Impl : public Symbol::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Message::metaClass(); }
    /// Where the message lives, by the codes of data.
    std::uint32_t getDataScope() const { return dataScope; }
    std::uint32_t dataScope = 1;
};

class Variable::Impl : public Object::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Variable::metaClass(); }

    DataType getDataType() const { return fDataType; }
    Symbol getSymbol() const;

    // The initial value: evaluated, as written, and the array whose shape the declared size must
    // match. Null arrays stand for no value.
    pxArray* getInitialValue() const { return fInitialValue.get(); }
    pxArray* getSizingValue() const {
        return fSizingValue ? fSizingValue.get() : fInitialValue.get();
    }
    std::u16string const& getInitialValueText() const { return fInitialValueText; }
    bool isInitialValueEmpty() const { return !fInitialValue || pxIsEmpty(fInitialValue.get()); }
    bool isInitialValueScalar() const { return fInitialValue && pxIsScalar(fInitialValue.get()); }
    /// The value comes from the workspace in simulation, from a parameter in generated code.
    bool isInitialValueFromWorkspace() const { return fFromWorkspace; }
    bool requestsTypedParameter() const { return fRequestsTypedParameter; }
    bool castsParameterToDouble() const { return fCastsParameterToDouble; }
    /// The block parameter that holds the value.
    std::uint64_t getParameterIndex() const { return fParameterIndex; }
    /// The parameter variable that initialises this one; empty for none.
    Variable getUniqueInitParam() const { return fUniqueInitParam; }
    /// The declared size, one entry per dimension; empty for a scalar.
    std::vector<std::uint64_t> const& getSizeInfo() const { return fSizeInfo; }
    /// The declared minimum and maximum; null or empty arrays for none.
    pxArray* getMinimum() const { return fMinimum.get(); }
    pxArray* getMaximum() const { return fMaximum.get(); }

    // The fixed-point description of the value.
    bool isValueFixpt() const { return fValueFixpt; }
    bool isValueSigned() const { return fValueSigned; }
    std::uint32_t getValueWordLength() const { return fValueWordLength; }
    double getValueBias() const { return fValueBias; }
    double getValueSlope() const { return fValueSlope; }
    std::int32_t getValueExponent() const { return fValueExponent; }

    DataType fDataType = DataType(0);
    Symbol::Impl* fSymbol = nullptr;
    bool variableFlagA = false;
    bool variableFlagB = false;
    /// Generated code reads the variable from a tunable parameter of the block.
    bool variableParameterFlag = false;
    std::shared_ptr<pxArray> fInitialValue;
    std::shared_ptr<pxArray> fSizingValue;
    std::u16string fInitialValueText;
    bool fFromWorkspace = false;
    bool fRequestsTypedParameter = false;
    bool fCastsParameterToDouble = false;
    std::uint64_t fParameterIndex = 0;
    Variable fUniqueInitParam;
    std::vector<std::uint64_t> fSizeInfo;
    std::shared_ptr<pxArray> fMinimum;
    std::shared_ptr<pxArray> fMaximum;
    bool fValueFixpt = false;
    bool fValueSigned = false;
    std::uint32_t fValueWordLength = 0;
    double fValueBias = 0.0;
    double fValueSlope = 1.0;
    std::int32_t fValueExponent = 0;
};

/// The context that the chart is compiled in, the model around it: a problem of the run as a
/// whole is reported on it, with or without a chart.
class Context::Impl : public Object::Impl {
public:
    rq::zero::meta::Class metaClass() const override { return Context::metaClass(); }
};

} // namespace QV::ir
