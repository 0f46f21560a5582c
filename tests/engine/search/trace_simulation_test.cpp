/*
 * Tests TraceSimulation, which replays a trace from a copy of a given start state using stages
 * from a FilterConfiguration, and TraceStoreFilter, which records each transition it passes on in
 * a trace store. The fixture builds a three-location model and hands out edge tuples and the start
 * state; tests check delaying, committed locations, stepping, a disabled step that leaves no
 * state, and a registry lacking the successor or delay stage. The store tests use AnsweringSink to
 * answer, throw or add entries of its own, so that recording, undoing on false or failure, and
 * leaving newer entries can be seen by the store's size.
 */
#include "engine/search/filter_configuration.h"
#include "engine/search/trace_simulation.h"
#include "engine/search/trace_store_filter.h"
#include "engine/trace/memory_trace_store.h"
#include "engine/trace/mts_trace.h"
#include "engine/trace/null_trace.h"
#include "engine/trace/one_step_trace.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// s -> t (x >= 1, x := 0), t has x <= 4; t -> u (x >= 2) with u committed;
// s -> s needs v == 1 (never).
class TraceReplay : public testing::Test {
  protected:
    void SetUp() override {
        model =
            RuntimeModel::fromText("clock x; int v;\n"
                                   "process P() { state s, t { x <= 4 }, u; commit u; init s;\n"
                                   "  trans s -> t { guard x >= 1; assign x = 0; },\n"
                                   "        t -> u { guard x >= 2; }, s -> s { guard v == 1; }; }\n"
                                   "system P;\n");
        // Processes are analysed before the first state is made from the system.
        model->system->analyseProcesses();
        initial = model->system->getInitialState();
    }
    void TearDown() override {
        // Simulations work on their own copy, so the fixture gives back initial itself; only then
        // must every block be free.
        initial->giveBack();
        EXPECT_EQ(model->system->getFreeCount(), model->system->getBlockCount());
    }

    // Builds a null-terminated tuple holding edge k of process 0, in listing order: 0 is s -> t, 1
    // is t -> u, 2 is s -> s.
    ConstEdgeArray edge(int k) {
        Edge* tuple[2] = {
            model->system->getProcess(0)->getEdges()[static_cast<std::size_t>(k)].get(), nullptr};
        // Interning gives the same k values that compare equal, which lets step results be checked
        // against edge(k).
        return ConstEdgeArray::intern(tuple);
    }

    ObjectHandle<TraceSimulation> simulate(Trace* trace) {
        // The ObjectHandle takes the trace, so tests pass freshly made traces without keeping
        // them.
        return ObjectHandle<TraceSimulation>(new TraceSimulation(
            ObjectHandle<Trace>(trace), model->system.get(), initial, registry));
    }

    // Local indices follow the state listing: s is 0, t is 1 and u is 2.
    static int location(GlobalState* state) { return state->getLocation(0)->localIndex; }

    std::unique_ptr<RuntimeModel> model;
    GlobalState* initial = nullptr;
    FilterConfiguration registry;
};

TEST_F(TraceReplay, NullTraceShowsTheDelayedStart) {
    ObjectHandle<TraceSimulation> simulation = simulate(new NullTrace());
    EXPECT_TRUE(simulation->atEnd());
    GlobalState* state = simulation->getState();
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state, initial);
    // A delayed copy has no upper bound on x, while initial still has x = 0.
    EXPECT_EQ(state->zone->at(1, 0), BOUND_INFINITY);           // delayed
    EXPECT_EQ(initial->zone->at(1, 0), makeRawBound(0, false)); // the caller's untouched
    // A step at end changes nothing.
    EXPECT_EQ(simulation->step(), Trace::noTransition());
    EXPECT_EQ(simulation->getState(), state);
}

