// The reachability search on generated networks against an explicit-state
// search of the same description in integer time.

#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/search/trace_simulation.h"
#include "engine/step/reduction_mode.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "tests/support/explicit_search.h"
#include "tests/support/runtime_model.h"
#include "tests/support/search_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace explicit_search;

// The discrete part is the local index of each process's location followed by the first integer
// only; ReachedDiscretePartsMatchTheReference asserts that there is just one integer variable.
Discrete discreteOf(GlobalState* state) {
    Discrete d;
    for (int p = 0; p < state->processCount; ++p) {
        d.push_back(state->getLocation(p)->localIndex);
    }
    d.push_back(state->getIntegers()[0]);
    return d;
}

// Records the discrete part and trace index of every state handed out.
class RecordingSink : public pipeline::PureSink<GlobalState> {
  public:
    // With stopping set, STOP is sent on every goal, not only the first. Only the first goal's
    // trace index and discrete part are kept, because firstTraceIndex leaves -2 just once.
    bool put(GlobalState* state) override {
        Discrete d = discreteOf(state);
        reached.insert(d);
        ++count;
        if (stopping != nullptr) {
            stopping->setProperty(settings::STOP, nullptr);
        }
        if (firstTraceIndex == -2) {
            firstTraceIndex = state->traceIndex;
            firstGoal = d;
        }
        return true;
    }
    std::set<Discrete> reached;
    int count = 0;
    int firstTraceIndex = -2;
    Discrete firstGoal;
    // When set, the first goal stops this search (as the server's sink does).
    ReachabilityFilter* stopping = nullptr;
};

// order 0 breadth first, 1 depth first, 2 random depth first; with traces,
// the search records its trace in a store of its own.
class Search : public search_harness::Search {
  public:
    Search(RuntimeModel& m, int order, bool traces, bool reuse = false)
        : search_harness::Search(m, order, reuse, traces ? new MemoryTraceStore() : nullptr) {}
};

std::unique_ptr<RuntimeModel> load(const GenModel& model) {
    auto m = RuntimeModel::fromText(modelText(model));
    m->system->analyseProcesses();
    return m;
}

struct ReductionScope {
    // Sets the global reduction mode from 0, 1 or 2 and restores it in the destructor, including
    // when an ASSERT leaves the test early.
    explicit ReductionScope(int mode) : saved(reductionMode) {
        reductionMode = static_cast<ReductionMode>(mode);
    }
    ~ReductionScope() { reductionMode = saved; }
    ReductionMode saved;
};

// Replays the trace of the sink's first goal from the search's start state;
// the reference executes the same tuples.
void checkTrace(Search& search, const RecordingSink& sink, const Explorer& explorer) {
    // The trace is replayed from the driver's start state, and the reference set begins at the
    // explorer's initial state.
    ASSERT_GE(sink.firstTraceIndex, 0);
    ObjectHandle<Trace> trace = search.store->createTrace(sink.firstTraceIndex);
    ObjectHandle<TraceSimulation> simulation(new TraceSimulation(
        trace, search.model.system.get(), search.driver->getStartState(), search.configuration));
    std::set<State> reference{explorer.initial()};
    ASSERT_NE(simulation->getState(), nullptr);
    while (!simulation->atEnd()) {
        ConstEdgeArray step = simulation->step();
        ASSERT_NE(simulation->getState(), nullptr) << "a step of the trace cannot be taken";
        Tuple tuple;
        // The edge array ends with a null entry; each edge becomes a (process, index) pair of the
        // tuple.
        for (uint32_t k = 0; step[k] != nullptr; ++k) {
            tuple.emplace_back(step[k]->process, step[k]->index);
        }
        // The reference set advances by the same tuple. An empty set means the integer-time search
        // cannot take that step.
        reference = explorer.afterTuple(reference, tuple);
        ASSERT_FALSE(reference.empty()) << "the reference cannot take a step of the trace";
    }
    // The replay must end at the recorded goal, and some reference state must share that discrete
    // part.
    EXPECT_EQ(discreteOf(simulation->getState()), sink.firstGoal);
    bool goalInReference = false;
    for (const State& s : reference) {
        goalInReference = goalInReference || s.discrete() == sink.firstGoal;
    }
    EXPECT_TRUE(goalInReference);
}

std::string goalText(const Discrete& goal) {
    // Only process 0's location and v appear in the goal. The expected verdicts are computed on
    // the same two components, so the other processes are ignored.
    return "P0.l" + std::to_string(goal[0]) + " && v == " + std::to_string(goal.back());
}

