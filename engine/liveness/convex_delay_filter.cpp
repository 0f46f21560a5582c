/*
 * Passes a state on only if it meets the property, delaying it within the property when time can
 * pass and then applying the invariants; on false or failure the handle gives the state back.
 */
#include "engine/liveness/convex_delay_filter.h"

#include "engine/liveness/time_passage.h"
#include "foundation/settings_keys.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

void ConvexDelayFilter::setProperty(const char* key, void* value) {
    if (key == settings::EXPRESSION) {
        property = settings::EXPRESSION.read(value);
    }
}

bool ConvexDelayFilter::put(Pair* pair) {
    StateHandle owned(pair->first);
    GlobalState* s = owned.get();
    if (!property->evaluate(s)) {
        return false;
    }
    if (timeCanPassIn(s)) {
        s->delay();
        // The answer is not checked; the call only cuts the delayed zone back to the property.
        property->evaluate(s);
    }
    if (!s->system->checkInvariants(s)) {
        return false;
    }
    owned.take();
    return next->put(pair);
}
