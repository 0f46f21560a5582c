/*
 * Checks formatTrace, which replays two traces from a start state through the simulation a
 * SimulationMaker builds. It writes each trace's step count on its own line. Then for each step it
 * writes the reached state in the form readState reads, a line of numbers and a "." line. One
 * closing "." line ends the output. A step that leaves no state must raise Bug instead of yielding
 * text.
 */
#include "engine/search/filter_configuration.h"
#include "engine/trace/concat_trace.h"
#include "engine/trace/null_trace.h"
#include "engine/trace/one_step_trace.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"
#include "runtime/state/state_handle.h"
#include "server/protocol/state_reader.h"
#include "server/protocol/trace_printer.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// P: a -> b (x >= 2) -> c (x := 0); location d is left only when x >= 2 but
// its invariant keeps x <= 1.
const char* const MODEL = "clock x; int i;\n"
                          "process P() { state a, b, c, d { x <= 1 }; init a;\n"
                          "  trans a -> b { guard x >= 2; }, b -> c { assign x = 0, i = 3; },\n"
                          "        d -> a { guard x >= 2; }; }\n"
                          "system P;\n";

// Each test gets a fresh model parsed from MODEL and a fresh FilterConfiguration, and every trace
// and simulation built below refers to them.
class TracePrinter : public testing::Test {
  protected:
    void SetUp() override {
        model = RuntimeModel::fromText(MODEL);
        registry = new FilterConfiguration;
    }

    // In MODEL's order, edges 0, 1 and 2 are a -> b, b -> c and d -> a; the edge tuple ends with
    // nullptr.
    ObjectHandle<Trace> step(int edge) {
        Edge* tuple[] = {model->system->getProcess(0)->getEdges()[static_cast<size_t>(edge)].get(),
                         nullptr};
        return new OneStepTrace(ConstEdgeArray::intern(tuple));
    }

    // The maker holds start by pointer, so the state must outlive every formatTrace call that uses
    // the maker.
    SimulationMaker from(const GlobalState* start) {
        return [this, start](ObjectHandle<Trace> trace) {
            return ObjectHandle<TraceSimulation>(
                new TraceSimulation(trace, model->system.get(), start, *registry));
        };
    }

    // The lines of the text.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }

    std::unique_ptr<RuntimeModel> model;
    ObjectHandle<FilterConfiguration> registry;
};

// The concatenation counts 2 steps and the NullTrace counts 0.
TEST_F(TracePrinter, WritesCountsThenEachReachedStateWithItsEdges) {
    StateHandle start(model->system->getInitialState());
    int before = static_cast<int>(model->system->getFreeCount());
    std::string text =
        formatTrace(concatTraces(step(0), step(1)), new NullTrace, from(start.get()));

    // Read each step's state back with the server's own reader.
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "2");
    std::getline(in, line);
    EXPECT_EQ(line, "0");
    // A fresh state receives each printed state, so locations, integers and the zone can be
    // checked one by one.
    StateHandle reached(model->system->newState());
    readState(in, reached.get());
    EXPECT_EQ(reached->locations()[0]->localIndex, 1);
    EXPECT_EQ(reached->zone->at(0, 1), -3); // x >= 2
    std::getline(in, line);
    EXPECT_EQ(line, "0 1");
    std::getline(in, line);
    EXPECT_EQ(line, ".");
    readState(in, reached.get());
    EXPECT_EQ(reached->locations()[0]->localIndex, 2);
    EXPECT_EQ(reached->getIntegers()[0], 3);
    EXPECT_EQ(reached->zone->at(0, 1), 1); // x >= 0 again after the reset and the delay
    std::getline(in, line);
    EXPECT_EQ(line, "0 2");
    std::getline(in, line);
    EXPECT_EQ(line, ".");
    // After the last step's ".", a second "." ends the whole output and nothing follows it.
    std::getline(in, line);
    EXPECT_EQ(line, ".");
    EXPECT_FALSE(std::getline(in, line));
    reached.reset();
    EXPECT_EQ(static_cast<int>(model->system->getFreeCount()), before + 1);

    // The two parts are counted apart; null parts are empty.
    EXPECT_EQ(lines(formatTrace(step(0), step(1), from(start.get()))).front(), "1");
    EXPECT_EQ(lines(formatTrace(step(0), step(1), from(start.get())))[1], "1");
    // A nullptr trace and a NullTrace both count 0 steps, which leaves only the closing "." line.
    EXPECT_EQ(formatTrace(nullptr, nullptr, from(start.get())), "0\n0\n.\n");
    EXPECT_EQ(formatTrace(new NullTrace, new NullTrace, from(start.get())), "0\n0\n.\n");
}

TEST_F(TracePrinter, AStepThatLeavesNoStateIsAnInternalError) {
    StateHandle start(model->system->getInitialState());
    // d's invariant x <= 1 can never meet edge 2's guard x >= 2, so replaying step(2) finds no
    // successor state.
    start->locations()[0] = model->system->getProcess(0)->locations[3]; // d, x <= 1
    try {
        formatTrace(step(2), nullptr, from(start.get()));
        // This runs only when formatTrace returns instead of throwing.
        ADD_FAILURE() << "replayed";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Trace cannot be replayed");
    }
}

} // namespace
