/*
 * Checks the deadlock predicate against a brute-force oracle: the pieces that restricting to
 * "deadlock" and to its negation produce must match, on every grid point of a state's zone, what
 * stepping through delays and transitions directly says. Model builds a small network through
 * Network and keeps its own copy of invariants, guards and resets so the oracle can read them.
 * checkOnGrid gathers the transition tuples of a state through EnumeratingTransitionFilter, then
 * asks deadlockedAt about each grid point. Valuations are integers in units of 1/scale, so
 * constants are multiplied by scale instead of dividing valuations. Model::build restarts the
 * diagram package, and every test creates its formulas after that call.
 */
#include "diagrams/cdd.h"
#include "engine/deadlock/deadlock_expr.h"
#include "engine/step/delay_filter.h"
#include "engine/step/transition_enumerating_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "tests/engine/step/stage_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <sstream>
#include <vector>

namespace {

using namespace stagetest;

// One constraint x_i - x_j < c (strict) or <= c, as the oracle reads it.
struct Bound {
    // Clock indices, with 0 the reference clock: {x, 0, c} bounds x from above by c, and {0, x,
    // -c} bounds x from below by c.
    int i;
    int j;
    int c;
    bool strict;
};

// Folds the bounds into a left-nested conjunction; an empty list gives a null handle, so callers
// only pass non-empty lists.
TCTLExpressionHandle formulaOf(const std::vector<Bound>& bounds) {
    TCTLExpressionHandle result;
    for (const Bound& b : bounds) {
        TCTLExpressionHandle one = bound(b.i, b.j, b.c, b.strict);
        result = result.isNull() ? one : conj(result, one);
    }
    return result;
}

// Valuations in units of 1/scale.
bool holds(const std::vector<Bound>& bounds, const std::vector<int64_t>& v, int64_t scale) {
    // An empty list holds everywhere. With scale 4, the bound x <= 3 compares against 12, so the
    // point 12 (x = 3) holds and 13 does not.
    for (const Bound& b : bounds) {
        const int64_t d = v[static_cast<size_t>(b.i)] - v[static_cast<size_t>(b.j)];
        const int64_t c = int64_t{b.c} * scale;
        if (b.strict ? !(d < c) : !(d <= c)) {
            return false;
        }
    }
    return true;
}

// Walks every finite off-diagonal entry of the zone's bound matrix; infinite entries constrain
// nothing. Entry (i, j) bounds v[i] - v[j], and v[0] stays 0 on the grid.
bool inZone(const region* zone, const std::vector<int64_t>& v, int64_t scale) {
    for (uint32_t i = 0; i < zone->dim; ++i) {
        for (uint32_t j = 0; j < zone->dim; ++j) {
            const RawBound b = zone->at(i, j);
            if (i == j || !boundIsFinite(b)) {
                continue;
            }
            const int64_t d = v[i] - v[j];
            const int64_t c = int64_t{boundConstant(b)} * scale;
            if (boundIsStrict(b) ? !(d < c) : !(d <= c)) {
                return false;
            }
        }
    }
    return true;
}

// A network whose guards, invariants and resets the oracle also reads.
struct Model {
    // One invariant list per process; locations arrive later through location(), and build() reads
    // them.
    Model(int clocks, int processes) : net(clockNames(clocks), {{false, false}}, 1) {
        invariants.resize(static_cast<size_t>(processes));
        this->clocks = clocks;
    }

    static std::vector<std::string> clockNames(int n) {
        std::vector<std::string> names;
        for (int k = 0; k < n; ++k) {
            // The first clock is named x and every other y; the tests use at most two clocks,
            // indices 1 and 2.
            names.push_back(k == 0 ? "x" : "y");
        }
        return names;
    }

    // Adds a location to process p.
    int location(int p, std::vector<Bound> invariant, bool urgent = false, bool committed = false) {
        // flags is one flat list across all processes, and build() consumes it with a running
        // counter in process-then-location order. Locations must therefore be added process by
        // process.
        invariants[static_cast<size_t>(p)].push_back(invariant);
        flags.push_back({urgent, committed});
        return static_cast<int>(invariants[static_cast<size_t>(p)].size()) - 1;
    }

