#ifndef ENGINE_REDUCTION_MODE_H
#define ENGINE_REDUCTION_MODE_H

// State-space reduction mode of the search, process-wide: 0 none (every state
// is stored), 1 conservative, 2 aggressive. Set from the options by the model
// checker; read by the store-flag stage and the expansion filter.
extern int reductionMode;

#endif
