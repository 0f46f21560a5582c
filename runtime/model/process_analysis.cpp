#include "runtime/model/channel_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/process.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The analysis of a complete process: urgent masks and lists per location,
// and the store locations, a set of locations that cuts every cycle of the
// location graph reachable from the initial location. A search with
// state-space reduction stores only states in which a moved process lands on
// one of its store locations; a cycle without one would be walked forever.
//
// The graph is kept as marks per location by target (sorted by target), not
// as an n x n matrix: marks 1 (a sending edge) over 3 (an edge without
// synchronisation) over 2 (receiving edges only), 0 for no edge. Both walks
// are depth-first searches with explicit stacks, targets in increasing order.
//
// The first walk closes one cycle per edge back onto the path and marks it
// only when it holds no store location yet and does not merely receive. That
// leaves cycles uncut which share a closing edge with a cycle already cut, or
// which the walk never closes because they run through a location visited
// before. The second walk cuts whatever is left: the targets of its back edges
// in the graph without the store locations (self-loops included).

namespace {

enum Mark : uint8_t { NO_EDGE = 0, SENDING = 1, RECEIVING = 2, UNSYNCHRONISED = 3 };

using Targets = std::vector<std::pair<int, uint8_t>>;

uint8_t markOf(const Targets& targets, int t) {
    const auto found = std::lower_bound(
        targets.begin(), targets.end(), t,
        [](const std::pair<int, uint8_t>& entry, int target) { return entry.first < target; });
    return found != targets.end() && found->first == t ? found->second
                                                       : static_cast<uint8_t>(NO_EDGE);
}

void mark(Targets& targets, int t, const Edge& e) {
    auto found = std::lower_bound(
        targets.begin(), targets.end(), t,
        [](const std::pair<int, uint8_t>& entry, int target) { return entry.first < target; });
    if (found == targets.end() || found->first != t) {
        found = targets.insert(found, {t, NO_EDGE});
    }
    uint8_t& m = found->second;
    if (e.channelIds.empty()) {
        if (m != SENDING) {
            m = UNSYNCHRONISED;
        }
    } else if (*e.channelIds.begin() < 1) {
        if (m == NO_EDGE) {
            m = RECEIVING;
        }
    } else {
        m = SENDING;
    }
}

void enterUrgentChannels(ControlState& source, Edge* e) {
    bool anyBroadcast = false;
    bool anyUrgent = false;
    for (const int c : e->channelIds) {
        const ChannelEntry& channel = ChannelInfo::byId(c < 0 ? -c : c);
        anyBroadcast = anyBroadcast || channel.broadcast;
        anyUrgent = anyUrgent || channel.urgent;
        if (!channel.broadcast && channel.urgent) {
            if (c < 0) {
                source.urgentMask.addInput(static_cast<uint32_t>(-c - 1));
            } else if (c > 0) {
                source.urgentMask.addOutput(static_cast<uint32_t>(c - 1));
            }
        }
    }
    if (!anyUrgent) {
        return;
    }
    if (!anyBroadcast) {
        source.urgentBinaryEdges.push_back(e);
    } else if (*e->channelIds.begin() >= 1) {
        source.urgentBroadcastSends.push_back(e);
    }
}

// The store-location walk over the marks, from the initial location.
class StoreLocationWalk {
  public:
    StoreLocationWalk(const std::vector<Targets>& graph, std::vector<bool>& store)
        : graph(graph), store(store), visited(graph.size(), false), pathPosition(graph.size(), -1) {
    }

    void run(int initial) {
        push(initial);
        enter(initial);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const Targets& targets = graph[static_cast<size_t>(frame.location)];
            if (frame.next == targets.size()) {
                frames.pop_back();
                if (!frames.empty()) {
                    pop(); // the target this frame was entered for
                }
                continue;
            }
            const int t = targets[frame.next++].first;
            if (t == frame.location) {
                continue;
            }
            const int earlier = pathPosition[static_cast<size_t>(t)];
            push(t);
            if (earlier < 0) {
                enter(t);
            } else {
                closeCycle(static_cast<size_t>(earlier));
                pop();
            }
        }
    }

  private:
    struct Frame {
        int location;
        size_t next;
    };

    // Visits a location: marks it and opens its frame, unless it was visited.
    void enter(int location) {
        const size_t l = static_cast<size_t>(location);
        if (visited[l]) {
            // Nothing to walk: the caller's push is undone at once.
            if (!frames.empty()) {
                pop();
            }
            return;
        }
        visited[l] = true;
        const uint8_t self = markOf(graph[l], location);
        if (self == SENDING || self == UNSYNCHRONISED) {
            store[l] = true;
        }
        frames.push_back(Frame{location, 0});
    }

