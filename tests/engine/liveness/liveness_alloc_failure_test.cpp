// The liveness and leads-to checkers when the heap runs out: every allocation
// of a check, from the checker's construction to its destruction, is made to
// fail once. Each failure passes out as std::bad_alloc with every state block
// given back (the leak check at exit sees the rest), and the same model is
// checked correctly afterwards.
#include "tests/support/liveness_harness.h"

#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

using test_heap::Armed;
using test_heap::countdown;

using namespace liveness_harness;

namespace {

// E[] phi with the failAt-th allocation from the checker's construction on
// failing; whether a witness was reported.
bool existsGloballyFailingAt(Model& m, const TCTLExpressionHandle& phi, long failAt) {
    GlobalState* start = m.startState();
    NormalisationInfo info(ClockInfo::size());
    phi->accept(info);
    WitnessSink sink;
    try {
        Armed armed(failAt);
        std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(&m.registry));
        sink.stopped = checker.get();
        checker->setSink(&sink);
        configure(*checker, m, phi.get(), info, true);
        checker->activate();
        try {
            checker->put(start);
        } catch (...) {
            checker->deactivate();
            throw;
        }
        checker->deactivate();
    } catch (...) {
        start->giveBack();
        throw;
    }
    start->giveBack();
    return sink.reports > 0;
}

// p --> q the same way; the driver is made before the failures start and
// dropped after any of them. Whether a violation was reported.
bool leadsToViolationFailingAt(Model& m, const TCTLExpressionHandle& p,
                               const TCTLExpressionHandle& q, long failAt) {
    PassedWaitingListFactory listFactory = &breadthFirstList;
    std::unique_ptr<ReachabilityFilter> driver(makeReachabilityFilter(m.registry));
    bool reuse = false;
    settings::send(*driver, settings::REUSE, &reuse);
    settings::send(*driver, settings::PWLISTFACTORY, &listFactory);
    settings::send(*driver, settings::SYSTEM, m.system());
    bool silent = true;
    settings::send(*driver, settings::SILENT, &silent);
    GlobalState* start = m.startState();
    TCTLExpressionHandle formula = new OrExpr(p, q);
    NormalisationInfo info(ClockInfo::size());
    formula->accept(info);
    WitnessSink sink;
    try {
        Armed armed(failAt);
        std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(driver.get(), &m.registry));
        sink.stopped = checker.get();
        checker->setSink(&sink);
        configure(*checker, m, formula.get(), info, true);
        checker->activate();
        try {
            checker->put(start);
        } catch (...) {
            checker->deactivate();
            throw;
        }
        checker->deactivate();
    } catch (...) {
        start->giveBack();
        throw;
    }
    start->giveBack();
    return sink.reports > 0;
}

struct FailureCase {
    const char* name;
    const char* model;
    const char* left;  // phi of E[] phi, or p of p --> q
    const char* right; // q of p --> q; null for E[]
};

const FailureCase CASES[] = {
    // Pieces of one successor wait on the waiting stack (restricted delay).
    {"Pieces",
     "clock x; process P() { state Q { x <= 10 }, R; init Q;\n"
     "  trans Q -> R { guard x >= 10; }, R -> Q { guard x >= 12; assign x = 0; }; }\n"
     "system P;",
     "x <= 5 || x >= 5", nullptr},
    // A loop confirmed by the zone computation (convex delay).
    {"Loop",
     "clock x; process P() { state A { x <= 4 }, B { x <= 4 }; init A;\n"
     "  trans A -> B { guard x >= 2; assign x = 0; }, B -> A { guard x >= 3; assign x = 0; }; }\n"
     "system P;",
     "x <= 3", nullptr},
    // A search without witness: every state ends in the passed list.
    {"NoWitness",
     "clock x; process P() { state A { x <= 4 }, B { x <= 4 }; init A;\n"
     "  trans A -> B { guard x >= 2; assign x = 0; }, B -> A { guard x >= 3; assign x = 0; }; }\n"
     "system P;",
     "P.A", nullptr},
    // The deadlock detector's diagrams.
    {"TimeLock",
     "clock x, y; process P() { state I { y <= 5 }, A { x <= 5 }, B; init I;\n"
     "  trans I -> A { assign x = 0; }, A -> B { guard y >= 8; assign x = 0; }, B -> B { }; }\n"
     "system P;",
     "P.I || P.A", nullptr},
    {"LeadsToHolds",
     "clock x; process P() { state Idle, Req { x <= 5 }, Done; init Idle;\n"
     "  trans Idle -> Req { assign x = 0; }, Req -> Done { guard x >= 3; },\n"
     "        Done -> Idle { }; }\n"
     "system P;",
     "P.Req", "P.Done"},
    {"LeadsToFails",
     "clock x; process P() { state S { x <= 1 }, D { x <= 2 }, E; init S;\n"
     "  trans S -> D { }, S -> E { }, E -> E { }; }\n"
     "system P;",
     "P.S", "P.E"},
};

class AllocationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AllocationFailure, EveryFailureLeavesNothingBehind) {
    const FailureCase& c = GetParam();
    Model m(c.model);
    const TCTLExpressionHandle left = m.query(c.left);
    const TCTLExpressionHandle right = c.right != nullptr ? m.query(c.right) : nullptr;
    auto check = [&](long failAt) {
        return c.right == nullptr ? existsGloballyFailingAt(m, left, failAt)
                                  : leadsToViolationFailingAt(m, left, right, failAt);
    };
    const bool expected = check(-1);
    long failures = 0;
    for (long k = 0;; ++k) {
        bool failed = false;
        try {
            EXPECT_EQ(check(k), expected) << "a run with failure point " << k;
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        ASSERT_EQ(m.statesInUse(), 0) << "after failing allocation " << k;
        if (!failed) {
            break;
        }
        ++failures;
        ASSERT_EQ(check(-1), expected) << "after failing allocation " << k;
        ASSERT_LT(k, 100000) << "no end to the allocations";
    }
    // The search itself allocated, so failures were met inside it.
    EXPECT_GT(failures, 10);
}

INSTANTIATE_TEST_SUITE_P(Checks, AllocationFailure, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
