// One set written in several ways gives one verdict. Each writing below
// denotes the same set of clock values; the non-convex writings reach the
// liveness search as overlapping convex pieces, and a delay from one piece
// into the next must not count as a run that stops in the first.
#include "tests/support/liveness_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace liveness_harness;

namespace {

// a must be left at x = 3; in b time passes 3.
const char* const ONE_WAY = "process P() { clock x; state a { x <= 3 }, b; init a;\n"
                            "  trans a -> b { guard x >= 3; }; }\n"
                            "system P;";
// The same edge resets x, and b leads back to a.
const char* const RESET_AND_BACK = "process P() { clock x; state a { x <= 3 }, b; init a;\n"
                                   "  trans a -> b { guard x >= 3; assign x = 0; },\n"
                                   "        b -> a { }; }\n"
                                   "system P;";
// One location whose self-loop at x = 3 resets x.
const char* const SELF_LOOP = "process P() { clock x; state a { x <= 3 }; init a;\n"
                              "  trans a -> a { guard x >= 3; assign x = 0; }; }\n"
                              "system P;";
// As ONE_WAY, but b is time-locked at x = 3: a run stops there, in 1 <= x <= 3.
const char* const LOCKED_END = "process P() { clock x; state a { x <= 3 }, b { x <= 3 }; init a;\n"
                               "  trans a -> b { guard x >= 3; }; }\n"
                               "system P;";

// x < 1 || x > 3, written three ways: as it is, as a conjunction of two
// unions, and as the negation of two overlapping closed intervals.
const std::vector<std::string> OUTSIDE_ONE_TO_THREE = {
    "P.x < 1 || P.x > 3",
    "(P.x < 1 || P.x > 2) && (P.x < 2 || P.x > 3)",
    "!((P.x >= 1 && P.x <= 2) || (P.x >= 2 && P.x <= 3))",
};
// x <= 3, as it is, split at 2 into overlapping pieces, and by De Morgan.
const std::vector<std::string> UP_TO_THREE = {
    "P.x <= 3",
    "P.x <= 2 || (P.x >= 2 && P.x <= 3)",
    "!(P.x > 2 && (P.x < 2 || P.x > 3))",
};

struct LeadsToCase {
    const char* name;
    const char* model;
    bool holds;
};

// From every a state, a run in 1 <= x <= 3 must reach x = 3 and take the edge;
// afterwards x passes 3 (ONE_WAY) or is 0 (the resets). Only LOCKED_END lets
// a run stop with x = 3.
const LeadsToCase LEADS_TO[] = {
    {"OneWay", ONE_WAY, true},
    {"ResetAndBack", RESET_AND_BACK, true},
    {"SelfLoop", SELF_LOOP, true},
    {"LockedEnd", LOCKED_END, false},
};

TEST(LivenessEquivalentSides, LeadsToVerdictDependsOnlyOnTheSet) {
    for (const LeadsToCase& c : LEADS_TO) {
        std::pair<int, int> firstWitness{-2, -2};
        for (const std::string& q : OUTSIDE_ONE_TO_THREE) {
            Model m(c.model);
            const Outcome violation = leadsToViolation(m, "P.a", q);
            EXPECT_EQ(!violation.found, c.holds) << c.name << ": P.a --> " << q;
            if (violation.found) {
                // The run stops at b, reached by the edge from the start; the
                // same record for every writing.
                EXPECT_EQ(violation.witness.first, violation.witness.second) << c.name << ": " << q;
                EXPECT_GT(violation.witness.first, 0) << c.name << ": " << q;
                if (q == OUTSIDE_ONE_TO_THREE.front()) {
                    firstWitness = violation.witness;
                }
                EXPECT_EQ(violation.witness, firstWitness) << c.name << ": " << q;
            }
            EXPECT_EQ(m.statesInUse(), 0) << c.name << ": " << q;
        }
    }
}

struct GloballyCase {
    const char* name;
    const char* model;
    bool existsGlobally; // E[] x <= 3; A<> x > 3 is its opposite
};

// In ONE_WAY time passes 3 in b; in LOCKED_END it stops at 3 in b; with the
// resets x never passes 3.
const GloballyCase GLOBALLY[] = {
    {"OneWay", ONE_WAY, false},
    {"ResetAndBack", RESET_AND_BACK, true},
    {"SelfLoop", SELF_LOOP, true},
    {"LockedEnd", LOCKED_END, true},
};

TEST(LivenessEquivalentSides, GloballyAndEventuallyDependOnlyOnTheSet) {
    for (const GloballyCase& c : GLOBALLY) {
        for (const std::string& phi : UP_TO_THREE) {
            Model m(c.model);
            EXPECT_EQ(existsGlobally(m, phi).found, c.existsGlobally) << c.name << ": E[] " << phi;
            EXPECT_EQ(alwaysEventually(m, "!(" + phi + ")"), !c.existsGlobally)
                << c.name << ": A<> !(" << phi << ")";
            EXPECT_EQ(m.statesInUse(), 0) << c.name << ": " << phi;
        }
    }
}

} // namespace
