#include "engine/reduction_mode.h"

int reductionMode = 1;
