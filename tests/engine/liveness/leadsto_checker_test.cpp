// Leads-to queries p --> q on small models with known verdicts, the stop
// after the first witness, and the refusals.
#include "tests/support/liveness_harness.h"

#include "engine/deadlock/deadlock_expr.h"
#include "runtime/model/exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace liveness_harness;

namespace {

struct LeadsToCase {
    const char* name;
    const char* model;
    const char* p;
    const char* q;
    bool holds;
};

// From an urgent fork, three branches that each loop forever.
const char* const FORK = "int i;\n"
                         "process P() { state S, A1, A2, A3; urgent S; init S;\n"
                         "  trans S -> A1 { }, S -> A2 { }, S -> A3 { },\n"
                         "        A1 -> A1 { }, A2 -> A2 { }, A3 -> A3 { }; }\n"
                         "system P;";
// A request must be served within 5 time units, or not at all.
const char* const SERVED = "clock x;\n"
                           "process P() { state Idle, Req { x <= 5 }, Done; init Idle;\n"
                           "  trans Idle -> Req { assign x = 0; },\n"
                           "        Req -> Done { guard x >= 3; },\n"
                           "        Done -> Idle { }; }\n"
                           "system P;";
const char* const UNBOUNDED = "clock x;\n"
                              "process P() { state Idle, Req, Done; init Idle;\n"
                              "  trans Idle -> Req { assign x = 0; },\n"
                              "        Req -> Done { guard x >= 3; },\n"
                              "        Done -> Idle { }; }\n"
                              "system P;";
// The branch into D ends in a deadlock.
const char* const DEAD_BRANCH = "clock x;\n"
                                "process P() { state S { x <= 1 }, D { x <= 2 }, E; init S;\n"
                                "  trans S -> D { }, S -> E { }, E -> E { }; }\n"
                                "system P;";

const LeadsToCase CASES[] = {
    {"NoReachablePState", FORK, "i == 5", "P.S", true},
    {"PStatesAreQStates", FORK, "P.A1", "P.A1 || P.A2", true},
    {"BranchLoopsOutsideQ", FORK, "P.S", "P.A1", false},
    {"EveryBranchIsQ", FORK, "P.S", "P.A1 || P.A2 || P.A3", true},
    {"InvariantForcesService", SERVED, "P.Req", "P.Done", true},
    {"ServiceWithinBound", SERVED, "P.Req", "P.Done && x <= 5", true},
    {"ServiceNotEarly", SERVED, "P.Req", "P.Done && x < 4", false},
    {"NoBoundNoService", UNBOUNDED, "P.Req", "P.Done", false},
    {"DeadlockOutsideQ", DEAD_BRANCH, "P.S", "P.E", false},
    {"DeadlockInsideQ", DEAD_BRANCH, "P.S", "P.E || P.D", true},
};

class LeadsTo : public ::testing::TestWithParam<LeadsToCase> {};

TEST_P(LeadsTo, Verdict) {
    const LeadsToCase& c = GetParam();
    Model m(c.model);
    const Outcome o = leadsToViolation(m, c.p, c.q);
    EXPECT_EQ(!o.found, c.holds) << c.p << " --> " << c.q;
    EXPECT_EQ(m.statesInUse(), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, LeadsTo, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the receiver has stopped the search, the driver still hands on the
// other successors of the state it expands; none may start an inner search.
TEST(LeadsToStop, NothingIsSearchedAfterTheFirstWitness) {
    Model m(FORK);
    const Outcome o = leadsToViolation(m, "!P.S", "P.S");
    ASSERT_TRUE(o.found);
    EXPECT_EQ(o.reports, 1);
    EXPECT_EQ(m.statesInUse(), 0);
}

TEST(LeadsToWitness, DeadlockIsReportedAtTheDeadlockedState) {
    Model m(DEAD_BRANCH);
    const Outcome o = leadsToViolation(m, "P.S", "P.E");
    ASSERT_TRUE(o.found);
    EXPECT_EQ(o.witness.first, o.witness.second);
    // The witness lies behind the root: the store leads from it to the start.
    EXPECT_GT(o.witness.first, 0);
    EXPECT_GT(m.store->createTrace(o.witness.first)->size(), 0);
}

TEST(LeadsToRefusal, DeadlockInTheRightSideIsRefusedEvenWithoutPStates) {
    Model m(FORK);
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(*m.system());
    for (const char* p : {"i == 5", "P.S"}) {
        try {
            leadsToViolation(m, m.query(p), deadlock);
            ADD_FAILURE() << "not refused with p = " << p;
        } catch (const UnsupportedError& e) {
            EXPECT_STREQ(e.what(), "deadlock is not supported in liveness properties");
        }
        EXPECT_EQ(m.statesInUse(), 0);
    }
    // deadlock on the left goes to the reachability search, which applies it.
    EXPECT_FALSE(leadsToViolation(m, deadlock, m.query("P.S")).found);
}

// The model checker always hands both sides as one OrExpr; anything else is
// an internal fault.
TEST(LeadsToRefusal, PropertyWithoutBothSidesIsABug) {
    Model m(FORK);
    std::unique_ptr<ReachabilityFilter> driver(makeReachabilityFilter(m.registry));
    std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(driver.get(), &m.registry));
    const TCTLExpressionHandle single = m.query("P.S && i == 0");
    EXPECT_THROW(settings::send(*checker, settings::EXPRESSION, single.get()), Bug);
}

TEST(LeadsToRefusal, UnevaluableRightSideEndsTheCheckCleanly) {
    Model m(FORK);
    try {
        leadsToViolation(m, "P.S", "10 / i > 0");
        ADD_FAILURE() << "did not fail";
    } catch (const UnsupportedError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot evaluate property: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(m.statesInUse(), 0);
    EXPECT_TRUE(leadsToViolation(m, "P.S", "P.A1").found);
}

} // namespace
