#include "engine/liveness/convex_delay_filter.h"

#include "engine/liveness/time_passage.h"
#include "foundation/settings_keys.h"
#include "runtime/global_state.h"
#include "runtime/query/tctl_expression.h"
#include "runtime/system.h"

void ConvexDelayFilter::setProperty(const char* key, void* value) {
    if (key == settings::EXPRESSION) {
        property = settings::EXPRESSION.read(value);
    }
}

bool ConvexDelayFilter::put(Pair* pair) {
    GlobalState* s = pair->first;
    bool inside = false;
    try {
        if (property->evaluate(s)) {
            if (timeCanPassIn(s)) {
                s->delay();
                property->evaluate(s);
            }
            inside = s->system->checkInvariants(s);
        }
    } catch (...) {
        s->release();
        throw;
    }
    if (!inside) {
        s->release();
        return false;
    }
    return next->put(pair);
}
