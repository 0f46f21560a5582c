// The reachability driver's wiring, settings and edge cases, with logging
// stages registered under the optional names and a logging list.

#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/search/trace_simulation.h"
#include "engine/search/trace_store_filter.h"
#include "engine/step/reduction_mode.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Shared log written by every logging stage, the list wrapper and the goal sink. SetUp clears it,
// and tests clear it again after makeDriver to drop the entries logged while the driver was built,
// such as "list PWLIST self".
std::vector<std::string> journal;
// Keys are compared by pointer (key == testKey), so only this exact array matches; another string
// with the same text would not be logged.
const char testKey[] = "test:KEY";

// A stage that passes every item on and writes its name to the journal.
template <class T>
class LoggingStage : public pipeline::AbstractFilter<T, T> {
  public:
    // Stores the pointer, not a copy of the text; every caller passes a string literal.
    explicit LoggingStage(const char* name) : name(name) {}
    // Logs before forwarding, so the journal shows the order in which items pass the stages. It
    // relies on next having been wired by the driver.
    bool put(T* item) override {
        journal.push_back(name);
        return this->next->put(item);
    }
    // Ignores the value and logs only testKey; no other key is logged or passed on.
    void setProperty(const char* key, void* /*value*/) override {
        if (key == testKey) {
            journal.push_back(std::string(name) + " key");
        }
    }
    const char* name;
};

using Pair = std::pair<GlobalState*, ConstEdgeArray>;
// Each of these factories makes a new logging stage. SetUp registers them under the driver's
// optional stage names, and the journal names match the ones the tests expect.
pipeline::Connectable* makeClockStub() {
    return new LoggingStage<GlobalState>("clock-reduction");
}
pipeline::Connectable* makeNormalisationStub() {
    return new LoggingStage<GlobalState>("normalisation");
}
pipeline::Connectable* makeProgressStub() {
    return new LoggingStage<Pair>("progress");
}
pipeline::Connectable* makeTraceStub() {
    return new LoggingStage<Pair>("trace");
}
// Logs and then defers to the real RandomSortingFilter, so the successors are still buffered and
// shuffled as without logging.
class LoggingSorter : public RandomSortingFilter {
  public:
    bool put(Pair* pair) override {
        journal.push_back("sorting");
        return RandomSortingFilter::put(pair);
    }
    // Logs only testKey, giving the "sorting key" entry checked by the broadcast-order test.
    void setProperty(const char* key, void* /*value*/) override {
        if (key == testKey) {
            journal.push_back("sorting key");
        }
    }
};
pipeline::Connectable* makeSortingStub() {
    return new LoggingSorter();
}

// A real breadth-first list behind a logging face; its put can be made to throw.
class LoggingList : public PassedWaitingList {
  public:
    // Takes ownership of the inner list through the unique_ptr member.
    explicit LoggingList(PassedWaitingList* inner) : inner(inner) {}
    void activate() override { inner->activate(); }
    void deactivate() override { inner->deactivate(); }
    // Logs testKey and the PWLIST announcement, then always forwards to the inner list so the real
    // list still receives every setting.
    void setProperty(const char* key, void* value) override {
        if (key == testKey) {
            journal.push_back("list key");
        } else if (key == settings::PWLIST) {
            // "self" means the driver announced the wrapper it got from the factory, not some
            // other list; ListMadeOnceAndAnnouncedToEveryMember expects exactly that entry.
            journal.push_back(settings::PWLIST.read(value) == this ? "list PWLIST self"
                                                                   : "list PWLIST other");
        }
        inner->setProperty(key, value);
    }
    int size() override { return inner->size(); }
    pipeline::PureSource<GlobalStateReference*>* enumeratePassed() override {
        return inner->enumeratePassed();
    }
    bool tryAdd(GlobalState* state) override { return inner->tryAdd(state); }
    void clear() override { inner->clear(); }
    void getState(GlobalState* state) override { inner->getState(state); }
    void finish(bool dontStore) override { inner->finish(dontStore); }
    // The check runs before the counter is incremented and before forwarding, so throwAt is
    // 0-based: throwAt 0 fails the first put and throwAt 3 the fourth. A failed put never reaches
    // the inner list.
    bool put(GlobalState* state) override {
        if (throwAt >= 0 && puts == throwAt) {
            throw std::bad_alloc();
        }
        ++puts;
        return inner->put(state);
    }
    // Hands out the single member Reference in place of the inner one, which is remembered in
    // forwardee. A second get before the first reference is finished retargets the reference
    // handed out earlier as well.
    bool get(GlobalStateReference*& out) override {
        bool got = inner->get(out);
        if (got) {
            forwardee = out;
            out = &reference;
        }
        return got;
    }

