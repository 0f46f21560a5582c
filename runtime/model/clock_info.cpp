/*
 * Holds the clock table and tauClockIndex. addClock checks the limit before appending, so a
 * refused clock leaves the table unchanged.
 */
#include "runtime/model/clock_info.h"

#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"

int tauClockIndex = -1;

constinit std::vector<ClockEntry> ClockInfo::table;

int ClockInfo::addClock(const std::string& name) {
    if (table.size() >= MAX_CLOCK_COUNT) {
        throw RuntimeError("Cannot handle systems with more than %u clocks", MAX_CLOCK_COUNT);
    }
    // The index is taken before the append, so it equals the new entry's position.
    const int index = static_cast<int>(table.size());
    table.push_back(ClockEntry{index, name});
    return index;
}

void ClockInfo::removeClock(int /*index*/) {
    throw Bug("NI: %s", "static void ClockInfo::removeClock(int)");
}

void ClockInfo::clear() {
    table.clear();
}
