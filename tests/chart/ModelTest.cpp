#include "chart/Model.hpp"
#include "helper/SymbolVisitor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testing::ElementsAre;

/// A symbol known only by a proxy until its target is set.
class SymbolProxy : public QV::ir::Symbol::Impl {
public:
    bool isProxy() const override { return true; }
    rq::zero::ModelElement::Impl* resolvedTarget() const override { return fTarget; }
    rq::zero::ModelElement::Impl* fTarget = nullptr;
};

QV::ir::Data datum(char16_t const* aName) {
    QV::ir::Data data(new QV::ir::Data::Impl());
    data->fName = aName;
    return data;
}

TEST(ChartModel, HandlesOfAnotherClassAreEmptyAndSuperclassesChain) {
    QV::ir::Data data = datum(u"x");
    EXPECT_TRUE(QV::ir::Symbol(data));
    EXPECT_FALSE(QV::ir::Message(data));
    EXPECT_FALSE(QV::ir::Container(data));
    EXPECT_EQ(data.metaClass()->getSuperclass(), QV::ir::Symbol::metaClass());
    EXPECT_EQ(QV::ir::Object::metaClass()->getSuperclass()->getSuperclass(),
              rq::zero::meta::Class());
    EXPECT_EQ(data->references(), 1);
    {
        QV::ir::Symbol again(data);
        EXPECT_EQ(data->references(), 2);
    }
    EXPECT_EQ(data->references(), 1);
}

TEST(ChartModel, SymbolVisitorWalksSymbolsBeforeNestedContainersAndResolvesProxies) {
    QV::ir::Chart chart(new QV::ir::Chart::Impl());
    QV::ir::State heating(new QV::ir::State::Impl());
    QV::ir::State inner(new QV::ir::State::Impl());
    QV::ir::Box box(new QV::ir::Box::Impl());
    chart->fName = u"chart";
    heating->fName = u"heating";
    inner->fName = u"inner";
    box->fName = u"box";
    chart->getSymbols().add(datum(u"setpoint"));
    chart->getContainers().add(heating);
    chart->getContainers().add(box);
    heating->getContainers().add(inner);
    heating->getSymbols().add(datum(u"power"));
    inner->getSymbols().add(QV::ir::Message(new QV::ir::Message::Impl()));
    auto* resolvable = new SymbolProxy();
    QV::ir::Data target = datum(u"resolved");
    resolvable->fTarget = target.impl();
    box->getSymbols().add(QV::ir::Symbol(resolvable));
    box->getSymbols().add(QV::ir::Symbol(new SymbolProxy()));

    std::vector<std::string> seen;
    QV::xform::helper::SymbolVisitor<std::vector<std::string>, void> visitor(&seen, nullptr);
    visitor.addHandler(QV::ir::Data::metaClass(), [&seen](rq::zero::ModelElement const& aElement) {
        std::u16string const& name = QV::ir::Data(aElement)->getName();
        seen.push_back("data " + std::string(name.begin(), name.end()));
    });
    // Messages reach the symbol handler, their nearest registered superclass.
    visitor.addHandler(QV::ir::Symbol::metaClass(),
                       [&seen](rq::zero::ModelElement const& aElement) {
                           seen.push_back(QV::ir::Message(aElement) ? "message" : "proxy");
                       });
    // A second handler for a class keeps the first.
    visitor.addHandler(QV::ir::Data::metaClass(), [](rq::zero::ModelElement const&) { FAIL(); });
    visitor.visit(chart);
    EXPECT_THAT(seen,
                ElementsAre("data setpoint", "data power", "message", "data resolved", "proxy"));
    EXPECT_EQ(box->getSymbols()[0], target);
}

TEST(ChartModel, UnhandledClassesPassSilentlyAndEmptyHandlersThrow) {
    rq::zero::Visitor<int> visitor;
    EXPECT_EQ(visitor.visit(QV::ir::Transition(new QV::ir::Transition::Impl())), 0);
    visitor.addHandler(QV::ir::Object::metaClass(), nullptr);
    EXPECT_THROW(visitor.visit(QV::ir::Transition(new QV::ir::Transition::Impl())),
                 std::bad_function_call);
}

} // namespace