    // The reference handed to the driver: logs release(dontStore).
    class Reference : public GlobalStateReference {
      public:
        explicit Reference(LoggingList& list) : list(list) {}
        void getState(GlobalState* state) override {
            // The post-increment counts every call, including the one that throws. getStateThrowAt
            // 0 fails the first copy and 1 the second, and the failing call still leaves getStates
            // one higher. The sorting test compares that count with the number of releases.
            if (list.getStateThrowAt >= 0 && list.getStates++ == list.getStateThrowAt) {
                throw std::bad_alloc();
            }
            list.forwardee->getState(state);
        }
        // Records dontStore in call order before forwarding; UnstoredWaitingStatesAreForgotten
        // reads this vector.
        void finish(bool dontStore) override {
            list.releases.push_back(dontStore);
            list.forwardee->finish(dontStore);
        }
        LoggingList& list;
    };

    std::unique_ptr<PassedWaitingList> inner;
    GlobalStateReference* forwardee = nullptr;
    // Constructed from *this, and declared after inner and forwardee.
    Reference reference{*this};
    std::vector<bool> releases;
    int puts = 0;
    // -1 turns the failure off for both put and getState counters.
    int throwAt = -1;
    int getStates = 0;
    int getStateThrowAt = -1;
};

// listsMade counts factory calls, and lastList lets a test reach the driver's list after
// makeDriver, for example to set throwAt. SetUp resets only the counter.
int listsMade = 0;
LoggingList* lastList = nullptr;
// Wraps a simple passed-waiting list; the driver tests call this factory through makeDriver.
PassedWaitingList* makeLoggingList() {
    ++listsMade;
    lastList = new LoggingList(makeSimplePassedWaitingList(0, 0));
    return lastList;
}
// A bit-state hashing list, used as a second factory that must not replace the existing list, and
// in the reuse test that expects a Bug.
PassedWaitingList* makeBitStateList() {
    return makeBitStateHashingPassedWaitingList(0);
}

// Logs every goal; sets stop on the driver at the goal numbered stopAt.
class GoalSink : public pipeline::PureSink<GlobalState> {
  public:
    // goals is incremented before the checks, so throwAt is 1-based here, unlike in LoggingList:
    // throwAt 1 fails the first goal. The throw comes before the stop check, so a failing goal
    // does not stop the driver.
    bool put(GlobalState* state) override {
        journal.push_back("goal");
        ++goals;
        lastTraceIndex = state->traceIndex;
        if (goals == throwAt) {
            throw std::bad_alloc();
        }
        if (goals == stopAt && driver != nullptr) {
            // Sends STOP from inside the sink, during the search, with a null value.
            driver->setProperty(settings::STOP, nullptr);
        }
        return true;
    }
    int goals = 0;
    int stopAt = -1;
    int throwAt = -1;
    // -2 means no goal has been seen yet.
    int lastTraceIndex = -2;
    ReachabilityFilter* driver = nullptr;
};

class DriverTest : public testing::Test {
  protected:
    // Registers the four logging stubs; only tests that need the sorting stage register it
    // themselves.
    void SetUp() override {
        journal.clear();
        listsMade = 0;
        registry.setFactory("clock-reduction-filter", makeClockStub);
        registry.setFactory("normalisation-filter", makeNormalisationStub);
        registry.setFactory("progress-filter", makeProgressStub);
        registry.setFactory("tracestore-filter", makeTraceStub);
    }

