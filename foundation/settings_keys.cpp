#include "foundation/settings_keys.h"

namespace settings {

constinit const char* const searchKeys[searchKeyCount] = {
    SYSTEM,          PASSEDLISTFACTORY, PASSEDLIST, PWLISTFACTORY, PWLIST,
    EXPRESSION_INFO, TRACESTORE,        STOP,       SILENT,        REUSE,
    EXPRESSION,      MINCOST,           JOB,        INFCOST,       SUPCOST,
    PRUNING,         REMAINING,         SORT,       REDUCE,        PASSEDSIZE,
    RANDOMISE,       PRIORITYFUNCTION};

constinit const char* const baseKeys[baseKeyCount] = {EXACT_RELATION, FLAG, SIZE};

} // namespace settings
