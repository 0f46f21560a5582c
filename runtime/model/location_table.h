#ifndef RUNTIME_MODEL_LOCATION_TABLE_H
#define RUNTIME_MODEL_LOCATION_TABLE_H

#include "runtime/model/control_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every location of a network, with room reserved once so that pointers to
// locations stay valid for the table's life.
class LocationTable {
  public:
    // Raises RuntimeError "Cannot handle systems with more than 65535
    // locations" when count, taken as unsigned, is above 65535.
    explicit LocationTable(int count);
    LocationTable(const LocationTable&) = delete;
    LocationTable& operator=(const LocationTable&) = delete;

    // A new location whose id is the current size, or null when the requested
    // count is used up.
    ControlState* addLocation(int process, int localIndex, const std::string& name, bool committed,
                              bool urgent);
    int size() const { return static_cast<int>(locations.size()); }
    ControlState& at(int id) { return locations[static_cast<size_t>(id)]; }
    const ControlState& at(int id) const { return locations[static_cast<size_t>(id)]; }

  private:
    uint32_t room;
    std::vector<ControlState> locations;
};

#endif
