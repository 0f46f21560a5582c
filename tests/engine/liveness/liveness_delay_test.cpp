// The property-bounded delay filters and the two detectors on single states,
// and the checker's refusals of registries without the stages it needs.
#include "tests/support/liveness_harness.h"

#include "engine/liveness/convex_delay_filter.h"
#include "engine/liveness/deadlock_detector.h"
#include "engine/liveness/restricted_delay_filter.h"
#include "engine/liveness/unboundedness_detector.h"
#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/region.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace liveness_harness;

namespace {

using Pair = std::pair<GlobalState*, ConstEdgeArray>;

// Keeps the states handed to it; releases them when destroyed.
class Collect : public pipeline::PureSink<Pair> {
  public:
    ~Collect() override {
        for (GlobalState* s : states) {
            s->giveBack();
        }
    }
    // Takes over the state and ignores the edge array; returning true tells the filter to go on.
    bool put(Pair* pair) override {
        states.push_back(pair->first);
        return true;
    }
    // The bounds of clock 1 of state k as (lower, upper) constants; -1 for
    // an upper bound that is infinite.
    std::pair<int, int> bounds(size_t k) const {
        // Row 0, column 1 holds the negated lower bound of clock 1, so its constant is negated
        // back; row 1, column 0 holds the upper bound. For 0 <= x <= 3 this yields (0, 3).
        const region* z = states[k]->zone;
        const RawBound up = z->at(1, 0);
        return {-boundConstant(z->at(0, 1)), up == BOUND_INFINITY ? -1 : boundConstant(up)};
    }
    std::vector<GlobalState*> states;
};

// A location with no invariant and no transitions, so the clock can delay without bound.
const char* const FREE = "clock x; int i; process P() { state L; init L; } system P;";
// The urgent location allows no delay, so the clock stays at 0.
const char* const URGENT = "clock x; process P() { state L; urgent L; init L; } system P;";

// Wraps the state with an empty edge array; the filter's return value is not checked.
template <class Filter>
void give(Filter& filter, GlobalState* s) {
    Pair p(s, ConstEdgeArray());
    filter.put(&p);
}

TEST(RestrictedDelay, OneDisjunctThatHoldsEverywhere) {
    Model m(FREE);
    RestrictedDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::SYSTEM, m.system());
    settings::send(filter, settings::EXPRESSION, m.query("i == 0").get());
    give(filter, m.system()->getInitialState());
    ASSERT_EQ(out.states.size(), 1u);
    // The clock-free disjunct is true at every delay, so x runs from 0 with no upper bound.
    EXPECT_EQ(out.bounds(0), std::make_pair(0, -1));
    // The filter holds nothing itself; only the state kept by out remains.
    EXPECT_EQ(m.statesInUse(), 1);
}

TEST(RestrictedDelay, GapBetweenDisjunctsIsNotCrossed) {
    Model m(FREE);
    RestrictedDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::SYSTEM, m.system());
    settings::send(filter, settings::EXPRESSION, m.query("x < 3 || x > 5").get());
    give(filter, m.system()->getInitialState());
    ASSERT_EQ(out.states.size(), 1u);
    // Delay stops at the end of x < 3. The region x > 5 lies beyond the gap and is never reached.
    EXPECT_EQ(out.bounds(0), std::make_pair(0, 3));
    EXPECT_TRUE(boundIsStrict(out.states[0]->zone->at(1, 0)));
}

TEST(RestrictedDelay, TouchingDisjunctsAreEnteredBeforeTheRegionIsHandedOn) {
    Model m(FREE);
    RestrictedDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::SYSTEM, m.system());
    settings::send(filter, settings::EXPRESSION, m.query("x <= 3 || x >= 3").get());
    give(filter, m.system()->getInitialState());
    ASSERT_EQ(out.states.size(), 2u);
    // The move into x >= 3 is handed on before the region [0, 3] it started from.
    EXPECT_EQ(out.bounds(0), std::make_pair(3, -1)); // reached by the move
    EXPECT_EQ(out.bounds(1), std::make_pair(0, 3));
}

TEST(RestrictedDelay, ChainOfMovesThroughThreeDisjuncts) {
    Model m(FREE);
    RestrictedDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::SYSTEM, m.system());
    settings::send(filter, settings::EXPRESSION,
                   m.query("x <= 2 || (x >= 2 && x <= 4) || x >= 4").get());
    give(filter, m.system()->getInitialState());
    // Depth first from [0, 2]: into [2, 4], from there into [4, inf), each
    // handed on after what is reached from it; [4, inf) is not entered from
    // [0, 2] directly (not adjacent).
    ASSERT_EQ(out.states.size(), 3u);
    // Deepest region first: [4, inf), then [2, 4], then the starting [0, 2].
    EXPECT_EQ(out.bounds(0), std::make_pair(4, -1));
    EXPECT_EQ(out.bounds(1), std::make_pair(2, 4));
    EXPECT_EQ(out.bounds(2), std::make_pair(0, 2));
}

