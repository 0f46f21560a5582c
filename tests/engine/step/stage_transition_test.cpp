/*
 * Tests the stages that find a state's transitions: the enumerating filter, NewTransitionFilter,
 * the priority filter and checkTransition. The main check compares enumeration, on hundreds of
 * seeded random networks, with a brute force. The brute force tries every choice of at most one
 * edge per process and keeps those that allowed accepts; both lists are sorted the same way before
 * comparing. Networks built by hand then pin down exact output order, committed and broadcast
 * cases, cloning, pruning, re-entry, downstream failure, diagnostics and a heap allocation count.
 * checkTransition is checked on enumerated tuples given in any order and on random tuples.
 */
#include "engine/step/priority_transition_filter.h"
#include "engine/step/transition_check.h"
#include "engine/step/transition_enumerating_filter.h"
#include "engine/step/transition_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/diagnostics.h"
#include "tests/engine/step/stage_network.h"

#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <random>
#include <stdexcept>

// Heap allocations are counted, to show that enumeration allocates nothing
// once warm.
using test_heap::allocations;

namespace {

using namespace stagetest;
using Tuple = std::vector<Edge*>;

// Copies a null-terminated edge array up to, but not including, the null; an array that starts
// with null gives an empty tuple.
Tuple toTuple(Edge* const* edges) {
    Tuple t;
    while (*edges != nullptr) {
        t.push_back(*edges++);
    }
    return t;
}

// Keeps what it receives: the tuples (interned or copied) and the states.
class Collect : public pipeline::PureSink<TransitionItem> {
  public:
    // Copies the tuple at once into a Tuple, so the record does not depend on the item's array
    // after put returns; states are kept so they can be given back later.
    bool put(TransitionItem* item) override {
        tuples.push_back(toTuple(item->second.get()));
        states.push_back(item->first);
        if (onPut) {
            onPut(*item);
        }
        return answer;
    }
    void releaseAll() {
        for (GlobalState* s : states) {
            s->giveBack();
        }
        states.clear();
    }
    std::vector<Tuple> tuples;
    std::vector<GlobalState*> states;
    std::function<void(TransitionItem&)> onPut;
    bool answer = true;
};

// Collects the tuples of an enumerating filter (which keeps the state).
class CollectTuples : public pipeline::PureSink<TransitionItem> {
  public:
    bool put(TransitionItem* item) override {
        // A tuple whose first edge is null marks the end of one state's transitions; it is
        // counted, not stored.
        if (item->second[0] == nullptr) {
            ++endMarkers;
            return true;
        }
        tuples.push_back(toTuple(item->second.get()));
        return true;
    }
    std::vector<Tuple> tuples;
    int endMarkers = 0;
};

std::vector<Tuple> enumerated(System& system, GlobalState* state) {
    // A fresh filter for each call, activated before put; each state put must produce exactly one
    // end marker.
    EnumeratingTransitionFilter filter;
    CollectTuples sink;
    filter.setSink(&sink);
    settings::send(filter, settings::SYSTEM, &system);
    filter.activate();
    // The enumerating filter keeps the state, so callers give it back themselves.
    filter.put(state);
    EXPECT_EQ(sink.endMarkers, 1);
    return sink.tuples;
}

// ---------------------------------------------------------------------------
// Brute force: every choice of one edge or none per process, kept when the
// rules of the network's semantics allow it, in a canonical order (sender,
// then receivers by process).

int32_t syncOf(Edge* e, GlobalState* s, bool& ok) {
    // A throwing synchronisation becomes ok false and value 0, so the brute force drops the edge,
    // just as enumeration skips it.
    try {
        ok = true;
        return e->sync->evaluate(s);
    } catch (const CannotEvaluateExpression&) {
        ok = false;
        return 0;
    }
}

bool allowed(const Tuple& choice, GlobalState* s, System& system) {
    // committedMode is set if any process sits in a committed location.
    const int P = system.getProcessCount();
    bool committedMode = false;
    for (int p = 0; p < P; ++p) {
        committedMode = committedMode || s->getLocation(p)->committed;
    }
    std::vector<int32_t> v;
    for (Edge* e : choice) {
        bool ok;
        v.push_back(syncOf(e, s, ok));
        // Every member needs a synchronisation that can be evaluated and a true data guard.
        if (!ok || !e->evaluateDataGuard(s)) {
            return false;
        }
    }
    auto committedIn = [&](const Tuple& t) {
        for (Edge* e : t) {
            if (s->getLocation(e->process)->committed) {
                return true;
            }
        }
        return false;
    };
    // A lone internal edge (sync 0) passes unless some location is committed and this edge's own
    // location is not.
    if (choice.size() == 1 && v[0] == 0) {
        return !committedMode || committedIn(choice);
    }
    // Otherwise the first edge must send, with value c > 0; an empty choice, two internal edges or
    // a receiver first are all rejected.
    if (choice.empty() || v[0] <= 0) {
        return false; // canonical order puts the sender first
    }
    const int c = v[0];
    // Each later edge must receive on c (value -c), come from a process other than the sender's,
    // and follow rising process order. Example: sender P0 with receivers P2 then P1 is rejected,
    // while P1 then P2 is kept.
    for (size_t k = 1; k < choice.size(); ++k) {
        if (v[k] != -c || (k >= 2 && choice[k]->process <= choice[k - 1]->process) ||
            choice[k]->process == choice[0]->process) {
            return false;
        }
    }
    const bool broadcast = ChannelInfo::byId(c).broadcast;
    // A binary channel takes exactly one receiver.
    if (!broadcast && choice.size() != 2) {
        return false;
    }
    if (broadcast) {
        // Every other process with an enabled receiver takes part.
        for (int p = 0; p < P; ++p) {
            if (p == choice[0]->process) {
                continue;
            }
            // offers is true if any edge out of p's current location receives on c with an
            // evaluable sync and a true guard; the choice must include p exactly when p offers.
            bool offers = false;
            for (const EdgeHandle& e :
                 system.getProcess(p)
                     ->outgoing[static_cast<size_t>(s->getLocation(p)->localIndex)]) {
                bool ok;
                if (syncOf(e.get(), s, ok) == -c && ok && e->evaluateDataGuard(s)) {
                    offers = true;
                }
            }
            const bool takes = std::any_of(choice.begin() + 1, choice.end(),
                                           [p](Edge* e) { return e->process == p; });
            if (offers != takes) {
                return false;
            }
        }
    }
    // Finally, in committed mode at least one member must start in a committed location.
    return !committedMode || committedIn(choice);
}

std::vector<Tuple> bruteForce(System& system, GlobalState* s) {
    const int P = system.getProcessCount();
    // The outgoing edge list of each process's current location, one per process.
    std::vector<const std::vector<EdgeHandle>*> out;
    for (int p = 0; p < P; ++p) {
        out.push_back(
            &system.getProcess(p)->outgoing[static_cast<size_t>(s->getLocation(p)->localIndex)]);
    }
    std::vector<Tuple> result;
    std::vector<size_t> pick(static_cast<size_t>(P), 0); // 0 none, k edge k - 1
    for (;;) {
        Tuple chosen;
        for (int p = 0; p < P; ++p) {
            if (pick[static_cast<size_t>(p)] > 0) {
                chosen.push_back(
                    (*out[static_cast<size_t>(p)])[pick[static_cast<size_t>(p)] - 1].get());
            }
        }
        // Try every member as the sender at the front.
        for (size_t first = 0; first < chosen.size(); ++first) {
            Tuple t = chosen;
            // Rotating over [0, first + 1) moves element first to the front and keeps the others
            // in order. Example: [e0, e1, e2] with first 2 gives [e2, e0, e1], so receivers stay
            // in process order.
            std::rotate(t.begin(), t.begin() + static_cast<long>(first),
                        t.begin() + static_cast<long>(first) + 1);
            if (allowed(t, s, system)) {
                result.push_back(t);
            }
        }
        // Odometer step: bump process 0's pick; past its edge count, reset it to 0 and carry to
        // the next process. A carry out of the last process means every choice, the empty one
        // included, has been tried.
        int p = 0;
        while (p < P && ++pick[static_cast<size_t>(p)] > out[static_cast<size_t>(p)]->size()) {
            pick[static_cast<size_t>(p)] = 0;
            ++p;
        }
        if (p == P) {
            return result;
        }
    }
}

// A random network: up to 4 processes of 1 to 3 locations, binary and
// broadcast channels, committed locations, data guards on two variables,
// now and then a synchronisation that cannot be evaluated.
struct RandomNetwork {
    // channels() runs inside net's initializer, so the channel table is filled before P is drawn
    // and C is read back from ChannelInfo.
    explicit RandomNetwork(std::mt19937& random) : net({"x"}, channels(random), 2) {
        std::uniform_int_distribution<int> pick(0, 99);
        // 1 to 4 processes.
        const int P = 1 + static_cast<int>(random() % 4);
        const int C = static_cast<int>(ChannelInfo::size());
        for (int p = 0; p < P; ++p) {
            const int L = 1 + static_cast<int>(random() % 3);
            net.addProcess(L);
            for (int l = 0; l < L; ++l) {
                // About 15 in 100 locations are committed.
                net.location(p, l).committed = pick(random) < 15;
                locationsOf.push_back(L);
                // 0 to 3 edges per location, each with a target inside the same process.
                const int edges = static_cast<int>(random() % 4);
                for (int e = 0; e < edges; ++e) {
                    EdgeSpec spec{p, l, static_cast<int>(random() % static_cast<unsigned>(L))};
                    const int kind = pick(random);
                    // With channels present, 60 in 100 edges synchronise: kind below 25 sends and
                    // 25 to 59 receives, on a channel id from 1 to C.
                    if (C > 0 && kind < 60) {
                        const int c = 1 + static_cast<int>(random() % static_cast<unsigned>(C));
                        spec.sync = kind < 25 ? c : -c;
                    }
                    // 40 in 100 edges get a guard that v0 or v1 equals 0 or 1.
                    if (pick(random) < 40) {
                        spec.dataGuard = ExpressionHandle(new Equals(
                            static_cast<int>(random() % 2), static_cast<int32_t>(random() % 2)));
                    }
                    // About 4 in 100 edges get a synchronisation that throws, which replaces
                    // spec.sync.
                    if (pick(random) < 4) {
                        spec.syncExpression = ExpressionHandle(new Failing());
                    }
                    net.addEdge(spec);
                }
            }
        }
        net.build();
    }

