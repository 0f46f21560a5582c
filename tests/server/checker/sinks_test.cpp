/*
 * Runs the search pipeline's sinks and filters against one small runtime model: two processes,
 * clocks x and y, and one integer i. RecordingSearch stands in for the search a sink reports to,
 * keeping every MINCOST value and counting STOP signals. The fixture's inUse counts state blocks
 * made but not freed, so each test can check which states a stage clones, keeps or gives back. The
 * later tests set a progress filter up with a job and a passed waiting list, and read a Job's
 * fields back after setting them.
 */
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/one_step_trace.h"
#include "foundation/settings_keys.h"
#include "runtime/model/process.h"
#include "runtime/state/state_handle.h"
#include "server/checker/collect_successor_sink.h"
#include "server/checker/evaluate_clock_guard_filter.h"
#include "server/checker/job.h"
#include "server/checker/job_progress_filter.h"
#include "server/checker/stop_sink.h"
#include "server/checker/trace_stop_sink.h"
#include "server/protocol/server_exceptions.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the settings a sink or filter gives the search it reports to.
class RecordingSearch : public pipeline::Connectable {
  public:
    // Only MINCOST and STOP are recorded; every other key is ignored.
    void setProperty(const char* key, void* value) override {
        if (key == settings::MINCOST) {
            minCosts.push_back(settings::MINCOST.read(value));
        } else if (key == settings::STOP) {
            ++stops;
        }
    }
    std::vector<int> minCosts; // the value at each MINCOST
    int stops = 0;
};

// Integer i is the cost.
int costOfI(GlobalState* state) {
    // Index 0 is i, the only integer the model declares.
    return state->getIntegers()[0];
}

class Sinks : public testing::Test {
  protected:
    void SetUp() override {
        // P's edge needs x >= 2 and Q's edge needs y < 1. Both clocks start equal and stay equal
        // under delay, so no zone allows both edges at once.
        model = RuntimeModel::fromText("clock x, y; int i;\n"
                                       "process P() { state a, b; init a;\n"
                                       "  trans a -> b { guard x >= 2; }; }\n"
                                       "process Q() { state q; init q; trans q -> q { guard y < 1; "
                                       "}; }\n"
                                       "system P, Q;\n");
    }

    // The handle owns the new state. Per-iteration counts in the tests show it is given back when
    // the handle goes out of scope.
    StateHandle stateWithI(int i) {
        StateHandle state(model->system->getInitialState());
        state->getIntegers()[0] = i;
        return state;
    }

    // States in use: made and not in the free list.
    int inUse() const {
        return static_cast<int>(model->system->getBlockCount() - model->system->getFreeCount());
    }

    std::unique_ptr<RuntimeModel> model;
};

// Costs 5, 3, 4, 1, 1. The 4 and the second 1 are not strictly cheaper, so the kept clone stays at
// 3 and then at the first 1.
TEST_F(Sinks, MinCostSinkKeepsStrictlyCheaperStates) {
    RecordingSearch search;
    int before = inUse();
    {
        MinCostSink sink(&search, costOfI);
        std::vector<int> kept;
        for (int cost : {5, 3, 4, 1, 1}) {
            StateHandle state = stateWithI(cost);
            EXPECT_TRUE(sink.put(state.get()));
            ASSERT_NE(sink.getState(), nullptr);
            EXPECT_NE(sink.getState(), state.get()); // a clone
            kept.push_back(sink.getState()->getIntegers()[0]);
            // The current handle and the sink's one clone. Each replaced clone has already been
            // given back.
            EXPECT_EQ(inUse(), before + 2); // the new state and one clone
        }
        EXPECT_EQ(kept, (std::vector<int>{5, 3, 3, 1, 1}));
        EXPECT_EQ(sink.getCost(), 1);
        // NO_COST is sent on construction, then one MINCOST per strict improvement: 5, 3, 1.
        // Nothing is sent for 4 or the repeated 1.
        EXPECT_EQ(search.minCosts, (std::vector<int>{StopSink::NO_COST, 5, 3, 1}));
        EXPECT_EQ(search.stops, 0);
    }
    EXPECT_EQ(inUse(), before); // the destructor gave the clone back
}

