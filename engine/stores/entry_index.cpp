#include "engine/stores/entry_index.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

EntryIndex::Group* EntryIndex::lookup(uint32_t hash) {
    if (groups.empty()) {
        return nullptr;
    }
    for (uint32_t i = home(hash);; i = (i + 1) & mask) {
        Group& group = groups[i];
        if (!group.used) {
            return nullptr;
        }
        if (group.hash == hash) {
            return &group;
        }
    }
}

std::vector<EntryIndex::Slot>* EntryIndex::find(uint32_t hash) {
    Group* group = lookup(hash);
    return group != nullptr ? &group->slots : nullptr;
}

// Doubles the table (64 groups at first) and moves every group over; the new
// table is complete before the old one is dropped.
void EntryIndex::grow() {
    const size_t count = groups.empty() ? 64 : 2 * groups.size();
    std::vector<Group> grown(count);
    const uint32_t grownMask = static_cast<uint32_t>(count - 1);
    for (Group& group : groups) {
        if (!group.used) {
            continue;
        }
        uint32_t i = (group.hash ^ (group.hash >> 15)) & grownMask;
        while (grown[i].used) {
            i = (i + 1) & grownMask;
        }
        grown[i].hash = group.hash;
        grown[i].used = true;
        grown[i].slots.swap(group.slots);
    }
    groups.swap(grown);
    mask = grownMask;
}

EntryIndex::Group& EntryIndex::findOrAdd(uint32_t hash) {
    if (Group* group = lookup(hash)) {
        return *group;
    }
    // At most three quarters of the groups are in use.
    if (4 * (static_cast<size_t>(used) + 1) > 3 * groups.size()) {
        grow();
    }
    uint32_t i = home(hash);
    while (groups[i].used) {
        i = (i + 1) & mask;
    }
    groups[i].hash = hash;
    groups[i].used = true;
    ++used;
    return groups[i];
}

void EntryIndex::reserveOne(uint32_t hash) {
    std::vector<Slot>& slots = findOrAdd(hash).slots;
    // Growth by half keeps the unused tail small: most stored states of a
    // large space sit in a few large groups.
    if (slots.size() == slots.capacity()) {
        slots.reserve(slots.size() + slots.size() / 2 + 2);
    }
}

void EntryIndex::reserve(uint32_t hash, size_t n) {
    std::vector<Slot>& slots = findOrAdd(hash).slots;
    if (slots.capacity() - slots.size() < n) {
        slots.reserve(slots.size() + n);
    }
}

void EntryIndex::append(uint32_t hash, uint64_t tag, HashEntry* entry) noexcept {
    Group* group = lookup(hash);
    assert(group != nullptr && group->slots.size() < group->slots.capacity() &&
           "append without reserveOne");
    group->slots.push_back(Slot{tag, entry});
}

HashEntry* EntryIndex::erase(uint32_t hash, const HashEntry* entry, size_t hint) noexcept {
    Group* group = lookup(hash);
    assert(group != nullptr && "erase of an entry of no group");
    std::vector<Slot>& slots = group->slots;
    size_t k = hint;
    if (k >= slots.size() || slots[k].entry != entry) {
        // Searched from the slot nearest the chain's head.
        k = slots.size();
        while (k > 0 && slots[k - 1].entry != entry) {
            --k;
        }
        assert(k > 0 && "erase of an entry not in its group");
        --k;
    }
    HashEntry* before = k + 1 < slots.size() ? slots[k + 1].entry : nullptr;
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(k));
    return before;
}

void EntryIndex::reverseAll() {
    for (Group& group : groups) {
        std::reverse(group.slots.begin(), group.slots.end());
    }
}

bool EntryIndex::mirrors(const IntrusiveHashTable& table, uint32_t ungroupedLimit) {
    for (const Group& group : groups) {
        // An emptied group stays; its hash may have got one entry since.
        if (!group.used || group.slots.empty()) {
            continue;
        }
        // The group's slots from the last, against the hash's entries along its chain.
        size_t k = group.slots.size();
        for (const HashEntry* entry =
                 IntrusiveHashTable::findFrom(group.hash, table.head(group.hash));
             entry != nullptr; entry = IntrusiveHashTable::findFrom(group.hash, entry->next)) {
            if (k == 0 || group.slots[--k].entry != entry) {
                return false;
            }
        }
        if (k != 0) {
            return false;
        }
    }
    // A hash without slots has at most ungroupedLimit entries.
    for (uint32_t i = 0; i < table.getBucketCount(); ++i) {
        for (const HashEntry* entry = table.bucket(i); entry != nullptr; entry = entry->next) {
            const Group* group = lookup(entry->hash);
            if (group != nullptr && !group->slots.empty()) {
                continue;
            }
            uint32_t count = 0;
            for (const HashEntry* e =
                     IntrusiveHashTable::findFrom(entry->hash, const_cast<HashEntry*>(entry));
                 e != nullptr; e = IntrusiveHashTable::findFrom(entry->hash, e->next)) {
                ++count;
            }
            if (count > ungroupedLimit) {
                return false;
            }
        }
    }
    return true;
}

void EntryIndex::clear() {
    groups.clear();
    mask = 0;
    used = 0;
}
