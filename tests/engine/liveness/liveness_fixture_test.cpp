// Known answers of E[] and A<> queries on small models, each with the reason
// its verdict must hold, and the refusals of the liveness checker.
#include "tests/support/liveness_harness.h"

#include "engine/deadlock/deadlock_expr.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/and_expr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace liveness_harness;

namespace {

struct VerdictCase {
    const char* name;
    const char* model;
    const char* query; // "E[] phi" or "A<> psi"
    bool holds;
};

// Q may stay in x <= 10 and must leave for R at x = 10, where time passes on.
const char* const DEADLINE = "clock x;\n"
                             "process P() { state Q { x <= 10 }, R; init Q;\n"
                             "  trans Q -> R { guard x >= 10; }; }\n"
                             "system P;";
// Entering R needs x <= 2: in Q, x in (2, 5] is time-locked.
const char* const TIME_LOCK = "clock x;\n"
                              "process P() { state Q { x <= 5 }, R { x <= 2 }; init Q;\n"
                              "  trans Q -> R { }; }\n"
                              "system P;";
// In A, points with y - x < 3 reach x = 5 before y = 8: time-locked.
const char* const FREED_RESET = "clock x, y;\n"
                                "process P() { state I { y <= 5 }, A { x <= 5 }, B; init I;\n"
                                "  trans I -> A { assign x = 0; },\n"
                                "        A -> B { guard y >= 8; assign x = 0; },\n"
                                "        B -> B { }; }\n"
                                "system P;";
// A clock reset loop under an invariant: the successor equals the start.
const char* const RESET_LOOP = "clock x;\n"
                               "process P() { state L { x <= 1 }; init L;\n"
                               "  trans L -> L { assign x = 0; }; }\n"
                               "system P;";
// Two locations, one edge each way, the way back only late.
const char* const PING_PONG = "clock x;\n"
                              "process P() { state A { x <= 4 }, B { x <= 4 }; init A;\n"
                              "  trans A -> B { guard x >= 2; assign x = 0; },\n"
                              "        B -> A { guard x >= 3; assign x = 0; }; }\n"
                              "system P;";
// Counting up to 3; without an invariant time may also pass forever.
const char* const COUNTER = "int[0,3] i;\n"
                            "process P() { state L; init L;\n"
                            "  trans L -> L { guard i < 3; assign i = i + 1; }; }\n"
                            "system P;";
// The same in an urgent location: the count must go on, and ends deadlocked.
const char* const URGENT_COUNTER = "int[0,3] i;\n"
                                   "process P() { state L; urgent L; init L;\n"
                                   "  trans L -> L { guard i < 3; assign i = i + 1; }; }\n"
                                   "system P;";

const VerdictCase VERDICTS[] = {
    // The restricted delay hands on two pieces of one successor; stacked on
    // each other they would close a false loop.
    {"PiecesAreNotALoop", DEADLINE, "E[] (x <= 5 || P.Q)", false},
    {"PiecesAreNotALoopDual", DEADLINE, "A<> (x > 5 && !P.Q)", true},
    {"StayInQ", DEADLINE, "E[] P.Q", false},
    {"EventuallyR", DEADLINE, "A<> P.R", true},
    // Clock-free guard, clocked target invariant: the shortcut must not apply.
    {"TimeLockBehindClockFreeEdge", TIME_LOCK, "E[] P.Q", true},
    {"TimeLockBehindClockFreeEdgeDual", TIME_LOCK, "A<> P.R", false},
    // The pre-image must stay inside the source invariant before its past.
    {"TimeLockAfterFreedReset", FREED_RESET, "E[] (P.I || P.A)", true},
    {"AlwaysReachB", FREED_RESET, "A<> P.B", false},
    {"ResetLoopStaysTrue", RESET_LOOP, "E[] true", true},
    {"ResetLoopBounded", RESET_LOOP, "E[] x <= 1", true},
    // Resetting before x reaches 1, again and again (time need not diverge).
    {"ResetLoopBelowOne", RESET_LOOP, "E[] x < 1", true},
    {"ResetLoopNeverAtZero", RESET_LOOP, "E[] x > 0", false},
    {"PingPongForever", PING_PONG, "E[] (P.A || P.B)", true},
    {"PingPongNotOnlyA", PING_PONG, "E[] P.A", false},
    {"PingPongLowClock", PING_PONG, "E[] x <= 3", true},
    {"PingPongBelowThree", PING_PONG, "E[] x < 3", false},
    {"PingPongEventuallyB", PING_PONG, "A<> P.B", true},
    // Time may pass forever at any count.
    {"CounterMayStop", COUNTER, "A<> i == 3", false},
    {"CounterMayStayLow", COUNTER, "E[] i < 3", true},
    {"CounterMayStayAtZero", COUNTER, "E[] i == 0", true},
    // Urgent: the count must go on, and ends deadlocked at 3.
    {"UrgentCounterEndsAtThree", URGENT_COUNTER, "A<> i == 3", true},
    {"UrgentCounterCannotStayLow", URGENT_COUNTER, "E[] i < 3", false},
    {"UrgentCounterDeadlocksInside", URGENT_COUNTER, "E[] i <= 3", true},
    {"UrgentCounterLeavesZero", URGENT_COUNTER, "E[] i == 0", false},
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, Hold) {
    const VerdictCase& c = GetParam();
    Model m(c.model);
    const std::string query = c.query;
    const std::string formula = query.substr(4);
    bool holds = false;
    if (query.rfind("E[]", 0) == 0) {
        holds = existsGlobally(m, formula).found;
    } else {
        ASSERT_EQ(query.rfind("A<>", 0), 0u);
        holds = alwaysEventually(m, formula);
    }
    EXPECT_EQ(holds, c.holds) << c.query;
    EXPECT_EQ(m.statesInUse(), 0) << "state blocks not given back";
}

INSTANTIATE_TEST_SUITE_P(Models, Verdicts, ::testing::ValuesIn(VERDICTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LivenessWitness, ResetLoopIsReportedFromTheRoot) {
    Model m(RESET_LOOP);
    const Outcome o = existsGlobally(m, "true");
    ASSERT_TRUE(o.found);
    EXPECT_EQ(o.reports, 1);
    EXPECT_EQ(o.witness.first, 0);  // the root entry
    EXPECT_GT(o.witness.second, 0); // the successor's entry
}

// A receiver that does not stop the search: it goes on through the state
// that closed a loop (kept on the path) and ends with every block given back.
TEST(LivenessWitness, SearchGoesOnAfterReportsWhenNotStopped) {
    for (const char* model : {RESET_LOOP, PING_PONG, DEADLINE, FREED_RESET}) {
        Model m(model);
        const Outcome stopped = existsGlobally(m, m.query("true"));
        const Outcome all = existsGlobally(m, m.query("true"), true, false);
        EXPECT_EQ(all.found, stopped.found);
        EXPECT_GE(all.reports, stopped.reports);
        EXPECT_EQ(m.statesInUse(), 0);
    }
}

// The passed list outlives a search: a second search from the same state on
// the same checker is refused at its start (nothing new is recorded), until
// deactivate clears the list.
TEST(LivenessPassedList, KeptFromOneSearchToTheNextUntilDeactivated) {
    Model m(URGENT_COUNTER);
    const TCTLExpressionHandle phi = m.query("i < 3"); // the count must reach 3
    std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(&m.registry));
    WitnessSink sink;
    sink.stopped = checker.get();
    checker->setSink(&sink);
    GlobalState* start = m.startState();
    NormalisationInfo info(ClockInfo::size());
    phi->accept(info);
    configure(*checker, m, phi.get(), info, true);
    checker->activate();
    const int before = m.store->size();
    checker->put(start);
    const int explored = m.store->size() - before;
    EXPECT_GT(explored, 0);
    checker->put(start);
    EXPECT_EQ(m.store->size() - before, explored) << "the second search explored again";
    EXPECT_EQ(m.statesInUse(), 1); // start only: the passed list keeps copies
    checker->deactivate();
    checker->put(start);
    EXPECT_EQ(m.store->size() - before, 2 * explored);
    checker->deactivate();
    EXPECT_EQ(sink.reports, 0);
    start->giveBack();
    EXPECT_EQ(m.statesInUse(), 0);
}

TEST(LivenessWitness, InitialStateOutsideThePropertyGivesNothing) {
    Model m(RESET_LOOP);
    const Outcome o = existsGlobally(m, "x > 1");
    EXPECT_FALSE(o.found);
    EXPECT_EQ(m.statesInUse(), 0);
}

TEST(LivenessWitness, DeadlockedInitialStateIsReportedAsItsOwnIndex) {
    Model m("clock x; process P() { state L { x <= 2 }; init L; } system P;");
    const Outcome o = existsGlobally(m, "true");
    ASSERT_TRUE(o.found);
    EXPECT_EQ(o.witness, std::make_pair(0, 0));
}

TEST(LivenessRefusal, DeadlockInThePropertyIsRefused) {
    const char* const selfLoop = "clock x;\n"
                                 "process P() { state L0; init L0;\n"
                                 "  trans L0 -> L0 { guard x <= 3; assign x = 0; }; }\n"
                                 "system P;";
    const char* const intoDeadEnd = "clock x;\n"
                                    "process P() { state L0, L1; init L0;\n"
                                    "  trans L0 -> L1 { guard x <= 3; }; }\n"
                                    "system P;";
    for (const char* model : {selfLoop, intoDeadEnd}) {
        Model m(model);
        const TCTLExpressionHandle deadlock = makeDeadlockFormula(*m.system());
        const TCTLExpressionHandle refused[] = {deadlock, deadlock->negate(),
                                                makeAndExpr(m.query("P.L0"), deadlock),
                                                new OrExpr(m.query("x > 1"), deadlock)};
        for (const TCTLExpressionHandle& psi : refused) {
            // A<> psi and E[] psi alike.
            for (const TCTLExpressionHandle& phi : {psi->negate(), psi}) {
                try {
                    existsGlobally(m, phi);
                    ADD_FAILURE() << "not refused: " << *phi;
                } catch (const UnsupportedError& e) {
                    EXPECT_STREQ(e.what(), "deadlock is not supported in liveness properties");
                }
                EXPECT_EQ(m.statesInUse(), 0);
            }
        }
        // A fresh checker on the same model still works.
        EXPECT_TRUE(existsGlobally(m, "true").found);
    }
}

TEST(LivenessRefusal, UnevaluablePropertyEndsTheSearchCleanly) {
    const char* const loop = "clock x; int i;\n"
                             "process P() { state L; init L;\n"
                             "  trans L -> L { guard x >= 1; assign x = 0; }; }\n"
                             "system P;";
    const char* const deadEnd = "clock x; int i;\n"
                                "process P() { state L; init L; }\n"
                                "system P;";
    struct Case {
        const char* model;
        const char* phi;
    };
    // Convex properties are applied by plain evaluation. A property that is
    // not convex is applied by the restricted delay, which counts the
    // failure as false; the deadlock detector's negation of it does not.
    const Case cases[] = {{loop, "10 / i > 0"},
                          {loop, "x >= 0 && 10 / i > 0"},
                          {deadEnd, "10 / i > 0"},
                          {deadEnd, "x < 3 || 10 / i > 0"}};
    for (const Case& c : cases) {
        Model m(c.model);
        try {
            existsGlobally(m, c.phi);
            ADD_FAILURE() << c.phi << " did not fail";
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot evaluate property: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(m.statesInUse(), 0) << c.phi;
        // The model is still checked afterwards.
        EXPECT_TRUE(existsGlobally(m, "true").found);
        EXPECT_EQ(m.statesInUse(), 0);
    }
}

} // namespace
