#include "runtime/model/location_table.h"

#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"

LocationTable::LocationTable(int count) : room(static_cast<uint32_t>(count)) {
    if (room > MAX_LOCATION_COUNT) {
        throw RuntimeError("Cannot handle systems with more than %u locations", MAX_LOCATION_COUNT);
    }
    locations.reserve(room);
}

ControlState* LocationTable::addLocation(int process, int localIndex, const std::string& name,
                                         bool committed, bool urgent) {
    // The requested count, not the vector's capacity (which may be larger):
    // growing past it would move every location.
    if (locations.size() >= room) {
        return nullptr;
    }
    locations.emplace_back(static_cast<int>(locations.size()), process, localIndex, name, committed,
                           urgent);
    return &locations.back();
}
