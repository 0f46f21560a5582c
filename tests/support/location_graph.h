#ifndef TESTS_SUPPORT_LOCATION_GRAPH_H
#define TESTS_SUPPORT_LOCATION_GRAPH_H

// Location graphs of one process for the store-location tests: edges with
// signed channel ids (negative receives, positive sends), random graphs drawn
// from a seed, and the store bits the runtime's analysis gives a graph. Call
// with the process-wide tables reset and the channels the ids name declared.

#include "tests/support/model_network.h"

#include <random>
#include <set>
#include <vector>

namespace location_graph {

// An edge of a test graph: source, target and its signed channel ids.
struct GraphEdge {
    int source;
    int target;
    std::vector<int> ids;
};

struct Graph {
    int n;
    std::vector<GraphEdge> edges;
    int initial;
};

// One process over n locations and the edges, started at initial and
// analysed; answers its store bits.
inline std::vector<bool> storeLocationsOf(int n, const std::vector<GraphEdge>& edges,
                                          int initial = 0) {
    fixture::Network network({n});
    for (const GraphEdge& e : edges) {
        Edge* edge = network.addEdge(0, e.source, e.target);
        edge->channelIds = std::set<int>(e.ids.begin(), e.ids.end());
    }
    network.processes[0]->initial = network.location(0, initial);
    network.finish();
    network.system->analyseProcesses();
    return network.processes[0]->storeLocations;
}

// A graph of 1..maxLocations locations and fewer than 2n + edgeSlack edges
// between random locations, each with one of the id choices, and a random
// initial location.
inline Graph randomGraph(std::mt19937& random, int maxLocations, int edgeSlack,
                         const std::vector<std::vector<int>>& idChoices) {
    Graph graph;
    const int n = 1 + static_cast<int>(random() % maxLocations);
    const int m = static_cast<int>(random() % (2 * n + edgeSlack));
    for (int k = 0; k < m; ++k) {
        graph.edges.push_back({static_cast<int>(random() % n), static_cast<int>(random() % n),
                               idChoices[random() % idChoices.size()]});
    }
    graph.n = n;
    graph.initial = static_cast<int>(random() % n);
    return graph;
}

} // namespace location_graph

#endif
