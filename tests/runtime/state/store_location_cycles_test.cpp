// The store locations cut every cycle: on random small location graphs,
// every simple cycle through locations reachable from the initial location,
// found by brute-force enumeration, holds a store location, and no location
// out of reach is one.
#include "runtime/model/channel_info.h"
#include "tests/support/location_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using location_graph::GraphEdge;
using location_graph::storeLocationsOf;

using Adjacency = std::vector<std::vector<bool>>;

// Parallel edges collapse into a single true entry and a self-loop sets the diagonal, so the brute
// force works over locations, not edges.
Adjacency adjacencyOf(int n, const std::vector<GraphEdge>& edges) {
    Adjacency adjacent(static_cast<size_t>(n), std::vector<bool>(static_cast<size_t>(n), false));
    for (const GraphEdge& e : edges) {
        adjacent[static_cast<size_t>(e.source)][static_cast<size_t>(e.target)] = true;
    }
    return adjacent;
}

// Locations reached from the initial one, by repeated relaxation.
std::vector<bool> reachedFrom(const Adjacency& adjacent, int initial) {
    const size_t n = adjacent.size();
    std::vector<bool> reached(n, false);
    reached[static_cast<size_t>(initial)] = true;
    // Repeats full passes until a pass adds nothing; each growing pass adds at least one location,
    // so there are at most n + 1 passes for n locations.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t a = 0; a < n; ++a) {
            for (size_t b = 0; b < n; ++b) {
                if (reached[a] && adjacent[a][b] && !reached[b]) {
                    reached[b] = true;
                    grew = true;
                }
            }
        }
    }
    return reached;
}

// Every simple cycle whose smallest location is first, as a list of
// locations: paths from first through larger locations back to it.
void cyclesFrom(const Adjacency& adjacent, const std::vector<bool>& reached, std::vector<int>& path,
                std::vector<std::vector<int>>& cycles) {
    const int first = path.front();
    const int last = path.back();
    // Starting t at first keeps every later location larger than first, so each cycle is found
    // only once, from its smallest location; e.g. 1 -> 3 -> 1 is found from 1 and never as 3 -> 1
    // -> 3.
    for (int t = first; t < static_cast<int>(adjacent.size()); ++t) {
        if (!adjacent[static_cast<size_t>(last)][static_cast<size_t>(t)] ||
            !reached[static_cast<size_t>(t)]) {
            continue;
        }
        // Returning to first records the path as it stands; a self-loop on first gives the
        // one-location cycle [first].
        if (t == first) {
            cycles.push_back(path);
        } else if (std::find(path.begin(), path.end(), t) == path.end()) {
            path.push_back(t);
            cyclesFrom(adjacent, reached, path, cycles);
            // Popping restores the prefix, so the next candidate t extends the same path.
            path.pop_back();
        }
    }
}

std::vector<std::vector<int>> simpleCycles(const Adjacency& adjacent,
                                           const std::vector<bool>& reached) {
    std::vector<std::vector<int>> cycles;
    // Each reached location gets a turn as the smallest location of the cycles found from it.
    for (int first = 0; first < static_cast<int>(adjacent.size()); ++first) {
        if (reached[static_cast<size_t>(first)]) {
            std::vector<int> path{first};
            cyclesFrom(adjacent, reached, path, cycles);
        }
    }
    return cycles;
}

std::string describe(int initial, const std::vector<GraphEdge>& edges) {
    std::string text = "initial " + std::to_string(initial) + ":";
    for (const GraphEdge& e : edges) {
        text += " " + std::to_string(e.source) + "->" + std::to_string(e.target);
        for (const int id : e.ids) {
            // A negative id prints as "?" and a positive one as "!", so an edge 2->0 with ids {-1,
            // 1} prints " 2->0?1!1".
            text += (id < 0 ? "?" : "!") + std::to_string(id < 0 ? -id : id);
        }
    }
    return text;
}

class StoreLocationCycles : public ::testing::Test {
  protected:
    // The tables are cleared first, then the two channels are registered, differing in their
    // second flag.
    void SetUp() override {
        fixture::resetTables();
        ChannelInfo::addChannel(false, false, "a", 0);
        ChannelInfo::addChannel(false, true, "b", 0);
    }
    void TearDown() override { fixture::resetTables(); }
};

