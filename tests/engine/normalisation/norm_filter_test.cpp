/*
 * Checks the normalisation stages of the successor pipeline. Random closed models are explored
 * twice, and the sets of reached discrete parts must match. The symbolic search runs states
 * through transition, successor, flag, delay, an optional normalisation stage and a passed-list
 * sink. The reference is a breadth-first search over integer clock values whose gaps are
 * compressed. Further tests send hand-made two-clock zones to the split and normalisation filters
 * through a recording sink, and read the active clocks and per-location constants that the
 * reduction filters compute when they are activated. Each test that builds a network ends by
 * checking that every state it handed out came back.
 */
#include "engine/normalisation/clock_reduction_filter.h"
#include "engine/normalisation/normalisation_basic_filter.h"
#include "engine/normalisation/normalisation_filter.h"
#include "engine/normalisation/normalisation_local_filter.h"
#include "engine/normalisation/normalisation_split_filter.h"
#include "engine/step/delay_filter.h"
#include "engine/step/reduction_mode.h"
#include "engine/step/successor_filter.h"
#include "engine/step/successor_store_flag_filter.h"
#include "engine/step/transition_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "tests/engine/step/stage_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace stagetest;

// With None, no normalisation stage is built and the delay filter feeds the store directly. Local
// and LU are skipped on models whose guards compare two clocks.
enum class Norm { None, Difference, Local, LU };

// A passed list with inclusion checks and a waiting queue.
class Store : public pipeline::PureSink<GlobalState> {
  public:
    // Gives back everything still held, so an early return from symbolicSearch leaves no state
    // outstanding.
    ~Store() override { clear(); }
    // Takes ownership of state. Each passed state's relation() to the new one is checked, and a
    // result of 1 or 3 counts as already covered: the new state is given back and false returned.
    // Otherwise a clone goes to passed and the state itself is queued for expansion.
    bool put(GlobalState* state) override {
        for (GlobalState* old : passed) {
            const int r = old->relation(state);
            if (r == 1 || r == 3) {
                state->giveBack();
                return false;
            }
        }
        // The clone stays in passed after the original leaves waiting, so inclusion checks and the
        // final result outlive expansion.
        passed.push_back(state->clone());
        waiting.push_back(state);
        return true;
    }
    void clear() {
        for (GlobalState* s : passed) {
            s->giveBack();
        }
        for (GlobalState* s : waiting) {
            s->giveBack();
        }
        passed.clear();
        waiting.clear();
    }
    std::vector<GlobalState*> passed;
    std::deque<GlobalState*> waiting;
};

using Discrete = std::vector<int>;

// Location indices of all processes, then integer variable values, in that order. Equal vectors
// count once in the reached set.
Discrete discreteOf(GlobalState* s) {
    Discrete d;
    for (int p = 0; p < s->processCount; ++p) {
        d.push_back(s->getLocation(p)->localIndex);
    }
    for (int v = 0; v < integerVariables.size(); ++v) {
        d.push_back(s->getIntegers()[v]);
    }
    return d;
}

// Returns a new filter that the caller owns, or null for None.
pipeline::Filter<GlobalState, GlobalState>* normalisation(Norm kind) {
    switch (kind) {
    case Norm::None:
        return nullptr;
    case Norm::Difference:
        return createNormalisationFilter();
    case Norm::Local:
        return createLocalNormalisationFilter();
    case Norm::LU:
        return createLULocalNormalisationFilter();
    }
    return nullptr;
}

// The discrete parts reachable through transition -> successor -> store flag
// -> delay -> normalisation -> store; empty when more than cap states were
// stored.
std::set<Discrete> symbolicSearch(System& system, Norm kind, size_t cap,
                                  const NormalisationInfo& query) {
    Store store;
    NewTransitionFilter transitions;
    NewSuccessorFilter successors;
    SuccessorToGlobalStateFilter flags;
    DelayFilter delay;
    std::unique_ptr<pipeline::Filter<GlobalState, GlobalState>> norm(normalisation(kind));
    // Stages are wired from transitions towards the store. Without normalisation, the delay's sink
    // is the store itself.
    transitions.setSink(&successors);
    successors.setSink(&flags);
    flags.setSink(&delay);
    if (norm) {
        delay.setSink(norm.get());
        norm->setSink(&store);
    } else {
        delay.setSink(&store);
    }
    std::vector<pipeline::Connectable*> stages = {&transitions, &successors, &flags, &delay};
    if (norm) {
        stages.push_back(norm.get());
    }
    // Every stage gets the system and the query before any stage is activated. The tests below
    // show that the normalisation filters build their split chains and constants on activation.
    for (pipeline::Connectable* stage : stages) {
        settings::send(*stage, settings::SYSTEM, &system);
        settings::send(*stage, settings::EXPRESSION_INFO, &query);
    }
    for (pipeline::Connectable* stage : stages) {
        stage->activate();
    }
    // The initial state enters at the delay stage, so its zone is delayed before it is stored.
    // Every later state enters at transitions, taken from the waiting queue.
    delay.put(system.getInitialState());
    while (!store.waiting.empty()) {
        // The cap counts stored states. Passing it returns an empty set, which callers read as a
        // search that did not end; the store's destructor releases what it holds.
        if (store.passed.size() > cap) {
            return {};
        }
        GlobalState* s = store.waiting.front();
        store.waiting.pop_front();
        // The popped state goes to transitions, and its successors come back through the chain to
        // store.put.
        transitions.put(s);
    }
    // Reached parts are read from passed, which keeps a clone of every admitted state.
    std::set<Discrete> result;
    for (GlobalState* s : store.passed) {
        result.insert(discreteOf(s));
    }
    return result;
}

