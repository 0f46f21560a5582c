#include "engine/liveness/dfs_stack.h"

#include "engine/liveness/zone_copy.h"
#include "engine/stores/passed_list.h"
#include "foundation/hash.h"
#include "foundation/settings_keys.h"
#include "runtime/model/control_state.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

#include <cassert>
#include <vector>

DFSStack::~DFSStack() {
    clear();
    while (spareEntries != nullptr) {
        Entry* entry = spareEntries;
        spareEntries = entry->below;
        delete entry;
    }
}

void DFSStack::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::PASSEDLIST) {
        passed = settings::PASSEDLIST.read(value);
    }
}

// Locations enter by their ids (never by address), then the integer values.
namespace {

// Whether two zones of one dimension share a point: the cheap pairwise test
// first (false is exact), then the intersection itself.
bool zonesMeet(const region* a, const region* b) {
    if (a->dim >= 2 && !dbmHaveIntersection(a->matrix(), b->matrix(), a->dim)) {
        return false;
    }
    ZoneCopy z(a);
    return region::intersect(z.get(), b);
}

} // namespace

uint32_t DFSStack::discreteHash(const GlobalState* state) {
    uint32_t hash = 0;
    ControlState* const* locations = state->locations();
    for (int p = 0; p < state->processCount; ++p) {
        const auto id = static_cast<uint32_t>(locations[p]->id);
        hash = hashWords(&id, 1, hash);
    }
    const IntVector* integers = state->integers;
    return hashWords(reinterpret_cast<const uint32_t*>(integers->values()),
                     static_cast<uint32_t>(integers->count), hash);
}

bool DFSStack::put(Pair* pair) {
    GlobalState* s = pair->first;
    uint32_t hash = 0;
    bool loop = false;
    closedLoop = false;
    const Entry* start = nullptr;
    {
        StateHandle owned(s); // the path owns it once pushed
        if (passed != nullptr && passed->contains(s)) {
            return false;
        }
        hash = discreteHash(s);
        for (HashEntry* found = IntrusiveHashTable::findFrom(hash, index.head(hash));
             found != nullptr; found = IntrusiveHashTable::findFrom(hash, found->next)) {
            const Entry* e = static_cast<const Entry*>(found);
            if (!e->state->equalsDiscrete(s)) {
                continue;
            }
            if (!zonesMeet(s->zone, e->state->zone)) {
                continue;
            }
            if (confirmLoop(e, *pair)) {
                loop = true;
                start = e;
                break;
            }
        }
        push(hash, *pair);
        owned.take();
    }
    // The state that closes the loop stays on the path: a search that goes on
    // backtracks through it, and the records the witness names stay valid.
    // Its transitions are not explored (see lastClosedLoop).
    if (loop) {
        closedLoop = true;
        std::pair<int, int> witness(start->state->traceIndex, s->traceIndex);
        next->put(&witness);
    }
    return true;
}

GlobalState* DFSStack::top() const {
    assert(topEntry != nullptr && "top of an empty path");
    return topEntry->state;
}

void DFSStack::pop() {
    assert(topEntry != nullptr && "pop of an empty path");
    Entry* entry = topEntry;
    if (passed != nullptr) {
        passed->put(entry->state);
    }
    topEntry = entry->below;
    index.remove(entry);
    --count;
    entry->state->giveBack();
    freeEntry(entry);
}

void DFSStack::clear() {
    while (topEntry != nullptr) {
        Entry* entry = topEntry;
        topEntry = entry->below;
        entry->state->giveBack();
        freeEntry(entry);
    }
    count = 0;
    index.clearBuckets();
}

DFSStack::Entry* DFSStack::newEntry() {
    if (spareEntries == nullptr) {
        return new Entry();
    }
    Entry* entry = spareEntries;
    spareEntries = entry->below;
    return entry;
}

void DFSStack::freeEntry(Entry* entry) {
    entry->below = spareEntries;
    spareEntries = entry;
}

void DFSStack::push(uint32_t hash, const Pair& pair) {
    Entry* entry = newEntry();
    entry->next = nullptr;
    entry->hash = hash;
    entry->state = pair.first;
    entry->transition = pair.second;
    entry->below = topEntry;
    try {
        index.insert(entry);
    } catch (...) {
        // The table links the entry before it grows; a failed growth must
        // not leave an entry whose state the caller is about to give back.
        index.remove(entry);
        freeEntry(entry);
        throw;
    }
    topEntry = entry;
    ++count;
}
