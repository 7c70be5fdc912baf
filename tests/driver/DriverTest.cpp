/*
 * Pins down how a schedule is read from and written as DOT text, and how Driver turns one into a
 * run. Small transforms are registered by name and note in a shared journal when they are asked to
 * skip and when they run. Constructing a Driver asks those questions and prunes the skipped
 * vertices; run then works through what is left. The tests compare the journal or the dumped
 * schedule, so the journal has to be cleared before construction wherever the questions count.
 */
#include "driver/Driver.hpp"
#include "framework/FrameworkTestSupport.hpp"

#include <boost/graph/exception.hpp>
#include <boost/property_map/dynamic_property_map.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace QV::xform {

/// A step that records its run; the skipped ones record that they were asked.
template <char Letter, bool Skipped>
class Step : public ScopeTransform<Step<Letter, Skipped>> {
public:
    using ScopeTransform<Step>::ScopeTransform;
    // The answer is fixed by the template argument, so a test chooses the skipped steps by letter:
    // X and Y skip, while A, B and C run.
    static bool skip(Services const*, cdr::CtxCoder const*) {
        test::journal().push_back(std::string("skip? ") + Letter);
        return Skipped;
    }
    void processScope(CG::Scope*) const override {
        test::journal().push_back(std::string("run ") + Letter);
    }
};

using StepA = Step<'A', false>;
using StepB = Step<'B', false>;
using StepC = Step<'C', false>;
using StepX = Step<'X', true>;
using StepY = Step<'Y', true>;

} // namespace QV::xform