// A closed model the integer-time search also reads: per location an
// invariant x_k <= c or none, per edge closed guards and resets to 0.
struct Closed {
    // Index 0 is the reference clock, fixed at 0. So {k, 0, c} is x_k <= c, {0, k, -c} is x_k >=
    // c, and two nonzero indices make a diagonal guard.
    struct Guard {
        int i;
        int j;
        int c; // x_i - x_j <= c
    };
    // resets holds clock indices from 1. build records the same set as the edge's assigned clocks.
    struct EdgeData {
        int process;
        int from;
        int to;
        std::vector<Guard> guards;
        std::set<int> resets;
    };

    // Each process starts with an empty location list that callers append to. An empty guard list
    // for a location means it has no invariant.
    Closed(int clocks, int processes)
        : clocks(clocks), invariants(static_cast<size_t>(processes)) {}

    // Adds the processes with one location per invariant entry, then the edges. Each edge's guards
    // become one conjunction, and its resets are chained into one update with both().
    System& build(Network& net) {
        for (size_t p = 0; p < invariants.size(); ++p) {
            net.addProcess(static_cast<int>(invariants[p].size()));
            for (size_t l = 0; l < invariants[p].size(); ++l) {
                if (!invariants[p][l].empty()) {
                    net.location(static_cast<int>(p), static_cast<int>(l)).invariant =
                        formula(invariants[p][l]);
                }
            }
        }
        for (const EdgeData& e : edges) {
            EdgeSpec spec{e.process, e.from, e.to, 0};
            if (!e.guards.empty()) {
                spec.clockGuard = formula(e.guards);
            }
            for (int x : e.resets) {
                spec.update =
                    both(spec.update, ExpressionHandle(new Reset(static_cast<uint32_t>(x), 0)));
            }
            spec.assigned = e.resets;
            net.addEdge(spec);
        }
        return net.build();
    }

    // Left fold of non-strict bounds with conj. An empty list gives a null handle, so build only
    // calls it on non-empty lists.
    static TCTLExpressionHandle formula(const std::vector<Guard>& guards) {
        TCTLExpressionHandle f;
        for (const Guard& g : guards) {
            TCTLExpressionHandle one = bound(g.i, g.j, g.c, false);
            f = f.isNull() ? one : conj(f, one);
        }
        return f;
    }

    // Integer check of the same guards on a valuation indexed like them, where v[0] is the
    // reference clock.
    static bool holds(const std::vector<Guard>& guards, const std::vector<int>& v) {
        for (const Guard& g : guards) {
            if (v[static_cast<size_t>(g.i)] - v[static_cast<size_t>(g.j)] > g.c) {
                return false;
            }
        }
        return true;
    }

    // Gaps of more than M + 1 between sorted clock values (the reference
    // clock at 0 included) shrink to M + 1: an equivalent valuation for every
    // constraint with constants up to M, preserved by delays and resets.
    static std::vector<int> compress(std::vector<int> v, int M) {
        // order lists clock indices by ascending value. All values are at least v[0] = 0, so
        // order[0] holds a zero, and the loop starts at k = 1 with previous = 0.
        std::vector<size_t> order(v.size());
        for (size_t k = 0; k < order.size(); ++k) {
            order[k] = k;
        }
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
        // Example with M = 3 and v = {0, 1, 9}: the gap 1 stays, and the gap 8 exceeds 4, so shift
        // becomes 4 and v[2] becomes 5. Gaps are measured on the original values and shift
        // accumulates, so the sorted order is kept.
        int shift = 0;
        int previous = 0;
        for (size_t k = 1; k < order.size(); ++k) {
            const int value = v[order[k]];
            const int gap = value - previous;
            previous = value;
            // Only the part of a gap above M + 1 is removed. A gap of M + 1 already decides every
            // x_i - x_j <= c with |c| <= M the same way as any larger gap.
            if (gap - 0 > M + 1 + 0 && gap > 0) {
                shift += gap - (M + 1);
            }
            v[order[k]] = value - shift;
        }
        return v;
    }

