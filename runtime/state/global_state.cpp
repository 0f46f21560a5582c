/*
 * Lays out each state as one block: the GlobalState header, then a location pointer per process,
 * the integer vector, the meta vector and a zone of dim*dim+1 words, all at offsets computed from
 * the same four counts. Cloning copies everything after the header in one memcpy, so every block
 * of one System must use the same counts. Comparisons look at locations, integers and the zone.
 * relation can also weigh states with the shared cost function, which ProcessTables::reset sets to
 * null.
 */
#include "runtime/state/global_state.h"

#include "runtime/model/exceptions.h"
#include "runtime/state/system.h"

#include <cassert>
#include <cstddef>
#include <cstring>

namespace {

// This function is shared by every state. When it is null, relation compares zones only and
// getCost answers 0.
StateCostFunction costFunction = nullptr;

char* after(void* base, size_t bytes) {
    return static_cast<char*>(base) + bytes;
}

// Byte offsets of the parts of a block.
struct BlockOffsets {
    size_t integers;
    size_t metas;
    size_t zone;
    size_t end;
};

BlockOffsets offsetsOf(int processes, uint32_t integerCount, uint32_t metaCount, uint32_t dim) {
    BlockOffsets offsets{};
    offsets.integers = sizeof(GlobalState) + sizeof(ControlState*) * static_cast<size_t>(processes);
    offsets.metas = offsets.integers + sizeof(int32_t) * IntVector::wordCount(integerCount);
    offsets.zone = offsets.metas + sizeof(int32_t) * IntVector::wordCount(metaCount);
    // The zone takes dim*dim words plus one, so dim = 3 gives 10 words.
    offsets.end = offsets.zone + sizeof(int32_t) * (static_cast<size_t>(dim) * dim + 1);
    return offsets;
}

} // namespace

size_t GlobalState::tailBytes(int processes, uint32_t integerCount, uint32_t metaCount,
                              uint32_t dim) {
    return offsetsOf(processes, integerCount, metaCount, dim).end - sizeof(GlobalState);
}

size_t GlobalState::blockBytes(int processes, uint32_t integerCount, uint32_t metaCount,
                               uint32_t dim) {
    const size_t bytes = offsetsOf(processes, integerCount, metaCount, dim).end;
    // Rounds up to a multiple of 8: 100 bytes become 104, and 104 stays 104.
    return (bytes + 7) & ~static_cast<size_t>(7);
}

GlobalState::GlobalState(System* owner, int processes, uint32_t integerCount, uint32_t metaCount,
                         uint32_t dim, BlockKind kind)
    : processCount(processes), zone(reinterpret_cast<region*>(after(
                                   this, offsetsOf(processes, integerCount, metaCount, dim).zone))),
      integers(IntVector::createAt(
          integerCount, after(this, offsetsOf(processes, integerCount, metaCount, dim).integers))),
      metas(IntVector::createAt(
          metaCount, after(this, offsetsOf(processes, integerCount, metaCount, dim).metas))),
      storeFlag(0), traceIndex(-1), system(owner), blockKind(kind) {
    // Location slots start as null, and the zone is then built in place at its offset.
    ControlState** slots = locations();
    for (int p = 0; p < processes; ++p) {
        slots[p] = nullptr;
    }
    region::createAt(dim, true, zone);
}

void GlobalState::giveBack() {
    // Only a block marked InUse may return to its System; releasing a free block or one outside
    // the system's blocks raises Bug.
    if (blockKind != BlockKind::InUse) [[unlikely]] {
        throw Bug(blockKind == BlockKind::Free ? "Release of a free state"
                                               : "Release of a state outside its system's blocks");
    }
    system->giveBack(this);
}

bool GlobalState::constrain(const Constraint* constraints, uint32_t n) {
    return region::constrain(zone, constraints, n);
}

void GlobalState::resetClock(uint32_t clock, int32_t value) {
    dbmResetClock(zone->matrix(), zone->dim, clock, value);
}

GlobalState* GlobalState::clone() const {
    return system->newState()->copy(this);
}

GlobalState* GlobalState::cloneInto(void* block) const {
    return system->constructState(block)->copy(this);
}

// Copies the locations, both vectors, the trace index and the store flag into a fresh state, but
// not the zone.
GlobalState* GlobalState::cloneDiscrete() const {
    GlobalState* state = system->newState();
    ControlState** slots = state->locations();
    ControlState* const* mine = locations();
    for (int p = 0; p < processCount; ++p) {
        slots[p] = mine[p];
    }
    IntVector::assign(state->integers, integers);
    IntVector::assign(state->metas, metas);
    state->traceIndex = traceIndex;
    state->storeFlag = storeFlag;
    return state;
}

GlobalState* GlobalState::copy(const GlobalState* other) {
    assert(other->system == system && "copy between states of different systems");
    // Locations, both vectors and the zone lie back to back after the header,
    // laid out alike in every block of one System: one copy covers them.
    std::memcpy(static_cast<void*>(locations()), static_cast<const void*>(other->locations()),
                system->stateTailBytes);
    // traceIndex and storeFlag are header members outside the copied tail, so they are set one by
    // one.
    traceIndex = other->traceIndex;
    storeFlag = other->storeFlag;
    return this;
}

bool GlobalState::equalsDiscrete(const GlobalState* other) const {
    ControlState* const* mine = locations();
    ControlState* const* theirs = other->locations();
    for (int p = 0; p < processCount; ++p) {
        // Locations are compared by pointer, and the metas are not part of this comparison.
        if (mine[p] != theirs[p]) {
            return false;
        }
    }
    return IntVector::equals(integers, other->integers);
}

bool GlobalState::equals(const GlobalState* other) const {
    return equalsDiscrete(other) && region::equals(zone, other->zone);
}

int GlobalState::relation(const GlobalState* other) const {
    if (!equalsDiscrete(other)) {
        return 0;
    }
    // Without a cost function, the zone codes 0 to 3 pass through unchanged.
    const int zones = region::relation(zone, other->zone);
    if (costFunction == nullptr) {
        return zones;
    }
    const int mine = costFunction(const_cast<GlobalState*>(this));
    const int theirs = costFunction(const_cast<GlobalState*>(other));
    switch (zones) {
    case 0:
        return 0;
    case 1:
        // With costs, an inclusion only counts when the costs agree with it: zones answering 1
        // with costs 5 and 7 give 1, but with costs 7 and 5 they give 0.
        return mine <= theirs ? 1 : 0;
    case 2:
        return theirs <= mine ? 2 : 0;
    case 3:
        // Equal zones are settled by cost: 5 against 7 gives 1, 7 against 5 gives 2, and equal
        // costs keep 3.
        return mine > theirs ? 2 : (mine == theirs ? 3 : 1);
    default:
        throw Bug("Strange result from region::relation");
    }
}

void GlobalState::delay() {
    dbmLetTimeElapse(zone->matrix(), zone->dim);
}

bool GlobalState::isZoneUnbounded() const {
    // A null zone answers false.
    return zone != nullptr && dbmHasNoUpperBounds(zone->matrix(), zone->dim);
}

void GlobalState::setCostFunction(StateCostFunction function) {
    costFunction = function;
}

StateCostFunction GlobalState::getCostFunction() {
    return costFunction;
}

int GlobalState::getCost() {
    return costFunction == nullptr ? 0 : costFunction(this);
}