    // s -> t1, s -> t2, s -> t3 (no clocks), one int v.
    void loadFan() {
        // The three transitions out of s set v to 1, 2 and 3, so queries on v or on the target
        // location pick out single successors.
        model =
            RuntimeModel::fromText("int v; process P() { state s, t1, t2, t3; init s;\n"
                                   "  trans s -> t1 { assign v = 1; }, s -> t2 { assign v = 2; },"
                                   " s -> t3 { assign v = 3; }; }\nsystem P;\n");
        model->system->analyseProcesses();
    }

    // Each call replaces the previous driver, and sink.driver is pointed at the new one so stopAt
    // acts on the current search. Sending PWLISTFACTORY and SYSTEM makes and announces the list,
    // which logs "list PWLIST self".
    ReachabilityFilter* makeDriver(bool reuse = false, TraceStore* store = nullptr) {
        driver.reset(makeReachabilityFilter(registry));
        settings::send(*driver, settings::REUSE, &reuse);
        factory = makeLoggingList;
        settings::send(*driver, settings::PWLISTFACTORY, &factory);
        settings::send(*driver, settings::SYSTEM, model->system.get());
        settings::send(*driver, settings::TRACESTORE, store);
        sink.driver = driver.get();
        return driver.get();
    }

    // Sends the settings, sink and expression first, then runs one activate, put, deactivate
    // cycle. The formula is held in a member so it outlives the run. A null start continues with
    // the states still waiting from an earlier run.
    void run(const std::string& query, bool silent, GlobalState* start) {
        settings::send(*driver, settings::SILENT, &silent);
        driver->setSink(&sink);
        formula = model->query(query);
        settings::send(*driver, settings::EXPRESSION, formula.get());
        driver->activate();
        driver->put(start);
        driver->deactivate();
    }

    // Gives the initial state back right after the run; the driver keeps a copy of its own, as
    // StartStateGoesOutFirstAndIsKept shows.
    void runFromInitial(const std::string& query, bool silent) {
        GlobalState* start = model->system->getInitialState();
        run(query, silent, start);
        start->giveBack();
    }

    void expectNoLeak() {
        // Every block the system allocated must be back on its free list.
        EXPECT_EQ(model->system->getFreeCount(), model->system->getBlockCount());
    }

    void TearDown() override {
        // The driver is destroyed first so that the states it still holds, such as its start copy
        // and list contents, are returned before the count.
        driver.reset();
        if (model != nullptr) {
            expectNoLeak();
        }
    }

    FilterConfiguration registry;
    std::unique_ptr<RuntimeModel> model;
    // Declared after model, so on destruction the driver goes before the model its system belongs
    // to.
    std::unique_ptr<ReachabilityFilter> driver;
    PassedWaitingListFactory factory = nullptr;
    GoalSink sink;
    TCTLExpressionHandle formula;
};

using Journal = std::vector<std::string>;

// The list hears a broadcast first, then the stages from the newest to the oldest. The clear after
// makeDriver drops the "list PWLIST self" entry logged while building.
TEST_F(DriverTest, BroadcastsReachTheListFirstThenNewestMember) {
    registry.setFactory("sorting-filter", makeSortingStub);
    loadFan();
    makeDriver();
    journal.clear();
    driver->setProperty(testKey, nullptr);
    EXPECT_EQ(journal, (Journal{"list key", "sorting key", "trace key", "progress key",
                                "normalisation key", "clock-reduction key"}));
}

// A factory sent after the list exists neither replaces the list nor calls any factory again.
TEST_F(DriverTest, ListMadeOnceAndAnnouncedToEveryMember) {
    loadFan();
    makeDriver();
    EXPECT_EQ(listsMade, 1);
    EXPECT_EQ(journal, Journal{"list PWLIST self"});
    PassedWaitingList* first = driver->getList();
    PassedWaitingListFactory other = makeBitStateList;
    settings::send(*driver, settings::PWLISTFACTORY, &other);
    EXPECT_EQ(driver->getList(), first);
    EXPECT_EQ(listsMade, 1);
}