    // 0 to 3 channels, none urgent, each broadcast with odds of one in three.
    static std::vector<std::pair<bool, bool>> channels(std::mt19937& random) {
        std::vector<std::pair<bool, bool>> result;
        const int C = static_cast<int>(random() % 4);
        for (int c = 0; c < C; ++c) {
            result.push_back({false, random() % 3 == 0});
        }
        return result;
    }

    // One random location per process and 0 or 1 for both variables, so the random guards hold for
    // some states and fail for others.
    GlobalState* randomState(std::mt19937& random) {
        std::vector<int> at;
        for (int p = 0; p < net.system->getProcessCount(); ++p) {
            at.push_back(static_cast<int>(
                random() % static_cast<unsigned>(net.system->getProcess(p)->getLocationCount())));
        }
        return net.state(at,
                         {static_cast<int32_t>(random() % 2), static_cast<int32_t>(random() % 2)});
    }

    Network net;
    std::vector<int> locationsOf;
};

std::vector<Tuple> sorted(std::vector<Tuple> tuples) {
    // Orders tuples lexicographically by each edge's (process, index), so the same tuples compare
    // equal whatever order they were produced in.
    std::sort(tuples.begin(), tuples.end(), [](const Tuple& a, const Tuple& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](Edge* x, Edge* y) {
                return std::make_pair(x->process, x->index) < std::make_pair(y->process, y->index);
            });
    });
    return tuples;
}