    // Breadth-first search over points with integer clock values. M must be at least every
    // constant in the model for compress to keep valuations equivalent. Returns the location
    // vectors of the admissible points seen.
    std::set<Discrete> integerSearch(int M) const {
        using Point = std::pair<std::vector<int>, std::vector<int>>; // locations, clocks
        std::set<Point> seen;
        std::deque<Point> queue;
        const size_t P = invariants.size();
        // The clock vector has clocks + 1 entries, entry 0 being the reference. All start at 0.
        Point start{std::vector<int>(P, 0), std::vector<int>(static_cast<size_t>(clocks) + 1, 0)};
        auto admissible = [&](const Point& q) {
            for (size_t p = 0; p < P; ++p) {
                if (!holds(invariants[p][static_cast<size_t>(q.first[p])], q.second)) {
                    return false;
                }
            }
            return true;
        };
        // Compressing before insertion bounds every clock by clocks * (M + 1), so seen stays
        // finite and the loop ends. Points that break an invariant are neither recorded nor
        // expanded.
        auto visit = [&](Point q) {
            q.second = compress(q.second, M);
            if (admissible(q) && seen.insert(q).second) {
                queue.push_back(q);
            }
        };
        visit(start);
        while (!queue.empty()) {
            const Point q = queue.front();
            queue.pop_front();
            // One delay step adds 1 to every clock except the reference. Whole units suffice
            // because every constraint is non-strict with an integer constant. Invariants are
            // checked only at the delayed point; they are upper bounds, so the points between meet
            // them too.
            Point later = q;
            for (size_t k = 1; k < later.second.size(); ++k) {
                ++later.second[k];
            }
            visit(later);
            // Guards are read on q before the resets. The target must meet its invariants after
            // the resets, or visit drops it.
            for (const EdgeData& e : edges) {
                if (q.first[static_cast<size_t>(e.process)] != e.from ||
                    !holds(e.guards, q.second)) {
                    continue;
                }
                Point next = q;
                next.first[static_cast<size_t>(e.process)] = e.to;
                for (int x : e.resets) {
                    next.second[static_cast<size_t>(x)] = 0;
                }
                visit(next);
            }
        }
        std::set<Discrete> result;
        for (const Point& q : seen) {
            result.insert(q.first);
        }
        return result;
    }

    // Number of clocks besides the reference, used as indices 1 to clocks.
    int clocks;
    std::vector<std::vector<std::vector<Guard>>> invariants;
    std::vector<EdgeData> edges;
    // Set when some guard compares two non-reference clocks.
    bool diagonal = false;
};

// Constants stay at most 3, matching integerSearch(3). Models have 1–3 clocks and 1–2 processes,
// with 1–3 locations each. One location in three gets an invariant x <= 0..3. Each location has
// 0–2 edges with 0–2 guards, and each clock is reset with chance one in three.
Closed randomClosed(std::mt19937& random) {
    const int clocks = 1 + static_cast<int>(random() % 3);
    const int processes = 1 + static_cast<int>(random() % 2);
    Closed model(clocks, processes);
    auto clock = [&] { return 1 + static_cast<int>(random() % static_cast<unsigned>(clocks)); };
    for (int p = 0; p < processes; ++p) {
        const int L = 1 + static_cast<int>(random() % 3);
        for (int l = 0; l < L; ++l) {
            std::vector<Closed::Guard> invariant;
            if (random() % 3 == 0) {
                invariant.push_back({clock(), 0, static_cast<int>(random() % 4)});
            }
            model.invariants[static_cast<size_t>(p)].push_back(invariant);
        }
        for (int l = 0; l < L; ++l) {
            const int n = static_cast<int>(random() % 3);
            for (int e = 0; e < n; ++e) {
                Closed::EdgeData edge{
                    p, l, static_cast<int>(random() % static_cast<unsigned>(L)), {}, {}};
                const int g = static_cast<int>(random() % 3);
                for (int k = 0; k < g; ++k) {
                    const int c = static_cast<int>(random() % 4);
                    const unsigned kind = random() % 5;
                    const int x = clock();
                    int y = clock();
                    // Kind 0 gives a diagonal x - y <= c - 1, from -1 to 2, when the two drawn
                    // clocks differ; otherwise it falls through to an upper bound. Kinds 1 and 2
                    // give x <= c, and kinds 3 and 4 give x >= c.
                    if (kind == 0 && clocks > 1 && x != y) {
                        edge.guards.push_back({x, y, c - 1});
                        model.diagonal = true;
                    } else if (kind < 3) {
                        edge.guards.push_back({x, 0, c});
                    } else {
                        edge.guards.push_back({0, x, -c});
                    }
                }
                for (int x = 1; x <= clocks; ++x) {
                    if (random() % 3 == 0) {
                        edge.resets.insert(x);
                    }
                }
                model.edges.push_back(edge);
            }
        }
    }
    return model;
}