TEST_F(Sinks, StopSinkKeepsTheLastGoalStateAndStops) {
    RecordingSearch search;
    int before = inUse();
    {
        StopSink sink(&search, nullptr);
        EXPECT_EQ(search.minCosts, std::vector<int>{StopSink::NO_COST});
        EXPECT_EQ(sink.getState(), nullptr);
        for (int i : {7, 2, 9}) {
            StateHandle state = stateWithI(i);
            EXPECT_TRUE(sink.put(state.get()));
        }
        EXPECT_EQ(sink.getState()->getIntegers()[0], 9);
        EXPECT_EQ(sink.getCost(), StopSink::NO_COST); // no cost function
        // Every put sends STOP, so three puts give three stops. The kept clone is always the
        // latest state, here 9.
        EXPECT_EQ(search.stops, 3);
        // The loop's handles are gone, so only the sink's clone remains.
        EXPECT_EQ(inUse(), before + 1);
    }
    EXPECT_EQ(inUse(), before);

    RecordingSearch costed;
    StopSink sink(&costed, costOfI);
    StateHandle state = stateWithI(6);
    sink.put(state.get());
    EXPECT_EQ(sink.getCost(), 6);
    StateHandle dearer = stateWithI(8);
    sink.put(dearer.get());
    // With a cost function the cost follows the last state put, so it goes from 6 up to 8 rather
    // than staying at the minimum.
    EXPECT_EQ(sink.getCost(), 8); // the last one, whatever its cost
}

TEST_F(Sinks, TraceStopSinkRecordsTheWitness) {
    RecordingSearch checker;
    TraceStopSink sink(&checker);
    EXPECT_FALSE(sink.isFound());
    // Both ids start at −1 and isFound is false until a pair arrives. One put then sends exactly
    // one STOP.
    EXPECT_EQ(sink.getFirstId(), -1);
    EXPECT_EQ(sink.getSecondId(), -1);
    std::pair<int, int> witness{3, 5};
    EXPECT_TRUE(sink.put(&witness));
    EXPECT_TRUE(sink.isFound());
    EXPECT_EQ(sink.getFirstId(), 3);
    EXPECT_EQ(sink.getSecondId(), 5);
    EXPECT_EQ(checker.stops, 1);
}

// Answers a fixed value and keeps what it gets (releasing nothing).
class AnsweringSink : public pipeline::Sink<std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    explicit AnsweringSink(bool answer) : answer(answer) {}
    bool put(std::pair<GlobalState*, ConstEdgeArray>* pair) override {
        got.push_back(*pair);
        return answer;
    }
    bool answer;
    std::vector<std::pair<GlobalState*, ConstEdgeArray>> got;
};

// Run once for each answer of the next sink. When a guard fails, the filter returns false whatever
// the next sink would answer.
TEST_F(Sinks, ClockGuardFilterNarrowsByEveryEdgeOrDrops) {
    Edge* needsX2 = model->system->getProcess(0)->getEdges()[0].get(); // x >= 2
    Edge* needsY1 = model->system->getProcess(1)->getEdges()[0].get(); // y < 1
    Edge* both[] = {needsX2, needsY1, nullptr};
    Edge* first[] = {needsX2, nullptr};
    for (bool answer : {true, false}) {
        EvaluateClockGuardFilter filter;
        AnsweringSink next(answer);
        filter.setSink(&next);

        // x = y after a delay: x >= 2 leaves y >= 2, so y < 1 fails.
        GlobalState* state = model->system->getInitialState();
        // The delay lets x reach 2 while y rises with it.
        state->delay();
        int before = inUse();
        std::pair<GlobalState*, ConstEdgeArray> pair{state, ConstEdgeArray::intern(both)};
        EXPECT_FALSE(filter.put(&pair));
        // A dropped state is given back by the filter and never reaches the next sink.
        EXPECT_EQ(inUse(), before - 1);           // given back
        // The zone entry is the same as in the single-edge case below. This shows x >= 2 was
        // applied before y < 1 emptied the zone.
        EXPECT_EQ(state->zone->at(0, 1), -4 + 1); // x >= 2 applied first
        EXPECT_TRUE(next.got.empty());

        GlobalState* other = model->system->getInitialState();
        other->delay();
        std::pair<GlobalState*, ConstEdgeArray> single{other, ConstEdgeArray::intern(first)};
        // A surviving state goes on narrowed and the filter returns the next sink's answer. The
        // filter keeps nothing, so the test gives the state back itself.
        EXPECT_EQ(filter.put(&single), answer);
        ASSERT_EQ(next.got.size(), 1u);
        EXPECT_EQ(next.got[0].first, other);
        EXPECT_EQ(other->zone->at(0, 1), -3);
        other->giveBack();
    }
}

