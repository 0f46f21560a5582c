#ifndef ENGINE_LIVENESS_ZONE_COPY_H
#define ENGINE_LIVENESS_ZONE_COPY_H

#include "runtime/state/region.h"
#include "zones/dbm.h"

// A zone block of its own (region::clone), destroyed with the holder.
class ZoneCopy {
  public:
    explicit ZoneCopy(const region* zone) : block(region::clone(zone)) {}
    // A copy in which every finite strict upper bound is made non-strict.
    static ZoneCopy withWeakUpperBounds(const region* zone) {
        return ZoneCopy(region::cloneWithWeakUpperBounds(zone), Adopt{});
    }
    ZoneCopy(ZoneCopy&& other) noexcept : block(other.block) { other.block = nullptr; }
    ZoneCopy(const ZoneCopy&) = delete;
    ZoneCopy& operator=(const ZoneCopy&) = delete;
    ZoneCopy& operator=(ZoneCopy&&) = delete;
    ~ZoneCopy() { region::destroy(block); }

    region* get() const { return block; }

  private:
    struct Adopt {};
    ZoneCopy(region* made, Adopt /*tag*/) : block(made) {}

    region* block;
};

// Whether a zone block is marked empty (a negative diagonal entry).
inline bool zoneIsEmpty(const region* zone) {
    return region::isEmpty(zone);
}

// Every point from which a delay reaches the zone, in place.
inline void takePast(region* zone) {
    dbmComputePast(zone->matrix(), zone->dim);
}

#endif