TEST_F(DriverTest, ChainOrderFollowsTheSettings) {
    loadFan();
    ObjectHandle<TraceStore> store(new MemoryTraceStore());
    makeDriver(false, store.get());
    journal.clear();
    runFromInitial("P.t1", false);
    // The start enters at delay (no trace stage), then three successors.
    Journal expected{"clock-reduction", "normalisation"};
    for (int k = 0; k < 3; ++k) {
        for (const char* stage : {"progress", "trace", "clock-reduction", "normalisation"}) {
            expected.push_back(stage);
        }
        if (k == 0) {
            expected.push_back("goal");
        }
    }
    EXPECT_EQ(journal, expected);

    // Silent and without a store: the progress and trace stages are wired out.
    journal.clear();
    // Clearing the store on the same driver, together with silent, takes the progress and trace
    // stages out of the chain for the next run.
    settings::send(*driver, settings::TRACESTORE, nullptr);
    runFromInitial("P.t1", true);
    expected = {"clock-reduction", "normalisation"};
    for (int k = 0; k < 3; ++k) {
        expected.push_back("clock-reduction");
        expected.push_back("normalisation");
        if (k == 0) {
            expected.push_back("goal");
        }
    }
    EXPECT_EQ(journal, expected);
}

TEST_F(DriverTest, SortingStageSitsAfterTheSuccessorStage) {
    registry.setFactory("sorting-filter", makeSortingStub);
    loadFan();
    ObjectHandle<TraceStore> store(new MemoryTraceStore());
    makeDriver(false, store.get());
    journal.clear();
    runFromInitial("v >= 0", false);
    // v >= 0 makes the start a goal. The three successors each pass progress and then sorting
    // before any later stage. Only nine entries are compared because what follows depends on the
    // random order the sorter releases them in; the four goals are the start plus three
    // successors.
    Journal expected{"clock-reduction", "normalisation", "goal"};
    for (int k = 0; k < 3; ++k) {
        expected.push_back("progress");
        expected.push_back("sorting");
    }
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 9), expected);
    EXPECT_EQ(sink.goals, 4);
}

TEST_F(DriverTest, StartStateGoesOutFirstAndIsKept) {
    loadFan();
    makeDriver();
    GlobalState* start = model->system->getInitialState();
    // 41 is a marker: the sink must see the caller's trace index on the start goal, and the
    // caller's state must keep it.
    start->traceIndex = 41;
    journal.clear();
    run("P.s", false, start);
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 3),
              (Journal{"clock-reduction", "normalisation", "goal"}));
    EXPECT_EQ(sink.lastTraceIndex, 41); // the caller's trace index
    ASSERT_NE(driver->getStartState(), nullptr);
    EXPECT_TRUE(driver->getStartState()->equals(start));
    EXPECT_EQ(start->traceIndex, 41); // the caller's state is untouched
    start->giveBack();
}

TEST_F(DriverTest, StopWhileTestingTheStartState) {
    loadFan();
    makeDriver();
    // Stopping at the first goal, which is the start itself, ends the search before s is expanded,
    // so the journal ends at that goal.
    sink.stopAt = 1;
    journal.clear();
    runFromInitial("P.s", false);
    EXPECT_EQ(journal, (Journal{"clock-reduction", "normalisation", "goal"}));
}

TEST_F(DriverTest, StopLetsTheCurrentExpansionFinish) {
    loadFan();
    makeDriver();
    // The first successor goal sets stop, yet all three successors of s are still reported, so
    // stop takes effect only after the current expansion.
    sink.stopAt = 1;
    runFromInitial("v >= 1", true);
    EXPECT_EQ(sink.goals, 3); // all three successors of s were processed
}

TEST_F(DriverTest, StartStateOutsideItsInvariant) {
    model = RuntimeModel::fromText("clock x; process P() { state s { x <= 1 }, t; init s;\n"
                                   "  trans s -> t {}; }\nsystem P;\n");
    model->system->analyseProcesses();
    makeDriver();
    GlobalState* start = model->system->getInitialState();
    // After delaying, the start is constrained so that it lies outside s's invariant x <= 1. The
    // driver then reports no goal and leaves the list empty.
    Constraint atLeastTwo{0, 1, makeRawBound(-2, false)};
    start->delay();
    ASSERT_TRUE(start->constrain(&atLeastTwo, 1));
    journal.clear();
    run("P.s || P.t", false, start);
    EXPECT_EQ(sink.goals, 0);
    EXPECT_EQ(driver->getList()->size(), 0);
    start->giveBack();
}