TEST_F(Sinks, CollectSuccessorSinkAppendsInOrder) {
    std::vector<std::pair<GlobalState*, ConstEdgeArray>> pairs;
    // The sink appends into the vector it was given, in put order. Pairs go in unchanged,
    // including one with no transition.
    CollectSuccessorSink sink(pairs);
    Edge* tuple[] = {model->system->getProcess(0)->getEdges()[0].get(), nullptr};
    StateHandle a(model->system->getInitialState());
    StateHandle b(model->system->getInitialState());
    std::pair<GlobalState*, ConstEdgeArray> first{a.get(), ConstEdgeArray::intern(tuple)};
    std::pair<GlobalState*, ConstEdgeArray> second{b.get(), Trace::noTransition()};
    EXPECT_TRUE(sink.put(&first));
    EXPECT_TRUE(sink.put(&second));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], first);
    EXPECT_EQ(pairs[1], second);
}

class CountingJob : public Job {
  public:
    using Job::Job;
    void reportExplored(int count) override { explored.push_back(count); }
    void reportWaiting(int size) override { waiting.push_back(size); }
    std::vector<int> explored;
    std::vector<int> waiting;
};

TEST_F(Sinks, JobProgressFilterReportsCountsAndWaitingSize) {
    CountingJob job(model->system.get(), 1, 0, QueryKind::Reachable, ZELK::ExprNode(),
                    TCTLExpressionHandle());
    std::unique_ptr<PassedWaitingList> list(makeSimplePassedWaitingList(0, 0));
    ASSERT_NE(list, nullptr);
    int bits = 20;
    settings::send(*list, settings::SYSTEM, model->system.get());
    settings::send(*list, settings::PASSEDSIZE, &bits);
    list->activate();
    StateHandle waiting(model->system->getInitialState());
    list->put(waiting.get());

    std::unique_ptr<pipeline::Connectable> made(makeJobProgressFilter());
    auto* filter = dynamic_cast<JobProgressFilter*>(made.get());
    ASSERT_NE(filter, nullptr);
    AnsweringSink next(false);
    filter->setSink(&next);
    settings::send(*filter, settings::JOB, &job);
    settings::send(*filter, settings::PWLIST, list.get());
    StateHandle state(model->system->getInitialState());
    std::pair<GlobalState*, ConstEdgeArray> pair{state.get(), Trace::noTransition()};
    // activate restarts the explored count: two puts give 1 and 2, and after the second activate
    // the count is 1 again. Every put also reports the list's size, 1 each time, and forwards the
    // pair.
    filter->activate();
    EXPECT_FALSE(filter->put(&pair)); // the next stage's answer
    EXPECT_FALSE(filter->put(&pair));
    filter->activate();
    filter->put(&pair);
    EXPECT_EQ(job.explored, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(job.waiting, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(next.got.size(), 3u);
    list->deactivate();
}

TEST_F(Sinks, JobCarriesTheQueryAndItsOutcome) {
    ZELK::ExprNode formula = model->parseQuery("i == 0");
    TCTLExpressionHandle compiled = model->query("i == 0");
    ObjectHandle<Job> job(
        new Job(model->system.get(), 4, 2, QueryKind::Eventually, formula, compiled));
    EXPECT_EQ(job->getLine(), 4);
    EXPECT_EQ(job->getIndex(), 2);
    EXPECT_EQ(job->getKind(), QueryKind::Eventually);
    EXPECT_EQ(job->getFormula().toString(), "i == 0");
    EXPECT_EQ(job->getCompiled().get(), compiled.get());
    // A new job starts with result None and both traces null. setTraces with nullptr leaves the
    // second trace null.
    EXPECT_EQ(job->getResult(), JobResult::None);
    EXPECT_TRUE(job->getFirstTrace().isNull());
    job->setResult(JobResult::Maybe);
    EXPECT_EQ(job->getResult(), JobResult::Maybe);

    ObjectHandle<Trace> trace(new OneStepTrace(Trace::noTransition()));
    job->setTraces(trace, nullptr);
    EXPECT_EQ(job->getFirstTrace().get(), trace.get());
    EXPECT_TRUE(job->getSecondTrace().isNull());

    int before = inUse();
    StateHandle block(model->system->newState());
    block->getIntegers()[0] = 99;
    // The block is overwritten with the initial state, so the 99 is gone. The temporary state used
    // for this is given back, which leaves only block and initial in use.
    job->getInitialState(block.get());
    StateHandle initial(model->system->getInitialState());
    EXPECT_TRUE(block->equals(initial.get()));
    EXPECT_EQ(inUse(), before + 2); // the temporary went back

    try {
        // The message comes back in what() exactly as given, with %s and %n untouched.
        job->reportError("Refused %s%n");
        ADD_FAILURE() << "no exception";
    } catch (const ProtocolError& e) {
        EXPECT_STREQ(e.what(), "Refused %s%n");
    }
}

} // namespace
