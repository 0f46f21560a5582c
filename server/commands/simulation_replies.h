#ifndef SERVER_COMMANDS_SIMULATION_REPLIES_H
#define SERVER_COMMANDS_SIMULATION_REPLIES_H

#include "engine/step/transition_check.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/state/state_handle.h"
#include "server/protocol/trace_printer.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// The bodies of the simulation replies, computed in full before anything is
// written, so that a failure on the way (a refused deadlock computation, an
// allocation failure) leaves no partial reply behind.

using Transition = std::pair<GlobalState*, ConstEdgeArray>;

// The initial state as "getInitialState" answers it: time passes on it
// unless a process is in an urgent or committed location or an urgent
// synchronisation is enabled; then the invariants of its locations narrow
// it. The state lines, or "." when the invariants fail. Changes the state.
std::string formatInitialState(GlobalState* state, int zoneFormat);

// The body of "getTransitions" after "ok": each transition (its narrowed
// state, its edges, "."), then each deadlocked part of the request's state
// (a state covering one zone of it, then "."), and a final ".". Takes every
// state given (the request's and the transitions') and gives them all back,
// failures included.
std::string formatTransitions(StateHandle state, std::vector<Transition>& transitions,
                              int zoneFormat);

// Reads the rest of a "getSuccessor" request after its state: the edge count
// n, n edges and the end line, and checks the edges as one transition of the
// state ("getSuccessor" gives its state after delay, so that guards that
// hold only once time has passed count as enabled). Raises ProtocolError "Not a transition of the
// current system" when n lies outside 1..processes (before any edge is read) or the edges are not
// one transition of the model, "End of request expected" when the end line
// is missing, and the edge readers' messages. Answers NotEnabled or Enabled
// (with the tuple to replay).
TransitionCheck readSuccessorRequest(std::istream& in, GlobalState* state);

class Job;

// The query block of "modelCheck"; ProtocolError "Protocol violation when
// receiving property" when the input ends inside it.
std::string readQueryText(std::istream& in);

// The body of "modelCheck" after "ok": the verdict line ("T", "F" or "M" for
// the job results 2, 3 and 4; Bug "Internal error" for any other), then "."
// when the job holds no first trace, else its traces as formatTrace writes
// them, replayed through the given simulations.
std::string formatVerdict(const Job& job, const SimulationMaker& makeSimulation);

#endif