// Names for the non-reference clocks only, one per clock.
std::vector<std::string> clockNames(int n) {
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k) {
        names.push_back("x" + std::to_string(k));
    }
    return names;
}

// Difference normalisation must end and agree in all 150 rounds. The unnormalised search may run
// over its cap, and its empty result is then skipped rather than compared.
TEST(NormFilter, ReachableDiscretePartsEqualAnIntegerTimeSearch) {
    std::mt19937 random(3);
    // reductionMode is a global. It is set to None for these searches and restored after the
    // rounds.
    const ReductionMode saved = reductionMode;
    reductionMode = ReductionMode::None;
    std::map<Norm, int> compared;
    for (int round = 0; round < 150; ++round) {
        Closed model = randomClosed(random);
        Network net(clockNames(model.clocks), {}, 0);
        System& system = model.build(net);
        const std::set<Discrete> expected = model.integerSearch(3);
        for (Norm kind : {Norm::Difference, Norm::None, Norm::Local, Norm::LU}) {
            if (model.diagonal && (kind == Norm::Local || kind == Norm::LU)) {
                continue;
            }
            // Without normalisation the search may never end, so it gets a smaller cap of 300
            // stored states.
            const std::set<Discrete> got =
                symbolicSearch(system, kind, kind == Norm::None ? 300 : 5000, NormalisationInfo());
            if (got.empty()) {
                EXPECT_EQ(kind, Norm::None) << "round " << round << " did not end";
                continue;
            }
            ++compared[kind];
            ASSERT_EQ(got, expected)
                << "round " << round << " normalisation " << static_cast<int>(kind);
        }
        // The network must get back every state that the searches of this round used.
        ASSERT_EQ(net.statesOut(), 0u);
    }
    reductionMode = saved;
    EXPECT_EQ(compared[Norm::Difference], 150);
    EXPECT_GT(compared[Norm::None], 20);
    EXPECT_GT(compared[Norm::Local], 40);
    EXPECT_GT(compared[Norm::LU], 40);
}

// Models whose diagonal guards compare clocks beyond the constants those
// clocks meet elsewhere: x - y <= -c raises only y's bound, so extrapolation
// alone would widen x - y and let a guard on the other side pass.
Closed randomDiagonal(std::mt19937& random) {
    // Clock 1 is the only clock in invariants and plain guards, with constants up to 5. Every
    // other clock appears only in diagonals x - y <= d with d from -5 to 2, so integerSearch(5)
    // covers all constants.
    const int clocks = 2 + static_cast<int>(random() % 2);
    Closed model(clocks, 1);
    model.diagonal = true;
    const int L = 2 + static_cast<int>(random() % 3);
    for (int l = 0; l < L; ++l) {
        std::vector<Closed::Guard> invariant;
        if (random() % 2 == 0) {
            invariant.push_back({1, 0, 1 + static_cast<int>(random() % 5)});
        }
        model.invariants[0].push_back(invariant);
    }
    for (int l = 0; l < L; ++l) {
        const int n = 1 + static_cast<int>(random() % 2);
        for (int e = 0; e < n; ++e) {
            Closed::EdgeData edge{
                0, l, static_cast<int>(random() % static_cast<unsigned>(L)), {}, {}};
            if (random() % 2 == 0) {
                // Clock 1 alone meets plain bounds, up to 5.
                const int c = static_cast<int>(random() % 6);
                edge.guards.push_back(random() % 2 == 0 ? Closed::Guard{1, 0, c}
                                                        : Closed::Guard{0, 1, -c});
            }
            if (random() % 3 != 0) {
                const int x = 1 + static_cast<int>(random() % static_cast<unsigned>(clocks));
                // y is drawn from clocks - 1 values and moved past x, so it differs from x.
                // Example with 3 clocks and x = 2: y from {1, 2} becomes {1, 3}.
                int y = 1 + static_cast<int>(random() % static_cast<unsigned>(clocks - 1));
                if (y >= x) {
                    ++y;
                }
                edge.guards.push_back({x, y, static_cast<int>(random() % 8) - 5});
            }
            for (int x = 1; x <= clocks; ++x) {
                if (random() % 3 == 0) {
                    edge.resets.insert(x);
                }
            }
            model.edges.push_back(edge);
        }
    }
    return model;
}