    void edge(int p, int from, int to, std::vector<Bound> guard, std::set<int> resets,
              int sync = 0) {
        // guards and resetsOf are pushed in the same order as specs, because deadlockedAt maps an
        // Edge back to them by its position in net.edges.
        EdgeSpec spec{p, from, to, sync};
        // An empty guard leaves clockGuard unset instead of asking formulaOf for a null
        // conjunction.
        if (!guard.empty()) {
            spec.clockGuard = formulaOf(guard);
        }
        ExpressionHandle update;
        // Every listed clock is reset to 0; assigned mirrors the same set.
        for (int x : resets) {
            update = both(update, ExpressionHandle(new Reset(static_cast<uint32_t>(x), 0)));
        }
        spec.update = update;
        spec.assigned = resets;
        specs.push_back(spec);
        guards.push_back(guard);
        resetsOf.push_back(resets);
    }

    System& build() {
        size_t flag = 0;
        for (size_t p = 0; p < invariants.size(); ++p) {
            // Processes are added in index order, each with as many locations as were given to
            // location().
            net.addProcess(static_cast<int>(invariants[p].size()));
            for (size_t l = 0; l < invariants[p].size(); ++l) {
                LocationSpec& spec = net.location(static_cast<int>(p), static_cast<int>(l));
                spec.urgent = flags[flag].first;
                spec.committed = flags[flag].second;
                ++flag;
                if (!invariants[p][l].empty()) {
                    spec.invariant = formulaOf(invariants[p][l]);
                }
            }
        }
        for (const EdgeSpec& spec : specs) {
            net.addEdge(spec);
        }
        System& system = net.build();
        // Restarted after net.build() so the package is sized for ClockInfo::size() as it stands
        // once the system exists.
        cdd::cddShutdownPackage();
        cdd::cddInitPackage(64, 10000, 10000);
        cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
        return system;
    }

    // Looks up the oracle's copy by the state's current local location index of process p.
    const std::vector<Bound>& invariantOf(GlobalState* s, int p) const {
        return invariants[static_cast<size_t>(p)]
                         [static_cast<size_t>(s->getLocation(p)->localIndex)];
    }

