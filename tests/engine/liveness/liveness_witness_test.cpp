// Witnesses replayed from the trace store with the trace simulation (exact
// successors, no normalisation): every state along the witness meets the
// property; a loop comes back to its start's discrete part with a zone that
// meets the start's; a run that ends at a state i, reported as (i, i), ends
// where a point inside the property is deadlocked or time passes unbounded.
#include "tests/support/liveness_harness.h"

#include "engine/deadlock/deadlock_expr.h"
#include "engine/search/trace_simulation.h"
#include "runtime/state/region.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

using namespace liveness_harness;

namespace {

struct WitnessCase {
    const char* name;
    const char* model;
    const char* phi;
};

const WitnessCase CASES[] = {
    {"ResetLoop",
     "clock x; process P() { state L { x <= 1 }; init L; trans L -> L { assign x = 0; }; } "
     "system P;",
     "true"},
    {"PingPong",
     "clock x; process P() { state A { x <= 4 }, B { x <= 4 }; init A;\n"
     "  trans A -> B { guard x >= 2; assign x = 0; }, B -> A { guard x >= 3; assign x = 0; }; }\n"
     "system P;",
     "x <= 3"},
    {"LoopAfterPrefix",
     "clock x; int[0,3] i; process P() { state S, A { x <= 2 }; init S;\n"
     "  trans S -> S { guard i < 3; assign i = i + 1; }, S -> A { guard i == 3; assign x = 0; },\n"
     "        A -> A { guard x >= 1; assign x = 0; }; }\n"
     "system P;",
     "i > 0 || P.S"},
    {"TimeLock",
     "clock x; process P() { state Q { x <= 5 }, R { x <= 2 }; init Q; trans Q -> R { }; } "
     "system P;",
     "P.Q"},
    {"FreedReset",
     "clock x, y; process P() { state I { y <= 5 }, A { x <= 5 }, B; init I;\n"
     "  trans I -> A { assign x = 0; }, A -> B { guard y >= 8; assign x = 0; }, B -> B { }; }\n"
     "system P;",
     "P.I || P.A"},
    {"Unbounded",
     "clock x; int[0,3] i; process P() { state L; init L;\n"
     "  trans L -> L { guard i < 3; assign i = i + 1; }; }\n"
     "system P;",
     "i == 0 || i == 2"},
    {"PiecesOfADisjunction",
     "clock x; process P() { state Q { x <= 10 }, R; init Q;\n"
     "  trans Q -> R { guard x >= 10; }, R -> Q { guard x >= 12; assign x = 0; }; }\n"
     "system P;",
     "x <= 5 || x >= 5"},
};

// Whether some point of the state's zone satisfies phi (on a clone).
bool meets(GlobalState* state, const TCTLExpressionHandle& phi) {
    std::list<GlobalState*> parts{state->clone()};
    phi->restrictStates(parts);
    const bool any = !parts.empty();
    for (GlobalState* s : parts) {
        s->giveBack();
    }
    return any;
}

// Whether the state has a point inside phi that is deadlocked.
bool deadlockedInside(Model& m, GlobalState* state, const TCTLExpressionHandle& phi) {
    std::list<GlobalState*> parts{state->clone()};
    makeDeadlockFormula(*m.system())->restrictStates(parts);
    phi->restrictStates(parts);
    const bool any = !parts.empty();
    for (GlobalState* s : parts) {
        s->giveBack();
    }
    return any;
}

// Replays the trace from start, checking phi on every state; answers a clone
// of the last state (null when the trace cannot be replayed).
GlobalState* replay(Model& m, ObjectHandle<Trace> trace, GlobalState* start,
                    const TCTLExpressionHandle& phi) {
    TraceSimulation simulation(trace, m.system(), start, m.registry);
    EXPECT_NE(simulation.getState(), nullptr);
    if (simulation.getState() == nullptr) {
        return nullptr;
    }
    EXPECT_TRUE(meets(simulation.getState(), phi));
    while (!simulation.atEnd()) {
        simulation.step();
        if (simulation.getState() == nullptr) {
            ADD_FAILURE() << "the witness cannot be replayed";
            return nullptr;
        }
        EXPECT_TRUE(meets(simulation.getState(), phi));
    }
    return simulation.getState()->clone();
}

class Witnesses : public ::testing::TestWithParam<WitnessCase> {};

TEST_P(Witnesses, ReplayFromTheTraceStore) {
    const WitnessCase& c = GetParam();
    Model m(c.model);
    const TCTLExpressionHandle phi = m.query(c.phi);
    const Outcome o = existsGlobally(m, phi);
    ASSERT_TRUE(o.found);
    GlobalState* start = m.system()->getInitialState();
    GlobalState* loopStart = replay(m, m.store->createTrace(o.witness.first), start, phi);
    ASSERT_NE(loopStart, nullptr);
    if (o.witness.first == o.witness.second) {
        EXPECT_TRUE(deadlockedInside(m, loopStart, phi) || loopStart->isZoneUnbounded())
            << "the run does not end at " << o.witness.first;
    } else {
        GlobalState* loopEnd =
            replay(m, m.store->createTrace(o.witness.first, o.witness.second), loopStart, phi);
        ASSERT_NE(loopEnd, nullptr);
        EXPECT_TRUE(loopEnd->equalsDiscrete(loopStart));
        GlobalState* overlap = loopEnd->clone();
        EXPECT_TRUE(region::intersect(overlap->zone, loopStart->zone));
        overlap->giveBack();
        loopEnd->giveBack();
    }
    loopStart->giveBack();
    start->giveBack();
    EXPECT_EQ(m.statesInUse(), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Witnesses, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
