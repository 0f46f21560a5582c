#ifndef ENGINE_STEP_REDUCTION_MODE_H
#define ENGINE_STEP_REDUCTION_MODE_H

// State-space reduction of the search.
enum class ReductionMode : int {
    // Every state is stored.
    None = 0,
    Conservative = 1,
    Aggressive = 2,
};

// The reduction of the searches, process-wide. Set from the options by the
// model checker; read by the store-flag stage and the expansion filter.
extern ReductionMode reductionMode;

#endif
