/*
 * Stores each state as one block from the word allocator: the entry header with trace index, cost
 * and store flag, then location ids, integers, metas and the packed zone, at offsets that layOut
 * derives from the state's sizes. Adding and covering first match the discrete part, then relate
 * the state's zone to the packed one through relationToPacked and a reusable scratch matrix.
 * readEntry rebuilds the state from the block.
 */
#include "engine/stores/dbm_state_set.h"

#include <memory>

#include "foundation/settings_keys.h"
#include "foundation/word_allocator.h"
#include "runtime/model/control_state.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"
#include "zones/dbm.h"

#include <cstring>

DBMStateSet::~DBMStateSet() {
    freeAll();
}

void DBMStateSet::setProperty(const char* key, void* value) {
    AbstractStateSet::setProperty(key, value);
    // Only while empty, so every stored zone is packed under the same minimal setting.
    if (key == settings::REDUCE && value != nullptr && storedCount() == 0) {
        minimal = settings::REDUCE.read(value);
    }
}

StateSet<StateKey>* DBMStateSet::cloneEmpty() {
    // Held until configured: setting the System may throw.
    std::unique_ptr<DBMStateSet> set(new DBMStateSet());
    set->minimal = minimal;
    set->processCount = processCount;
    set->integerOffset = integerOffset;
    set->metaOffset = metaOffset;
    set->zoneOffset = zoneOffset;
    if (System* system = getSystem()) {
        settings::send(*set, settings::SYSTEM, system);
    }
    return set.release();
}

void DBMStateSet::layOut(const GlobalState* state) {
    processCount = static_cast<uint32_t>(state->processCount);
    // E.g. three processes take two words of ids; with four integers and one meta, integers start
    // at fixedWords + 2, metas at fixedWords + 6 and the zone at fixedWords + 7.
    integerOffset = fixedWords + locationWords();
    metaOffset = integerOffset + static_cast<uint32_t>(state->integers->count);
    zoneOffset = metaOffset + static_cast<uint32_t>(state->metas->count);
}

const uint16_t* DBMStateSet::idsOf(const Entry* entry) const {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint32_t*>(entry) + fixedWords);
}

const int32_t* DBMStateSet::integersOf(const Entry* entry) const {
    return reinterpret_cast<const int32_t*>(entry) + integerOffset;
}

const int32_t* DBMStateSet::metasOf(const Entry* entry) const {
    return reinterpret_cast<const int32_t*>(entry) + metaOffset;
}

const EncodedDBM* DBMStateSet::zoneOf(const Entry* entry) const {
    return reinterpret_cast<const EncodedDBM*>(entry) + zoneOffset;
}

AbstractStateSet::Entry* DBMStateSet::makeEntry(GlobalState* state) {
    // The offsets must be set before packing, because the packed block's first zoneOffset words
    // are filled below with the header, ids and values.
    layOut(state);
    uint32_t* block =
        region::pack(state->zone, minimal, true, nullptr, allocateWords, freeWords, zoneOffset);
    auto* entry = reinterpret_cast<DBMEntry*>(block);
    entry->next = nullptr;
    entry->flags = 0;
    entry->traceIndex = state->traceIndex;
    entry->cost = state->getCost();
    entry->storeFlag = state->storeFlag;
    uint16_t* ids = reinterpret_cast<uint16_t*>(block + fixedWords);
    // An odd process count leaves half a word after the last id; it is zeroed so the entry holds
    // no undefined bits.
    if (processCount % 2 != 0) {
        ids[processCount] = 0;
    }
    ControlState* const* locations = state->locations();
    for (uint32_t p = 0; p < processCount; ++p) {
        ids[p] = static_cast<uint16_t>(locations[p]->id);
    }
    std::memcpy(block + integerOffset, state->integers->values(),
                sizeof(int32_t) * static_cast<size_t>(state->integers->count));
    std::memcpy(block + metaOffset, state->metas->values(),
                sizeof(int32_t) * static_cast<size_t>(state->metas->count));
    return entry;
}

void DBMStateSet::freeEntry(Entry* entry) {
    freeWords(reinterpret_cast<uint32_t*>(entry));
}

bool DBMStateSet::sameDiscrete(const Entry* entry, const GlobalState* state) const {
    const uint32_t integerCount = static_cast<uint32_t>(state->integers->count);
    // Meta values are not compared, so states differing only in them match the same entry.
    if (std::memcmp(integersOf(entry), state->integers->values(), sizeof(int32_t) * integerCount) !=
        0) {
        return false;
    }
    const uint16_t* ids = idsOf(entry);
    ControlState* const* locations = state->locations();
    for (uint32_t p = 0; p < processCount; ++p) {
        if (ids[p] != static_cast<uint16_t>(locations[p]->id)) {
            return false;
        }
    }
    return true;
}

int DBMStateSet::relationTo(const Entry* entry, const GlobalState* state) {
    const size_t words = static_cast<size_t>(state->zone->dim) * state->zone->dim;
    // The scratch matrix grows to dim x dim and is kept for later calls.
    if (scratch.size() < words) {
        scratch.resize(words);
    }
    return region::relationToPacked(state->zone, zoneOf(entry), scratch.data());
}

uint64_t DBMStateSet::coverTag(GlobalState* state) {
    return dbmInclusionSignature(state->zone->matrix(), state->zone->dim);
}

int DBMStateSet::compareForAdd(Entry* base, GlobalState* state) {
    if (!sameDiscrete(base, state)) {
        return 2;
    }
    auto* entry = static_cast<DBMEntry*>(base);
    // Same discrete part: the zone relation and both costs decide the outcome through
    // decideForAdd.
    return decideForAdd(entry, relationTo(entry, state), entry->cost, state->getCost());
}

bool DBMStateSet::covers(Entry* base, GlobalState* state) {
    if (!sameDiscrete(base, state)) {
        return false;
    }
    const int r = relationTo(base, state);
    // Covered only when the stored zone includes the state's and its cost is no higher; e.g.
    // stored cost 3 covers a state of cost 5, but cost 6 does not.
    return (r == DBM_RELATION_EQUAL || r == DBM_RELATION_SUBSET) &&
           static_cast<DBMEntry*>(base)->cost <= state->getCost();
}

void DBMStateSet::readEntry(const Entry* base, GlobalState* state) {
    const auto* entry = static_cast<const DBMEntry*>(base);
    LocationTable& table = state->system->getLocations();
    const uint16_t* ids = idsOf(entry);
    ControlState** locations = state->locations();
    for (uint32_t p = 0; p < processCount; ++p) {
        // Ids index the System's location table, so they must come from the same System that
        // stored them.
        locations[p] = &table.at(ids[p]);
    }
    std::memcpy(state->integers->values(), integersOf(entry),
                sizeof(int32_t) * static_cast<size_t>(state->integers->count));
    std::memcpy(state->metas->values(), metasOf(entry),
                sizeof(int32_t) * static_cast<size_t>(state->metas->count));
    region::unpack(state->zone, zoneOf(entry));
    // The cost is not written back; only the trace index and store flag are.
    state->traceIndex = entry->traceIndex;
    state->storeFlag = entry->storeFlag;
}

StateSet<StateKey>* makeDBMStateSet() {
    return new DBMStateSet();
}
