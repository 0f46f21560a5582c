/*
 * Keeps the clock difference constraints of one diagram path as a weighted graph and checks
 * incrementally, in the manner of Bellman-Ford, that they form no infeasible cycle. Edges live in
 * a fixed block of n - 1 slots per source vertex. A queue of vertices whose out-edges may still
 * lower a label drives propagate(), and a threaded forest records which label was derived from
 * which. addEdge queues its source only when the new edge improves the target, so each run starts
 * from the vertices changed since the last one.
 */
#include "diagrams/path_graph.h"

#include <cassert>
#include <cstddef>

namespace cdd {

// Every label starts at {0, 0}, as if a zero edge led from a virtual source to each clock; index
// n_ is the head of the queue list.
PathGraph::PathGraph(int clocks)
    : n_(clocks), edgeCount_(clocks, 0), label_(clocks, Label{0, 0}),
      edges_(clocks > 1 ? clocks * (clocks - 1) : 0), queueNext_(clocks + 1, clocks),
      queuePrev_(clocks + 1, clocks), inQueue_(clocks), threadNext_(clocks + 1, clocks),
      threadPrev_(clocks + 1, clocks), depth_(clocks + 1, 0) {}

PathGraph::Label PathGraph::extend(Label label, RawBound weight) {
    // The constant added is weight >> 1, and only an even weight counts as strict: weights 7 and 6
    // both add 3, but only 6 raises strictCount.
    return Label{label.value + (weight >> 1), label.strictCount + ((weight & 1) == 0 ? 1 : 0)};
}

// A smaller constant is better; for equal constants, more strict bounds are.
bool PathGraph::better(Label x, Label y) {
    // Because of this tie-break, a cycle of constant 0 that contains a strict bound also keeps
    // improving, so it is caught like a negative one.
    return x.value < y.value || (x.value == y.value && x.strictCount > y.strictCount);
}

bool PathGraph::improves(int from, const Edge& edge) const {
    return better(extend(label_[from], edge.weight), label_[edge.to]);
}

void PathGraph::enqueue(int v) {
    int last = queuePrev_[n_];
    queueNext_[last] = v;
    queuePrev_[v] = last;
    queueNext_[v] = n_;
    queuePrev_[n_] = v;
    inQueue_[v] = true;
}

void PathGraph::dequeue(int v) {
    int next = queueNext_[v];
    int prev = queuePrev_[v];
    queueNext_[prev] = next;
    queuePrev_[next] = prev;
    inQueue_[v] = false;
}

int PathGraph::popFront() {
    int v = queueNext_[n_];
    dequeue(v);
    return v;
}

void PathGraph::addEdge(int from, int to, RawBound weight) {
    assert(from != to && edgeCount_[from] < n_ - 1);
    Edge edge{to, weight};
    // Vertex v's edges start at slot v * (n_ - 1): with 4 clocks, vertex 2's third edge lands in
    // slot 2 * 3 + 2 = 8.
    int slot = from * (n_ - 1) + edgeCount_[from]++;
    edges_[slot] = edge;
    if (!inQueue_[from] && improves(from, edge)) {
        enqueue(from);
    }
}

void PathGraph::removeLastEdge(int from) {
    assert(edgeCount_[from] > 0);
    edgeCount_[from] -= 1;
}

// Called after a failed propagate(), whose dismantling had dequeued vertices part way; every
// vertex with an edge that still improves its target is queued again.
void PathGraph::rebuildQueue() {
    queueNext_[n_] = n_;
    queuePrev_[n_] = n_;
    for (int v = 0; v < n_; ++v) {
        inQueue_[v] = false;
    }
    for (int v = 0; v < n_; ++v) {
        const Edge* first = &edges_[v * (n_ - 1)];
        for (int k = 0; k < edgeCount_[v]; ++k) {
            if (improves(v, first[k])) {
                enqueue(v);
                break;
            }
        }
    }
}

// Every vertex starts outside any tree: its thread links lead to the head.
void PathGraph::resetForest() {
    for (int v = 0; v <= n_; ++v) {
        threadNext_[v] = n_;
        threadPrev_[v] = n_;
        depth_[v] = 0;
    }
}

bool PathGraph::dismantleSubtree(int f, int a) {
    int fDepth = depth_[f];
    int x = threadNext_[f];
    // The thread is a preorder, so f's subtree is the run of vertices after f that lie deeper than
    // f; each is dequeued, since its label came through f's old label.
    while (x != n_ && depth_[x] > fDepth) {
        if (x == a) {
            return false;
        }
        if (inQueue_[x]) {
            dequeue(x);
        }
        int next = threadNext_[x];
        threadNext_[x] = n_;
        threadPrev_[x] = n_;
        depth_[x] = 0;
        x = next;
    }
    threadNext_[f] = x;
    if (x != n_) {
        threadPrev_[x] = f;
    }
    return true;
}

void PathGraph::hangUnder(int f, int a) {
    // With its subtree gone f is a leaf; it is unlinked from its old place and spliced in right
    // after a, one level below it.
    int prev = threadPrev_[f];
    int next = threadNext_[f];
    if (prev != n_) {
        threadNext_[prev] = next;
    }
    if (next != n_) {
        threadPrev_[next] = prev;
    }
    int after = threadNext_[a];
    threadNext_[f] = after;
    threadPrev_[f] = a;
    threadNext_[a] = f;
    if (after != n_) {
        threadPrev_[after] = f;
    }
    depth_[f] = depth_[a] + 1;
}

// Bellman-Ford with subtree disassembly: a vertex whose label improves loses
// its subtree of the shortest-path forest; meeting the scanned vertex in that
// subtree proves a negative cycle.
bool PathGraph::propagate() {
    // The forest covers only this run's improvements, so each call starts from single-vertex
    // trees.
    resetForest();
    while (queueNext_[n_] != n_) {
        int a = popFront();
        const Edge* first = &edges_[a * (n_ - 1)];
        for (int k = 0; k < edgeCount_[a]; ++k) {
            const Edge& edge = first[k];
            if (!improves(a, edge)) {
                continue;
            }
            int f = edge.to;
            label_[f] = extend(label_[a], edge.weight);
            // Finding a in f's subtree means a's label came through f and now lowers f again,
            // which closes an infeasible cycle.
            if (!dismantleSubtree(f, a)) {
                rebuildQueue();
                return false;
            }
            hangUnder(f, a);
            if (!inQueue_[f]) {
                enqueue(f);
            }
        }
    }
    return true;
}

} // namespace cdd
