/*
 * Turns the state and edge lines of a request into runtime objects of the active model. readState
 * fills a state block in wire order (locations, zone, integers), each part closed by its own "."
 * line, and readEdge resolves a process index and an edge number. The helpers read one line per
 * value and check indices against the System and the zone's dimension. They stop at the first bad
 * line, leaving in the state whatever was written before it.
 */
#include "server/protocol/state_reader.h"

#include "runtime/model/clock_info.h"
#include "runtime/model/edge.h"
#include "runtime/model/limits.h"
#include "runtime/model/process.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"
#include "zones/dbm.h"

#include <istream>
#include <string>

namespace {

int readIntLine(std::istream& in) {
    return readInt(readRequestLine(in));
}

// The line is consumed even when it is not ".".
void expectEndLine(std::istream& in, const char* message) {
    if (!isEndLine(readRequestLine(in))) {
        throw ProtocolError("%s", message);
    }
}

void readLocations(std::istream& in, GlobalState* state) {
    const System& system = *state->system;
    for (int p = 0; p < system.getProcessCount(); ++p) {
        // There is one line per process, in process order; the index picks the location from that
        // process's own table.
        int location = readIntLine(in);
        if (location < 0) {
            throw ProtocolError("Bad control state");
        }
        Process* process = system.getProcess(p);
        if (location >= process->getLocationCount()) {
            throw ProtocolError("State inconsistent with current system");
        }
        state->locations()[p] = process->locations[static_cast<size_t>(location)];
    }
    expectEndLine(in, "No terminating . after control state");
}

uint32_t readClockIndex(std::istream& in, uint32_t dim) {
    int index = readIntLine(in);
    if (index < 0) {
        throw ProtocolError("Bad constraint");
    }
    if (static_cast<uint32_t>(index) >= dim) {
        throw ProtocolError("State inconsistent with current system");
    }
    return static_cast<uint32_t>(index);
}

// The wire bound is the raw bound with its lowest bit inverted.
RawBound readBound(std::istream& in) {
    // For example, a wire value of 5 becomes raw 4 and a wire value of 4 becomes 5. The constant
    // check is skipped for the unbounded bound.
    RawBound raw = readIntLine(in) ^ 1;
    int32_t constant = boundConstant(raw);
    if (raw != BOUND_INFINITY &&
        (constant > MAX_CLOCK_CONSTANT || constant < -MAX_CLOCK_CONSTANT)) {
        throw ProtocolError("Bad constraint");
    }
    return raw;
}

void readZone(std::istream& in, region* zone) {
    dbmInitUniverse(zone->matrix(), zone->dim);
    for (;;) {
        std::string line = readRequestLine(in);
        if (isEndLine(line)) {
            break;
        }
        // The row index is parsed from the line already read, because that line first had to be
        // tested for the closing ".".
        int first = readInt(line);
        if (first < 0) {
            throw ProtocolError("Bad constraint");
        }
        if (static_cast<uint32_t>(first) >= zone->dim) {
            throw ProtocolError("State inconsistent with current system");
        }
        uint32_t i = static_cast<uint32_t>(first);
        uint32_t j = readClockIndex(in, zone->dim);
        RawBound bound = readBound(in);
        expectEndLine(in, "No terminating . after constraint");
        // Keeping the smaller raw bound makes the result independent of constraint order: 10 and
        // then 20 on one entry leaves 10.
        if (bound < zone->at(i, j)) {
            zone->at(i, j) = bound;
        }
    }
    if (!dbmComputeClosure(zone->matrix(), zone->dim)) {
        throw ProtocolError("Empty zone");
    }
}

void readIntegers(std::istream& in, GlobalState* state) {
    int32_t* values = state->getIntegers();
    for (const VariableEntry& entry : integerVariables.entries()) {
        // Values are stored at each entry's index, one line per entry in table order, and any int
        // is accepted.
        values[entry.index] = readIntLine(in);
    }
    expectEndLine(in, "No terminating . after integer assignment");
}

} // namespace

Edge* readEdge(std::istream& in, const System& system) {
    int process = readIntLine(in);
    int number = readIntLine(in);
    // Both lines are consumed before either is checked. Edge numbers count from 1, so e = 1
    // selects edges[0].
    if (process < 0 || process >= system.getProcessCount()) {
        throw ProtocolError("Edge inconsistent with current system");
    }
    const std::vector<EdgeHandle>& edges = system.getProcess(process)->getEdges();
    if (number < 1 || static_cast<size_t>(number) > edges.size()) {
        throw ProtocolError("Edge inconsistent with current system");
    }
    return edges[static_cast<size_t>(number) - 1].get();
}

void readState(std::istream& in, GlobalState* state) {
    // A recycled block keeps what its last user left: every part is written.
    IntVector::setInitialValues(state->metas, metaVariables);
    state->traceIndex = -1;
    state->storeFlag = 1;
    // The reads follow wire order; a failure leaves the later parts as the recycled block held
    // them.
    readLocations(in, state);
    readZone(in, state->zone);
    readIntegers(in, state);
}
