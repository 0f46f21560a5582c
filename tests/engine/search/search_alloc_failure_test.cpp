// The reachability search when the heap runs out: every allocation of a
// search, from the driver's construction through a reused second query and a
// trace replay to its destruction, is made to fail once. Each failure passes out as
// std::bad_alloc with every state block given back, and the driver can still
// be deactivated and destroyed.
#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/search/trace_simulation.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "tests/support/runtime_model.h"

#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

using test_heap::Armed;
using test_heap::countdown;

namespace {

class CountingSink : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* state) override {
        ++goals;
        lastTraceIndex = state->traceIndex;
        return true;
    }
    int goals = 0;
    int lastTraceIndex = -1;
};

int replaySteps = 0; // of the last replay

PassedWaitingList* depthFirstList() {
    return makeSimplePassedWaitingList(1, 0);
}

// Two queries on one driver (random depth first, traces, reuse) and the
// replay of the last goal's trace: the goals of both queries, or -1 when an
// allocation on the way failed.
int search(RuntimeModel& m, const TCTLExpressionHandle& first, const TCTLExpressionHandle& second,
           TraceStore* store, long failAt) {
    FilterConfiguration registry;
    registry.setFactory("sorting-filter", makeRandomSortingFilter);
    NormalisationInfo info(ClockInfo::size());
    CountingSink sink;
    GlobalState* start = m.system->getInitialState();
    start->storeFlag = 1;
    start->traceIndex = store->add(ConstEdgeArray(), -1);
    std::unique_ptr<ReachabilityFilter> driver;
    try {
        Armed armed(failAt);
        driver.reset(makeReachabilityFilter(registry));
        bool reuse = true;
        settings::send(*driver, settings::REUSE, &reuse);
        PassedWaitingListFactory factory = depthFirstList;
        {
            // The list's own construction is the stores' business (and
            // tested there): its allocations do not count here.
            long left = countdown;
            countdown = -1;
            settings::send(*driver, settings::PWLISTFACTORY, &factory);
            countdown = left;
        }
        settings::send(*driver, settings::SYSTEM, m.system.get());
        settings::send(*driver, settings::TRACESTORE, store);
        settings::send(*driver, settings::EXPRESSION_INFO, &info);
        bool silent = true;
        settings::send(*driver, settings::SILENT, &silent);
        driver->setSink(&sink);
        for (const TCTLExpressionHandle* formula : {&first, &second}) {
            settings::send(*driver, settings::EXPRESSION, formula->get());
            driver->activate();
            driver->put(formula == &first ? start : nullptr);
            driver->deactivate();
        }
        // The last goal's trace, replayed from the search's start.
        ObjectHandle<TraceSimulation> replay(
            new TraceSimulation(store->createTrace(sink.lastTraceIndex), m.system.get(),
                                driver->getStartState(), registry));
        replaySteps = 0;
        while (!replay->atEnd()) {
            replay->step();
            ++replaySteps;
        }
        if (replay->getState() == nullptr) {
            ADD_FAILURE() << "the trace cannot be replayed";
        }
        replay.drop();
        driver.reset();
    } catch (const std::bad_alloc&) {
        if (driver != nullptr) {
            driver->deactivate();
            driver.reset();
        }
        start->giveBack();
        return -1;
    }
    start->giveBack();
    return sink.goals;
}

TEST(SearchAllocationFailure, EveryAllocationFailsOnce) {
    // Branching, a committed location outside the loop (unstored under
    // reduction, regenerated on reuse) and a clock.
    auto m = RuntimeModel::fromText(
        "clock x; int v; chan a;\n"
        "process P() { state s, c, t { x <= 3 }; commit c; init s;\n"
        "  trans s -> c { sync a!; assign v = 1; }, s -> t { guard x >= 1; assign v = 2; },\n"
        "        c -> t { assign v = 3; }, t -> s { guard x >= 2; assign x = 0; }; }\n"
        "process Q() { state q; init q; trans q -> q { sync a?; }; }\n"
        "system P, Q;\n");
    m->system->analyseProcesses();
    TCTLExpressionHandle first = m->query("v == 3");
    TCTLExpressionHandle second = m->query("v >= 0");
    ObjectHandle<TraceStore> reference(new MemoryTraceStore());
    const int expected = search(*m, first, second, reference.get(), -1);
    ASSERT_GT(expected, 1);
    ASSERT_GT(replaySteps, 0);
    ASSERT_EQ(m->system->getFreeCount(), m->system->getBlockCount());

    int failures = 0;
    for (long failAt = 0;; ++failAt) {
        ObjectHandle<TraceStore> store(new MemoryTraceStore());
        int goals = search(*m, first, second, store.get(), failAt);
        EXPECT_EQ(m->system->getFreeCount(), m->system->getBlockCount())
            << "state blocks left after failing allocation " << failAt;
        if (goals >= 0) {
            EXPECT_EQ(goals, expected);
            break;
        }
        ++failures;
        ASSERT_LT(failAt, 100000) << "the search never completes";
    }
    EXPECT_GT(failures, 20);
    ObjectHandle<TraceStore> store(new MemoryTraceStore());
    EXPECT_EQ(search(*m, first, second, store.get(), -1), expected);
}

} // namespace
