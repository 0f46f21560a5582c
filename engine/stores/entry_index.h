#ifndef ENGINE_STORES_ENTRY_INDEX_H
#define ENGINE_STORES_ENTRY_INDEX_H

#include "foundation/intrusive_hash_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The entries of a state set grouped by key hash, each with a 64-bit tag, in
// one array per hash: the entries of one discrete part are scanned without
// following a link per entry, and a tag rules most of them out without
// reading the entry at all. The groups live in an open-addressing table of
// distinct hashes; a group left empty stays.
//
// A set makes the group of a hash when the hash gets its first few entries,
// so that a space of few zones per discrete part costs nothing here.
//
// A group mirrors its hash's entries in the set's hash chain: the last slot
// is the one nearest the chain's head. The set appends what it pushes at the
// head and reverses every group when its table reverses the chains (growth
// and clearing do), so that scans meet entries in chain order.
class EntryIndex {
  public:
    struct Slot {
        uint64_t tag;
        HashEntry* entry;
    };

    EntryIndex() = default;
    EntryIndex(const EntryIndex&) = delete;
    EntryIndex& operator=(const EntryIndex&) = delete;

    // The slots of the hash (erasures keep the order), or null when the hash
    // has no group.
    std::vector<Slot>* find(uint32_t hash);
    // Makes room for one more slot of the hash, so that the next append of
    // that hash cannot fail. Throws std::bad_alloc, the index unchanged but
    // for a new empty group.
    void reserveOne(uint32_t hash);
    // The same for n more slots.
    void reserve(uint32_t hash, size_t n);
    // Adds the slot last in its group; reserveOne must have made room.
    void append(uint32_t hash, uint64_t tag, HashEntry* entry) noexcept;
    // Takes the entry's slot out of its group (the entry must be there,
    // looked for at position hint first) and answers the entry of the next
    // slot, which lies before it in the chain, or null.
    HashEntry* erase(uint32_t hash, const HashEntry* entry, size_t hint) noexcept;
    // Reverses the order of every group.
    void reverseAll();
    // Keeps in each group only the slots whose entry keep answers true
    // for, in reverse order.
    template <class Keep>
    void keepReversed(Keep keep);
    // Whether every group holds exactly its hash's entries of the chains of
    // table, in chain order, and every hash without slots has at most
    // ungroupedLimit entries there (a consistency check for tests).
    bool mirrors(const IntrusiveHashTable& table, uint32_t ungroupedLimit);
    // Forgets every group.
    void clear();

  private:
    struct Group {
        uint32_t hash = 0;
        bool used = false;
        std::vector<Slot> slots;
    };

    uint32_t home(uint32_t hash) const { return (hash ^ (hash >> 15)) & mask; }
    Group* lookup(uint32_t hash);
    Group& findOrAdd(uint32_t hash);
    void grow();

    std::vector<Group> groups;
    uint32_t mask = 0;
    uint32_t used = 0;
};

template <class Keep>
void EntryIndex::keepReversed(Keep keep) {
    for (Group& group : groups) {
        std::vector<Slot>& slots = group.slots;
        size_t kept = 0;
        for (const Slot& slot : slots) {
            if (keep(slot.entry)) {
                slots[kept++] = slot;
            }
        }
        slots.resize(kept);
    }
    reverseAll();
}

#endif
