// Fischer's protocol and a train-gate model, written from their textbook
// descriptions, with the liveness verdicts their theory gives.
#include "tests/support/fischer.h"
#include "tests/support/liveness_harness.h"
#include "tests/support/train_gate.h"

#include <gtest/gtest.h>

#include <string>

using namespace liveness_harness;

namespace {

// Fischer's mutual exclusion with delay bound K = 2: a process that set id
// waits more than K before entering; nothing forces a process to leave A,
// wait or cs.
std::string fischer(int n) {
    return fischer::text({.processes = n});
}

// Trains approach (at least 3 before crossing, at most 5), cross (leaving
// after at least 3, at most 5) and may stay far away for ever; the gate
// counts the trains inside and goes down within 1 after the first arrives.
std::string trainGate(int n) {
    return train_gate::text(n);
}

struct Known {
    const char* kind; // "E[]", "A<>" or "-->"
    const char* left;
    const char* right; // the right side of -->
    bool holds;
};

bool verdict(Model& m, const Known& k) {
    const std::string kind = k.kind;
    if (kind == "E[]") {
        return existsGlobally(m, k.left).found;
    }
    if (kind == "A<>") {
        return alwaysEventually(m, k.left);
    }
    return !leadsToViolation(m, k.left, k.right).found;
}

const Known FISCHER[] = {
    // req has an invariant and an unguarded way out.
    {"-->", "P1.req", "P1.wait", true},
    // wait has no invariant: a process may wait for ever (also starve).
    {"-->", "P1.wait", "P1.cs", false},
    {"-->", "P1.cs", "P1.A", false},
    {"A<>", "P1.cs", "", false},
    {"E[]", "!P1.cs", "", true},
    // Mutual exclusion: no run ever has two processes in cs.
    {"A<>", "!(P1.cs && P2.cs)", "", true},
    {"E[]", "!(P1.cs && P2.cs)", "", true},
    // Leaving A needs id == 0; once req is entered, wait follows within K.
    {"-->", "P1.req && P2.A", "P1.wait || P1.req", true},
};

const Known TRAIN_GATE[] = {
    {"-->", "T1.Appr", "T1.Cross", true},
    {"-->", "T1.Cross", "T1.Far", true},
    {"-->", "G.Lowering", "G.Down", true},
    // With two or more trains their visits may overlap for ever.
    {"-->", "G.Down", "G.Up", false},
    {"A<>", "G.Down", "", false},
    {"E[]", "G.Up", "", true},
    {"E[]", "G.Down || G.Lowering", "", false},
    // A crossing train always finds the gate down.
    {"A<>", "!(T1.Cross && !G.Down)", "", true},
    {"E[]", "!(T1.Cross && !G.Down)", "", true},
};

class FischerVerdicts : public ::testing::TestWithParam<int> {};

TEST_P(FischerVerdicts, AgreeWithTheory) {
    Model m(fischer(GetParam()));
    for (const Known& k : FISCHER) {
        EXPECT_EQ(verdict(m, k), k.holds) << k.kind << " " << k.left << " " << k.right;
        EXPECT_EQ(m.statesInUse(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Processes, FischerVerdicts, ::testing::Values(2, 3));

class TrainGateVerdicts : public ::testing::TestWithParam<int> {};

TEST_P(TrainGateVerdicts, AgreeWithTheory) {
    Model m(trainGate(GetParam()));
    for (const Known& k : TRAIN_GATE) {
        EXPECT_EQ(verdict(m, k), k.holds) << k.kind << " " << k.left << " " << k.right;
        EXPECT_EQ(m.statesInUse(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Trains, TrainGateVerdicts, ::testing::Values(2, 3));

TEST(TrainGateVerdicts, OneTrainAlwaysLetsTheGateUp) {
    Model m(trainGate(1));
    EXPECT_FALSE(leadsToViolation(m, "G.Down", "G.Up").found);
}

} // namespace