TEST(NormFilter, DiagonalGuardsBeyondTheClockBoundsKeepTheirSide) {
    const ReductionMode saved = reductionMode;
    reductionMode = ReductionMode::None;
    // A (y <= 5) -> B on y >= 5 resetting x: y - x = 5 from then on, so the
    // guard y - x <= 4 towards C is never met, although x meets no constant.
    Closed fixed(2, 1);
    // A has y <= 5, and A -> B requires 0 - y <= -5, that is y >= 5, and resets clock 1. B -> C
    // requires y - x <= 4, so C is never reached.
    fixed.invariants[0] = {{{2, 0, 5}}, {}, {}};
    fixed.edges.push_back({0, 0, 1, {{0, 2, -5}}, {1}});
    fixed.edges.push_back({0, 1, 2, {{2, 1, 4}}, {}});
    {
        Network net(clockNames(2), {}, 0);
        System& system = fixed.build(net);
        EXPECT_EQ(fixed.integerSearch(5), (std::set<Discrete>{{0}, {1}}));
        EXPECT_EQ(symbolicSearch(system, Norm::Difference, 5000, NormalisationInfo()),
                  (std::set<Discrete>{{0}, {1}}));
        EXPECT_EQ(net.statesOut(), 0u);
    }
    std::mt19937 random(11);
    int differing = 0; // models where dropping the diagonal sides would matter
    for (int round = 0; round < 200; ++round) {
        Closed model = randomDiagonal(random);
        Network net(clockNames(model.clocks), {}, 0);
        System& system = model.build(net);
        const std::set<Discrete> expected = model.integerSearch(5);
        const std::set<Discrete> got =
            symbolicSearch(system, Norm::Difference, 5000, NormalisationInfo());
        ASSERT_EQ(got, expected) << "round " << round;
        // plain drops the guards whose indices are both nonzero. Counting the models where this
        // changes the reachable set shows that diagonals often decide the outcome, so the
        // comparison above tests them.
        Closed plain = model;
        for (Closed::EdgeData& e : plain.edges) {
            e.guards.erase(
                std::remove_if(e.guards.begin(), e.guards.end(),
                               [](const Closed::Guard& g) { return g.i != 0 && g.j != 0; }),
                e.guards.end());
        }
        differing += plain.integerSearch(5) != expected;
        ASSERT_EQ(net.statesOut(), 0u);
    }
    reductionMode = saved;
    EXPECT_GT(differing, 40);
}

// A clock that is never reset grows without bound: the search ends only
// with a normalisation.
TEST(NormFilter, NeverResetClockEndsOnlyWhenNormalised) {
    // Clock 1 has invariant x1 <= 2 and is reset on a self-loop guarded by x1 >= 1. Clock 2 is
    // neither constrained nor reset, so the unnormalised search passes its 500-state cap and
    // returns empty, while each normalisation reaches only location 0.
    Closed model(2, 1);
    model.invariants[0].push_back({{1, 0, 2}});
    model.edges.push_back({0, 0, 0, {{0, 1, -1}}, {1}});
    Network net(clockNames(2), {}, 0);
    System& system = model.build(net);
    EXPECT_TRUE(symbolicSearch(system, Norm::None, 500, NormalisationInfo()).empty());
    for (Norm kind : {Norm::Difference, Norm::Local, Norm::LU}) {
        EXPECT_EQ(symbolicSearch(system, kind, 500, NormalisationInfo()),
                  (std::set<Discrete>{{0}}));
    }
    EXPECT_EQ(net.statesOut(), 0u);
}

// fischer comes from the stage network helper. The first n entries of each part are the process
// locations. At most one process may be at location index 3, and some reached part must have
// exactly one there.
TEST(NormFilter, FischerEndsAndKeepsMutualExclusion) {
    for (int n : {2, 3}) {
        Network net = fischer(n, 2);
        for (Norm kind : {Norm::Difference, Norm::Local, Norm::LU}) {
            const std::set<Discrete> reached =
                symbolicSearch(*net.system, kind, 200000, NormalisationInfo());
            ASSERT_FALSE(reached.empty()) << n;
            for (const Discrete& d : reached) {
                EXPECT_LE(std::count(d.begin(), d.begin() + n, 3), 1);
            }
            EXPECT_TRUE(std::any_of(reached.begin(), reached.end(), [&](const Discrete& d) {
                return std::count(d.begin(), d.begin() + n, 3) == 1;
            }));
        }
        EXPECT_EQ(net.statesOut(), 0u);
    }
}

// Walking a System collects its invariants and guards, not its resets.
TEST(NormFilter, InfoWalksTheModel) {
    // Accepting the info as a visitor fills the per-clock maxima, with entry 0 for the reference.
    // addComparison then adds one difference constraint, which print lists after the two bound
    // rows.
    Network net = fischer(2, 2);
    NormalisationInfo info;
    net.system->accept(info);
    EXPECT_EQ(info.maxUpperBounds, (std::vector<int32_t>{0, 2, 2}));
    EXPECT_EQ(info.maxLowerBounds, (std::vector<int32_t>{0, 2, 2}));
    EXPECT_TRUE(info.differenceConstraints.empty());
    info.addComparison({1}, {2}, true, -1, -1);
    std::ostringstream text;
    info.print(text);
    EXPECT_EQ(text.str(), "Maximum lower bounds: 0 2 2 \nMaximum upper bounds: 0 2 2 \n"
                          "Difference constraints: x1-x0<=1 \n");
}