namespace {

using QV::xform::driver::Driver;
using QV::xform::driver::ReadableSchedule;
using QV::xform::test::journal;
using testing::ElementsAre;

// Initialising this constant registers the steps before any test runs. Each step also keeps the
// name that the dictionary returns, and schedules can then refer to it.
bool const sRegistered = [] {
    auto& dictionary = QV::xform::Dictionary::getMutable();
    QV::xform::StepA::getMutableName() = dictionary.put<QV::xform::StepA>("StepA");
    QV::xform::StepB::getMutableName() = dictionary.put<QV::xform::StepB>("StepB");
    QV::xform::StepC::getMutableName() = dictionary.put<QV::xform::StepC>("StepC");
    QV::xform::StepX::getMutableName() = dictionary.put<QV::xform::StepX>("StepX");
    QV::xform::StepY::getMutableName() = dictionary.put<QV::xform::StepY>("StepY");
    return true;
}();

ReadableSchedule read(std::string const& aText) {
    ReadableSchedule schedule;
    std::istringstream in(aText);
    in >> schedule;
    return schedule;
}

std::string write(ReadableSchedule const& aSchedule) {
    std::ostringstream out;
    out << aSchedule;
    return out.str();
}

/// What the driver asked and ran, in order; with aAsked false only what it ran.
std::vector<std::string> runs(std::string const& aText, bool aAsked = false) {
    QV::xform::test::RecordingServices services;
    // Cleared before the driver is built, because the skip questions are asked in its constructor.
    // The steps ignore scope and coder, so null serves for both.
    journal().clear();
    Driver driver(&services, nullptr, read(aText));
    driver.run(nullptr);
    std::vector<std::string> steps;
    // rfind with position 0 tests for a prefix. It drops the begin and end entries that surround
    // each run.
    for (std::string const& entry : journal())
        if (entry.rfind("run", 0) == 0 || (aAsked && entry.rfind("skip?", 0) == 0))
            steps.push_back(entry);
    return steps;
}

TEST(Schedule, VerticesComeInSortedOrderAndEdgesInTextOrder) {
    // START is named first in the text but is written after A_7, B_1 and END.
    ReadableSchedule schedule = read("digraph { START -> B_1; B_1 -> A_7; A_7 -> END; }");
    EXPECT_EQ(write(schedule),
              "digraph G {\nA_7;\nB_1;\nEND;\nSTART;\nSTART->B_1 ;\nB_1->A_7 ;\nA_7->END ;\n}\n");
    EXPECT_EQ(write(read("digraph {}")), "digraph G {\n}\n");
    EXPECT_EQ(write(read("digraph { \"a b\" -> \"q\\\"x\"; }")),
              "digraph G {\n\"a b\";\n\"q\\\"x\";\n\"a b\"->\"q\\\"x\" ;\n}\n");
}

TEST(Schedule, AttributesAndUndirectedGraphsAreRejected) {
    // One text each for an attribute on a vertex, on the graph, on an edge and as a default for
    // vertices.
    for (char const* text : {"digraph { A [label=x]; }", "digraph { rankdir=LR; A; }",
                             "digraph { A -> B [w=1]; }", "digraph { node [shape=box]; A; }"}) {
        try {
            read(text);
            ADD_FAILURE() << text;
        } catch (boost::property_not_found const& failure) {
            EXPECT_THAT(failure.what(), testing::StartsWith("Property not found: ")) << text;
        }
    }
    EXPECT_ANY_THROW(read("graph { A -- B; }"));
    EXPECT_ANY_THROW(read("digraph { A -> ; }"));
}

TEST(Schedule, ACopyOutlivesItsSource) {
    auto* original = new ReadableSchedule(read("digraph { START -> END; }"));
    ReadableSchedule copy(*original);
    ReadableSchedule assigned;
    assigned = *original;
    // The source is gone before either copy is written, so a copy that still referred to its
    // storage would fail here.
    delete original;
    EXPECT_EQ(write(copy), "digraph G {\nEND;\nSTART;\nSTART->END ;\n}\n");
    EXPECT_EQ(write(assigned), write(copy));
    // A schedule that was never read into cannot be written once a vertex has been added by hand.
    ReadableSchedule unread;
    boost::add_vertex(unread.getGraph());
    EXPECT_THROW(write(unread), boost::dynamic_get_failure);
}

TEST(Driver, RunsInDependencyOrderWithTiesByTheWalkOverPredecessors) {
    // A and B both wait for START alone. A runs first although B is written first, and C has to
    // follow B.
    EXPECT_THAT(runs("digraph { START -> StepB_1 -> StepC_1 -> END; START -> StepA_1 -> END; }"),
                ElementsAre("run A", "run B", "run C"));
    EXPECT_THAT(runs("digraph { START -> StepC_1 -> StepA_1 -> END; }"),
                ElementsAre("run C", "run A"));
    EXPECT_THAT(runs("digraph { START -> END; }"), ElementsAre());
    // START and END are optional, and the suffix 9 neither repeats the step nor delays it.
    EXPECT_THAT(runs("digraph { StepB_9; }"), ElementsAre("run B"));
}

TEST(Driver, EachOccurrenceIsAskedOnceAndRunsWithItsOwnObject) {
    EXPECT_THAT(runs("digraph { START -> StepA_1 -> StepA_2 -> END; }"),
                ElementsAre("run A", "run A"));
    QV::xform::test::RecordingServices services;
    Driver driver(&services, nullptr,
                  read("digraph { START -> StepA_x -> StepA_y -> END; StepX_1; }"));
    // The dump numbers the occurrences of each transform from 0, so the suffixes x and y become 0
    // and 1. The skipped StepX_1 no longer appears.
    EXPECT_EQ(write(driver.dumpSchedule()),
              "digraph G {\nEND;\nSTART;\nStepA_0;\nStepA_1;\n"
              "START->StepA_0 ;\nStepA_0->StepA_1 ;\nStepA_1->END ;\n}\n");
}

TEST(Driver, SkippedTransformsLeaveTheirNeighboursInOrder) {
    // All questions come before the first run, in the sorted order of the vertices rather than
    // along the edges. B still follows A although X between them is gone.
    EXPECT_THAT(runs("digraph { START -> StepA_1 -> StepX_1 -> StepB_1 -> END; }", true),
                ElementsAre("skip? A", "skip? B", "skip? X", "run A", "run B"));
    // Two layers of skipped transforms: every predecessor still runs before every successor.
    EXPECT_THAT(runs("digraph { StepC_1 -> StepX_1; StepC_1 -> StepY_1; StepX_1 -> StepA_1; "
                     "StepY_1 -> StepA_1;"
                     " StepX_1 -> StepY_1; }"),
                ElementsAre("run C", "run A"));
}

TEST(Driver, BypassesComeAfterThePredecessorsAndAreNotAddedTwice) {
    // X needed nothing before A, so A runs where X stood: after B, the vertex before it.
    EXPECT_THAT(runs("digraph { StepA_1 -> StepX_1 -> END; StepB_1 -> END; }"),
                ElementsAre("run B", "run A"));
    // Both skipped transforms lead A to C; the pruned schedule holds that edge once.
    QV::xform::test::RecordingServices services;
    Driver driver(
        &services, nullptr,
        read("digraph { StepA_1 -> StepX_1 -> StepC_1; StepA_1 -> StepY_1 -> StepC_1; }"));
    EXPECT_EQ(write(driver.dumpSchedule()),
              "digraph G {\nStepA_0;\nStepC_0;\nStepA_0->StepC_0 ;\n}\n");
}

TEST(Driver, CopiesAndMovesRunTheSameSchedule) {
    QV::xform::test::RecordingServices services;
    Driver original(&services, nullptr, read("digraph { StepB_1 -> StepA_1; }"));
    Driver copy(original);
    Driver moved(std::move(copy));
    Driver assigned;
    assigned = moved;
    // The driver called copy is left out because its contents were moved away.
    for (Driver const* driver : {&original, &moved, &assigned}) {
        // Without this, an entry left by the previous driver could satisfy the check for this one.
        journal().clear();
        driver->run(nullptr);
        EXPECT_THAT(journal(), testing::Contains("run B"));
        EXPECT_EQ(write(driver->dumpSchedule()), write(original.dumpSchedule()));
    }
}

TEST(Driver, StartAndEndVerticesOfAnySuffixBecomeOneWhenWrittenAndRead) {
    QV::xform::test::RecordingServices services;
    Driver driver(&services, nullptr,
                  read("digraph { START_a -> StepA_1 -> END_x; START_b -> StepA_1 -> END_y; }"));
    // The dump writes both start vertices as START and both ends as END, so reading it back merges
    // each pair by name.
    ReadableSchedule again = read(write(driver.dumpSchedule()));
    // One vertex each, and each edge as often as it was written.
    EXPECT_EQ(write(again),
              "digraph G {\nEND;\nSTART;\nStepA_0;\nSTART->StepA_0 ;\nSTART->StepA_0 ;\n"
              "StepA_0->END ;\nStepA_0->END ;\n}\n");
}

TEST(Driver, ACycleStopsTheRunAfterWhatWasFinished) {
    QV::xform::test::RecordingServices services;
    journal().clear();
    // B and C need each other, while A lies outside the cycle and can finish.
    Driver driver(&services, nullptr,
                  read("digraph { StepA_1 -> StepB_1; StepB_1 -> StepC_1; StepC_1 -> StepB_1; }"));
    try {
        driver.run(nullptr);
        ADD_FAILURE() << "no cycle found";
    } catch (boost::not_a_dag const& failure) {
        EXPECT_STREQ(failure.what(), "The graph must be a DAG.");
    }
    // Only A was finished before the walk met the cycle; skip was asked at construction only.
    EXPECT_THAT(journal(),
                ElementsAre("skip? A", "skip? B", "skip? C", "begin StepA", "run A", "end StepA"));
    // A cycle through a skipped transform leaves its neighbour a loop of its own.
    Driver bypassed(&services, nullptr,
                    read("digraph { StepA_1 -> StepX_1; StepX_1 -> StepA_1; }"));
    EXPECT_THROW(bypassed.run(nullptr), boost::not_a_dag);
    Driver loop(&services, nullptr, read("digraph { StepB_1 -> StepB_1; }"));
    EXPECT_THROW(loop.run(nullptr), boost::not_a_dag);
    // A skipped vertex takes its own loop with it.
    Driver skippedLoop(&services, nullptr,
                       read("digraph { StepX_1 -> StepX_1; StepA_1 -> StepX_1; }"));
    EXPECT_NO_THROW(skippedLoop.run(nullptr));
}

TEST(Driver, UnknownNamesLeaveNoDriver) {
    QV::xform::test::RecordingServices services;
    try {
        // The exception leaves the constructor, so there is no driver to run. The name it reports
        // lacks the suffix _1.
        Driver driver(&services, nullptr, read("digraph { START -> NoSuchThing_1 -> END; }"));
        ADD_FAILURE() << "compiled";
    } catch (QV::xform::UnknownTransformError const& failure) {
        EXPECT_EQ(failure.name(), "NoSuchThing");
    }
    try {
        Driver driver(&services, nullptr, read("digraph { START -> StepA_1; start -> END; }"));
        ADD_FAILURE() << "compiled";
    } catch (QV::xform::UnknownTransformError const& failure) {
        // Only START and END in capitals are the ends of a schedule.
        EXPECT_EQ(failure.name(), "start");
    }
    // A default driver holds an empty schedule: running it does nothing, and its dump is a graph
    // without vertices.
    Driver empty;
    EXPECT_NO_THROW(empty.run(nullptr));
    EXPECT_EQ(write(empty.dumpSchedule()), "digraph G {\n}\n");
}

} // namespace
