#ifndef DIAGRAMS_PATH_GRAPH_H
#define DIAGRAMS_PATH_GRAPH_H

#include <cstdint>
#include <vector>

#include "zones/dbm.h"

namespace cdd {

// The constraints along one diagram path as a graph over the clocks: an edge
// i -> j of weight b stands for x_i - x_j bounded by b. Edges are added and
// removed like a stack per source vertex; propagate() tells whether the graph
// is still free of negative cycles, incrementally from the queued vertices.
class PathGraph {
  public:
    explicit PathGraph(int clocks);

    void addEdge(int from, int to, RawBound weight);
    void removeLastEdge(int from);
    bool propagate();

  private:
    struct Label {
        int64_t value;
        int64_t strictCount;
    };
    struct Edge {
        int to;
        RawBound weight;
    };

    static Label extend(Label label, RawBound weight);
    static bool better(Label x, Label y);

    bool improves(int from, const Edge& edge) const;
    void enqueue(int v);
    void dequeue(int v);
    int popFront();
    void rebuildQueue();
    void resetForest();
    // Takes f's subtree out of the forest; false when a lies in it.
    bool dismantleSubtree(int f, int a);
    void hangUnder(int f, int a);

    int n_;
    std::vector<int> edgeCount_;
    std::vector<Label> label_;
    std::vector<Edge> edges_;
    std::vector<int> queueNext_;
    std::vector<int> queuePrev_;
    std::vector<bool> inQueue_;
    std::vector<int> threadNext_;
    std::vector<int> threadPrev_;
    std::vector<int> depth_;
};

} // namespace cdd

#endif