TEST(StageTransition, EnumerationMatchesBruteForceOnRandomNetworks) {
    // Seeded, so every run sees the same 400 networks with 5 states each.
    std::mt19937 random(11);
    size_t total = 0;
    size_t synchronised = 0;
    for (int round = 0; round < 400; ++round) {
        RandomNetwork network(random);
        System& system = *network.net.system;
        for (int k = 0; k < 5; ++k) {
            GlobalState* s = network.randomState(random);
            const std::vector<Tuple> got = enumerated(system, s);
            const std::vector<Tuple> expected = bruteForce(system, s);
            // On a mismatch, prints every produced tuple with each edge's sync value ('!' if it
            // threw), guard and committed flag before the assertion stops the test.
            if (sorted(got) != sorted(expected)) {
                for (const Tuple& t : got) {
                    std::cerr << "got";
                    for (Edge* e : t) {
                        bool ok;
                        std::cerr << " (p" << e->process << " e" << e->index << " sync "
                                  << syncOf(e, s, ok) << (ok ? "" : "!") << " guard "
                                  << e->evaluateDataGuard(s) << " committed "
                                  << s->getLocation(e->process)->committed << ")";
                    }
                    std::cerr << "\n";
                }
            }
            ASSERT_EQ(sorted(got), sorted(expected)) << "round " << round;
            total += got.size();
            for (const Tuple& t : got) {
                synchronised += t.size() > 1 ? 1 : 0;
            }
            // Each state is given back, so each network ends with no state out.
            s->giveBack();
        }
        EXPECT_EQ(network.net.statesOut(), 0u);
    }
    // The lower bounds show that the random networks gave enough transitions, and enough
    // synchronisations, for the comparison to mean something.
    EXPECT_GT(total, 1000u);
    EXPECT_GT(synchronised, 200u);
}

