#ifndef SERVER_PROTOCOL_STATE_READER_H
#define SERVER_PROTOCOL_STATE_READER_H

#include <iosfwd>

class Edge;
class GlobalState;
class System;

// Readers of the state and edge lines of a request. Every failure is a
// ProtocolError; reading stops at the failing line.

// Two lines: the process index p and the edge number e within the process,
// counted from 1. "Edge inconsistent with current system" unless p names a
// process and e one of its edges.
Edge* readEdge(std::istream& in, const System& system);

// Fills a state block of the active model from the state lines: the
// locations (by index within each process) and ".", constraint groups
// (row, column, wire bound, ".") and ".", the integer values and ".". The zone
// starts as the universe; each constraint tightens its entry (a looser bound
// than the one there changes nothing), then the zone is closed. Meta values
// start at their initial values, the trace index at -1, the store flag at 1.
// Messages: "Bad control state", "State inconsistent with current system",
// "No terminating . after control state", "Bad constraint" (a negative
// index, or a bound that is neither unbounded nor within the clock-constant
// limit), "No terminating . after constraint", "Empty zone",
// "No terminating . after integer assignment", "Bad integer value".
void readState(std::istream& in, GlobalState* state);

#endif