// ---------------------------------------------------------------------------
// The chain.

class Pieces : public pipeline::PureSink<GlobalState> {
  public:
    // Copies the whole dim × dim bound matrix, gives the state back and answers keep. Tests use
    // keep to choose what the sink reports upstream.
    bool put(GlobalState* state) override {
        zones.push_back(std::vector<RawBound>(
            state->zone->matrix(), state->zone->matrix() + state->zone->dim * state->zone->dim));
        state->giveBack();
        return keep;
    }
    std::vector<std::vector<RawBound>> zones;
    bool keep = true;
};

struct TwoClocks {
    // One process with one location, and clocks x (index 1) and y (index 2). With the reference,
    // dim is 3 and entry (i, j) sits at i * 3 + j.
    TwoClocks() : net({"x", "y"}, {}, 0) {
        net.addProcess(1);
        net.build();
    }
    // 0 <= x, y and low <= x - y <= high.
    GlobalState* state(int low, int high) {
        GlobalState* s = net.state({0});
        // {1, 2, high} bounds x - y <= high, and {2, 1, -low} bounds y - x <= -low, so x - y lies
        // in [low, high].
        const Constraint c[2] = {{1, 2, makeRawBound(high, false)},
                                 {2, 1, makeRawBound(-low, false)}};
        EXPECT_TRUE(region::constrain(s->zone, c, 2));
        return s;
    }
    Network net;
};

TEST(NormFilter, SplitPassesBothHalvesInOrder) {
    TwoClocks two;
    Pieces pieces;
    // With 0 <= x - y <= 5, the sink gets two pieces, the x - y <= 2 side first. The second keeps
    // the original upper bound 5.
    SplitFilter split(1, 2, makeRawBound(2, false), &pieces);
    EXPECT_TRUE(split.put(two.state(0, 5)));
    ASSERT_EQ(pieces.zones.size(), 2u);
    EXPECT_EQ(pieces.zones[0][1 * 3 + 2], makeRawBound(2, false)); // x - y <= 2
    EXPECT_EQ(pieces.zones[1][2 * 3 + 1], makeRawBound(-2, true)); // x - y > 2
    EXPECT_EQ(pieces.zones[1][1 * 3 + 2], makeRawBound(5, false));
    // With the sink refusing, put returns false. A zone entirely above 2 goes through once, so 2 +
    // 2 + 1 = 5 zones are recorded.
    pieces.keep = false;
    EXPECT_FALSE(split.put(two.state(0, 5)));
    EXPECT_FALSE(split.put(two.state(3, 5))); // one side: passed unchanged
    EXPECT_EQ(pieces.zones.size(), 5u);
    EXPECT_EQ(two.net.statesOut(), 0u);
}

// The chain of a NormalisationFilter against SplitFilters chained by hand.
TEST(NormFilter, IterativeSplitsEqualChainedSplits) {
    TwoClocks two;
    // One comparison yields constraints in x - y and the other in y - x. splitCount must equal
    // their total, one split stage each.
    NormalisationInfo query(3);
    query.addComparison({1}, {2}, false, -6, 6);
    query.addComparison({2}, {1}, true, 1, 3);
    Pieces viaFilter;
    NormalisationFilter filter;
    filter.setSink(&viaFilter);
    settings::send(filter, settings::SYSTEM, two.net.system.get());
    settings::send(filter, settings::EXPRESSION_INFO, &query);
    filter.activate();
    ASSERT_EQ(filter.splitCount(), query.differenceConstraints.size());
    // By hand: BasicNormFilter <- split(first) <- ... <- split(last).
    Pieces viaChain;
    // The hand-made chain uses the query plus the system walk. Each split is put in front of the
    // previous head, so the split for the last constraint receives states first.
    NormalisationInfo all = query;
    two.net.system->accept(all);
    BasicNormFilter basic(all, &viaChain);
    std::vector<std::unique_ptr<SplitFilter>> chain;
    pipeline::Sink<GlobalState>* head = &basic;
    for (const Constraint& c : all.differenceConstraints) {
        chain.push_back(std::make_unique<SplitFilter>(c.i, c.j, c.bound, head));
        head = chain.back().get();
    }
    for (auto [low, high] : {std::pair{-20, 20}, {0, 0}, {2, 9}, {-3, -2}}) {
        // The sink refuses only the {0, 0} state, so the return values of both paths are compared
        // for both true and false.
        viaFilter.keep = viaChain.keep = low != 0;
        // Two equal states are made, one for each path, since each path gives back what it
        // receives.
        EXPECT_EQ(filter.put(two.state(low, high)), head->put(two.state(low, high)));
    }
    EXPECT_EQ(viaFilter.zones, viaChain.zones);
    EXPECT_GT(viaFilter.zones.size(), 20u);
    EXPECT_EQ(two.net.statesOut(), 0u);
}

