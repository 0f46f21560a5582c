// Continuing the stored state space between queries: when it happens, that
// it gives the verdicts of a fresh checker, that refusals leave it alone, and
// that a check failing at any allocation leaves a checker that answers as a
// fresh one.
#include "tests/server/checker/checker_fixture.h"
#include "tests/support/explicit_search.h"

#include "diagrams/cdd.h"
#include "engine/trace/one_step_trace.h"
#include "runtime/model/clock_info.h"
#include "server/protocol/server_exceptions.h"

#include <gtest/gtest.h>

#include "tests/support/test_heap.h"

// The leak checker's interface exists only in a build that links it: the
// header alone is installed with the sanitizer runtime on any machine.
#if defined(__SANITIZE_ADDRESS__)
#define CHECKER_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHECKER_TEST_LSAN 1
#endif
#endif
#ifdef CHECKER_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <new>
#include <random>
#include <string>

using test_heap::countdown;
using test_heap::failures;

using namespace checker_test;

namespace {

const char* const TWO_CLOCKS = "clock x, y;\n"
                               "int[0,3] n;\n"
                               "process P() { state a { x <= 3 }, b, c, d; init a;\n"
                               "  trans a -> b { guard x >= 1; assign y = 0, n = n + 1; },\n"
                               "        b -> c { guard y >= 2; },\n"
                               "        c -> a { guard n < 3; assign x = 0; },\n"
                               "        c -> d { guard n == 3; }; }\n"
                               "system P;\n";

TEST(CheckerReuse, SameConstantsContinueTheStoredSearch) {
    auto model = loadModel(TWO_CLOCKS);
    ModelCheckerHandle checker(new ModelChecker(model.get(), makeOptions(1, 0, 0, true)));
    EXPECT_EQ('T', check(*checker, "E<> P.b"));
    EXPECT_FALSE(checker->wasReused());
    EXPECT_EQ('T', check(*checker, "E<> P.d"));
    EXPECT_TRUE(checker->wasReused());
    EXPECT_EQ('T', check(*checker, "A[] n <= 3"));
    EXPECT_TRUE(checker->wasReused());
    EXPECT_EQ('F', check(*checker, "E<> P.d && n < 3"));
    EXPECT_TRUE(checker->wasReused());
    // A new clock constant, then deadlock (no lower/upper extrapolation).
    EXPECT_EQ('F', check(*checker, "E<> P.a && x > 3"));
    EXPECT_FALSE(checker->wasReused());
    EXPECT_EQ('T', check(*checker, "E<> deadlock"));
    EXPECT_FALSE(checker->wasReused());
}

TEST(CheckerReuse, ConditionsThatStartAfresh) {
    auto model = loadModel(TWO_CLOCKS);
    struct Row {
        int representation;
        int trace;
        bool reuse;
    };
    for (Row row : {Row{1, 2, true}, Row{1, 3, true}, Row{2, 0, true}, Row{0, 0, false}}) {
        ModelCheckerHandle checker(new ModelChecker(
            model.get(), makeOptions(row.representation, 0, row.trace, row.reuse)));
        check(*checker, "E<> P.b");
        EXPECT_EQ('T', check(*checker, "E<> P.d"));
        EXPECT_FALSE(checker->wasReused()) << row.representation << " " << row.trace;
    }
}

// A search interrupted at its first goal is continued by the next query:
// random networks, a run of E<> queries on one checker against the explicit
// search.
TEST(CheckerReuse, ContinuedSearchesAgreeWithTheOracle) {
    std::mt19937 random(7);
    int reusedChecks = 0;
    for (int round = 0; round < 8; ++round) {
        explicit_search::GenModel generated = explicit_search::generate(random, true);
        explicit_search::Explorer explorer(generated);
        auto reachable = explorer.reachable();
        auto model = loadModel(explicit_search::modelText(generated));
        for (int representation : {0, 1}) {
            ModelCheckerHandle checker(
                new ModelChecker(model.get(), makeOptions(representation, round % 2, 1, true)));
            for (int p = 0; p < static_cast<int>(generated.processes.size()); ++p) {
                for (int l = 0; l < static_cast<int>(generated.processes[p].kinds.size()); ++l) {
                    bool reached = false;
                    for (const auto& s : reachable) {
                        reached = reached || s.locations[static_cast<size_t>(p)] == l;
                    }
                    std::string query = "E<> P" + std::to_string(p) + ".l" + std::to_string(l);
                    ObjectHandle<Job> job;
                    EXPECT_EQ(reached ? 'T' : 'F', check(*checker, query, &job)) << query;
                    reusedChecks += checker->wasReused();
                    if (job->getFirstTrace()) {
                        GlobalState* end = nullptr;
                        EXPECT_TRUE(replay(*checker, job->getFirstTrace(),
                                           checker->getSearchStartState(), &end));
                        if (end != nullptr) {
                            end->giveBack();
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(reusedChecks, 20);
}

// Refused queries change nothing that is kept: the next query still
// continues the stored search.
TEST(CheckerReuse, RefusalsLeaveTheKeptSearch) {
    auto model = loadModel(TWO_CLOCKS);
    ModelCheckerHandle fastest(new ModelChecker(model.get(), makeOptions(0, 0, 3, true)));
    EXPECT_EQ('T', check(*fastest, "E<> P.c"));
    const GlobalState* start = fastest->getSearchStartState();
    ReachabilityFilter* kept = fastest->getKeptSearch();
    for (const char* query : {"E[] P.a", "A<> P.d", "P.a --> P.d", "E<> deadlock"}) {
        EXPECT_THROW(check(*fastest, query), ProtocolError) << query;
        EXPECT_EQ(start, fastest->getSearchStartState());
        EXPECT_EQ(kept, fastest->getKeptSearch());
    }
    EXPECT_EQ('T', check(*fastest, "E<> P.d"));

    ModelCheckerHandle sixteen(new ModelChecker(model.get(), makeOptions(16, 0, 0, true)));
    EXPECT_THROW(check(*sixteen, "E<> P.c"), ProtocolError);
    EXPECT_EQ(nullptr, sixteen->getKeptSearch());

    auto mixed = loadModel("clock x, y;\n"
                           "process P() { state a, b, c; init a;\n"
                           "  trans a -> b { assign x = 5; }, b -> c { guard x - y >= 5; }; }\n"
                           "system P;\n");
    ModelCheckerHandle under(new ModelChecker(mixed.get(), makeOptions(2, 0, 1, true)));
    const GlobalState* underStart = under->getSearchStartState();
    for (const char* query : {"E<> P.c", "A[] P.a", "E[] P.a"}) {
        try {
            check(*under, query);
            ADD_FAILURE() << query;
        } catch (const ProtocolError& e) {
            EXPECT_STREQ("Cannot use under-approximation for system with expressions over clock "
                         "differences and non-zero assignments to clocks.",
                         e.what());
        }
        EXPECT_EQ(nullptr, under->getKeptSearch());
        EXPECT_EQ(underStart, under->getSearchStartState());
    }
}

// Every allocation of a continued check is made to fail once; the checker
// then answers the same query as a fresh checker does, and a failed
// construction leaves nothing active.
TEST(CheckerReuse, AllocationFailuresLeaveACleanChecker) {
    auto model = loadModel(TWO_CLOCKS);
    CheckerOptions options = makeOptions(0, 1, 1, true);
    char expected;
    {
        ModelCheckerHandle fresh(new ModelChecker(model.get(), options));
        expected = check(*fresh, "E<> P.d && n < 3");
    }
    long before = failures;
    bool completed = false;
    for (long k = 0; k < 20000 && !completed; k += 1 + k / 40) {
        ModelCheckerHandle checker(new ModelChecker(model.get(), options));
        EXPECT_EQ('T', check(*checker, "E<> P.b"));
        ObjectHandle<Job> job = makeJob(*checker, "E<> P.d && n < 3");
        countdown = k;
        try {
            checker->checkJob(*job);
            completed = true;
            EXPECT_TRUE(checker->wasReused());
        } catch (const std::bad_alloc&) {
        }
        countdown = -1;
        ASSERT_EQ(expected, check(*checker, "E<> P.d && n < 3")) << k;
        EXPECT_EQ('T', check(*checker, "E<> P.d")) << k;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures - before, 20);
    EXPECT_EQ('F', expected);

    completed = false;
    for (long k = 0; k < 20000 && !completed; k += 1 + k / 40) {
        countdown = k;
        try {
            ModelCheckerHandle checker(new ModelChecker(model.get(), options));
            countdown = -1;
            completed = true;
        } catch (const std::bad_alloc&) {
            countdown = -1;
            ASSERT_EQ(nullptr, TivaneSystem::getActive()) << k;
            ASSERT_EQ(0u, ClockInfo::size()) << k;
            ASSERT_FALSE(cdd::cddIsInitialised()) << k;
        }
        countdown = -1;
    }
    EXPECT_TRUE(completed);
    ModelCheckerHandle checker(new ModelChecker(model.get(), options));
    EXPECT_EQ(expected, check(*checker, "E<> P.d && n < 3"));
}

// An allocation failure while a successor is computed stays an allocation
// failure (the server survives it); it is never turned into a failure of the
// step.
TEST(CheckerReuse, SuccessorAllocationFailuresStayAllocationFailures) {
    auto model = loadModel(TWO_CLOCKS);
    ModelCheckerHandle checker(new ModelChecker(model.get(), makeOptions(0, 0, 0)));
    GlobalState* start = checker->getInitialState();
    start->delay();
    ASSERT_TRUE(checker->getSystem()->checkInvariants(start));
    std::vector<TivaneSystem::Pair> pairs;
    checker->getTransitions(start, pairs);
    ASSERT_EQ(1u, pairs.size());
    ObjectHandle<Trace> step(new OneStepTrace(pairs[0].second));
    pairs[0].first->giveBack();
    long before = failures;
    bool completed = false;
#ifdef CHECKER_TEST_LSAN
    // A trace simulation whose construction fails loses the stages it made
    // (reported to the engine); what matters here is the kind of failure.
    __lsan_disable();
#endif
    for (long k = 0; k < 5000 && !completed; ++k) {
        countdown = k;
        try {
            GlobalState* next = checker->getSuccessor(start, step);
            countdown = -1;
            ASSERT_NE(nullptr, next);
            next->giveBack();
            completed = true;
        } catch (const std::bad_alloc&) {
            countdown = -1;
        } catch (const SystemException& e) {
            countdown = -1;
            ADD_FAILURE() << k << ": " << e.what();
        }
    }
#ifdef CHECKER_TEST_LSAN
    __lsan_enable();
#endif
    EXPECT_TRUE(completed);
    EXPECT_GT(failures - before, 5);
    start->giveBack();
}

} // namespace
