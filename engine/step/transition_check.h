#ifndef ENGINE_STEP_TRANSITION_CHECK_H
#define ENGINE_STEP_TRANSITION_CHECK_H

#include "runtime/model/const_edge_array.h"

class Edge;
class GlobalState;

// How a client-given edge tuple stands in a state.
enum class TransitionStatus {
    // Not a transition of the model at all: n outside 1..processCount, a
    // process twice, an edge not leaving its process's current location, or
    // not one internal edge nor a sender with receivers of its channel in
    // other processes (a binary channel takes exactly one receiver).
    Refused,
    // A well-formed tuple that is not (a permutation of) a transition the
    // transition filters enumerate for the state.
    NotEnabled,
    // Enabled; tuple is the enumerated (interned) tuple, to be replayed.
    Enabled,
};

struct TransitionCheck {
    TransitionStatus status;
    // The enumerated tuple when Enabled, else null.
    ConstEdgeArray tuple;
    // Why a tuple was refused (a literal text), else null.
    const char* reason;
};

// Checks n client-given edges against the state, data guards and committed
// locations included (clock guards are left to the successor computation).
// The state is not changed. Synchronisations that cannot be evaluated make
// the tuple NotEnabled.
TransitionCheck checkTransition(GlobalState* state, Edge* const* edges, int n);

#endif
