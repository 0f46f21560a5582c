/*
 * Gives back one state out of line, since the header only forward-declares GlobalState.
 */
#include "engine/search/sorting_filter.h"

#include "runtime/state/global_state.h"

void SortingFilter::giveBackState(GlobalState* state) {
    state->giveBack();
}
