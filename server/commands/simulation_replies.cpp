/*
 * Builds the full text of the simulation and model-check replies in a ReplyText or string before
 * anything reaches the output. The initial state is delayed when time may pass and is then checked
 * against its invariants. Transitions are printed together with the states that the deadlock
 * expression leaves in the list. Successor requests are read and checked as one transition, and
 * verdicts map job results to one letter plus traces. The two holder structs give their states
 * back in their destructors, so a throw part-way returns every state taken.
 */
#include "server/commands/simulation_replies.h"
#include "server/protocol/reply_text.h"

#include "engine/deadlock/deadlock_expr.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/system.h"
#include "server/checker/job.h"
#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"
#include "server/protocol/state_printer.h"
#include "server/protocol/state_reader.h"

#include <list>
#include <sstream>

namespace {

// States held in a list: all given back when the list goes.
struct StateList {
    std::list<GlobalState*> states;
    ~StateList() {
        for (GlobalState* state : states) {
            state->giveBack();
        }
    }
};

// The transitions' states: all given back when the holder goes.
struct TransitionStates {
    std::vector<Transition>& transitions;
    ~TransitionStates() {
        for (Transition& transition : transitions) {
            transition.first->giveBack();
        }
        transitions.clear();
    }
};

// True only when no process sits in an urgent location, none is committed and no urgent
// synchronisation is enabled.
bool timeMayPass(const System& system, GlobalState* state) {
    return !system.inUrgentLocation(state) && system.countCommitted(state) == 0 &&
           !system.hasEnabledUrgentSync(state);
}

} // namespace

std::string formatInitialState(GlobalState* state, int zoneFormat) {
    const System& system = *state->system;
    if (timeMayPass(system, state)) {
        state->delay();
    }
    if (!system.checkInvariants(state)) {
        return ".\n";
    }
    ReplyText text;
    printState(text, state, zoneFormat);
    return text.str();
}

std::string formatTransitions(StateHandle state, std::vector<Transition>& transitions,
                              int zoneFormat) {
    // Declared first so that it is destroyed last: locals go in reverse order, so the request's
    // state list is given back before the transitions' states.
    TransitionStates held{transitions};
    StateList deadlocked;
    System& system = *state->system;
    // The handle gives the state up to the list, whose destructor gives it back; restrictStates
    // then works on that list, and whatever it leaves there is printed below.
    deadlocked.states.push_back(state.take());
    CDDDeadlockExpr deadlock(system);
    deadlock.restrictStates(deadlocked.states);

    ReplyText text;
    for (const Transition& transition : transitions) {
        printTransition(text, transition, zoneFormat);
    }
    for (const GlobalState* part : deadlocked.states) {
        printState(text, part, zoneFormat);
        text << ".\n";
    }
    text << ".\n";
    return text.str();
}

TransitionCheck readSuccessorRequest(std::istream& in, GlobalState* state) {
    const System& system = *state->system;
    int count = readInt(readRequestLine(in));
    if (count < 1 || count > system.getProcessCount()) {
        throw ProtocolError("Not a transition of the current system");
    }
    std::vector<Edge*> edges;
    for (int k = 0; k < count; ++k) {
        edges.push_back(readEdge(in, system));
    }
    if (!isEndLine(readRequestLine(in))) {
        throw ProtocolError("End of request expected");
    }
    // The edge array is null-terminated for checkTransition, which is also given the count.
    edges.push_back(nullptr);
    TransitionCheck check = checkTransition(state, edges.data(), count);
    if (check.status == TransitionStatus::Refused) {
        throw ProtocolError("Not a transition of the current system");
    }
    return check;
}

std::string readQueryText(std::istream& in) {
    std::string text;
    if (!readBlock(in, text)) {
        throw ProtocolError("Protocol violation when receiving property");
    }
    return text;
}

std::string formatVerdict(const Job& job, const SimulationMaker& makeSimulation) {
    std::string text;
    switch (job.getResult()) {
    case JobResult::Satisfied:
        text = "T\n";
        break;
    case JobResult::NotSatisfied:
        text = "F\n";
        break;
    case JobResult::Maybe:
        text = "M\n";
        break;
    case JobResult::None:
    case JobResult::Running:
        throw Bug("Internal error");
    }
    // A code outside the enumeration.
    if (text.empty()) {
        throw Bug("Internal error");
    }
    // Without a first trace only the closing "." follows the verdict; the second trace is passed
    // along only when a first one exists.
    if (job.getFirstTrace().isNull()) {
        return text + ".\n";
    }
    return text + formatTrace(job.getFirstTrace(), job.getSecondTrace(), makeSimulation);
}