// ---------------------------------------------------------------------------
// Order.

TEST(StageTransition, OrderIsInternalFirstThenChannelsWithSwapRemoval) {
    // Channel 1 binary, channel 2 broadcast. P0: internal a, send on 2 (s2),
    // send on 1 (s1). P1, P2, P3: receivers r1 (false guard), r2, r3 on 1 and
    // internal b in P2; P1 and P3 receive on 2 twice each.
    Network net({"x"}, {{false, false}, {false, true}}, 1);
    for (int p = 0; p < 4; ++p) {
        net.addProcess(1);
    }
    const size_t a = net.addEdge({0, 0, 0, 0});
    const size_t s2 = net.addEdge({0, 0, 0, 2});
    const size_t s1 = net.addEdge({0, 0, 0, 1});
    EdgeSpec r1{1, 0, 0, -1};
    r1.dataGuard = ExpressionHandle(new Equals(0, 5));
    const size_t r1e = net.addEdge(r1);
    const size_t b1 = net.addEdge({1, 0, 0, -2});
    const size_t b2 = net.addEdge({1, 0, 0, -2});
    const size_t r2 = net.addEdge({2, 0, 0, -1});
    const size_t b = net.addEdge({2, 0, 0, 0});
    const size_t r3 = net.addEdge({3, 0, 0, -1});
    const size_t d1 = net.addEdge({3, 0, 0, -2});
    const size_t d2 = net.addEdge({3, 0, 0, -2});
    System& system = net.build();
    (void)r1e;
    GlobalState* s = net.state({0, 0, 0, 0});
    const auto& e = net.edges;
    // Internal edges come first (a, then b), then channel 1 before channel 2, even though s2 was
    // added first. On channel 1, r1 fails its guard and its place goes to the last receiver r3. On
    // broadcast 2, P1 offers b1 and b2, P3 offers d1 and d2, and all four combinations come out.
    const std::vector<Tuple> expected = {
        {e[a]},
        {e[b]},
        // Channel 1: [r1 false, r2, r3] becomes [r3, r2].
        {e[s1], e[r3]},
        {e[s1], e[r2]},
        // Channel 2: the odometer turns P1 first.
        {e[s2], e[b1], e[d1]},
        {e[s2], e[b2], e[d1]},
        {e[s2], e[b1], e[d2]},
        {e[s2], e[b2], e[d2]},
    };
    EXPECT_EQ(enumerated(system, s), expected);
    s->giveBack();
}