TEST(SearchOracle, ReachedDiscretePartsMatchTheReference) {
    std::mt19937 random(1806);
    int withClocks = 0;
    for (int round = 0; round < 60; ++round) {
        // Rounds alternate between the two generator settings, so about half may have clocks.
        GenModel model = generate(random, round % 2 == 1);
        withClocks += model.clocks > 0;
        Explorer explorer(model);
        std::set<State> states = explorer.reachable();
        std::set<Discrete> expected;
        for (const State& s : states) {
            expected.insert(s.discrete());
        }
        auto m = load(model);
        ASSERT_EQ(integerVariables.size(), 1);
        SCOPED_TRACE(modelText(model));
        for (int order : {0, 1, 2}) {
            // Reduction 0 is used for every order. The search lives in an inner scope so it is
            // destroyed before the leak check.
            ReductionScope reduction(0);
            RecordingSink sink;
            {
                Search search(*m, order, false);
                search.run(m->query("v >= 0"), sink);
            }
            EXPECT_EQ(sink.reached, expected) << "order " << order;
            // Exact counts are compared only without clocks; with clocks, the symbolic states and
            // the integer-time states the count is compared against are not one to one.
            if (model.clocks == 0) {
                EXPECT_EQ(sink.count, static_cast<int>(states.size())) << "order " << order;
            }
            EXPECT_EQ(m->system->getFreeCount(), m->system->getBlockCount()) << "states leaked";
        }
    }
    // Ensures that enough rounds actually had clocks for the comparison to cover timed models.
    EXPECT_GT(withClocks, 10);
}

TEST(SearchOracle, VerdictsAndTracesAgreeOverOrdersAndReductions) {
    std::mt19937 random(2718);
    int found = 0;
    int notFound = 0;
    for (int round = 0; round < 40; ++round) {
        GenModel model = generate(random, true);
        Explorer explorer(model);
        std::set<State> states = explorer.reachable();
        std::set<Discrete> reachable;
        for (const State& s : states) {
            reachable.insert(s.discrete());
        }
        auto m = load(model);
        SCOPED_TRACE(modelText(model));
        // A goal that is reachable and one that may not be.
        Discrete someGoal =
            *std::next(reachable.begin(), static_cast<long>(random() % reachable.size()));
        Discrete otherGoal = someGoal;
        otherGoal[0] = static_cast<int>(random() % model.processes[0].kinds.size());
        otherGoal.back() = static_cast<int>(random() % valueCount);
        for (const Discrete& goal : {someGoal, otherGoal}) {
            bool expected = false;
            for (const Discrete& d : reachable) {
                expected = expected || (d[0] == goal[0] && d.back() == goal.back());
            }
            (expected ? found : notFound) += 1;
            for (int reduction : {0, 1, 2}) {
                for (int order : {0, 1, 2}) {
                    ReductionScope scope(reduction);
                    RecordingSink eventually;
                    Search search(*m, order, true);
                    search.run(m->query(goalText(goal)), eventually);
                    EXPECT_EQ(eventually.count > 0, expected)
                        << "E<> " << goalText(goal) << " order " << order << " reduction "
                        << reduction;
                    if (expected && eventually.count > 0) {
                        checkTrace(search, eventually, explorer);
                    }
                    // A[] not goal, through the negated formula.
                    RecordingSink always;
                    // A[] not goal is checked by negating !(goal) and searching for it with the
                    // same search object; no goal found means the invariant holds, which is
                    // correct exactly when the goal is unreachable.
                    TCTLExpressionHandle property = m->query("!(" + goalText(goal) + ")");
                    search.run(property->negate(), always);
                    EXPECT_EQ(always.count == 0, !expected);
                }
            }
        }
        EXPECT_EQ(m->system->getFreeCount(), m->system->getBlockCount()) << "states leaked";
    }
    // Both verdicts must occur often enough for the comparison to mean something.
    EXPECT_GT(found, 10);
    EXPECT_GT(notFound, 5);
}

TEST(SearchOracle, ReuseMatchesAFreshSearch) {
    std::mt19937 random(31415);
    for (int round = 0; round < 30; ++round) {
        GenModel model = generate(random, round % 3 != 0);
        // Binary channel and committed locations: states outside store
        // locations under reduction.
        model.processes[0].kinds.back() = Kind::Committed;
        model.processes[0].edges[0].sync = Sync::BinarySend;
        model.processes[1].edges[0].sync = Sync::BinaryReceive;
        Explorer explorer(model);
        auto m = load(model);
        SCOPED_TRACE(modelText(model));
        for (int reduction : {0, 1, 2}) {
            ReductionScope scope(reduction);
            RecordingSink fresh;
            {
                // The fresh breadth-first search without reuse gives the reference set for the
                // kept searches below.
                Search search(*m, 0, false);
                search.run(m->query("v >= 0"), fresh);
            }
            // The first query runs to the end, or stops at its first goal
            // with states still waiting.
            for (bool stopFirst : {false, true}) {
                Search kept(*m, 0, false, true);
                RecordingSink first;
                // When stopFirst is set, the first query stops at its first goal, so the kept list
                // still holds waiting states for the second query.
                first.stopping = stopFirst ? kept.driver.get() : nullptr;
                kept.run(m->query("v >= 1"), first);
                RecordingSink second;
                kept.run(m->query("v >= 0"), second, false);
                // The second query over the kept list must reach exactly the discrete parts the
                // fresh search reached.
                EXPECT_EQ(second.reached, fresh.reached)
                    << "reduction " << reduction << " stop " << stopFirst;
            }
        }
        EXPECT_EQ(m->system->getFreeCount(), m->system->getBlockCount()) << "states leaked";
    }
}

} // namespace
