/*
 * Emits a self-loop witness for a state that can delay without bound, and passes nothing else on.
 */
#include "engine/liveness/unboundedness_detector.h"

#include "engine/liveness/time_passage.h"
#include "foundation/settings_keys.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

void UnboundednessDetector::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    }
}

bool UnboundednessDetector::put(Pair* pair) {
    GlobalState* s = pair->first;
    if (timeCanPassIn(s) && s->isZoneUnbounded()) {
        // Both ends are the same trace index because the state reaches itself by letting time
        // pass.
        std::pair<int, int> witness(s->traceIndex, s->traceIndex);
        next->put(&witness);
    }
    return true;
}
