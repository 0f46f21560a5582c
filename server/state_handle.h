#ifndef SERVER_STATE_HANDLE_H
#define SERVER_STATE_HANDLE_H

#include "runtime/global_state.h"

#include <memory>

// Gives a state back to its System.
struct StateReleaser {
    void operator()(GlobalState* state) const { state->release(); }
};

// A state a handler holds: back to its System on every exit, failures
// included, unless taken out with release().
using StateHandle = std::unique_ptr<GlobalState, StateReleaser>;

#endif