    Network net;
    int clocks;
    // invariants[p][l] is the bound list of location l of process p.
    std::vector<std::vector<std::vector<Bound>>> invariants;
    // Pairs of (urgent, committed), one per location, in insertion order.
    std::vector<std::pair<bool, bool>> flags;
    std::vector<EdgeSpec> specs;
    std::vector<std::vector<Bound>> guards;
    std::vector<std::set<int>> resetsOf;
};

// Sink keeping each transition tuple as a vector of edges and answering true for every item. An
// item whose edge array starts with null adds nothing.
class Tuples : public pipeline::PureSink<TransitionItem> {
  public:
    bool put(TransitionItem* item) override {
        if (item->second[0] != nullptr) {
            std::vector<Edge*> t;
            // The edge array is terminated by nullptr.
            for (Edge* const* e = item->second.get(); *e != nullptr; ++e) {
                t.push_back(*e);
            }
            all.push_back(t);
        }
        return true;
    }
    std::vector<std::vector<Edge*>> all;
};

// Direct semantics: from v (units of 1/scale), delay in steps of one unit
// within the source invariants (not at all where time cannot pass) until
// some enabled transition's guards hold and its target invariants hold
// after the resets.
bool deadlockedAt(Model& model, GlobalState* s, const std::vector<std::vector<Edge*>>& tuples,
                  std::vector<int64_t> v, int64_t scale, int64_t horizon) {
    const int P = s->system->getProcessCount();
    // Where time cannot pass, only d = 0 is tried.
    const bool wait = timeCanPass(s);
    for (int64_t d = 0; d <= (wait ? horizon : 0); ++d) {
        std::vector<int64_t> w = v;
        // k starts at 1 so the reference clock stays 0; every other clock advances by d units of
        // 1/scale.
        for (size_t k = 1; k < w.size(); ++k) {
            w[k] += d;
        }
        for (int p = 0; p < P; ++p) {
            if (!holds(model.invariantOf(s, p), w, scale)) {
                return true; // later delays leave the (upper-bound) invariants too
            }
        }
        for (const std::vector<Edge*>& t : tuples) {
            bool enabled = true;
            std::vector<int64_t> u = w;
            // at starts from the current locations so processes outside the tuple keep their own
            // invariants as targets.
            std::vector<int> at(static_cast<size_t>(P));
            for (int p = 0; p < P; ++p) {
                at[static_cast<size_t>(p)] = s->getLocation(p)->localIndex;
            }
            for (Edge* e : t) {
                const size_t n = static_cast<size_t>(
                    std::find(model.net.edges.begin(), model.net.edges.end(), e) -
                    model.net.edges.begin());
                // Guards are checked on the valuation before any reset, while the resets of all
                // edges in the tuple accumulate in u.
                enabled = enabled && holds(model.guards[n], w, scale);
                for (int x : model.resetsOf[n]) {
                    u[static_cast<size_t>(x)] = 0;
                }
                at[static_cast<size_t>(e->process)] = e->target->localIndex;
            }
            // Target invariants are checked after the resets. For example, an unguarded edge into
            // x <= 2 without reset fails here at x = 3.
            for (int p = 0; p < P && enabled; ++p) {
                enabled = holds(model.invariants[static_cast<size_t>(p)]
                                                [static_cast<size_t>(at[static_cast<size_t>(p)])],
                                u, scale);
            }
            if (enabled) {
                return false;
            }
        }
    }
    // No delay up to horizon enables any tuple, so the point is deadlocked. horizon lies beyond
    // every constant, so waiting longer would change nothing.
    return true;
}

bool inPieces(const std::list<GlobalState*>& pieces, const std::vector<int64_t>& v, int64_t scale) {
    for (GlobalState* piece : pieces) {
        if (inZone(piece->zone, v, scale)) {
            return true;
        }
    }
    return false;
}

// Gives every state back and empties the list, so no released pointer stays in it.
void releaseAll(std::list<GlobalState*>& states) {
    for (GlobalState* s : states) {
        s->giveBack();
    }
    states.clear();
}

// Compares the pieces of deadlock and of its negation with the direct
// semantics on every grid point of the state's zone; answers the number of
// deadlocked points.
int checkOnGrid(Model& model, GlobalState* s, int maxConstant) {
    System& system = *s->system;
    const uint32_t dim = s->zone->dim;
    // For one clock, dim is 2 and scale 8. Grid points are 2 units (1/4) apart and delays step by
    // 1 unit (1/8), so a delay can reach between grid points.
    const int64_t scale = 2 * 2 * dim; // grid 1/(2 dim), delays in half steps
    // With maxConstant 4 and one clock, limit is 48: the grid spans x in [0, 6], and delays go up
    // to 6 time units.
    const int64_t limit = int64_t{maxConstant + 2} * scale;

    EnumeratingTransitionFilter enumerating;
    Tuples tuples;
    enumerating.setSink(&tuples);
    settings::send(enumerating, settings::SYSTEM, &system);
    enumerating.activate();
    // Collects every transition tuple out of s's locations; the oracle checks the guards itself.
    enumerating.put(s);

    const TCTLExpressionHandle deadlock = makeDeadlockFormula(system);
    const TCTLExpressionHandle negation = deadlock->negate();
    // restrictStates works on clones, so s keeps its full zone for the grid walk and the
    // evaluations below.
    std::list<GlobalState*> dead{s->clone()};
    std::list<GlobalState*> live{s->clone()};
    deadlock->restrictStates(dead);
    negation->restrictStates(live);
    int deadPoints = 0;
    int livePoints = 0;
    std::vector<int64_t> v(dim, 0);
    for (;;) {
        if (inZone(s->zone, v, scale)) {
            const bool expected = deadlockedAt(model, s, tuples.all, v, scale, limit);
            EXPECT_EQ(inPieces(dead, v, scale), expected);
            EXPECT_EQ(inPieces(live, v, scale), !expected);
            deadPoints += expected ? 1 : 0;
            livePoints += expected ? 0 : 1;
        }
        // Odometer over clocks 1..dim-1 in steps of 2 units, wrapping to 0 past limit and
        // carrying. For dim 2 it visits v[1] = 0, 2, ..., 48, then 50 > 48 makes k reach dim and
        // the walk stops.
        size_t k = 1;
        while (k < dim && (v[k] += 2) > limit) {
            v[k++] = 0;
        }
        if (k == dim) {
            break;
        }
    }
    // evaluate answers whether some valuation of s satisfies the formula, so each side holds
    // exactly when its grid count is positive.
    EXPECT_EQ(deadlock->evaluate(s), deadPoints > 0);
    EXPECT_EQ(negation->evaluate(s), livePoints > 0);
    // Restriction narrows only zones; every piece stays at s's location.
    for (GlobalState* piece : dead) {
        EXPECT_EQ(piece->getLocation(0), s->getLocation(0));
    }
    releaseAll(dead);
    releaseAll(live);
    return deadPoints;
}

// The state at the locations, from the zone given by the bounds, delayed
// where time may pass and narrowed by the invariants; null when empty.
GlobalState* delayedState(Model& model, const std::vector<int>& at,
                          const std::vector<Bound>& start) {
    GlobalState* s = model.net.state(at);
    for (const Bound& b : start) {
        // A start bound that empties the zone gives the state back and answers null, which keeps
        // statesOut balanced.
        const Constraint c{b.i, b.j, makeRawBound(b.c, b.strict)};
        if (!region::constrain(s->zone, &c, 1)) {
            s->giveBack();
            return nullptr;
        }
    }
    // Urgent or committed locations are not delayed.
    if (timeCanPass(s)) {
        s->delay();
    }
    if (!s->system->checkInvariants(s)) {
        s->giveBack();
        return nullptr;
    }
    return s;
}

Bound randomBound(std::mt19937& random, int clocks, bool diagonal) {
    // x is a clock in 1..clocks and c lies in 0..4.
    const int x = 1 + static_cast<int>(random() % static_cast<unsigned>(clocks));
    const int c = static_cast<int>(random() % 5);
    const bool strict = random() % 2 == 0;
    // Diagonal bounds only appear with two clocks, about one time in four, with constants from -2
    // to 2.
    if (diagonal && clocks == 2 && random() % 4 == 0) {
        return random() % 2 ? Bound{1, 2, c - 2, strict} : Bound{2, 1, c - 2, strict};
    }
    // Either x <= c or x >= c, each with probability one half.
    return random() % 2 ? Bound{x, 0, c, strict} : Bound{0, x, -c, strict};
}

// Every test leaves the diagram package shut down.
class DeadlockPredicate : public testing::Test {
  protected:
    // Every test builds a fresh package through Model::build; shutting it down here keeps the next
    // test from inheriting diagrams.
    void TearDown() override { cdd::cddShutdownPackage(); }
};

TEST_F(DeadlockPredicate, DiagramMatchesDirectSemanticsOnGrid) {
    // A fixed seed makes every round reproducible; the round number in the messages identifies it.
    std::mt19937 random(5);
    int deadlocked = 0;
    int states = 0;
    for (int round = 0; round < 120; ++round) {
        const int clocks = 1 + static_cast<int>(random() % 2);
        const int processes = 1 + static_cast<int>(random() % 2);
        Model model(clocks, processes);
        for (int p = 0; p < processes; ++p) {
            const int L = 1 + static_cast<int>(random() % 3);
            for (int l = 0; l < L; ++l) {
                std::vector<Bound> invariant;
                // Half of the locations get an upper invariant on a random clock, with a constant
                // in 1..4, strict one time in three.
                if (random() % 2 == 0) {
                    invariant.push_back(
                        {1 + static_cast<int>(random() % static_cast<unsigned>(clocks)), 0,
                         1 + static_cast<int>(random() % 4), random() % 3 == 0});
                }
                // Roughly one location in eight is urgent and one in eight committed.
                const unsigned kind = random() % 8;
                model.location(p, invariant, kind == 0, kind == 1);
            }
            for (int l = 0; l < L; ++l) {
                const int edges = static_cast<int>(random() % 3);
                for (int e = 0; e < edges; ++e) {
                    std::vector<Bound> guard;
                    const int n = static_cast<int>(random() % 3);
                    for (int k = 0; k < n; ++k) {
                        guard.push_back(randomBound(random, clocks, true));
                    }
                    std::set<int> resets;
                    for (int x = 1; x <= clocks; ++x) {
                        if (random() % 3 == 0) {
                            resets.insert(x);
                        }
                    }
                    // Synchronising edges exist only with two processes: process 0's get 1 and the
                    // other process's get -1.
                    const int sync = processes > 1 && random() % 4 == 0 ? (p == 0 ? 1 : -1) : 0;
                    model.edge(p, l, static_cast<int>(random() % static_cast<unsigned>(L)), guard,
                               resets, sync);
                }
            }
        }
        model.build();
        for (int k = 0; k < 3; ++k) {
            std::vector<int> at;
            for (int p = 0; p < processes; ++p) {
                at.push_back(
                    static_cast<int>(random() % model.invariants[static_cast<size_t>(p)].size()));
            }
            std::vector<Bound> start;
            const int n = static_cast<int>(random() % 3);
            for (int j = 0; j < n; ++j) {
                start.push_back(randomBound(random, clocks, true));
            }
            GlobalState* s = delayedState(model, at, start);
            if (s == nullptr) {
                continue;
            }
            ++states;
            // maxConstant 4 covers every constant the random invariants, guards and start bounds
            // use.
            deadlocked += checkOnGrid(model, s, 4) > 0 ? 1 : 0;
            s->giveBack();
            // checkOnGrid and the giveBack above must return every state they took.
            ASSERT_EQ(model.net.statesOut(), 0u) << "round " << round;
            if (HasFailure()) {
                FAIL() << "round " << round;
            }
        }
    }
    // The thresholds ensure that enough states were checked and that both deadlocked and live
    // states occurred.
    EXPECT_GT(states, 200);
    EXPECT_GT(deadlocked, 50);
    EXPECT_LT(deadlocked, states);
}

// Edge cases of the predicate, each on its own small model.
TEST_F(DeadlockPredicate, EdgeCases) {
    {
        // No transition at all: the whole zone is deadlocked.
        Model model(1, 1);
        model.location(0, {{1, 0, 3, false}});
        model.build();
        GlobalState* s = delayedState(model, {0}, {});
        EXPECT_EQ(checkOnGrid(model, s, 4), 13); // x in [0, 3] in steps of 1/4
        s->giveBack();
    }
    {
        // Invariant x <= 5, guard x >= 3 to a location without invariant.
        Model model(1, 1);
        model.location(0, {{1, 0, 5, false}});
        model.location(0, {});
        // The guard {0, 1, -3} reads x >= 3; from any x in [0, 5], waiting within x <= 5 reaches
        // it, so no point is deadlocked.
        model.edge(0, 0, 1, {{0, 1, -3, false}}, {});
        model.build();
        GlobalState* s = delayedState(model, {0}, {});
        EXPECT_EQ(checkOnGrid(model, s, 5), 0);
        s->giveBack();
    }
    {
        // No invariant, guard x <= 3: x > 3 is deadlocked; urgent: also the
        // points that could only fire later.
        for (bool urgent : {false, true}) {
            Model model(1, 1);
            model.location(0, {}, urgent);
            model.location(0, {});
            // The guard is 2 <= x <= 3. Without urgency, x <= 3 can wait into it; with urgency,
            // time cannot pass, so x < 2 is deadlocked too.
            model.edge(0, 0, 1, {{1, 0, 3, false}, {0, 1, -2, false}}, {});
            model.build();
            GlobalState* s = delayedState(model, {0}, {{1, 0, 4, false}});
            // Only agreement with the oracle is checked; the count differs between the two cases.
            checkOnGrid(model, s, 4);
            s->giveBack();
        }
    }
    {
        // Into a target with invariant x <= 2 without resetting x.
        Model model(1, 1);
        model.location(0, {});
        model.location(0, {{1, 0, 2, false}});
        // The source has no invariant, so x <= 2 can fire, while x > 2 can neither fire nor get
        // back below 2.
        model.edge(0, 0, 1, {}, {});
        model.build();
        GlobalState* s = delayedState(model, {0}, {});
        EXPECT_GT(checkOnGrid(model, s, 4), 0);
        s->giveBack();
    }
}

// The waiting before a transition happens in the source and must stay within
// its invariant: A's valuations with y - x < 3 cannot reach y >= 8 while x <= 5.
TEST_F(DeadlockPredicate, WaitingStaysWithinTheSourceInvariant) {
    Model model(2, 1);
    model.location(0, {{2, 0, 5, false}});         // I: y <= 5
    model.location(0, {{1, 0, 5, false}});         // A: x <= 5
    model.location(0, {});                         // B
    model.edge(0, 0, 1, {}, {1});                  // I -> A, x := 0
    model.edge(0, 1, 2, {{0, 2, -8, false}}, {1}); // A -> B, y >= 8, x := 0
    model.edge(0, 2, 2, {}, {});                   // B loop
    model.build();
    // At A after I: 0 <= y - x <= 5, delayed within x <= 5.
    GlobalState* s =
        delayedState(model, {1}, {{1, 0, 0, false}, {2, 0, 5, false}, {0, 2, 0, false}});
    ASSERT_NE(s, nullptr);
    const int dead = checkOnGrid(model, s, 10);
    EXPECT_GT(dead, 0);
    // The deadlocked part is exactly y - x < 3.
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(*model.net.system);
    std::list<GlobalState*> pieces{s->clone()};
    deadlock->restrictStates(pieces);
    for (GlobalState* piece : pieces) {
        // Entry (2, 1) bounds y - x; every deadlocked piece must keep it strictly below 3, since y
        // reaches 8 while x <= 5 only when y - x >= 3.
        EXPECT_LE(piece->zone->at(2, 1), makeRawBound(3, true)) << "y - x < 3";
    }
    releaseAll(pieces);
    s->giveBack();
}

// "deadlock" and its negation both hold on a state with both kinds of
// valuations: the negation says that some valuation is not deadlocked.
TEST_F(DeadlockPredicate, NegationHoldsWhereSomeValuationIsNotDeadlocked) {
    Model model(1, 1);
    model.location(0, {});
    // A self loop firing while x <= 3 and resetting x: after the delay x <= 3 is live and x > 3
    // deadlocked, so both formulas hold.
    model.edge(0, 0, 0, {{1, 0, 3, false}}, {1});
    System& system = model.build();
    GlobalState* s = delayedState(model, {0}, {});
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(system);
    const TCTLExpressionHandle negation = deadlock->negate();
    // A copy of the zone taken before evaluating, to show that evaluate leaves s's zone unchanged.
    const region* before = region::clone(s->zone);
    EXPECT_TRUE(deadlock->evaluate(s));
    EXPECT_TRUE(negation->evaluate(s));
    EXPECT_TRUE(region::equals(before, s->zone)) << "evaluation does not narrow";
    region::destroy(const_cast<region*>(before));
    // Where every valuation is deadlocked, only the atom holds.
    GlobalState* late = delayedState(model, {0}, {{0, 1, -4, false}});
    EXPECT_TRUE(deadlock->evaluate(late));
    EXPECT_FALSE(negation->evaluate(late));
    std::ostringstream text;
    text << *deadlock << "/" << *negation;
    EXPECT_EQ(text.str(), "deadlock/not deadlock");
    EXPECT_FALSE(deadlock->isConvex());
    EXPECT_FALSE(negation->isClockFree());
    s->giveBack();
    late->giveBack();
}

// A conjunction restricted atom by atom gives the same states in either order.
TEST_F(DeadlockPredicate, RestrictionIsExactInEitherOrder) {
    Model model(1, 1);
    model.location(0, {});
    model.location(0, {});
    // At location 0, x > 3 is deadlocked; location 1 always has its loop.
    model.edge(0, 0, 1, {{1, 0, 3, false}}, {});
    model.edge(0, 1, 1, {}, {});
    System& system = model.build();
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(system);
    for (int bound : {2, 5}) {
        // lt(1, bound) is x < bound.
        const TCTLExpressionHandle below = lt(1, bound);
        std::list<GlobalState*> first{delayedState(model, {0}, {})};
        deadlock->restrictStates(first);
        below->restrictStates(first);
        std::list<GlobalState*> second{delayedState(model, {0}, {})};
        below->restrictStates(second);
        deadlock->restrictStates(second);
        // x > 3 and x < bound: empty for 2, 3 < x < 5 for 5.
        EXPECT_EQ(first.size(), bound == 2 ? 0u : 1u);
        ASSERT_EQ(first.size(), second.size());
        if (!first.empty()) {
            EXPECT_TRUE(region::equals(first.front()->zone, second.front()->zone));
        }
        releaseAll(first);
        releaseAll(second);
    }
    EXPECT_EQ(model.net.statesOut(), 0u);
}

// 40 exact points to leave in a zone of x up to 200 need more intervals than
// a diagram node may hold: a refusal, no state lost, the next check works.
TEST_F(DeadlockPredicate, DiagramIntervalLimitIsARefusal) {
    Model model(1, 1);
    // Location 0 has invariant x <= 200, U is urgent, and the 40 edges out of U each fire only at
    // x = 5k.
    model.location(0, {{1, 0, 200, false}});
    model.location(0, {}, true); // U, urgent
    model.location(0, {});
    model.edge(0, 0, 1, {}, {});
    for (int k = 0; k < 40; ++k) {
        model.edge(0, 1, 2, {{1, 0, 5 * k, false}, {0, 1, -5 * k, false}}, {});
    }
    System& system = model.build();
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(system);
    // At U time cannot pass, so the deadlocked set is x <= 200 minus 40 single points, more
    // intervals than a diagram node may hold.
    GlobalState* s = delayedState(model, {1}, {{1, 0, 200, false}});
    ASSERT_NE(s, nullptr);
    // The number of states out before the refusal; neither refusal may change it.
    const uint32_t out = model.net.statesOut();
    try {
        deadlock->evaluate(s);
        FAIL() << "no refusal";
    } catch (const UnsupportedError& e) {
        // The exact message is part of the behaviour.
        EXPECT_STREQ(e.what(), "Deadlock check exceeds the diagram interval limit");
    }
    EXPECT_EQ(model.net.statesOut(), out);
    std::list<GlobalState*> list{s->clone()};
    EXPECT_THROW(deadlock->restrictStates(list), UnsupportedError);
    releaseAll(list);
    EXPECT_EQ(model.net.statesOut(), out);
    // With x <= 12, only the points 0, 5 and 10 are live, which fits the limit, and the rest are
    // deadlocked.
    GlobalState* small = delayedState(model, {1}, {{1, 0, 12, false}});
    EXPECT_TRUE(deadlock->evaluate(small));
    small->giveBack();
    s->giveBack();
    EXPECT_EQ(model.net.statesOut(), 0u);
}

TEST_F(DeadlockPredicate, FormulaOutlivingItsPackageTouchesNothing) {
    Model model(1, 1);
    model.location(0, {});
    model.edge(0, 0, 0, {{1, 0, 3, false}}, {});
    System& system = model.build();
    // The formula is made in the first package and evaluated there before the restart.
    TCTLExpressionHandle deadlock = makeDeadlockFormula(system);
    GlobalState* s = delayedState(model, {0}, {});
    EXPECT_TRUE(deadlock->evaluate(s));
    s->giveBack();
    cdd::cddShutdownPackage();
    cdd::cddInitPackage(64, 10000, 10000);
    cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
    // Dropped only after the restart: releasing it must not change diagrams of the new package.
    deadlock.drop();
    cdd::CddHandle fresh(cdd::cddTrue);
    // A fresh handle to cddTrue still refers to cddTrue, so the drop above left the new package's
    // nodes alone.
    EXPECT_EQ(fresh.ref(), cdd::cddTrue);
}

} // namespace