TEST_F(TraceReplay, StepsAlongAnEnabledTrace) {
    auto* trace = new MTSTrace();
    // pushFront adds at the front, so edge(0) is pushed last in order to be replayed first.
    trace->pushFront(edge(1));
    trace->pushFront(edge(0));
    ObjectHandle<TraceSimulation> simulation = simulate(trace);
    EXPECT_FALSE(simulation->atEnd());
    EXPECT_EQ(simulation->step(), edge(0));
    ASSERT_NE(simulation->getState(), nullptr);
    EXPECT_EQ(location(simulation->getState()), 1);
    // Edge 0 resets x and the copy is then delayed up to t's invariant x <= 4.
    EXPECT_EQ(simulation->getState()->zone->at(1, 0), makeRawBound(4, false)); // invariant
    EXPECT_FALSE(simulation->atEnd());
    EXPECT_EQ(simulation->step(), edge(1));
    ASSERT_NE(simulation->getState(), nullptr);
    EXPECT_EQ(location(simulation->getState()), 2);
    // Committed: not delayed; x in [2, 4] from t's invariant.
    EXPECT_EQ(simulation->getState()->zone->at(1, 0), makeRawBound(4, false));
    EXPECT_EQ(simulation->getState()->zone->at(0, 1), makeRawBound(-2, false));
    EXPECT_TRUE(simulation->atEnd());
}

// Edge 1's target is u, so initial is moved there; the returned edge is the one attempted even
// though it leaves no state.
TEST_F(TraceReplay, DisabledTransitionEndsTheReplay) {
    // From u (committed, x = 0, not delayed) the guard x >= 1 cannot hold.
    initial->locations()[0] = model->system->getProcess(0)->getEdges()[1]->target;
    ObjectHandle<TraceSimulation> simulation = simulate(new OneStepTrace(edge(0)));
    ASSERT_NE(simulation->getState(), nullptr);
    EXPECT_EQ(simulation->step(), edge(0));
    EXPECT_EQ(simulation->getState(), nullptr);
    EXPECT_TRUE(simulation->atEnd());
    EXPECT_EQ(simulation->step(), Trace::noTransition());
}

TEST_F(TraceReplay, CommittedStartIsNotDelayed) {
    // u is committed: a start there keeps its zone.
    initial->locations()[0] = model->system->getProcess(0)->getEdges()[1]->target;
    ASSERT_EQ(location(initial), 2);
    ObjectHandle<TraceSimulation> simulation = simulate(new NullTrace());
    ASSERT_NE(simulation->getState(), nullptr);
    EXPECT_EQ(simulation->getState()->zone->at(1, 0), makeRawBound(0, false));
}

TEST_F(TraceReplay, RegistryWithoutSuccessorOrDelayFilter) {
    // Without a successor stage the simulation cannot be built, and construction throws Bug.
    registry.setFactory("new-successor-filter", nullptr);
    EXPECT_THROW(simulate(new NullTrace()), Bug);
    FilterConfiguration noDelay;
    noDelay.setFactory("delay-filter", nullptr);
    // Without a delay stage the start copy keeps x = 0, so the guard x >= 1 of edge 0 fails on the
    // first step.
    ObjectHandle<TraceSimulation> simulation(new TraceSimulation(
        ObjectHandle<Trace>(new OneStepTrace(edge(0))), model->system.get(), initial, noDelay));
    ASSERT_NE(simulation->getState(), nullptr);
    EXPECT_EQ(simulation->getState()->zone->at(1, 0), makeRawBound(0, false)); // undelayed
    simulation->step(); // x >= 1 fails on x = 0
    EXPECT_EQ(simulation->getState(), nullptr);
}

// Answers what it is told, or throws; releases what it does not keep.
class AnsweringSink : public pipeline::PureSink<std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    // The state is given back before the throw or answer, so every path leaves the pool as the
    // tests expect.
    bool put(std::pair<GlobalState*, ConstEdgeArray>* pair) override {
        seenIndex = pair->first->traceIndex;
        if (store != nullptr && nestedAdd) {
            store->add(pair->second, seenIndex); // a deeper recording stage's entry
        }
        pair->first->giveBack();
        if (fail) {
            throw std::bad_alloc();
        }
        return answer;
    }
    bool answer = true;
    bool fail = false;
    bool nestedAdd = false;
    TraceStore* store = nullptr;
    int seenIndex = -2;
};

