/*
 * Builds a job's trace reply in memory. The two traces are counted and joined, the joined trace is
 * replayed through the simulation from makeSimulation, and each reached state is written with its
 * edges. Nothing reaches the real output until the text is complete.
 */
#include "server/protocol/trace_printer.h"
#include "server/protocol/reply_text.h"

#include "engine/trace/concat_trace.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"

#include <sstream>

namespace {

// A null handle counts as a trace of zero transitions.
int sizeOf(const ObjectHandle<Trace>& trace) {
    return trace.isNull() ? 0 : trace->size();
}

// When either trace is null the other is returned as it is, so two null traces give a null handle
// and no replay: the reply is then "0\n0\n.\n".
ObjectHandle<Trace> join(const ObjectHandle<Trace>& first, const ObjectHandle<Trace>& second) {
    if (first.isNull()) {
        return second;
    }
    if (second.isNull()) {
        return first;
    }
    return concatTraces(first, second);
}

} // namespace

std::string formatTrace(const ObjectHandle<Trace>& first, const ObjectHandle<Trace>& second,
                        const SimulationMaker& makeSimulation) {
    ReplyText text;
    text << sizeOf(first) << '\n' << sizeOf(second) << '\n';
    ObjectHandle<Trace> whole = join(first, second);
    if (!whole.isNull()) {
        ObjectHandle<TraceSimulation> simulation = makeSimulation(whole);
        while (!simulation->atEnd()) {
            // step() returns the edges of the transition, and getState then gives the state that
            // transition reached.
            ConstEdgeArray transition = simulation->step();
            const GlobalState* reached = simulation->getState();
            if (reached == nullptr) {
                throw Bug("Trace cannot be replayed");
            }
            reached->writeProtocol(text, true);
            for (Edge* const* edge = transition.get(); *edge != nullptr; ++edge) {
                (*edge)->writeProtocol(text);
            }
            text << ".\n";
        }
    }
    text << ".\n";
    return text.str();
}
