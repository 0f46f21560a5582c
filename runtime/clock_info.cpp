#include "runtime/clock_info.h"

#include "runtime/exceptions.h"
#include "runtime/limits.h"

int tauClockIndex = -1;

namespace {

// Made on first use and never destroyed, so that no static destructor order
// can leave a reader with a dead table.
std::vector<ClockEntry>& clockTable() {
    static auto* table = new std::vector<ClockEntry>();
    return *table;
}

} // namespace

int ClockInfo::addClock(const std::string& name) {
    std::vector<ClockEntry>& table = clockTable();
    if (table.size() >= MAX_CLOCK_COUNT) {
        throw RuntimeError("Cannot handle systems with more than %u clocks", MAX_CLOCK_COUNT);
    }
    const int index = static_cast<int>(table.size());
    table.push_back(ClockEntry{index, name});
    return index;
}

void ClockInfo::removeClock(int /*index*/) {
    throw Bug("NI: %s", "static void ClockInfo::removeClock(int)");
}

void ClockInfo::clear() {
    clockTable().clear();
}

uint32_t ClockInfo::size() {
    return static_cast<uint32_t>(clockTable().size());
}

const ClockEntry& ClockInfo::at(uint32_t index) {
    return clockTable()[index];
}

const std::vector<ClockEntry>& ClockInfo::entries() {
    return clockTable();
}
