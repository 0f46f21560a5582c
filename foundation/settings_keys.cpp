/*
 * Fills the key tables in table order with the addresses of the settings::names arrays; constinit
 * makes them constant-initialised, so static initialisers elsewhere may read them.
 */
#include "foundation/settings_keys.h"

namespace settings {

// Entries are name addresses rather than typed keys, so they compare by identity.
constinit const char* const searchKeys[searchKeyCount] = {
    names::SYSTEM,     names::PASSEDLISTFACTORY,
    names::PASSEDLIST, names::PWLISTFACTORY,
    names::PWLIST,     names::EXPRESSION_INFO,
    names::TRACESTORE, names::STOP,
    names::SILENT,     names::REUSE,
    names::EXPRESSION, names::MINCOST,
    names::JOB,        names::INFCOST,
    names::SUPCOST,    names::PRUNING,
    names::REMAINING,  names::SORT,
    names::REDUCE,     names::PASSEDSIZE,
    names::RANDOMISE,  names::PRIORITYFUNCTION};

constinit const char* const baseKeys[baseKeyCount] = {names::EXACT_RELATION, names::FLAG,
                                                      names::SIZE};

} // namespace settings
