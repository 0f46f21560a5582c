/*
 * Validates a client-given edge set against a state in two passes: cheap structural checks
 * (process count, one edge per process, edges leaving current locations, channel shape) refuse
 * malformed sets, then a full transition enumeration confirms the set is an actual enabled
 * transition and yields its interned tuple. The state is only read.
 */
#include "engine/step/transition_check.h"

#include "engine/step/transition_enumerator.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <algorithm>
#include <vector>

namespace {

TransitionCheck refuse(const char* reason) {
    return TransitionCheck{TransitionStatus::Refused, ConstEdgeArray(), reason};
}

TransitionCheck notEnabled() {
    return TransitionCheck{TransitionStatus::NotEnabled, ConstEdgeArray(), nullptr};
}

// Finds the enumerated tuple holding exactly the given edges.
class TupleFinder : public TransitionReceiver {
  public:
    TupleFinder(Edge* const* edges, int n) : edges(edges), n(n) {}

    // Only the first matching tuple is kept.
    void emit(GlobalState* /*state*/, Edge* const* tuple) override {
        if (!found.isNull()) {
            return;
        }
        int length = 0;
        while (tuple[length] != nullptr) {
            ++length;
        }
        if (length != n) {
            return;
        }
        // Order does not matter: with equal lengths and the given edges in distinct processes,
        // containment of each means the same set of edges.
        for (int k = 0; k < n; ++k) {
            if (std::find(tuple, tuple + length, edges[k]) == tuple + length) {
                return;
            }
        }
        found = ConstEdgeArray::intern(tuple);
    }

    ConstEdgeArray found;

  private:
    Edge* const* edges;
    int n;
};

// The signed channel id of the edge's synchronisation on the state, or
// nothing when it cannot be evaluated.
bool channelOf(Edge* edge, GlobalState* state, int32_t& id) {
    try {
        // A positive id marks a sender, a negative one a receiver of the same channel, 0 an
        // internal edge.
        id = edge->sync->evaluate(state);
        return true;
    } catch (const CannotEvaluateExpression&) {
        return false;
    }
}

} // namespace

TransitionCheck checkTransition(GlobalState* state, Edge* const* edges, int n) {
    System& system = *state->system;
    const int processes = system.getProcessCount();
    if (n < 1 || n > processes) {
        return refuse("Edge count outside the number of processes");
    }
    // Indexed by process, to catch two edges of one process.
    std::vector<bool> seen(static_cast<size_t>(processes), false);
    for (int k = 0; k < n; ++k) {
        const Edge* edge = edges[k];
        if (edge == nullptr || edge->process < 0 || edge->process >= processes) {
            return refuse("Edge of no process");
        }
        if (seen[static_cast<size_t>(edge->process)]) {
            return refuse("Two edges of one process");
        }
        seen[static_cast<size_t>(edge->process)] = true;
        // Edges must leave the location each process is in now.
        if (edge->source != state->getLocation(edge->process)) {
            return refuse("Edge does not leave the current location");
        }
    }
    // Structure: one internal edge, or one sender and receivers of its channel.
    std::vector<int32_t> ids(static_cast<size_t>(n));
    int senders = 0;
    int senderAt = 0;
    for (int k = 0; k < n; ++k) {
        // A synchronisation that fails to evaluate makes the set NotEnabled, not Refused.
        if (!channelOf(edges[k], state, ids[static_cast<size_t>(k)])) {
            return notEnabled();
        }
        if (ids[static_cast<size_t>(k)] > 0) {
            ++senders;
            senderAt = k;
        }
    }
    // Only a lone edge can be internal; any other set needs exactly one sender.
    if (n == 1 && ids[0] == 0) {
        // An internal edge.
    } else {
        if (senders != 1) {
            return refuse("Not one internal edge nor a synchronisation");
        }
        // Valid channel ids run from 1 to ChannelInfo::size().
        const int32_t channel = ids[static_cast<size_t>(senderAt)];
        if (channel > static_cast<int32_t>(ChannelInfo::size())) {
            return refuse("Synchronisation on an unknown channel");
        }
        for (int k = 0; k < n; ++k) {
            // Every non-sender must receive on the sender's channel, e.g. sender 3 with receivers
            // -3.
            if (k != senderAt && ids[static_cast<size_t>(k)] != -channel) {
                return refuse("Receivers do not match the sender's channel");
            }
        }
        // A binary channel needs exactly two edges; a broadcast sender may come with any number of
        // receivers, none included.
        if (!ChannelInfo::byId(channel).broadcast && n != 2) {
            return refuse("A binary synchronisation takes one receiver");
        }
    }
    TransitionEnumerator enumerator;
    // The enumerator is sized for the system before it runs on the state.
    enumerator.size(system);
    TupleFinder finder(edges, n);
    // The enumeration checks data guards and committed locations; only a tuple it emits counts as
    // enabled.
    enumerator.enumerate(state, finder);
    if (finder.found.isNull()) {
        return notEnabled();
    }
    return TransitionCheck{TransitionStatus::Enabled, finder.found, nullptr};
}