TEST_F(StoreLocationCycles, EveryReachableCycleHoldsAStoreLocation) {
    std::mt19937 random(1125);
    // Unsynchronised, sending, receiving, both, broadcast send and receive.
    const std::vector<std::vector<int>> idChoices = {{}, {}, {1}, {-1}, {-1, 1}, {2}, {-2}};
    int cyclesSeen = 0;
    int sharedEdgeGraphs = 0;
    for (int round = 0; round < 4000; ++round) {
        const location_graph::Graph graph = location_graph::randomGraph(random, 7, 3, idChoices);
        const int n = graph.n;
        const std::vector<GraphEdge>& edges = graph.edges;
        const int initial = graph.initial;
        SCOPED_TRACE(describe(initial, edges));
        // storeLocationsOf is the code under test; everything else here is independent brute force
        // over the same edges.
        const std::vector<bool> store = storeLocationsOf(n, edges, initial);
        const Adjacency adjacent = adjacencyOf(n, edges);
        const std::vector<bool> reached = reachedFrom(adjacent, initial);
        const std::vector<std::vector<int>> cycles = simpleCycles(adjacent, reached);
        std::set<std::pair<int, int>> closingEdges;
        bool shared = false;
        for (const std::vector<int>& cycle : cycles) {
            bool cut = false;
            // A cycle counts as cut when any one of its locations is a store location.
            for (const int l : cycle) {
                cut = cut || store[static_cast<size_t>(l)];
            }
            ASSERT_TRUE(cut) << "round " << round << ": the cycle from " << cycle.front()
                             << " of length " << cycle.size() << " holds no store location";
            // insert fails when an earlier cycle closed with the same edge last -> first, and that
            // marks this graph as one where cycles share their closing edge.
            shared = shared || !closingEdges.insert({cycle.back(), cycle.front()}).second;
        }
        for (int l = 0; l < n; ++l) {
            // A location that cannot be reached from the initial one must never be chosen as a
            // store location.
            EXPECT_TRUE(reached[static_cast<size_t>(l)] || !store[static_cast<size_t>(l)])
                << "round " << round << ": location " << l << " is out of reach";
        }
        cyclesSeen += static_cast<int>(cycles.size());
        sharedEdgeGraphs += shared;
    }
    // These floors make sure the random graphs really produced cycles and shared closing edges, so
    // the assertions above were exercised.
    EXPECT_GT(cyclesSeen, 3000) << "the graphs have cycles";
    EXPECT_GT(sharedEdgeGraphs, 150) << "cycles often share the edge that closes them";
}

// The smallest graphs where a cycle went uncut: it shares its closing edge
// with a cycle cut elsewhere, or with a cycle that only receives.
TEST_F(StoreLocationCycles, CyclesThatShareAClosingEdge) {
    // Location 3 has no edges in either graph. In both, 0 -> 1 -> 2 -> 0 and 0 -> 2 -> 0 close
    // with the same edge 2 -> 0; the first graph adds a self-loop cycle at 1, and the second makes
    // 0 -> 1 a receiving edge.
    const std::vector<std::vector<GraphEdge>> graphs = {
        {{0, 1, {}}, {1, 1, {}}, {1, 2, {}}, {2, 0, {}}, {0, 2, {}}},
        {{0, 1, {-1}}, {1, 2, {}}, {2, 0, {}}, {0, 2, {}}},
    };
    for (const std::vector<GraphEdge>& edges : graphs) {
        SCOPED_TRACE(describe(0, edges));
        // Four locations are passed although the edges use only 0 to 2, so location 3 exists but
        // is never reached.
        const std::vector<bool> store = storeLocationsOf(4, edges, 0);
        const Adjacency adjacent = adjacencyOf(4, edges);
        for (const std::vector<int>& cycle : simpleCycles(adjacent, reachedFrom(adjacent, 0))) {
            bool cut = false;
            for (const int l : cycle) {
                cut = cut || store[static_cast<size_t>(l)];
            }
            EXPECT_TRUE(cut) << "cycle from " << cycle.front() << " of length " << cycle.size();
        }
    }
}

} // namespace