    // The cycle from path[earlier] to the new front (the same location).
    void closeCycle(size_t earlier) {
        bool sends = false;
        bool receives = false;
        bool stored = false;
        for (size_t k = earlier; k + 1 < path.size(); ++k) {
            const int a = path[k];
            const int b = path[k + 1];
            const uint8_t m = markOf(graph[static_cast<size_t>(a)], b);
            sends = sends || m == SENDING;
            receives = receives || m == RECEIVING;
            stored = stored || store[static_cast<size_t>(b)];
        }
        if (!stored && !(receives && !sends)) {
            store[static_cast<size_t>(path.back())] = true;
        }
    }

    void push(int location) {
        const size_t l = static_cast<size_t>(location);
        if (pathPosition[l] < 0) {
            pathPosition[l] = static_cast<int>(path.size());
        }
        path.push_back(location);
    }

    void pop() {
        const size_t l = static_cast<size_t>(path.back());
        if (pathPosition[l] == static_cast<int>(path.size()) - 1) {
            pathPosition[l] = -1;
        }
        path.pop_back();
    }

    const std::vector<Targets>& graph;
    std::vector<bool>& store;
    std::vector<bool> visited;
    // The first position of each location on the path, -1 when absent.
    std::vector<int> pathPosition;
    // From the initial location (index 0) to the current front (the back).
    std::vector<int> path;
    std::vector<Frame> frames;
};

// Makes the reachable part of the graph without the store locations acyclic
// by adding the target of every back edge of a depth-first search over it.
// Every reachable location outside the store locations is a root in turn
// (the initial location first), so parts reached only through store
// locations are walked too.
class CycleCutWalk {
  public:
    CycleCutWalk(const std::vector<Targets>& graph, std::vector<bool>& store)
        : graph(graph), store(store), colour(graph.size(), WHITE) {}

    void run(int initial) {
        const std::vector<int> reachable = reachableFrom(initial);
        for (const int root : reachable) {
            if (colour[static_cast<size_t>(root)] == WHITE && !store[static_cast<size_t>(root)]) {
                walkFrom(root);
            }
        }
    }

  private:
    enum Colour : uint8_t { WHITE, ON_PATH, DONE };

    struct Frame {
        int location;
        size_t next;
    };

    // The initial location, then every other location it reaches, in
    // increasing order.
    std::vector<int> reachableFrom(int initial) const {
        std::vector<bool> seen(graph.size(), false);
        std::vector<int> work{initial};
        seen[static_cast<size_t>(initial)] = true;
        while (!work.empty()) {
            const int l = work.back();
            work.pop_back();
            for (const auto& [t, m] : graph[static_cast<size_t>(l)]) {
                if (!seen[static_cast<size_t>(t)]) {
                    seen[static_cast<size_t>(t)] = true;
                    work.push_back(t);
                }
            }
        }
        std::vector<int> order{initial};
        for (size_t l = 0; l < graph.size(); ++l) {
            if (seen[l] && static_cast<int>(l) != initial) {
                order.push_back(static_cast<int>(l));
            }
        }
        return order;
    }

    void walkFrom(int root) {
        colour[static_cast<size_t>(root)] = ON_PATH;
        frames.push_back(Frame{root, 0});
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const Targets& targets = graph[static_cast<size_t>(frame.location)];
            if (frame.next == targets.size()) {
                colour[static_cast<size_t>(frame.location)] = DONE;
                frames.pop_back();
                continue;
            }
            const size_t t = static_cast<size_t>(targets[frame.next++].first);
            if (store[t]) {
                continue;
            }
            if (colour[t] == ON_PATH) {
                store[t] = true; // a back edge: its target cuts the cycle it closes
            } else if (colour[t] == WHITE) {
                colour[t] = ON_PATH;
                frames.push_back(Frame{static_cast<int>(t), 0});
            }
        }
    }

    const std::vector<Targets>& graph;
    std::vector<bool>& store;
    std::vector<Colour> colour;
    std::vector<Frame> frames;
};

} // namespace

void Process::analyse() {
    for (ControlState* location : locations) {
        if (location != nullptr) {
            location->resizeSyncMasks();
        }
    }
    std::vector<Targets> graph(locations.size());
    for (EdgeHandle& handle : edges) {
        Edge* e = handle.get();
        const int s = e->source->localIndex;
        const int t = e->target->localIndex;
        e->setProcess(this);
        addOutgoingEdge(s, e);
        addIncomingEdge(t, e);
        mark(graph[static_cast<size_t>(s)], t, *e);
        enterUrgentChannels(*e->source, e);
    }
    if (initial != nullptr) {
        StoreLocationWalk(graph, storeLocations).run(initial->localIndex);
        CycleCutWalk(graph, storeLocations).run(initial->localIndex);
    }
}
