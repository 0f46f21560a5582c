#ifndef SERVER_PROTOCOL_STATE_PRINTER_H
#define SERVER_PROTOCOL_STATE_PRINTER_H

#include "runtime/model/const_edge_array.h"

#include <iosfwd>
#include <utility>

class GlobalState;

// zoneFormat: 0 writes zones in full form, 1 in minimal form.
inline constexpr int FULL_ZONE_FORMAT = 0;
inline constexpr int MINIMAL_ZONE_FORMAT = 1;

// Writes the state lines in the given zone format; Bug "Invalid zone format"
// for another value.
void printState(std::ostream& out, const GlobalState* state, int zoneFormat);

// Writes a transition: its state, the line of each edge of its tuple and ".".
void printTransition(std::ostream& out, const std::pair<GlobalState*, ConstEdgeArray>& transition,
                     int zoneFormat);

#endif
