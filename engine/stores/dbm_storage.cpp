/*
 * Interns zones in the zone library's encoded form. store walks the bucket chain for an equal
 * encoding under the same hash; otherwise it reserves room and links a new block whose first
 * headerWords words are left for the entry header. A null handle stands for the dimension-1 zone,
 * which each method taking a handle treats apart. giveBack frees a block once dropReference hands
 * it back, and relation and unionWith borrow a scratch matrix sized by scratchFor.
 */
#include "engine/stores/dbm_storage.h"

#include "engine/stores/simple_dbm_storage.h"
#include "foundation/data_allocator.h"
#include "foundation/settings_keys.h"

namespace storage {

DBMStorage::DBMStorage(DataAllocator* allocator, bool load, bool allowInt16)
    : AbstractZoneStorage(allocator, load), allowInt16(allowInt16),
      scratch(new RawBound[capacity * capacity]) {}

void DBMStorage::setProperty(const char* key, void* value) {
    if (key == settings::EXACT_RELATION && value != nullptr) {
        exact = settings::EXACT_RELATION.read(value);
    }
}

RawBound* DBMStorage::scratchFor(uint32_t dim) {
    if (dim > capacity) {
        // Two spare rows and columns; e.g. dim 14 over capacity 13 gives a 16 x 16 matrix. Old
        // contents are not kept.
        const uint32_t grown = dim + 2;
        scratch.reset(new RawBound[static_cast<size_t>(grown) * grown]);
        capacity = grown;
    }
    return scratch.get();
}

uint32_t DBMStorage::read(RawBound* out, ZoneHandle handle) {
    if (handle == nullptr) {
        // The null handle reads as the dimension-1 zone with its single bound.
        out[0] = BOUND_LE_ZERO;
        return 1;
    }
    return dbmReadEncoded(out, handle);
}

ZoneHandle DBMStorage::store(const RawBound* dbm, uint32_t dim, uint32_t hash) {
    if (dim <= 1) {
        return nullptr;
    }
    for (Entry* entry = head(hash); entry != nullptr; entry = entry->next) {
        if (sameHash(entry, hash) && dbmEqualsEncoded(dbm, dim, dataOf(entry))) {
            return found(entry);
        }
    }
    // Room for one more entry is reserved only once no entry matches.
    reserveOne();
    uint32_t* block = dbmWriteEncoded(dbm, dim, false, allowInt16, allocator, allocateBlockFor,
                                      giveBackBlockFor, headerWords);
    return link(reinterpret_cast<Entry*>(block), hash);
}

void DBMStorage::giveBack(ZoneHandle handle) {
    if (handle == nullptr) {
        return;
    }
    if (Entry* entry = dropReference(handle)) {
        // The size is read from the handle before the block is given back.
        giveBackBlock(*allocator, reinterpret_cast<uint32_t*>(entry),
                      headerWords + dbmEncodedSize(handle));
    }
}

DBMRelation DBMStorage::relation(const RawBound* dbm, uint32_t dim, ZoneHandle handle) {
    if (handle == nullptr) {
        // A null handle is the dimension-1 zone: exact mode reports it equal, otherwise only as a
        // subset.
        return exact ? DBM_RELATION_EQUAL : DBM_RELATION_SUBSET;
    }
    return dbmRelationToEncoded(dbm, dim, handle, exact ? scratchFor(dim) : nullptr);
}

void DBMStorage::unionWith(RawBound* dbm, uint32_t dim, ZoneHandle handle) {
    if (handle != nullptr) {
        dbmUnionWithEncoded(dbm, dim, handle, scratchFor(dim));
    }
}

uint32_t DBMStorage::dimension(ZoneHandle handle) {
    // The dimension is the low 16 bits of the encoding's first word.
    return handle == nullptr ? 1 : handle[0] & 0xffffu;
}

ZoneHandle MinDBMStorage::store(const RawBound* dbm, uint32_t dim, uint32_t hash) {
    if (dim <= 1) {
        return nullptr;
    }
    graph.resize(dbmMinimalGraphWords(dim));
    uint32_t* bits = graph.data();
    uint32_t constraints = dbmComputeMinimalGraph(dbm, dim, bits);
    for (Entry* entry = head(hash); entry != nullptr; entry = entry->next) {
        if (sameHash(entry, hash) &&
            dbmEqualsEncodedMinimal(dbm, dim, bits, &constraints, dataOf(entry))) {
            return found(entry);
        }
    }
    reserveOne();
    uint32_t* block = dbmWriteEncodedFromGraph(dbm, dim, bits, constraints, allowInt16, allocator,
                                               allocateBlockFor, giveBackBlockFor, headerWords);
    return link(reinterpret_cast<Entry*>(block), hash);
}

ZoneStorage* makeZoneStorage(DataAllocator* allocator, bool load, int kind) {
    switch (kind) {
    case 0:
        return new SimpleDBMStorage(allocator, load);
    case 2:
        return new DBMStorage(allocator, load, true);
    case 3:
        return new MinDBMStorage(allocator, load, false);
    case 4:
        return new MinDBMStorage(allocator, load, true);
    default:
        // Kind 1 and any unknown kind fall here: the full copy without 16-bit bounds.
        return new DBMStorage(allocator, load, false);
    }
}

const char* zoneStorageName(int kind) {
    switch (kind) {
    case 0:
        return "Simple DBM copy";
    case 2:
        return "DBM copy on int16 without diagonal";
    case 3:
        return "DBM minimal graph reduction";
    case 4:
        return "DBM minimal graph reduction on int16";
    default:
        return "DBM copy without diagonal";
    }
}

} // namespace storage
