/*
 * Writes states and transitions as protocol lines. The zone format is checked before anything is
 * written, so a bad format leaves the output untouched.
 */
#include "server/protocol/state_printer.h"

#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"

#include <ostream>

void printState(std::ostream& out, const GlobalState* state, int zoneFormat) {
    if (zoneFormat != FULL_ZONE_FORMAT && zoneFormat != MINIMAL_ZONE_FORMAT) {
        throw Bug("Invalid zone format");
    }
    state->writeProtocol(out, zoneFormat == MINIMAL_ZONE_FORMAT);
}

void printTransition(std::ostream& out, const std::pair<GlobalState*, ConstEdgeArray>& transition,
                     int zoneFormat) {
    printState(out, transition.first, zoneFormat);
    // The edge array ends with a null pointer, so an empty tuple writes only the state and ".".
    for (Edge* const* edge = transition.second.get(); *edge != nullptr; ++edge) {
        (*edge)->writeProtocol(out);
    }
    out << ".\n";
}