// x - y <= n with a plain int n: 131,070 split stages run by a loop; a state
// with -2 <= x - y <= 2 is cut at every integer (5 pieces).
TEST(NormFilter, PlainIntDifferenceBoundSplitsWithoutRecursion) {
    TwoClocks two;
    NormalisationInfo query(3);
    query.addComparison({1}, {2}, false, -32767, 32767);
    NormalisationFilter filter;
    Pieces pieces;
    filter.setSink(&pieces);
    settings::send(filter, settings::SYSTEM, two.net.system.get());
    settings::send(filter, settings::EXPRESSION_INFO, &query);
    filter.activate();
    EXPECT_EQ(filter.splitCount(), 131070u);
    EXPECT_TRUE(filter.put(two.state(-2, 2)));
    ASSERT_EQ(pieces.zones.size(), 5u);
    for (const std::vector<RawBound>& z : pieces.zones) {
        // high is the bound on x - y and low is minus the bound on y - x. Their difference is the
        // width of the piece.
        const int32_t high = boundConstant(z[1 * 3 + 2]);
        const int32_t low = -boundConstant(z[2 * 3 + 1]);
        EXPECT_LE(high - low, 1);
    }
    EXPECT_EQ(two.net.statesOut(), 0u);
    // A second activation replaces the chain.
    filter.activate();
    EXPECT_EQ(filter.splitCount(), 131070u);
}

TEST(NormFilter, WithoutDifferenceConstraintsEveryStatePassesAsOne) {
    TwoClocks two;
    NormalisationFilter filter;
    Pieces pieces;
    filter.setSink(&pieces);
    NormalisationInfo query(3);
    // A comparison with no second clock gives no difference constraint, and so no split stage. Its
    // constant 2 becomes x's bound.
    query.addComparison({1}, {}, false, 2, 2);
    settings::send(filter, settings::SYSTEM, two.net.system.get());
    settings::send(filter, settings::EXPRESSION_INFO, &query);
    filter.activate();
    EXPECT_EQ(filter.splitCount(), 0u);
    GlobalState* s = two.state(-20, 20);
    // x >= 7 lies above the constant 2, so the piece's lower bound on x is widened to x > 2.
    const Constraint high{0, 1, makeRawBound(-7, false)}; // x >= 7
    ASSERT_TRUE(region::constrain(s->zone, &high, 1));
    EXPECT_TRUE(filter.put(s));
    ASSERT_EQ(pieces.zones.size(), 1u);
    EXPECT_EQ(pieces.zones[0][0 * 3 + 1], makeRawBound(-2, true)); // x > 2
    // y is compared with nothing: freed by the active-clock reduction.
    EXPECT_EQ(pieces.zones[0][2 * 3 + 0], BOUND_INFINITY);
}

// ---------------------------------------------------------------------------
// Active clocks and per-location constants.

TEST(NormFilter, ActiveClocksFollowTheEdgesBackwards) {
    // Clocks x (1), y (2), z (3, assigned only), w (4, the query's).
    // P0: A -> B (no reset) -> C -> D with D's invariant y <= 3;
    //     the edge C -> D resets y; A's edge to B has guard x >= 1.
    // P1: E with invariant x <= 9.
    Network net({"x", "y", "z", "w"}, {}, 0);
    // P0 has locations A–D and P1 has location E. Clock indices follow the order of the names,
    // with 0 for the reference.
    net.addProcess(4);
    net.addProcess(1);
    net.location(0, 3).invariant = le(2, 3);
    net.location(1, 0).invariant = le(1, 9);
    EdgeSpec ab{0, 0, 1, 0};
    ab.clockGuard = ge(1, 1);
    net.addEdge(ab);
    net.addEdge({0, 1, 2, 0});
    EdgeSpec cd{0, 2, 3, 0};
    cd.assigned = {2, 3};
    cd.update = both(ExpressionHandle(new Reset(2, 0)), ExpressionHandle(new Reset(3, 0)));
    net.addEdge(cd);
    System& system = net.build();
    ActiveClockReductionFilter filter;
    NormalisationInfo query(5);
    query.addComparison({4}, {}, false, 1, 1);
    settings::send(filter, settings::SYSTEM, &system);
    settings::send(filter, settings::EXPRESSION_INFO, &query);
    filter.activate();
    auto active = [&](int p, int l) {
        return filter.activeClocksOf(system.getProcess(p)->locations[static_cast<size_t>(l)]->id);
    };
    using Set = std::vector<uint32_t>;
    // The reference and the query's clock w are active everywhere. z is only assigned and never
    // read, so it is active nowhere.
    EXPECT_EQ(active(0, 0), (Set{0, 1, 4})); // A: its guard's x
    EXPECT_EQ(active(0, 1), (Set{0, 4}));    // B: y is reset before D
    EXPECT_EQ(active(0, 2), (Set{0, 4}));    // C
    EXPECT_EQ(active(0, 3), (Set{0, 2, 4})); // D: its invariant's y
    EXPECT_EQ(active(1, 0), (Set{0, 1, 4})); // E
    // In (B, E): x stays for E's sake, y and z are freed.
    Pieces pieces;
    filter.setSink(&pieces);
    // The state is at (B, E). In the recorded matrix, z[k * 5 + 0] is clock k's upper bound, and a
    // freed clock reads BOUND_INFINITY.
    GlobalState* s = net.state({1, 0}, {}, true);
    filter.put(s);
    const std::vector<RawBound>& z = pieces.zones[0];
    EXPECT_EQ(z[1 * 5 + 0], 1);              // x = 0 kept
    EXPECT_EQ(z[2 * 5 + 0], BOUND_INFINITY); // y freed
    EXPECT_EQ(z[3 * 5 + 0], BOUND_INFINITY); // z freed
    EXPECT_EQ(z[4 * 5 + 0], 1);              // w kept (query)
}