TEST(RestrictedDelay, UrgentStateIsHandedOnUndelayedPerDisjunct) {
    Model m(URGENT);
    RestrictedDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::SYSTEM, m.system());
    settings::send(filter, settings::EXPRESSION, m.query("x <= 3 || x >= 0").get());
    give(filter, m.system()->getInitialState());
    ASSERT_EQ(out.states.size(), 2u);
    // With no delay, each of the two disjuncts that holds at x == 0 hands on its own copy of the
    // point zone.
    EXPECT_EQ(out.bounds(0), std::make_pair(0, 0));
    EXPECT_EQ(out.bounds(1), std::make_pair(0, 0));
}

TEST(RestrictedDelay, UnevaluableDisjunctCountsAsFalse) {
    Model m(FREE);
    RestrictedDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::SYSTEM, m.system());
    settings::send(filter, settings::EXPRESSION, m.query("x < 2 || 10 / i > 0").get());
    // The same input is given twice, once without and once with diagnostics. The message must
    // appear only in the second run, and in both runs the failing disjunct is skipped.
    for (bool diagnostics : {false, true}) {
        diagnosticsEnabled = diagnostics;
        testing::internal::CaptureStderr();
        give(filter, m.system()->getInitialState());
        const std::string written = testing::internal::GetCapturedStderr();
        // The global flag is reset before the expectations, so it stays off for later tests even
        // when one fails.
        diagnosticsEnabled = false;
        EXPECT_EQ(written.rfind("Cannot evaluate expression: ", 0) == 0, diagnostics) << written;
        EXPECT_EQ(written.empty(), !diagnostics);
    }
    // Each of the two runs hands on one state cut to x < 2; the second is checked.
    ASSERT_EQ(out.states.size(), 2u);
    EXPECT_EQ(out.bounds(1), std::make_pair(0, 2));
}

TEST(ConvexDelay, OutsideIsReleasedInsideIsCutBack) {
    Model m(FREE);
    ConvexDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::EXPRESSION, m.query("x <= 4 && i == 0").get());
    GlobalState* outside = m.system()->getInitialState();
    // With i set to 1 the conjunction is false. The filter returns false and gives the state back
    // itself, leaving none in use.
    outside->getIntegers()[0] = 1;
    Pair p(outside, ConstEdgeArray());
    EXPECT_FALSE(filter.put(&p));
    EXPECT_EQ(m.statesInUse(), 0);
    Pair q(m.system()->getInitialState(), ConstEdgeArray());
    EXPECT_TRUE(filter.put(&q));
    ASSERT_EQ(out.states.size(), 1u);
    // The state inside the property is handed on with its delay cut back to x <= 4.
    EXPECT_EQ(out.bounds(0), std::make_pair(0, 4));
}

TEST(ConvexDelay, EvaluationFailureReleasesTheState) {
    Model m(FREE);
    ConvexDelayFilter filter;
    Collect out;
    filter.setSink(&out);
    settings::send(filter, settings::EXPRESSION, m.query("10 / i > 0").get());
    Pair p(m.system()->getInitialState(), ConstEdgeArray());
    // Even when the property throws, the state is given back before the exception leaves put.
    EXPECT_THROW(filter.put(&p), CannotEvaluateExpression);
    EXPECT_EQ(m.statesInUse(), 0);
}

// The detectors on a state of the model's initial location, delayed and
// cut by cut (when given), as the liveness chain hands it on.
struct DetectorRun {
    // Prepares the state the way the liveness chain would: delay, then the location's invariants,
    // then an optional extra upper bound on clock 1. The traceIndex of 7 lets Report check that a
    // witness names this state.
    DetectorRun(Model& m, const char* property, int cut) : model(m) {
        state = m.system()->getInitialState();
        state->delay();
        m.system()->checkInvariants(state);
        if (cut >= 0) {
            const Constraint c{1, 0, makeRawBound(cut, false)};
            state->constrain(&c, 1);
        }
        state->traceIndex = 7;
        deadlock.setSink(&reports);
        unbounded.setSink(&reports);
        settings::send(deadlock, settings::SYSTEM, m.system());
        settings::send(unbounded, settings::SYSTEM, m.system());
        formula = m.query(property);
        settings::send(deadlock, settings::EXPRESSION, formula.get());
        // Only the deadlock detector is activated, and the destructor deactivates it before the
        // state is given back.
        deadlock.activate();
    }
    ~DetectorRun() {
        deadlock.deactivate();
        state->giveBack();
    }
    // A report is detected by a rise in the count. The check on states in use ensures the detector
    // neither kept a copy nor gave back the caller's state.
    bool deadlocked() {
        const int before = reports.reports;
        Pair p(state, ConstEdgeArray());
        EXPECT_TRUE(deadlock.put(&p));
        EXPECT_EQ(model.statesInUse(), 1) << "the detector keeps or releases states";
        return reports.reports > before;
    }
    // Same counting as deadlocked. Reports from both detectors go to the one sink, so a deadlock
    // report made earlier does not count here.
    bool unboundedTime() {
        const int before = reports.reports;
        Pair p(state, ConstEdgeArray());
        EXPECT_TRUE(unbounded.put(&p));
        return reports.reports > before;
    }

