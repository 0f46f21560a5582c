/*
 * Tests the per-process analyses of the model. Store-location marking is checked against
 * ReferenceAnalysis, a literal matrix walk, first on named cases, then on random graphs and on a
 * long ring. Further tests cover the urgent edge lists and masks that analyseProcesses builds,
 * SyncMask matching and the LocationTable limits. Tests that use channel ids call declareChannels
 * first, and the fixture clears the shared tables around every test so ids start afresh.
 */
#include "runtime/model/channel_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/location_table.h"
#include "runtime/model/process.h"
#include "runtime/model/sync_mask.h"
#include "tests/support/location_graph.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <random>
#include <vector>

namespace {

// Resets the global tables both before and after each test, so channels added by one test cannot
// shift the ids another test relies on.
class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override { fixture::resetTables(); }
};

using EdgeSpec = location_graph::GraphEdge;

// The store-location analysis written literally: an n x n matrix of marks and
// a recursive walk over a path list whose front is the current location,
// then a recursive depth-first search over the reachable locations outside
// the store locations that marks the target of every back edge.
class ReferenceAnalysis {
  public:
    // Builds marks with 0 for no edge, 1 for a sending edge (all ids at least 1), 2 for an edge
    // with some id below 1, and 3 for an unsynchronised edge. A 1 overrides everything, a 3
    // overrides 0 and 2, and a 2 only fills a 0. For edges 1->0 {-2} then {1}, the mark goes 0, 2,
    // 1; in the reverse order it stays 1, so sending wins either way. A mixed edge such as {2, -2}
    // counts as receiving because its minimum is taken.
    ReferenceAnalysis(int n, const std::vector<EdgeSpec>& edges)
        : n(n), marks(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(n), 0)),
          visited(static_cast<size_t>(n), false), store(static_cast<size_t>(n), false) {
        for (const EdgeSpec& e : edges) {
            int& m = marks[static_cast<size_t>(e.source)][static_cast<size_t>(e.target)];
            if (e.ids.empty()) {
                if (m != 1) {
                    m = 3;
                }
            } else if (*std::min_element(e.ids.begin(), e.ids.end()) < 1) {
                if (m == 0) {
                    m = 2;
                }
            } else {
                m = 1;
            }
        }
    }

    // compute must run first: the store locations it marks are walls that cutFrom does not enter.
    std::vector<bool> run(int initial) {
        std::list<int> path{initial};
        compute(path);
        cutRemainingCycles(initial);
        return store;
    }

  private:
    // A second pass over what compute left. It runs a depth-first search from the initial location
    // and then from every other reached location in index order, never entering store locations.
    // Unreached locations are never marked, which is why the unreachable cycle case stays all
    // false.
    void cutRemainingCycles(int initial) {
        std::vector<bool> reached(static_cast<size_t>(n), false);
        reach(initial, reached);
        std::vector<int> colour(static_cast<size_t>(n), 0); // 0 new, 1 on the path, 2 done
        std::vector<int> roots{initial};
        for (int l = 0; l < n; ++l) {
            if (l != initial && reached[static_cast<size_t>(l)]) {
                roots.push_back(l);
            }
        }
        for (const int root : roots) {
            if (colour[static_cast<size_t>(root)] == 0 && !store[static_cast<size_t>(root)]) {
                cutFrom(root, colour);
            }
        }
    }

    // Follows every edge, self-loops and edges into store locations included, so locations beyond
    // a store location are still reached and become roots.
    void reach(int l, std::vector<bool>& reached) const {
        if (reached[static_cast<size_t>(l)]) {
            return;
        }
        reached[static_cast<size_t>(l)] = true;
        for (int t = 0; t < n; ++t) {
            if (mark(l, t) != 0) {
                reach(t, reached);
            }
        }
    }

    // Colour 1 marks the current search path. An edge back to a location on that path closes a
    // cycle with no store location, and its target is marked. A receive-only self-loop is caught
    // here, since mark(l, l) is nonzero while l is on the path; this is how the receiving
    // self-loop case ends up {true}.
    void cutFrom(int l, std::vector<int>& colour) {
        colour[static_cast<size_t>(l)] = 1;
        for (int t = 0; t < n; ++t) {
            if (mark(l, t) == 0 || store[static_cast<size_t>(t)]) {
                continue;
            }
            if (colour[static_cast<size_t>(t)] == 1) {
                store[static_cast<size_t>(t)] = true;
            } else if (colour[static_cast<size_t>(t)] == 0) {
                cutFrom(t, colour);
            }
        }
        colour[static_cast<size_t>(l)] = 2;
    }

    int mark(int a, int b) const { return marks[static_cast<size_t>(a)][static_cast<size_t>(b)]; }

    // Expands each location once. A self-loop that sends or is unsynchronised marks its location
    // directly; a receive-only self-loop is left to cutRemainingCycles.
    void compute(std::list<int>& path) {
        const int cur = path.front();
        if (visited[static_cast<size_t>(cur)]) {
            return;
        }
        visited[static_cast<size_t>(cur)] = true;
        if (mark(cur, cur) == 1 || mark(cur, cur) == 3) {
            store[static_cast<size_t>(cur)] = true;
        }
        for (int t = 0; t < n; ++t) {
            if (t == cur || mark(cur, t) == 0) {
                continue;
            }
            // When t is already on the path, pushing it again closes a cycle from its earlier copy
            // up to the new front.
            const auto earlier = std::find(path.begin(), path.end(), t);
            const bool onPath = earlier != path.end();
            path.push_front(t);
            if (!onPath) {
                compute(path);
            } else {
                bool sends = false;
                bool receives = false;
                bool stored = false;
                // Walks the cycle edge by edge from the earlier copy towards the front.
                // Unsynchronised edges set neither flag, so a cycle of only such edges is cut
                // here.
                for (auto a = earlier; a != path.begin();) {
                    const auto b = std::prev(a);
                    sends = sends || mark(*a, *b) == 1;
                    receives = receives || mark(*a, *b) == 2;
                    stored = stored || store[static_cast<size_t>(*b)];
                    a = b;
                }
                // Receive-only cycles are left alone here. In the cycle of receives case,
                // 0->1->2->0 has only 2 marks, so compute marks nothing; cutFrom(0) then reaches 0
                // again on the path and marks it, which gives {true, false, false}.
                if (!stored && !(receives && !sends)) {
                    store[static_cast<size_t>(t)] = true;
                }
            }
            path.pop_front();
        }
    }

    // Number of locations; every matrix and vector below has this size.
    int n;
    std::vector<std::vector<int>> marks;
    std::vector<bool> visited;
    std::vector<bool> store;
};