TEST_F(DriverTest, NullStateContinuesTheWaitingStates) {
    loadFan();
    makeDriver();
    sink.stopAt = 1;
    // Stopping at the start goal leaves s waiting unexpanded. The null put below expands it, and
    // its three successors with v >= 1 raise the total to 4.
    runFromInitial("P.s", true); // stops before expanding s
    EXPECT_EQ(sink.goals, 1);
    sink.stopAt = -1;
    run("v >= 1", true, nullptr);
    EXPECT_EQ(sink.goals, 4);
}

TEST_F(DriverTest, UnstoredWaitingStatesAreForgotten) {
    // Under reduction 2 the successors c and t, outside every store location
    // (the chain has no loop), get store flag 0; the start has flag 1.
    model = RuntimeModel::fromText("process P() { state s, c, t; commit c; init s;\n"
                                   "  trans s -> c {}, c -> t {}; }\nsystem P;\n");
    model->system->analyseProcesses();
    // reductionMode is a global setting, so it is saved and restored around the run.
    ReductionMode saved = reductionMode;
    reductionMode = ReductionMode::Aggressive;
    makeDriver();
    runFromInitial("P.t", true);
    reductionMode = saved;
    EXPECT_EQ(sink.goals, 1);
    ASSERT_EQ(lastList->releases.size(), 3u);
    // The start is finished with dontStore false, and the two unstored successors with true.
    EXPECT_EQ(lastList->releases, (std::vector<bool>{false, true, true}));
}

TEST_F(DriverTest, MissingPiecesRaiseBug) {
    loadFan();
    // Clearing any one of these three stage factories makes put raise a Bug whose message names
    // the missing stage.
    for (const char* name : {"new-transition-filter", "new-successor-filter", "delay-filter"}) {
        FilterConfiguration partial;
        partial.setFactory(name, nullptr);
        std::unique_ptr<ReachabilityFilter> incomplete(makeReachabilityFilter(partial));
        PassedWaitingListFactory make = makeLoggingList;
        settings::send(*incomplete, settings::PWLISTFACTORY, &make);
        settings::send(*incomplete, settings::SYSTEM, model->system.get());
        incomplete->setSink(&sink);
        incomplete->activate();
        GlobalState* start = model->system->getInitialState();
        try {
            incomplete->put(start);
            ADD_FAILURE() << "no Bug without " << name;
        } catch (const Bug& bug) {
            EXPECT_NE(std::string(bug.what()).find(name), std::string::npos) << bug.what();
        }
        incomplete->deactivate();
        start->giveBack();
    }
    // Without any list factory, put raises a Bug even for a null state.
    std::unique_ptr<ReachabilityFilter> listless(makeReachabilityFilter(registry));
    settings::send(*listless, settings::SYSTEM, model->system.get());
    listless->setSink(&sink);
    listless->activate();
    EXPECT_THROW(listless->put(nullptr), Bug);
}

TEST_F(DriverTest, ReuseNeedsAListThatEnumerates) {
    loadFan();
    std::unique_ptr<ReachabilityFilter> bits(makeReachabilityFilter(registry));
    bool reuse = true;
    settings::send(*bits, settings::REUSE, &reuse);
    PassedWaitingListFactory make = makeBitStateList;
    settings::send(*bits, settings::PWLISTFACTORY, &make);
    // A passed size of 1 << 12 = 4096 is set for the bit-state list; reuse with it still makes put
    // raise a Bug.
    int size = 1 << 12;
    settings::send(*bits, settings::PASSEDSIZE, &size);
    settings::send(*bits, settings::SYSTEM, model->system.get());
    bits->setSink(&sink);
    bits->activate();
    EXPECT_THROW(bits->put(nullptr), Bug);
    bits->deactivate();
}

