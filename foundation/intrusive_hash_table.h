#ifndef FOUNDATION_INTRUSIVE_HASH_TABLE_H
#define FOUNDATION_INTRUSIVE_HASH_TABLE_H

#include <cstdint>

// The head of an entry kept in a hash table: the next entry of its chain
// (null at the end) and the entry's hash. The caller's data follows.
struct HashEntry {
    HashEntry* next;
    uint32_t hash;
};

// A hash table of caller-owned entries in singly linked, unordered chains.
// The bucket of hash h is its top k bits, h >> shift; the table doubles when
// it holds more than two entries per bucket. It never copies, allocates or
// frees an entry.
class IntrusiveHashTable {
  public:
    // 4096 buckets.
    IntrusiveHashTable() : IntrusiveHashTable(12) {}
    // 2^k buckets, 1 <= k <= 31.
    explicit IntrusiveHashTable(int k);
    // Frees the bucket array only; entries are left alone.
    ~IntrusiveHashTable();
    IntrusiveHashTable(const IntrusiveHashTable&) = delete;
    IntrusiveHashTable& operator=(const IntrusiveHashTable&) = delete;

    // Replaces the buckets by 2^k empty ones.
    void initBuckets(int k);
    // The entry's hash must be set. Pushes it at the head of its chain.
    void insert(HashEntry* entry);
    // The entry must be in the table. Unlinks it and clears its next.
    void remove(HashEntry* entry);
    // The same, when from (an entry of the same chain before the entry, or
    // null for the chain's head) is known: the walk starts there.
    void removeAfter(HashEntry* from, HashEntry* entry);
    // The first entry from the given one along its chain whose hash equals
    // hash, or null. Start at head(hash); on a mismatch of the caller's own
    // data continue from the found entry's next.
    static HashEntry* findFrom(uint32_t hash, HashEntry* entry);
    // Empties every bucket; entries are not touched.
    void clearBuckets();
    // Detaches and answers the whole chain of bucket i.
    HashEntry* takeBucket(uint32_t i);

    HashEntry* head(uint32_t hash) const { return buckets[hash >> shift]; }
    HashEntry* bucket(uint32_t i) const { return buckets[i]; }
    uint32_t bucketIndex(uint32_t hash) const { return hash >> shift; }
    uint32_t getBucketCount() const { return bucketCount; }
    uint64_t getGrowLimit() const { return growLimit; }
    int getShift() const { return shift; }
    uint32_t getCount() const { return count; }

  private:
    void grow();

    HashEntry** buckets = nullptr;
    uint32_t bucketCount = 0;
    // 2^(k+1); 64 bits so that k = 31 does not wrap.
    uint64_t growLimit = 0;
    int shift = 32;
    uint32_t count = 0;
};

#endif