TEST(StageTransition, CommittedLocationsAndBroadcastEdgeCases) {
    // P0 committed with internal a; P1 internal b; P1 sends on binary 1 to P2;
    // P2 sends on broadcast 2 with no enabled receiver; P0 receives on 1 too.
    Network net({"x"}, {{false, false}, {false, true}}, 1);
    net.addProcess(2);
    net.addProcess(1);
    net.addProcess(1);
    net.location(0, 0).committed = true;
    const size_t a = net.addEdge({0, 0, 1, 0});
    const size_t r0 = net.addEdge({0, 0, 1, -1});
    const size_t b = net.addEdge({1, 0, 0, 0});
    const size_t s1 = net.addEdge({1, 0, 0, 1});
    const size_t r2 = net.addEdge({2, 0, 0, -1});
    const size_t s2 = net.addEdge({2, 0, 0, 2});
    EdgeSpec dead{1, 0, 0, -2};
    dead.dataGuard = ExpressionHandle(new Equals(0, 9));
    net.addEdge(dead);
    System& system = net.build();
    const auto& e = net.edges;
    GlobalState* committed = net.state({0, 0, 0});
    // Only a and the synchronisation taking the committed P0 part.
    EXPECT_EQ(enumerated(system, committed), (std::vector<Tuple>{{e[a]}, {e[s1], e[r0]}}));
    committed->giveBack();
    // P0 in location 1 is not committed and has no edges. That leaves b, s1 with P2's r2, and s2
    // alone: a broadcast with no enabled receiver still fires, and P1's receive on 2 has a false
    // guard.
    GlobalState* free = net.state({1, 0, 0});
    EXPECT_EQ(enumerated(system, free), (std::vector<Tuple>{{e[b]}, {e[s1], e[r2]}, {e[s2]}}));
    free->giveBack();
    (void)s2;
}

// ---------------------------------------------------------------------------
// NewTransitionFilter.

struct Line {
    // One process with one location and the given number of internal self-loops, with the filter
    // wired and activated.
    explicit Line(int transitions) : net({"x"}, {}, 1) {
        net.addProcess(1);
        for (int k = 0; k < transitions; ++k) {
            net.addEdge({0, 0, 0, 0});
        }
        net.build();
        filter.setSink(&sink);
        settings::send(filter, settings::SYSTEM, net.system.get());
        filter.activate();
    }
    Network net;
    NewTransitionFilter filter;
    Collect sink;
};

TEST(StageTransition, NewFilterClonesAllButTheLastTransition) {
    for (int k : {0, 1, 3}) {
        Line line(k);
        GlobalState* s = line.net.state({0});
        EXPECT_TRUE(line.filter.put(s));
        // k transitions give k states; with k = 0 the input is given back, so statesOut equals k.
        ASSERT_EQ(line.sink.states.size(), static_cast<size_t>(k));
        EXPECT_EQ(line.net.statesOut(), static_cast<uint32_t>(k));
        if (k > 0) {
            EXPECT_EQ(line.sink.states.back(), s) << "the input goes with the last transition";
            // Interned: the same tuple again is the same pointer.
            Edge* again[2] = {line.net.edges.back(), nullptr};
            EXPECT_EQ(ConstEdgeArray::intern(again).get()[0], line.sink.tuples.back()[0]);
        }
        for (int j = 0; j < k; ++j) {
            EXPECT_EQ(line.sink.tuples[static_cast<size_t>(j)],
                      Tuple{line.net.edges[static_cast<size_t>(j)]});
        }
        line.sink.releaseAll();
        EXPECT_EQ(line.net.statesOut(), 0u);
    }
}

int costOfFirstValue(GlobalState* s) {
    return s->getIntegers()[0];
}

TEST(StageTransition, PruningAtMinCostYieldsNothing) {
    Line line(2);
    StateCostFunction f = costOfFirstValue;
    settings::send(line.filter, settings::PRUNING, &f);
    int minCost = 5;
    settings::send(line.filter, settings::MINCOST, &minCost);
    // Cost 5 at minimum 5 is pruned: nothing comes out and the input is given back. Cost 4 passes
    // with both transitions.
    EXPECT_TRUE(line.filter.put(line.net.state({0}, {5})));
    EXPECT_TRUE(line.sink.states.empty());
    EXPECT_EQ(line.net.statesOut(), 0u);
    EXPECT_TRUE(line.filter.put(line.net.state({0}, {4})));
    EXPECT_EQ(line.sink.states.size(), 2u);
    line.sink.releaseAll();
    // With the pruning function set to null, even cost 9 passes; the size is 2 again because
    // releaseAll cleared the list.
    settings::send(line.filter, settings::PRUNING, nullptr);
    line.filter.put(line.net.state({0}, {9}));
    EXPECT_EQ(line.sink.states.size(), 2u);
    line.sink.releaseAll();
}

