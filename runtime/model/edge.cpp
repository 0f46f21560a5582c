/*
 * Stores an edge's compiled parts through setters and evaluates them on a state. Guard failures
 * become false after an optional report, while update failures propagate to the caller.
 */
#include "runtime/model/edge.h"

#include <utility>

#include "runtime/model/diagnostics.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/model_visitor.h"

#include <ostream>

Edge::Edge() = default;

Edge::~Edge() = default;

void Edge::accept(ModelVisitor& visitor) {
    visitor.visitEdge(*this);
}

void Edge::setProcess(Process* process) {
    owner = process;
}

void Edge::setSynchronisation(ExpressionHandle expression, const std::set<int>& ids,
                              const std::string& text) {
    // Replaces any earlier channel set rather than merging, unlike addAssignedClocks.
    sync = std::move(expression);
    channelIds = ids;
    syncText = text;
}

void Edge::setGuard(ExpressionHandle data, TCTLExpressionHandle clock, const std::string& text) {
    dataGuard = std::move(data);
    clockGuard = std::move(clock);
    guardText = text;
}

void Edge::setUpdate(ExpressionHandle expression, const std::string& text) {
    update = std::move(expression);
    updateText = text;
}

void Edge::addAssignedClocks(const std::set<int>& clocks) {
    // Repeated calls accumulate, and a clock already present is kept once.
    assignedClocks.insert(clocks.begin(), clocks.end());
}

bool Edge::evaluateDataGuard(PublicState* state) const {
    try {
        return dataGuard->evaluate(state) != 0;
    } catch (const CannotEvaluateExpression& failure) {
        reportEvaluationFailure("Cannot evaluate guard: ", failure);
        return false;
    }
}

bool Edge::applyClockGuard(PublicState* state) const {
    try {
        return clockGuard->evaluate(state);
    } catch (const CannotEvaluateExpression& failure) {
        reportEvaluationFailure("Cannot evaluate guard: ", failure);
        return false;
    }
}

void Edge::applyUpdate(PublicState* state) const {
    // A null handle stands for an edge without an update, and the state is left unchanged.
    if (update) {
        update->evaluate(state);
    }
}

void Edge::writeProtocol(std::ostream& out) const {
    // Example: the first edge (index 0) of process 2 writes "2 1".
    out << process << ' ' << index + 1 << '\n';
}
