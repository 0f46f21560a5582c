/*
 * Keeps zones as full difference-bound matrices in blocks from the allocator, chained by hash,
 * with equal matrices shared. A null handle stands for a dimension-1 zone: store gives it, and
 * read, dimension, relation, unionWith and giveBack each treat it as such. Because the stored
 * (0,0) entry holds the dimension, anything that hands the stored matrix to the DBM library first
 * restores a real bound there with PatchedMatrix. The restore is undone when PatchedMatrix leaves
 * scope.
 */
#include "engine/stores/simple_dbm_storage.h"

#include "foundation/data_allocator.h"
#include "foundation/settings_keys.h"
#include "foundation/words.h"

namespace storage {

namespace {

// The product is in uint32, so n * n is the entry count of an n-by-n matrix.
uint32_t squareOf(uint32_t dim) {
    return dim * dim;
}

// The stored matrix with its (0,0) entry set to "<= 0" while it is in use,
// and the dimension written back afterwards.
class PatchedMatrix {
  public:
    PatchedMatrix(ZoneHandle handle, uint32_t dim)
        : words(const_cast<uint32_t*>(handle)), dim(dim) {
        words[0] = BOUND_LE_ZERO;
    }
    ~PatchedMatrix() { words[0] = dim; }
    PatchedMatrix(const PatchedMatrix&) = delete;
    PatchedMatrix& operator=(const PatchedMatrix&) = delete;
    const RawBound* matrix() const { return reinterpret_cast<const RawBound*>(words); }

  private:
    uint32_t* words;
    uint32_t dim;
};

const uint32_t* asWords(const RawBound* dbm) {
    return reinterpret_cast<const uint32_t*>(dbm);
}

} // namespace

void SimpleDBMStorage::setProperty(const char* key, void* value) {
    // A null value leaves the current mode, which is exact by default.
    if (key == settings::EXACT_RELATION && value != nullptr) {
        exact = settings::EXACT_RELATION.read(value);
    }
}

uint32_t SimpleDBMStorage::read(RawBound* out, ZoneHandle handle) {
    // A dimension-1 zone has the single entry (0,0), and that entry is "<= 0".
    if (handle == nullptr) {
        out[0] = BOUND_LE_ZERO;
        return 1;
    }
    const uint32_t dim = handle[0];
    // All n * n words are copied, including the dimension in the (0,0) place, which is then
    // overwritten with the bound.
    copyWords(reinterpret_cast<uint32_t*>(out), handle, squareOf(dim));
    out[0] = BOUND_LE_ZERO;
    return dim;
}

ZoneHandle SimpleDBMStorage::store(const RawBound* dbm, uint32_t dim, uint32_t hash) {
    // Zones of dimension 0 or 1 are not stored: the null handle stands for them.
    if (dim <= 1) {
        return nullptr;
    }
    // The comparison covers entries 1 to n * n - 2. It leaves out (0,0), which holds the
    // dimension, and the last entry, which is (n-1,n-1), a diagonal entry like (0,0). For n = 3
    // that is entries 1 to 7.
    const uint32_t inner = squareOf(dim) - 2;
    for (Entry* entry = head(hash); entry != nullptr; entry = entry->next) {
        const uint32_t* stored = dataOf(entry);
        // Hash, then dimension, then words are checked. A hit answers the existing entry through
        // found instead of allocating.
        if (sameHash(entry, hash) && stored[0] == dim &&
            equalWords(stored + 1, asWords(dbm) + 1, inner)) {
            return found(entry);
        }
    }
    // Reservation comes before allocation, so if it throws there is no block to give back.
    reserveOne();
    uint32_t* block = allocateBlock(*allocator, headerWords + squareOf(dim));
    Entry* entry = reinterpret_cast<Entry*>(block);
    uint32_t* stored = dataOf(entry);
    copyWords(stored, asWords(dbm), squareOf(dim));
    // The dimension overwrites the copied (0,0) bound, giving the stored form.
    stored[0] = dim;
    return link(entry, hash);
}

void SimpleDBMStorage::giveBack(ZoneHandle handle) {
    if (handle == nullptr) {
        return;
    }
    // The dimension is read while the handle is still held, because it sizes the block to give
    // back.
    const uint32_t dim = handle[0];
    // Only a non-null answer from dropReference leads to freeing. The block's size is the header
    // words plus n * n.
    if (Entry* entry = dropReference(handle)) {
        giveBackBlock(*allocator, reinterpret_cast<uint32_t*>(entry), headerWords + squareOf(dim));
    }
}

DBMRelation SimpleDBMStorage::relation(const RawBound* dbm, uint32_t dim, ZoneHandle handle) {
    if (handle == nullptr) {
        // A stored dimension-1 zone counts as equal in exact mode and as a subset otherwise.
        return exact ? DBM_RELATION_EQUAL : DBM_RELATION_SUBSET;
    }
    if (exact) {
        PatchedMatrix stored(handle, dim);
        return dbmCompareRelation(dbm, stored.matrix(), dim);
    }
    const RawBound* stored = reinterpret_cast<const RawBound*>(handle);
    // The non-exact test only checks inclusion of dbm in the stored zone, entry by entry over 1 to
    // n * n - 2. It never answers EQUAL or SUPERSET. One larger bound gives DIFFERENT.
    const uint32_t last = squareOf(dim) - 1;
    for (uint32_t k = 1; k < last; ++k) {
        if (dbm[k] > stored[k]) {
            return DBM_RELATION_DIFFERENT;
        }
    }
    return DBM_RELATION_SUBSET;
}

void SimpleDBMStorage::unionWith(RawBound* dbm, uint32_t dim, ZoneHandle handle) {
    // Uniting with a null handle leaves dbm unchanged. The stored zone must have dimension dim.
    if (handle != nullptr) {
        PatchedMatrix stored(handle, dim);
        dbmComputeConvexUnion(dbm, stored.matrix(), dim);
    }
}

uint32_t SimpleDBMStorage::dimension(ZoneHandle handle) {
    return handle == nullptr ? 1 : handle[0];
}

} // namespace storage