TEST(StageTransition, NewFilterMayBeEnteredAgainDuringEmit) {
    Line line(3);
    int reentries = 0;
    line.sink.onPut = [&](TransitionItem&) {
        // Only the first emit enters the filter again.
        if (reentries++ == 0) {
            // Downstream enters the same filter with another state.
            line.filter.put(line.net.state({0}));
        }
    };
    line.filter.put(line.net.state({0}));
    // 3 from the outer state (interleaved with 3 from the inner one).
    ASSERT_EQ(line.sink.tuples.size(), 6u);
    // Each edge must appear twice, once for each state.
    std::map<Edge*, int> seen;
    for (const Tuple& t : line.sink.tuples) {
        ++seen[t[0]];
    }
    for (Edge* e : line.net.edges) {
        EXPECT_EQ(seen[e], 2);
    }
    // Outer order kept: edge 0 first, then the inner three, then 1 and 2.
    EXPECT_EQ(line.sink.tuples[0][0], line.net.edges[0]);
    EXPECT_EQ(line.sink.tuples[4][0], line.net.edges[1]);
    EXPECT_EQ(line.sink.tuples[5][0], line.net.edges[2]);
    line.sink.releaseAll();
    EXPECT_EQ(line.net.statesOut(), 0u);
}

TEST(StageTransition, FailureDownstreamReleasesTheInputState) {
    Line line(3);
    line.sink.onPut = [&](TransitionItem& item) {
        // At the second emit the sink gives back that state and throws. statesOut 0 afterwards
        // shows that the filter also gave back its pending input.
        if (line.sink.states.size() == 2) {
            // The receiver owns what it was given, and gives it back.
            line.sink.states.pop_back();
            item.first->giveBack();
            throw std::runtime_error("downstream");
        }
    };
    EXPECT_THROW(line.filter.put(line.net.state({0})), std::runtime_error);
    line.sink.releaseAll();
    EXPECT_EQ(line.net.statesOut(), 0u);
    // The filter works on afterwards, nothing pending left over.
    line.sink.onPut = nullptr;
    line.filter.put(line.net.state({0}));
    EXPECT_EQ(line.sink.tuples.size(), 5u); // 2 before the failure, 3 after
    EXPECT_EQ(line.sink.tuples.back(), Tuple{line.net.edges[2]});
    line.sink.releaseAll();
}

TEST(StageTransition, EnumerationFailureIsReportedAndSkipsTheEdge) {
    Network net({"x"}, {}, 1);
    net.addProcess(1);
    EdgeSpec bad{0, 0, 0, 0};
    // The first edge's synchronisation throws: it is left out, the second edge comes out alone,
    // and the message goes to stderr.
    bad.syncExpression = ExpressionHandle(new Failing());
    net.addEdge(bad);
    net.addEdge({0, 0, 0, 0});
    System& system = net.build();
    GlobalState* s = net.state({0});
    diagnosticsEnabled = true;
    testing::internal::CaptureStderr();
    const std::vector<Tuple> got = enumerated(system, s);
    const std::string err = testing::internal::GetCapturedStderr();
    diagnosticsEnabled = false;
    EXPECT_EQ(got, std::vector<Tuple>{{net.edges[1]}});
    EXPECT_EQ(err, "Cannot evaluate synchronisation: Division by zero at line 7\n");
    s->giveBack();
}

TEST(StageTransition, NoAllocationPerTransitionAfterWarmUp) {
    // P0 sends on binary 1 and broadcast 2; P1 and P2 receive on both. Each state gives 3 internal
    // transitions, 2 binary pairs and 1 broadcast with both receivers: 6 in all.
    Network net({"x"}, {{false, false}, {false, true}}, 1);
    for (int p = 0; p < 3; ++p) {
        net.addProcess(1);
        net.addEdge({p, 0, 0, 0});
        net.addEdge({p, 0, 0, p == 0 ? 1 : -1});
        net.addEdge({p, 0, 0, p == 0 ? 2 : -2});
    }
    net.build();
    NewTransitionFilter filter;
    class Release : public pipeline::PureSink<TransitionItem> {
      public:
        // Gives each state back at once, so none pile up in the sink.
        bool put(TransitionItem* item) override {
            ++count;
            item->first->giveBack();
            return true;
        }
        int count = 0;
    } sink;
    filter.setSink(&sink);
    settings::send(filter, settings::SYSTEM, net.system.get());
    filter.activate();
    GlobalState* model = net.state({0, 0, 0});
    // The first put, outside the count, warms the filter up; the next 100 puts must leave the
    // allocation counter unchanged.
    filter.put(model->clone());
    const long before = allocations;
    for (int k = 0; k < 100; ++k) {
        filter.put(model->clone());
    }
    model->giveBack();
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(sink.count, 101 * 6);
}

