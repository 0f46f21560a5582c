/*
 * Defines the process-wide state-space reduction mode, which starts out conservative.
 */
#include "engine/reduction_mode.h"

ReductionMode reductionMode = ReductionMode::Conservative;