TEST_F(TraceReplay, TraceStoreFilterRecordsAndUndoes) {
    ObjectHandle<TraceStore> store(new MemoryTraceStore());
    // The root entry gets index 0, so entries made by the filter below are numbered 1, 2, and so
    // on.
    int root = store->add(ConstEdgeArray(), -1);
    TraceStoreFilter filter;
    AnsweringSink sink;
    filter.setSink(&sink);

    // Without a store the pair passes unrecorded.
    std::pair<GlobalState*, ConstEdgeArray> pair(initial->clone(), edge(0));
    pair.first->traceIndex = root;
    // Without a store, traceIndex reaches the sink unchanged.
    EXPECT_TRUE(filter.put(&pair));
    EXPECT_EQ(sink.seenIndex, root);

    settings::send(filter, settings::TRACESTORE, store.get());
    pair.first = initial->clone();
    pair.first->traceIndex = root;
    EXPECT_TRUE(filter.put(&pair));
    // With a store, the filter adds an entry with the state's index as parent and passes the new
    // index on: here 1, growing the store to 2.
    EXPECT_EQ(sink.seenIndex, 1);
    EXPECT_EQ(store->size(), 2);

    sink.answer = false;
    pair.first = initial->clone();
    pair.first->traceIndex = 1;
    // Entry 2 is added, then removed when the sink answers false, so the size returns to 2.
    EXPECT_FALSE(filter.put(&pair));
    EXPECT_EQ(sink.seenIndex, 2);
    EXPECT_EQ(store->size(), 2);

    sink.fail = true;
    pair.first = initial->clone();
    // On a throw the filter removes its own entry before the failure goes on.
    EXPECT_THROW(filter.put(&pair), std::bad_alloc);
    EXPECT_EQ(store->size(), 2);
    // A newer entry than its own is not removed on a failure.
    sink.nestedAdd = true;
    sink.store = store.get();
    pair.first = initial->clone();
    // The filter adds entry 2 and the sink adds entry 3 after it; with a newer entry present both
    // stay, so the store grows from 2 to 4.
    EXPECT_THROW(filter.put(&pair), std::bad_alloc);
    EXPECT_EQ(store->size(), 4);

    settings::send(filter, settings::TRACESTORE, nullptr);
    sink.fail = false;
    sink.nestedAdd = false;
    pair.first = initial->clone();
    pair.first->traceIndex = 7;
    // answer is still false from above; with the store unset, index 7 passes through and no entry
    // is added.
    EXPECT_FALSE(filter.put(&pair));
    EXPECT_EQ(sink.seenIndex, 7);
    EXPECT_EQ(store->size(), 4);
    // A count of 1 shows the filter gave up its reference when the store was unset.
    EXPECT_EQ(store->getRefCount(), 1);
}

// A store that cannot grow: the filter drops the state it was given.
class FullStore : public MemoryTraceStore {
  public:
    int add(ConstEdgeArray /*transition*/, int /*parent*/) override { throw std::bad_alloc(); }
};

TEST_F(TraceReplay, TraceStoreFilterReleasesTheStateWhenTheStoreFails) {
    ObjectHandle<TraceStore> store(new FullStore());
    TraceStoreFilter filter;
    AnsweringSink sink;
    filter.setSink(&sink);
    settings::send(filter, settings::TRACESTORE, store.get());
    std::pair<GlobalState*, ConstEdgeArray> pair(initial->clone(), edge(0));
    // add throws before anything is handed on, so the sink's index stays at its initial -2 and the
    // filter must give back the clone, leaving only initial in use.
    EXPECT_THROW(filter.put(&pair), std::bad_alloc);
    EXPECT_EQ(sink.seenIndex, -2); // nothing went on
    EXPECT_EQ(model->system->getFreeCount() + 1, model->system->getBlockCount());
}

} // namespace
