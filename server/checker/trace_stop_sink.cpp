#include "server/checker/trace_stop_sink.h"

#include "foundation/settings_keys.h"

namespace {

// STOP carries no value; the receivers do not read it.
bool stopValue = true;

} // namespace

bool TraceStopSink::put(std::pair<int, int>* witness) {
    found = true;
    firstId = witness->first;
    secondId = witness->second;
    checker->setProperty(settings::STOP, &stopValue);
    return true;
}