// Channels 1 and 2 are plain, 3 urgent, 4 urgent broadcast.
void declareChannels() {
    // Arguments are urgent, then broadcast, as the tables test confirms through urgentChannelCount
    // and byId(3).broadcast; the ids come out as 1 to 4 in this order.
    ChannelInfo::addChannel(false, false, "a", 0);
    ChannelInfo::addChannel(false, false, "b", 0);
    ChannelInfo::addChannel(true, false, "u", 0);
    ChannelInfo::addChannel(true, true, "ub", 0);
}

// Each case is checked against both the analysis and the reference, which proves the reference on
// known answers before the random test trusts it. Positive ids send, negative ids receive and an
// empty list is unsynchronised.
TEST_F(ProcessTest, StoreLocationCases) {
    declareChannels();
    struct Case {
        const char* name;
        int n;
        std::vector<EdgeSpec> edges;
        std::vector<bool> store;
    };
    // In the cycle already cut case, the self-loop at 1 marks 1 during compute, so the cycle
    // 0->1->2->0 already holds a store location and nothing else is marked.
    const std::vector<Case> cases = {
        {"unsynchronised self-loop", 2, {{0, 1, {}}, {1, 1, {}}}, {false, true}},
        // Cycles that only receive are cut like every other cycle.
        {"receiving self-loop", 1, {{0, 0, {-1}}}, {true}},
        {"sending self-loop", 1, {{0, 0, {1}}}, {true}},
        {"cycle of receives", 3, {{0, 1, {-1}}, {1, 2, {-2}}, {2, 0, {-1}}}, {true, false, false}},
        {"cycle with one send", 3, {{0, 1, {-1}}, {1, 2, {2}}, {2, 0, {-1}}}, {true, false, false}},
        {"cycle already cut",
         3,
         {{0, 1, {}}, {1, 1, {}}, {1, 2, {}}, {2, 0, {}}},
         {false, true, false}},
        // 0 -> 2 -> 0 shares its closing edge with 0 -> 1 -> 2 -> 0, cut at 1.
        {"cycle beside a cut one",
         4,
         {{0, 1, {}}, {1, 1, {}}, {1, 2, {}}, {2, 0, {}}, {0, 2, {}}},
         {true, true, false, false}},
        // 0 -> 2 -> 0 beside a cycle that only receives.
        {"cycle beside a receiving one",
         3,
         {{0, 1, {-1}}, {1, 2, {}}, {2, 0, {}}, {0, 2, {}}},
         {true, false, false}},
        // The case before, reached only through the store location 1.
        {"cycle behind a store location",
         5,
         {{0, 1, {}},
          {1, 1, {}},
          {1, 2, {}},
          {2, 3, {}},
          {3, 3, {}},
          {3, 4, {}},
          {4, 2, {}},
          {2, 4, {}}},
         {false, true, true, true, false}},
        {"unreachable cycle", 3, {{1, 2, {}}, {2, 1, {}}}, {false, false, false}},
        {"send wins over receive", 2, {{0, 1, {-1}}, {1, 0, {-2}}, {1, 0, {1}}}, {true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(location_graph::storeLocationsOf(c.n, c.edges), c.store) << c.name;
        // The reference always starts from location 0 in these cases.
        EXPECT_EQ(ReferenceAnalysis(c.n, c.edges).run(0), c.store) << c.name << " (reference)";
    }
}

TEST_F(ProcessTest, StoreLocationsMatchTheMatrixWalkOnRandomGraphs) {
    declareChannels();
    std::mt19937 random(2024);
    // The id lists cover unsynchronised, sending, receiving, mixed and urgent edges; {2, -2}
    // counts as receiving in the reference because its smallest id is negative.
    const std::vector<std::vector<int>> idChoices = {{}, {1}, {-1}, {2, -2}, {-1, -2}, {3}, {-3}};
    int marked = 0;
    for (int round = 0; round < 3000; ++round) {
        const location_graph::Graph graph = location_graph::randomGraph(random, 8, 2, idChoices);
        const int n = graph.n;
        const std::vector<EdgeSpec>& edges = graph.edges;
        const int initial = graph.initial;
        const std::vector<bool> expected = ReferenceAnalysis(n, edges).run(initial);
        ASSERT_EQ(location_graph::storeLocationsOf(n, edges, initial), expected)
            << "round " << round;
        marked += static_cast<int>(std::count(expected.begin(), expected.end(), true));
    }
    // Requiring many marks overall keeps the comparison from passing on graphs that are nearly all
    // acyclic, where both sides would agree on all false.
    EXPECT_GT(marked, 1000) << "the graphs have cycles";
}

// A 60000-location ring. A recursive walk like ReferenceAnalysis would nest once per location, so
// this checks that storeLocationsOf finishes on such depth.
TEST_F(ProcessTest, ALongChainIsWalkedWithoutDeepRecursion) {
    const int n = 60000;
    std::vector<EdgeSpec> edges;
    for (int k = 0; k + 1 < n; ++k) {
        edges.push_back({k, k + 1, {}});
    }
    edges.push_back({n - 1, 0, {}});
    const std::vector<bool> store = location_graph::storeLocationsOf(n, edges);
    // The one cycle is closed at the initial location.
    EXPECT_TRUE(store[0]);
    EXPECT_EQ(std::count(store.begin(), store.end(), true), 1);
}

// One process with two locations and six edges from location 0 to 1. The lists must hold urgent
// edges in both directions plus urgent broadcast sends only; plain edges, broadcast receives and
// the mixed edge stay out.
TEST_F(ProcessTest, UrgentListsAndMasks) {
    declareChannels();
    fixture::Network network({2});
    Edge* plain = network.addSyncEdge(0, 0, 1, 1);
    Edge* urgentSend = network.addSyncEdge(0, 0, 1, 3);
    Edge* urgentReceive = network.addSyncEdge(0, 0, 1, -3);
    Edge* broadcastSend = network.addSyncEdge(0, 0, 1, 4);
    Edge* broadcastReceive = network.addSyncEdge(0, 0, 1, -4);
    Edge* mixed = network.addEdge(0, 0, 1);
    mixed->channelIds = {-4, 3}; // urgent and broadcast, may receive: in neither list
    network.finish();
    network.system->analyseProcesses();
    const ControlState& source = *network.location(0, 0);
    EXPECT_EQ(source.urgentBinaryEdges, (std::list<Edge*>{urgentSend, urgentReceive}));
    EXPECT_EQ(source.urgentBroadcastSends, (std::list<Edge*>{broadcastSend}));
    // The assertions read channel k at mask position k - 1: position 2 is channel 3, position 3 is
    // channel 4 and position 0 is channel 1.
    EXPECT_TRUE(source.urgentMask.hasOutput(2));
    EXPECT_TRUE(source.urgentMask.hasInput(2));
    EXPECT_FALSE(source.urgentMask.hasInput(3)) << "broadcast channels stay out of the mask";
    EXPECT_FALSE(source.urgentMask.hasOutput(0));
    EXPECT_FALSE(network.location(0, 1)->urgentMask.any());
    (void)plain;
    (void)broadcastReceive;
    const Process& process = *network.processes[0];
    // All six edges, the mixed one included, are in the process's outgoing and incoming lists.
    // Being added last, the mixed edge gets index 5.
    EXPECT_EQ(process.outgoing[0].size(), 6u);
    EXPECT_EQ(process.incoming[1].size(), 6u);
    EXPECT_EQ(mixed->owner, &process);
    EXPECT_EQ(mixed->process, 0);
    EXPECT_EQ(mixed->index, 5);
}

// complements holds in both directions when one mask outputs on a position where the other inputs;
// two masks that only send on the same position never complement.
TEST_F(ProcessTest, SyncMaskComplements) {
    SyncMask sender(40);
    SyncMask receiver(40);
    SyncMask otherSender(40);
    EXPECT_FALSE(sender.any());
    sender.addOutput(35);
    otherSender.addOutput(35);
    receiver.addInput(35);
    EXPECT_TRUE(sender.any());
    EXPECT_TRUE(sender.complements(receiver));
    EXPECT_TRUE(receiver.complements(sender));
    EXPECT_FALSE(sender.complements(otherSender));
    receiver.addOutput(3);
    otherSender.addInput(3);
    EXPECT_TRUE(receiver.complements(otherSender));
    EXPECT_TRUE(otherSender.complements(receiver));
}

// 65535 locations are accepted, while 65536 and a negative count throw the same message; a System
// built with 70000 as its second argument throws too.
TEST_F(ProcessTest, LocationTableLimitsAndRoom) {
    EXPECT_NO_THROW(LocationTable(65535));
    for (int count : {65536, -1}) {
        try {
            LocationTable table(count);
            FAIL() << count;
        } catch (const RuntimeError& e) {
            EXPECT_STREQ(e.what(), "Cannot handle systems with more than 65535 locations");
        }
    }
    EXPECT_THROW(System(1, 70000), RuntimeError);
    // Room is the requested count, not the vector's (possibly larger) capacity.
    LocationTable table(3);
    std::vector<ControlState*> made;
    for (int k = 0; k < 3; ++k) {
        made.push_back(table.addLocation(0, k, "L", false, false));
        ASSERT_NE(made.back(), nullptr);
        EXPECT_EQ(made.back()->id, k);
    }
    // The fourth add fails with nullptr even if the vector has spare capacity, and the size stays
    // 3.
    EXPECT_EQ(table.addLocation(0, 3, "L", false, false), nullptr);
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(&table.at(0), made[0]) << "locations never move";
}

} // namespace
