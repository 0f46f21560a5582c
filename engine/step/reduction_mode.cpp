#include "engine/step/reduction_mode.h"

ReductionMode reductionMode = ReductionMode::Conservative;
