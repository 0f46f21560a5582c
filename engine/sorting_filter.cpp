/*
 * Gives a state back for sorting filters.
 */
#include "engine/sorting_filter.h"

#include "runtime/global_state.h"

void SortingFilter::giveBackState(GlobalState* state) {
    state->giveBack();
}