TEST(NormFilter, TauIsNeverFreed) {
    Network net({"x", "#tau"}, {}, 0);
    net.addProcess(1);
    net.build();
    // tauClockIndex is a global. It is set to the #tau clock here and reset to -1 at the end.
    // Neither clock is read by the model or the query, so only the kept bound on tau shows the
    // exemption.
    tauClockIndex = 2;
    ActiveClockReductionFilter filter;
    NormalisationInfo query(3);
    settings::send(filter, settings::SYSTEM, net.system.get());
    settings::send(filter, settings::EXPRESSION_INFO, &query);
    filter.activate();
    Pieces pieces;
    filter.setSink(&pieces);
    GlobalState* s = net.state({0});
    const Constraint bounds[2] = {{1, 0, makeRawBound(3, false)}, {2, 0, makeRawBound(5, false)}};
    ASSERT_TRUE(region::constrain(s->zone, bounds, 2));
    filter.put(s);
    EXPECT_EQ(pieces.zones[0][1 * 3 + 0], BOUND_INFINITY);         // x freed
    EXPECT_EQ(pieces.zones[0][2 * 3 + 0], makeRawBound(5, false)); // tau <= 5 kept
    tauClockIndex = -1;
}

TEST(NormFilter, LocalConstantsPropagateUntilAReset) {
    // P0: A -> B -> C, C's invariant x <= 4; the edge A -> B resets x.
    // Query: y > 7 everywhere.
    Network net({"x", "y"}, {}, 0);
    net.addProcess(3);
    net.location(0, 2).invariant = le(1, 4);
    EdgeSpec ab{0, 0, 1, 0};
    ab.assigned = {1};
    ab.update = ExpressionHandle(new Reset(1, 0));
    net.addEdge(ab);
    EdgeSpec bc{0, 1, 2, 0};
    bc.clockGuard = ge(2, 1);
    net.addEdge(bc);
    System& system = net.build();
    NormalisationInfo query(3);
    query.addComparison({}, {2}, true, -7, -7);
    LocalNormalisationFilter local;
    LULocalNormalisationFilter lu;
    for (pipeline::Connectable* f : std::vector<pipeline::Connectable*>{&local, &lu}) {
        settings::send(*f, settings::SYSTEM, &system);
        settings::send(*f, settings::EXPRESSION_INFO, &query);
        f->activate();
    }
    // boundOf takes a process, a location and a clock. C's invariant gives x the constant 4 at C,
    // and also at B because B -> C keeps x. A's edge resets x, so nothing reaches A.
    EXPECT_EQ(local.boundOf(0, 2, 1), 4);
    EXPECT_EQ(local.boundOf(0, 1, 1), 4);
    EXPECT_EQ(local.boundOf(0, 0, 1), NO_MAX_BOUND);
    for (int l = 0; l < 3; ++l) {
        // The query's y > 7 applies at every location. The guard y >= 1 on B -> C is smaller and
        // leaves 7.
        EXPECT_EQ(local.boundOf(0, l, 2), 7);
        EXPECT_EQ(lu.lowerOf(0, l, 2), 7);
    }
    // LU keeps the two kinds apart. x's 4 comes from an upper bound and y's 7 from a lower bound,
    // so the other kind reads NO_MAX_BOUND.
    EXPECT_EQ(lu.upperOf(0, 1, 1), 4);
    EXPECT_EQ(lu.lowerOf(0, 1, 1), NO_MAX_BOUND);
    EXPECT_EQ(lu.lowerOf(0, 1, 2), 7);
    EXPECT_EQ(lu.upperOf(0, 1, 2), NO_MAX_BOUND);
}

} // namespace