// ---------------------------------------------------------------------------
// Priority filter.

TEST(StagePriority, EachTransitionOnItsGuardedZone) {
    Network net({"x"}, {}, 1);
    net.addProcess(2);
    // low needs x <= 3, high needs x >= 5, and never has a data guard that is false at v0 = 0.
    EdgeSpec low{0, 0, 1, 0};
    low.clockGuard = le(1, 3);
    net.addEdge(low);
    EdgeSpec high{0, 0, 1, 0};
    high.clockGuard = ge(1, 5);
    net.addEdge(high);
    EdgeSpec never{0, 0, 1, 0};
    never.dataGuard = ExpressionHandle(new Equals(0, 1));
    net.addEdge(never);
    net.build();
    PriorityTransitionFilter filter;
    Collect sink;
    filter.setSink(&sink);
    settings::send(filter, settings::SYSTEM, net.system.get());
    filter.activate();
    filter.put(net.state({0}));
    // never is dropped; the other two come out, each on a zone cut by its own clock guard.
    ASSERT_EQ(sink.states.size(), 2u);
    EXPECT_EQ(sink.tuples[0], Tuple{net.edges[0]});
    // Raw bounds: x <= 3 is 7 at (1, 0), and x >= 5 is -9 at (0, 1).
    EXPECT_EQ(sink.states[0]->zone->at(1, 0), 7);  // x <= 3
    EXPECT_EQ(sink.states[1]->zone->at(0, 1), -9); // x >= 5
    sink.releaseAll();
    EXPECT_EQ(net.statesOut(), 0u);
}

TEST(StagePriority, ZoneListFailureRaisesAndLosesNothing) {
    Network net({"x"}, {}, 1);
    net.addProcess(1);
    net.addEdge({0, 0, 0, 0});
    net.build();
    PriorityTransitionFilter filter;
    Collect sink;
    filter.setSink(&sink);
    settings::send(filter, settings::SYSTEM, net.system.get());
    filter.activate();
    // A node budget of 0 makes put throw bad_alloc, yet the input state is given back; an
    // unlimited budget then restores normal output.
    filter.setNodeBudget(0);
    EXPECT_THROW(filter.put(net.state({0})), std::bad_alloc);
    EXPECT_EQ(net.statesOut(), 0u);
    filter.setNodeBudget(DBM_LIST_UNLIMITED_NODES);
    filter.put(net.state({0}));
    EXPECT_EQ(sink.states.size(), 1u);
    sink.releaseAll();
}

// ---------------------------------------------------------------------------
// checkTransition.

// The edges of a tuple in (process, index) order.
Tuple asSet(Tuple t) {
    std::sort(t.begin(), t.end(), [](Edge* x, Edge* y) {
        return std::make_pair(x->process, x->index) < std::make_pair(y->process, y->index);
    });
    return t;
}

