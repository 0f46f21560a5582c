#ifndef SERVER_PROTOCOL_TRACE_PRINTER_H
#define SERVER_PROTOCOL_TRACE_PRINTER_H

#include "engine/search/trace_simulation.h"
#include "engine/trace/trace.h"
#include "foundation/object.h"

#include <functional>
#include <string>

// Makes the simulation that replays a trace from the start state of the
// search that found it.
using SimulationMaker = std::function<ObjectHandle<TraceSimulation>(ObjectHandle<Trace>)>;

// The lines of a job's two traces, replayed together: the number of
// transitions of each, then per step the state reached (minimal form) with
// the edges of the transition that led to it and ".", and a final ".". The
// text is made in full before anything is written, so a failure leaves no
// partial reply. Raises Bug "Trace cannot be replayed" when a step leaves no
// state. A null trace counts as empty.
std::string formatTrace(const ObjectHandle<Trace>& first, const ObjectHandle<Trace>& second,
                        const SimulationMaker& makeSimulation);

#endif