TEST_F(DriverTest, FailureOfTheListLeavesNothingBehind) {
    loadFan();
    // k runs from 0 to 3, failing the first through the fourth put into the list on a fresh driver
    // each time. Each round destroys its driver and checks that every state came back.
    for (int k = 0; k < 4; ++k) {
        makeDriver();
        lastList->throwAt = k;
        GlobalState* start = model->system->getInitialState();
        driver->setSink(&sink);
        formula = model->query("v >= 0");
        settings::send(*driver, settings::EXPRESSION, formula.get());
        driver->activate();
        EXPECT_THROW(driver->put(start), std::bad_alloc) << k;
        driver->deactivate();
        start->giveBack();
        driver.reset();
        expectNoLeak();
    }
}

TEST_F(DriverTest, FailuresWhileSortingOrTakingAStateLeaveNothingBehind) {
    // With the sorting stage the successors wait in its buffer when the list
    // fails; a failing copy out of the list leaves the fresh state behind.
    registry.setFactory("sorting-filter", makeRandomSortingFilter);
    loadFan();
    for (int k = 0; k < 6; ++k) {
        makeDriver();
        // Rounds 0 to 3 fail a list put; rounds 4 and 5 fail the first or second copy out of a
        // taken reference.
        if (k < 4) {
            lastList->throwAt = k;
        } else {
            lastList->getStateThrowAt = k - 4;
        }
        GlobalState* start = model->system->getInitialState();
        driver->setSink(&sink);
        formula = model->query("v >= 0");
        settings::send(*driver, settings::EXPRESSION, formula.get());
        driver->activate();
        EXPECT_THROW(driver->put(start), std::bad_alloc) << k;
        if (k >= 4) {
            // Every reference taken from the list, including the one whose copy failed, must still
            // have been finished.
            EXPECT_EQ(lastList->releases.size(), static_cast<std::size_t>(lastList->getStates))
                << k;
        }
        driver->deactivate();
        start->giveBack();
        driver.reset();
        expectNoLeak();
    }
}

TEST_F(DriverTest, PutBeforeActivateRaisesBug) {
    loadFan();
    std::unique_ptr<ReachabilityFilter> late(makeReachabilityFilter(registry));
    settings::send(*late, settings::SYSTEM, model->system.get());
    late->setSink(&sink);
    GlobalState* start = model->system->getInitialState();
    PassedWaitingListFactory make = makeLoggingList;
    settings::send(*late, settings::PWLISTFACTORY, &make);
    // put on a driver that was never activated raises a Bug. After that, an activate and
    // deactivate without an expression precede a normal run that reports all 4 states.
    EXPECT_THROW(late->put(start), Bug); // never activated
    late->activate();
    late->deactivate();
    formula = model->query("v >= 0");
    settings::send(*late, settings::EXPRESSION, formula.get());
    late->activate();
    late->put(start);
    late->deactivate();
    EXPECT_EQ(sink.goals, 4);
    start->giveBack();
}

TEST_F(DriverTest, ReuseRegeneratesBranchingUnstoredStates) {
    // Under reduction 2 nothing after s is stored (no loop); a and b branch,
    // so the expansion enumerates transitions again while an outer
    // enumeration is still running.
    model = RuntimeModel::fromText(
        "int v; process P() { state s, a, b, c, d; init s;\n"
        "  trans s -> a { assign v = 1; }, s -> b { assign v = 2; },"
        " a -> c { assign v = 3; }, a -> d { assign v = 4; },"
        " b -> c { assign v = 5; }, b -> d { assign v = 6; }; }\nsystem P;\n");
    model->system->analyseProcesses();
    ReductionMode saved = reductionMode;
    reductionMode = ReductionMode::Aggressive;
    makeDriver(true);
    runFromInitial("v >= 0", true);
    // Seven goals: s, a and b, then c and d reached once from a and once from b.
    EXPECT_EQ(sink.goals, 7);
    sink.goals = 0;
    // With reuse, a null put reruns the new query over the kept list and regenerates the unstored
    // states, giving 7 again.
    run("v >= 0", true, nullptr);
    EXPECT_EQ(sink.goals, 7); // s, a, b and the four states below them
    sink.goals = 0;
    run("v == 4 || v == 6", true, nullptr);
    // d is reached through a with v = 4 and through b with v = 6, giving two goals.
    EXPECT_EQ(sink.goals, 2);
    reductionMode = saved;
}

