/*
 * Keeps one entry per discrete state and widens that entry's zone to the convex hull of every zone
 * added with it, so the set over-approximates what was added. Each entry is a block of entryWords
 * words from the set's allocator: the entry header, then a full copy of the state, which stateOf
 * locates. freeEntry gives back the same count, so that count must stay fixed once entries exist.
 * compareForAdd and covers both check the discrete part first, then the zone relation.
 */
#include "engine/stores/convex_hull_state_set.h"

#include <memory>

#include "engine/stores/store_block_allocation.h"
#include "foundation/settings_keys.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"

ConvexHullStateSet::~ConvexHullStateSet() {
    freeAll();
}

void ConvexHullStateSet::setProperty(const char* key, void* value) {
    AbstractStateSet::setProperty(key, value);
    // Only while empty: freeEntry returns entryWords words, so resizing with entries stored would
    // give back blocks of the wrong size.
    if (key == settings::SYSTEM && value != nullptr && storedCount() == 0) {
        entryWords = headerWords + settings::SYSTEM.read(value)->getStateSize();
    }
}

StateSet<StateKey>* ConvexHullStateSet::cloneEmpty() {
    // Held until configured: setting the System may throw.
    std::unique_ptr<ConvexHullStateSet> set(new ConvexHullStateSet());
    if (System* system = getSystem()) {
        settings::send(*set, settings::SYSTEM, system);
    }
    // Taken after the System is sent, so a set whose size came from makeEntry rather than a System
    // property keeps that size too.
    set->entryWords = entryWords;
    return set.release();
}

GlobalState* ConvexHullStateSet::stateOf(const Entry* entry) {
    return reinterpret_cast<GlobalState*>(
        const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(entry) + headerWords));
}

AbstractStateSet::Entry* ConvexHullStateSet::makeEntry(GlobalState* state) {
    // Without a System property, the first state stored fixes the size.
    if (entryWords == 0) {
        entryWords = headerWords + state->system->getStateSize();
    }
    uint32_t* block = storage::allocateBlock(allocator, entryWords);
    state->cloneInto(block + headerWords);
    auto* entry = reinterpret_cast<Entry*>(block);
    entry->next = nullptr;
    entry->flags = 0;
    return entry;
}

void ConvexHullStateSet::freeEntry(Entry* entry) {
    storage::giveBackBlock(allocator, reinterpret_cast<uint32_t*>(entry), entryWords);
}

int ConvexHullStateSet::compareForAdd(Entry* entry, GlobalState* state) {
    GlobalState* stored = stateOf(entry);
    if (!stored->equalsDiscrete(state)) {
        return 2;
    }
    switch (region::relation(state->zone, stored->zone)) {
    case DBM_RELATION_SUPERSET:
        region::assign(stored->zone, state->zone);
        return 0;
    case DBM_RELATION_SUBSET:
    case DBM_RELATION_EQUAL:
        return 1;
    default:
        // Incomparable zones: the stored zone becomes the hull, and the state is widened to it.
        dbmComputeConvexUnion(stored->zone->matrix(), state->zone->matrix(), state->zone->dim);
        region::assign(state->zone, stored->zone);
        return 0;
    }
}

bool ConvexHullStateSet::covers(Entry* entry, GlobalState* state) {
    GlobalState* stored = stateOf(entry);
    if (!stored->equalsDiscrete(state)) {
        return false;
    }
    switch (region::relation(state->zone, stored->zone)) {
    case DBM_RELATION_SUPERSET:
        return false;
    case DBM_RELATION_SUBSET:
    case DBM_RELATION_EQUAL:
        return true;
    default:
        // The state is widened to the hull but the entry stays as it was, so the answer is still
        // false.
        dbmComputeConvexUnion(state->zone->matrix(), stored->zone->matrix(), state->zone->dim);
        return false;
    }
}

void ConvexHullStateSet::readEntry(const Entry* entry, GlobalState* state) {
    state->copy(stateOf(entry));
}

StateSet<StateKey>* makeConvexHullStateSet() {
    return new ConvexHullStateSet();
}
