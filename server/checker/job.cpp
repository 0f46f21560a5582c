/*
 * Implements a query job: it keeps the query's record and traces, and fills a caller's block with
 * the model's initial state by copying.
 */
#include "server/checker/job.h"

#include "runtime/state/global_state.h"
#include "server/protocol/server_exceptions.h"

#include <utility>

Job::Job(System* system, int line, int index, QueryKind kind, ZELK::ExprNode formula,
         TCTLExpressionHandle compiled)
    : system(system), line(line), index(index), kind(kind), formula(std::move(formula)),
      compiled(std::move(compiled)) {}

void Job::setTraces(ObjectHandle<Trace> first, ObjectHandle<Trace> second) {
    firstTrace = std::move(first);
    secondTrace = std::move(second);
}

void Job::getInitialState(GlobalState* state) {
    // A temporary taken from the System; it is given back once its contents are in the caller's
    // block.
    GlobalState* initial = system->getInitialState();
    state->copy(initial);
    initial->giveBack();
}

void Job::reportError(const char* message) {
    // Passing the message through "%s" keeps any percent signs in it from being read as format
    // directives.
    throw ProtocolError("%s", message);
}
