#include "engine/stores/entry_index.h"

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
    // At most half the groups are in use.
    if (2 * (static_cast<size_t>(used) + 1) > groups.size()) {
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
    if (slots.size() == slots.capacity()) {
        slots.reserve(slots.empty() ? 4 : 2 * slots.size());
    }
}

void EntryIndex::append(uint32_t hash, uint64_t tag, HashEntry* entry) noexcept {
    Group* group = lookup(hash);
    assert(group != nullptr && group->slots.size() < group->slots.capacity() &&
           "append without reserveOne");
    group->slots.push_back(Slot{tag, entry});
}

void EntryIndex::erase(uint32_t hash, const HashEntry* entry) noexcept {
    Group* group = lookup(hash);
    assert(group != nullptr && "erase of an entry of no group");
    std::vector<Slot>& slots = group->slots;
    // Searched from the newest slot: recent entries are the likelier to go.
    for (size_t k = slots.size(); k-- > 0;) {
        if (slots[k].entry == entry) {
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
    }
    assert(false && "erase of an entry not in its group");
}

void EntryIndex::clear() {
    groups.clear();
    mask = 0;
    used = 0;
}