TEST(StageTransitionCheck, EnabledExactlyForPermutationsOfEnumeratedTuples) {
    std::mt19937 random(23);
    std::map<TransitionStatus, int> counts;
    for (int round = 0; round < 300; ++round) {
        RandomNetwork network(random);
        System& system = *network.net.system;
        const int P = system.getProcessCount();
        std::vector<Edge*> all = network.net.edges;
        // Random tuples are drawn from all edges, so a network without edges is skipped.
        if (all.empty()) {
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            GlobalState* s = network.randomState(random);
            const std::vector<Tuple> tuples = enumerated(system, s);
            std::vector<Tuple> candidates;
            // Each enumerated tuple is shuffled, so checkTransition must accept any order and
            // answer with the canonical one.
            for (const Tuple& t : tuples) {
                Tuple p = t;
                std::shuffle(p.begin(), p.end(), random);
                candidates.push_back(p);
            }
            // 12 random tuples of 0 to P + 1 edges from any process, repeats allowed.
            for (int c = 0; c < 12; ++c) {
                const int n = static_cast<int>(random() % static_cast<unsigned>(P + 2));
                Tuple t;
                for (int j = 0; j < n; ++j) {
                    t.push_back(all[random() % all.size()]);
                }
                candidates.push_back(t);
            }
            for (const Tuple& t : candidates) {
                const TransitionCheck check =
                    checkTransition(s, t.data(), static_cast<int>(t.size()));
                ++counts[check.status];
                const Tuple sortedT = asSet(t);
                const auto match = std::find_if(tuples.begin(), tuples.end(), [&](const Tuple& e) {
                    return asSet(e) == sortedT;
                });
                // Enabled exactly when the edge set matches an enumerated tuple, and then the
                // tuple answered is that tuple in its canonical order.
                if (match != tuples.end()) {
                    ASSERT_EQ(check.status, TransitionStatus::Enabled);
                    EXPECT_EQ(toTuple(check.tuple.get()), *match);
                } else {
                    ASSERT_NE(check.status, TransitionStatus::Enabled);
                }
                // Tuples that are empty, longer than P, use a process twice, or hold an edge whose
                // source is not its process's current location must be Refused, with a reason.
                bool repeats = false;
                bool foreign = false;
                for (size_t j = 0; j < t.size(); ++j) {
                    foreign = foreign || t[j]->source != s->getLocation(t[j]->process);
                    for (size_t i = 0; i < j; ++i) {
                        repeats = repeats || t[i]->process == t[j]->process;
                    }
                }
                if (t.empty() || static_cast<int>(t.size()) > P || repeats || foreign) {
                    EXPECT_EQ(check.status, TransitionStatus::Refused);
                    EXPECT_NE(check.reason, nullptr);
                }
            }
            s->giveBack();
        }
    }
    // The counts show that each status was reached often enough to matter.
    EXPECT_GT(counts[TransitionStatus::Enabled], 300);
    EXPECT_GT(counts[TransitionStatus::Refused], 300);
    EXPECT_GT(counts[TransitionStatus::NotEnabled], 20);
}

TEST(StageTransitionCheck, ClientTuplesThatAreNoTransition) {
    // P0: guard v0 == 1 internal; P0 and P1 both with two edges; binary send.
    Network net({"x"}, {{false, false}}, 1);
    net.addProcess(1);
    net.addProcess(1);
    EdgeSpec guarded{0, 0, 0, 0};
    guarded.dataGuard = ExpressionHandle(new Equals(0, 1));
    const size_t g = net.addEdge(guarded);
    const size_t other = net.addEdge({0, 0, 0, 0});
    const size_t send = net.addEdge({0, 0, 0, 1});
    const size_t receive = net.addEdge({1, 0, 0, -1});
    net.build();
    const auto& e = net.edges;
    GlobalState* s = net.state({0, 0}, {0});
    Edge* tuple[3];
    tuple[0] = e[g];
    // g's guard v0 == 1 fails at v0 = 0: NotEnabled, not Refused.
    EXPECT_EQ(checkTransition(s, tuple, 1).status, TransitionStatus::NotEnabled);
    tuple[1] = e[other];
    // Two edges of P0 are Refused, and so is an empty tuple.
    EXPECT_EQ(checkTransition(s, tuple, 2).status, TransitionStatus::Refused);
    EXPECT_EQ(checkTransition(s, tuple, 0).status, TransitionStatus::Refused);
    tuple[0] = e[send];
    // A send alone is Refused, even with a receiver available.
    EXPECT_EQ(checkTransition(s, tuple, 1).status, TransitionStatus::Refused);
    tuple[0] = e[receive];
    tuple[1] = e[send];
    // Receiver first is accepted and answered sender first.
    const TransitionCheck swapped = checkTransition(s, tuple, 2);
    ASSERT_EQ(swapped.status, TransitionStatus::Enabled);
    EXPECT_EQ(toTuple(swapped.tuple.get()), (Tuple{e[send], e[receive]}));
    s->giveBack();
}

} // namespace