    Model& model;
    GlobalState* state;
    TCTLExpressionHandle formula;
    DeadlockDetector deadlock;
    UnboundednessDetector unbounded;
    WitnessSink reports;
};

struct DetectorCase {
    const char* name;
    const char* model;
    const char* property;
    int cut; // upper bound on x applied first, -1 for none
    bool deadlocked;
    bool unbounded;
};

// NoUpperBound expects both reports: no transition leaves the location, and time is unbounded
// there. UrgentNeverUnbounded differs only by urgency, which removes the unbounded report.
const DetectorCase DETECTOR_CASES[] = {
    {"NoTransitionBoundedInside", "clock x; process P() { state L { x <= 3 }; init L; } system P;",
     "x <= 3", -1, true, false},
    {"DelayLeavesTheProperty", "clock x; process P() { state L { x <= 5 }; init L; } system P;",
     "x <= 3", 3, false, false},
    {"ClockFreeTransition",
     "clock x; process P() { state L, M { x <= 1 }; init L; trans L -> M { assign x = 0; }; } "
     "system P;",
     "true", -1, false, true},
    {"TransitionNeverEnabled",
     "clock x; process P() { state L { x <= 3 }, M; init L; trans L -> M { guard x >= 5; }; } "
     "system P;",
     "true", -1, true, false},
    {"TransitionLaterEnabled",
     "clock x; process P() { state L { x <= 5 }, M; init L; trans L -> M { guard x >= 5; }; } "
     "system P;",
     "true", -1, false, false},
    {"UrgentNeverUnbounded", "clock x; process P() { state L; urgent L; init L; } system P;",
     "true", -1, true, false},
    {"NoUpperBound", "clock x; process P() { state L; init L; } system P;", "true", -1, true, true},
};

class Detectors : public ::testing::TestWithParam<DetectorCase> {};

TEST_P(Detectors, Report) {
    const DetectorCase& c = GetParam();
    Model m(c.model);
    {
        DetectorRun run(m, c.property, c.cut);
        EXPECT_EQ(run.deadlocked(), c.deadlocked);
        EXPECT_EQ(run.unboundedTime(), c.unbounded);
        if (run.reports.reports > 0) {
            // A report names the examined state as both ends of the witness.
            EXPECT_EQ(run.reports.last, std::make_pair(7, 7));
        }
    }
    EXPECT_EQ(m.statesInUse(), 0);
}

INSTANTIATE_TEST_SUITE_P(States, Detectors, ::testing::ValuesIn(DETECTOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// 40 pre-images of single points cut an urgent zone into more intervals than
// a diagram node may hold.
TEST(DeadlockDetection, IntervalOverflowIsRefusedCleanly) {
    // Builds 40 transitions back from U, guarded by x == 5, 10, ..., 200, all within A's invariant
    // x <= 200.
    std::string text = "clock x;\nprocess P() { state A { x <= 200 }, U; urgent U; init A;\n"
                       "  trans A -> U { }";
    for (int k = 1; k <= 40; ++k) {
        text += ", U -> A { guard x == " + std::to_string(5 * k) + "; }";
    }
    text += "; }\nsystem P;";
    Model m(text);
    try {
        existsGlobally(m, "true");
        ADD_FAILURE() << "no refusal";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Deadlock check exceeds the diagram interval limit");
    }
    // The refusal leaves no state in use, and the model checked next shows the checker still
    // works.
    EXPECT_EQ(m.statesInUse(), 0);
    // A model within the limit is checked afterwards.
    Model small(
        "clock x; process P() { state L { x <= 1 }; init L; trans L -> L { assign x = 0; }; } "
        "system P;");
    EXPECT_TRUE(existsGlobally(small, "true").found);
}

// A factory yielding nothing, which the checker treats as a missing stage.
pipeline::Connectable* makeNothing() {
    return nullptr;
}

TEST(LivenessRegistry, MissingStagesAreNamedWrongKindsLeftOut) {
    Model m("clock x; process P() { state L { x <= 1 }; init L; trans L -> L { assign x = 0; }; } "
            "system P;");
    const std::pair<const char*, FilterConfiguration::Factory> wrongKinds[] = {
        {"new-successor-filter", makeDelayFilter},
        {"normalisation-filter", makeNewSuccessorFilter}};
    // For each required stage, first a missing one and then one of the wrong kind must throw Bug.
    // For a missing stage the message contains the stage's name.
    for (const auto& [name, wrongKind] : wrongKinds) {
        FilterConfiguration registry;
        registry.setFactory(name, makeNothing);
        try {
            delete makeLivenessChecker(&registry);
            ADD_FAILURE() << name;
        } catch (const Bug& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        // A stage of the wrong kind is deleted (the leak check would tell) and
        // counts as absent.
        registry.setFactory(name, wrongKind);
        EXPECT_THROW(delete makeLivenessChecker(&registry), Bug);
    }
    // A trace stage of the wrong kind is left out: the search still runs, and
    // the loop's end keeps the root's index, as nothing was recorded.
    m.registry.setFactory("tracestore-filter", makeDelayFilter);
    const Outcome o = existsGlobally(m, "true");
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.witness, std::make_pair(0, 0));
}

} // namespace
