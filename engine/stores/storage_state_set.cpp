/*
 * Keeps each added state as an entry block of handles into shared discrete and zone stores, which
 * are built on first use from the compact setting. The AbstractStateSet base drives adding,
 * covering and reading through the hooks below. makeEntry interns the state's vectors and zone.
 * compareForAdd and covers first require equal location ids and integer values, then compare zones
 * and costs. readEntry writes the stored parts back into a GlobalState of the same System.
 */
#include "engine/stores/storage_state_set.h"

#include <memory>

#include "engine/stores/store_block_allocation.h"
#include "foundation/hash.h"
#include "foundation/settings_keys.h"
#include "runtime/state/global_state.h"

#include <cassert>

namespace {

uint32_t squareOf(uint32_t dim) {
    return dim * dim;
}

const uint32_t* wordsOf(const RawBound* dbm) {
    return reinterpret_cast<const uint32_t*>(dbm);
}

} // namespace

StorageStateSet::~StorageStateSet() {
    freeAll();
}

// Compact picks store modes 1 and 4, non-compact 0 and 2; a store already built is kept, so
// setProperty must reset both to switch modes.
void StorageStateSet::makeStores() {
    if (!discrete) {
        discrete.reset(storage::makeDiscreteStorage(&allocator, false, compact ? 1 : 0));
    }
    if (!zones) {
        zones.reset(storage::makeZoneStorage(&allocator, false, compact ? 4 : 2));
    }
}

void StorageStateSet::activate() {
    makeStores();
}

void StorageStateSet::setProperty(const char* key, void* value) {
    // The base is given every setting first; only REDUCE is acted on here.
    AbstractStateSet::setProperty(key, value);
    if (key == settings::REDUCE && value != nullptr) {
        // Changing the store kinds under live handles would misread them:
        // once anything is stored the setting is ignored.
        if (storedCount() != 0) {
            return;
        }
        const bool reduce = settings::REDUCE.read(value);
        // Stores are dropped when the mode changes or was never applied; an unchanged mode with
        // live stores keeps them.
        if (reduce != compact || !discrete) {
            compact = reduce;
            discrete.reset();
            zones.reset();
        }
    }
}

StateSet<StateKey>* StorageStateSet::cloneEmpty() {
    // Held until configured: setting the System may throw.
    std::unique_ptr<StorageStateSet> set(new StorageStateSet());
    // Only the mode and the System carry over; the clone builds its own stores on first use.
    set->compact = compact;
    if (System* system = getSystem()) {
        settings::send(*set, settings::SYSTEM, system);
    }
    return set.release();
}

AbstractStateSet::Entry* StorageStateSet::makeEntry(GlobalState* state) {
    makeStores();
    const uint32_t processes = static_cast<uint32_t>(state->processCount);
    const uint32_t integerCount = static_cast<uint32_t>(state->integers->count);
    const uint32_t metaCount = static_cast<uint32_t>(state->metas->count);
    const uint32_t dim = state->zone->dim;
    const int32_t* integers = state->integers->values();
    const int32_t* metas = state->metas->values();
    const RawBound* dbm = state->zone->matrix();
    // Location ids are stored as a signed vector like the integers, and every vector and the zone
    // is hashed with seed 0 for interning.
    const int32_t* ids = reinterpret_cast<const int32_t*>(locationIds(state));

    // The entry is taken first and given back when a store throws; stored
    // vectors stay interned, which is harmless.
    auto* entry = reinterpret_cast<StorageEntry*>(storage::allocateBlock(allocator, entryWords));
    try {
        entry->integers = discrete->storeSigned(integers, integerCount,
                                                hashWords(wordsOf(integers), integerCount, 0));
        entry->metas =
            discrete->storeSigned(metas, metaCount, hashWords(wordsOf(metas), metaCount, 0));
        // The zone hash covers all dim*dim matrix words, e.g. 9 words for dim 3.
        entry->zone = zones->store(dbm, dim, hashWords(wordsOf(dbm), squareOf(dim), 0));
        entry->locations =
            discrete->storeSigned(ids, processes, hashWords(wordsOf(ids), processes, 0));
    } catch (...) {
        storage::giveBackBlock(allocator, reinterpret_cast<uint32_t*>(entry), entryWords);
        throw;
    }
    // Plain fields are copied only after every store succeeded; on a throw the block was already
    // given back.
    entry->traceIndex = state->traceIndex;
    entry->cost = state->getCost();
    entry->storeFlag = state->storeFlag;
    return entry;
}

void StorageStateSet::freeEntry(Entry* entry) {
    storage::giveBackBlock(allocator, reinterpret_cast<uint32_t*>(entry), entryWords);
}

bool StorageStateSet::sameDiscrete(const StorageEntry* entry, GlobalState* state) {
    makeStores();
    // Meta values are left out, so two states that differ only in their metas count as the same
    // discrete state.
    const int32_t* ids = reinterpret_cast<const int32_t*>(locationIds(state));
    return discrete->equalsSigned(ids, static_cast<uint32_t>(state->processCount),
                                  entry->locations) &&
           discrete->equalsSigned(state->integers->values(),
                                  static_cast<uint32_t>(state->integers->count), entry->integers);
}

int StorageStateSet::relationTo(const StorageEntry* entry, GlobalState* state) {
    return zones->relation(state->zone->matrix(), state->zone->dim, entry->zone);
}

uint64_t StorageStateSet::coverTag(GlobalState* state) {
    return dbmInclusionSignature(state->zone->matrix(), state->zone->dim);
}

bool StorageStateSet::comparesBothWays() {
    makeStores();
    return zones->isExact();
}

int StorageStateSet::compareForAdd(Entry* base, GlobalState* state) {
    auto* entry = static_cast<StorageEntry*>(base);
    if (!sameDiscrete(entry, state)) {
        // A different discrete part answers 2 without touching the zone store.
        return 2;
    }
    return decideForAdd(entry, relationTo(entry, state), entry->cost, state->getCost());
}

bool StorageStateSet::covers(Entry* base, GlobalState* state) {
    auto* entry = static_cast<StorageEntry*>(base);
    if (!sameDiscrete(entry, state)) {
        return false;
    }
    const int r = relationTo(entry, state);
    // The zone relation must be EQUAL or SUBSET and the stored cost no greater than the state's,
    // e.g. a stored cost of 5 never covers a state of cost 4.
    return (r == DBM_RELATION_EQUAL || r == DBM_RELATION_SUBSET) && entry->cost <= state->getCost();
}

void StorageStateSet::readEntry(const Entry* base, GlobalState* state) {
    const auto* entry = static_cast<const StorageEntry*>(base);
    // Cost is not written back, so the state keeps its own.
    discrete->readSigned(state->integers->values(), entry->integers);
    discrete->readSigned(state->metas->values(), entry->metas);
    zones->read(state->zone->matrix(), entry->zone);
    const uint32_t processes = static_cast<uint32_t>(state->processCount);
    // The ids are read into the scratch and turned back into locations.
    int32_t* ids = reinterpret_cast<int32_t*>(idScratch(processes));
    discrete->readSigned(ids, entry->locations);
    LocationTable& table = state->system->getLocations();
    ControlState** locations = state->locations();
    for (uint32_t p = 0; p < processes; ++p) {
        // Each stored id is looked up in the System's location table to restore the location
        // pointer.
        locations[p] = &table.at(ids[p]);
    }
    state->traceIndex = entry->traceIndex;
    state->storeFlag = entry->storeFlag;
}

StateSet<StateKey>* makeStorageStateSet() {
    return new StorageStateSet();
}