TEST_F(DriverTest, TracesReplayFromTheSearchStart) {
    // The search starts at t (v = 1), not at the initial state: its goal's
    // trace reaches the goal (v = 2) when replayed from there only.
    model =
        RuntimeModel::fromText("int v; process P() { state s, t, u; init s;\n"
                               "  trans s -> t { assign v = 1; }, t -> u { assign v = v + 1; }; }\n"
                               "system P;\n");
    model->system->analyseProcesses();
    registry.setFactory("tracestore-filter", makeTraceStoreFilter); // record for real
    ObjectHandle<TraceStore> store(new MemoryTraceStore());
    makeDriver(false, store.get());
    GlobalState* initial = model->system->getInitialState();
    GlobalState* start = initial->clone();
    // The start is moved to the target of process 0's first edge, which is t, with v set to 1. It
    // gets a fresh trace entry with no edges and -1 as the other argument.
    start->locations()[0] = model->system->getProcess(0)->getEdges()[0]->target;
    start->integers->values()[0] = 1;
    start->traceIndex = store->add(ConstEdgeArray(), -1);
    run("P.u", true, start);
    start->giveBack();
    ASSERT_EQ(sink.goals, 1);
    ASSERT_NE(driver->getStartState(), nullptr);
    for (const GlobalState* from :
         {driver->getStartState(), static_cast<const GlobalState*>(initial)}) {
        ObjectHandle<TraceSimulation> replay(new TraceSimulation(
            store->createTrace(sink.lastTraceIndex), model->system.get(), from, registry));
        ASSERT_FALSE(replay->atEnd());
        replay->step();
        ASSERT_NE(replay->getState(), nullptr);
        // From the initial state the replay ends elsewhere than the goal.
        EXPECT_EQ(replay->getState()->integers->values()[0], from == initial ? 1 : 2);
        EXPECT_TRUE(replay->atEnd());
    }
    initial->giveBack();
}

TEST_F(DriverTest, CoveredSuccessorsAreNotNew) {
    // t is reached with x >= 1, then with x >= 2 (covered), then x >= 0
    // (covering): three goals, not four.
    model = RuntimeModel::fromText("clock x; process P() { state s, t; init s;\n"
                                   "  trans s -> t { guard x >= 1; }, s -> t { guard x >= 2; },"
                                   " s -> t {}; }\nsystem P;\n");
    model->system->analyseProcesses();
    makeDriver();
    runFromInitial("P.s || P.t", true);
    // s, t under x >= 1 and t unconstrained are reported. t under x >= 2 is covered by the earlier
    // state and is not new.
    EXPECT_EQ(sink.goals, 3);
}

TEST_F(DriverTest, ReuseHandsOnEveryStateAndSurvivesFailures) {
    // Under reduction 2 the states after s are outside every store location
    // (no loop), so the kept list stores only s: the expansion regenerates
    // the others from it.
    model = RuntimeModel::fromText("int v; process P() { state s, c, t, w; commit c; init s;\n"
                                   "  trans s -> c { assign v = 1; }, c -> t { assign v = 2; },"
                                   " t -> w { assign v = 3; }; }\nsystem P;\n");
    model->system->analyseProcesses();
    ReductionMode saved = reductionMode;
    reductionMode = ReductionMode::Aggressive;
    makeDriver(true);
    // The first run finds no goal but fills the kept list. The second run, with a null start,
    // reports s plus the three states regenerated from it.
    runFromInitial("v >= 9", true);
    EXPECT_EQ(sink.goals, 0);
    run("v >= 0", true, nullptr);
    EXPECT_EQ(sink.goals, 4); // s and the three regenerated states
    for (int k = 1; k <= 4; ++k) {
        sink.goals = 0;
        // throwAt k fails the k-th goal, for k from 1 to 4. deactivate is called explicitly
        // because run never reaches its own after the throw.
        sink.throwAt = k;
        EXPECT_THROW(run("v >= 0", true, nullptr), std::bad_alloc) << k;
        driver->deactivate();
        // Only the driver's copy of the start state is in use.
        EXPECT_EQ(model->system->getFreeCount() + 1, model->system->getBlockCount()) << k;
    }
    sink.throwAt = -1;
    reductionMode = saved;
}

} // namespace
