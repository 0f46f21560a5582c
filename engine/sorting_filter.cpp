#include "engine/sorting_filter.h"

#include "runtime/global_state.h"

void SortingFilter::releaseState(GlobalState* state) {
    state->release();
}
