/*
 * Supplies the default list operations for formulas: filtering a state list by evaluation, and a
 * normal form of one conjunction.
 */
#include "runtime/query/abstract_tctl_expression.h"

#include "runtime/state/global_state.h"

void AbstractTCTLExpression::restrictStates(std::list<GlobalState*>& states) const {
    for (auto it = states.begin(); it != states.end();) {
        if (evaluate(*it)) {
            ++it;
        } else {
            (*it)->giveBack();
            // erase returns the next position, so the loop skips no state after a removal.
            it = states.erase(it);
        }
    }
}

void AbstractTCTLExpression::addToNormalForm(TCTLNormalForm& normalForm) const {
    normalForm.push_back({self()});
}
