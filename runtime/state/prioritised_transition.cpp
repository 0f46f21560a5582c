/*
 * Copies a null-terminated edge tuple to the heap for priority resolution, checks its clock guards
 * on a state and orders tuples by priority.
 */
#include "runtime/state/prioritised_transition.h"

#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"

#include <cstring>

PrioritisedTransition::PrioritisedTransition(Edge* const* tuple) {
    // n counts the entries with the null terminator: for {e1, e2, null} the loop stops at n = 3,
    // so the copy is null-terminated too.
    size_t n = 1;
    while (tuple[n - 1] != nullptr) {
        ++n;
    }
    edges = new Edge*[n];
    std::memcpy(edges, tuple, sizeof(Edge*) * n);
}

void PrioritisedTransition::giveBack() {
    // Only this object's pointer is cleared; other copies still hold the freed array.
    delete[] edges;
    edges = nullptr;
}

bool PrioritisedTransition::applyClockGuards(GlobalState* state) const {
    try {
        for (Edge** e = edges; *e != nullptr; ++e) {
            if (!(*e)->clockGuard->evaluate(state)) {
                return false;
            }
        }
    } catch (const CannotEvaluateExpression&) {
        // An expression that cannot be evaluated counts as a failed guard.
        return false;
    }
    return true;
}

bool PrioritisedTransition::higherPriority(const PrioritisedTransition& a,
                                           const PrioritisedTransition& b) {
    return a.priority > b.priority;
}
