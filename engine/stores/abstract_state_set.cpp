#include "engine/stores/abstract_state_set.h"

#include "foundation/hash.h"
#include "foundation/settings_keys.h"
#include "runtime/model/control_state.h"
#include "runtime/state/global_state.h"
#include "zones/dbm.h"

#include <cassert>

namespace {

// Whether the tags show that the entry neither covers the state nor, when
// both ways count, lies inside it.
bool tagsExclude(uint64_t stateTag, uint64_t entryTag, bool bothWays) {
    return (stateTag & ~entryTag) != 0 && (!bothWays || (entryTag & ~stateTag) != 0);
}

// Clears the set's pending entry when an add ends, whichever way it ends: a
// dominated locked entry that no new entry of this add replaced stays
// unlinked and locked until its key comes back, and is never forwarded to an
// unrelated state.
class PendingReset {
  public:
    explicit PendingReset(AbstractStateSet::Entry*& pending) : pending(pending) {}
    ~PendingReset() { pending = nullptr; }
    PendingReset(const PendingReset&) = delete;
    PendingReset& operator=(const PendingReset&) = delete;

  private:
    AbstractStateSet::Entry*& pending;
};

} // namespace

class AbstractStateSet::SetEnumerator : public Enumerator<StateKey> {
  public:
    explicit SetEnumerator(const IntrusiveHashTable& table) : table(table) {}
    bool next(StateKey& out) override {
        while (current == nullptr && bucket < table.getBucketCount()) {
            current = table.bucket(bucket++);
        }
        if (current == nullptr) {
            return false;
        }
        out = current;
        current = current->next;
        return true;
    }

  private:
    const IntrusiveHashTable& table;
    uint32_t bucket = 0;
    const HashEntry* current = nullptr;
};

void AbstractStateSet::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
        if (system) {
            ids.resize(static_cast<size_t>(system->getProcessCount()));
        }
    }
}

uint32_t* AbstractStateSet::idScratch(size_t n) {
    if (ids.size() < n) {
        ids.resize(n);
    }
    return ids.data();
}

const uint32_t* AbstractStateSet::locationIds(const GlobalState* state) {
    const size_t processes = static_cast<size_t>(state->processCount);
    uint32_t* scratch = idScratch(processes);
    ControlState* const* locations = state->locations();
    for (size_t p = 0; p < processes; ++p) {
        scratch[p] = static_cast<uint32_t>(locations[p]->id);
    }
    return scratch;
}

uint32_t AbstractStateSet::keyHash(const GlobalState* state) {
    const uint32_t h = hashWords(locationIds(state), static_cast<uint32_t>(state->processCount), 0);
    return hashWords(reinterpret_cast<const uint32_t*>(state->integers->values()),
                     static_cast<uint32_t>(state->integers->count), h);
}

// The answer of add when the entry settles it (covers the state, or took it
// in), or -1 when the look-up goes on.
int AbstractStateSet::settle(Entry* entry, GlobalState* state, bool lock, StateKey* key) {
    switch (compareForAdd(entry, state)) {
    case 1:
        if (mark) {
            entry->flags |= MARKED;
        }
        return 0;
    case 0:
        if (mark) {
            entry->flags |= MARKED;
        }
        if ((entry->flags & LOCKED) != 0 || !lock) {
            return ADD_NEW;
        }
        entry->flags |= LOCKED;
        *key = entry;
        return ADD_NEW | ADD_KEY;
    default:
        return -1;
    }
}

int AbstractStateSet::add(GlobalState* state, bool lock, StateKey* key, bool markIt) {
    PendingReset reset(pending);
    mark = markIt;
    const uint32_t hash = keyHash(state);
    // The first entry of the hash along its chain tells whether it has a group.
    HashEntry* first = IntrusiveHashTable::findFrom(hash, table.head(hash));
    std::vector<EntryIndex::Slot>* slots = nullptr;
    if (first != nullptr && (static_cast<Entry*>(first)->flags & GROUPED) != 0) {
        slots = index.find(hash);
    }
    bool grouped = slots != nullptr;
    // Only a grouped hash needs the state's tag.
    uint64_t tag = 0;
    if (slots != nullptr) {
        tag = coverTag(state);
        const bool bothWays = comparesBothWays();
        // Newest first; a removed entry shifts only the slots already seen.
        for (size_t k = slots->size(); k-- > 0;) {
            const EntryIndex::Slot slot = (*slots)[k];
            if (tagsExclude(tag, slot.tag, bothWays)) {
                continue;
            }
            scanPosition = k;
            const int answer = settle(static_cast<Entry*>(slot.entry), state, lock, key);
            if (answer >= 0) {
                return answer;
            }
        }
        index.reserveOne(hash);
    } else if (first != nullptr) {
        // A hash without a group has few entries: they are met along the
        // chain, as the group would give them.
        uint32_t met = 0;
        for (HashEntry* candidate = first; candidate != nullptr; ++met) {
            HashEntry* following = candidate->next;
            const int answer = settle(static_cast<Entry*>(candidate), state, lock, key);
            if (answer >= 0) {
                return answer;
            }
            candidate = IntrusiveHashTable::findFrom(hash, following);
        }
        // Those that stayed are counted only when there may be enough.
        uint32_t left = 0;
        if (met + 1 >= GROUP_SIZE) {
            for (HashEntry* e = IntrusiveHashTable::findFrom(hash, table.head(hash)); e != nullptr;
                 e = IntrusiveHashTable::findFrom(hash, e->next)) {
                ++left;
            }
        }
        if (left + 1 >= GROUP_SIZE) {
            startGroup(hash, left);
            grouped = true;
            tag = coverTag(state);
        }
    }
    Entry* entry = makeEntry(state);
    entry->hash = hash;
    entry->flags = STORED | (mark ? MARKED : 0u) | (grouped ? GROUPED : 0u);
    linkEntry(entry, tag);
    if (pending != nullptr) {
        entry->flags |= LOCKED;
        pending->next = entry;
        pending->flags = (pending->flags & ~LOCKED) | FORWARDED;
        return ADD_NEW;
    }
    if (lock) {
        entry->flags |= LOCKED;
        *key = entry;
        return ADD_NEW | ADD_KEY;
    }
    return ADD_NEW;
}

void AbstractStateSet::startGroup(uint32_t hash, uint32_t count) {
    // The slots from the chain's tail, so that the last is nearest the head;
    // these entries' tags were never taken.
    index.reserve(hash, count + 1);
    std::vector<HashEntry*>& chain = groupScratch;
    chain.clear();
    for (HashEntry* e = IntrusiveHashTable::findFrom(hash, table.head(hash)); e != nullptr;
         e = IntrusiveHashTable::findFrom(hash, e->next)) {
        chain.push_back(e);
    }
    for (size_t k = chain.size(); k-- > 0;) {
        index.append(hash, tagOf(static_cast<Entry*>(chain[k])), chain[k]);
        static_cast<Entry*>(chain[k])->flags |= GROUPED;
    }
}

void AbstractStateSet::linkEntry(Entry* entry, uint64_t tag) {
    const uint32_t buckets = table.getBucketCount();
    try {
        table.insert(entry);
    } catch (...) {
        // The table failed to grow after linking the entry: take it out again.
        table.remove(entry);
        freeEntry(entry);
        throw;
    }
    if ((entry->flags & GROUPED) != 0) {
        index.append(entry->hash, tag, entry);
    }
    // Growth reverses the entries of one hash in their chain, the new one
    // (linked before it) with them.
    if (table.getBucketCount() != buckets) {
        index.reverseAll();
    }
}

void AbstractStateSet::unlinkEntry(Entry* entry) {
    // The entry of the next slot is before this one in the chain: the walk
    // for the link starts there.
    if ((entry->flags & GROUPED) == 0) {
        table.remove(entry);
        return;
    }
    HashEntry* before = index.erase(entry->hash, entry, scanPosition);
    table.removeAfter(before, entry);
}

void AbstractStateSet::removeDominated(Entry* entry) {
    entry->flags &= ~STORED;
    unlinkEntry(entry);
    if ((entry->flags & MARKED) != 0) {
        mark = true;
    }
    if ((entry->flags & LOCKED) == 0) {
        freeEntry(entry);
    } else if (pending == nullptr) {
        pending = entry;
    }
}

bool AbstractStateSet::contains(GlobalState* state) {
    const uint32_t hash = keyHash(state);
    HashEntry* first = IntrusiveHashTable::findFrom(hash, table.head(hash));
    if (first == nullptr) {
        return false;
    }
    if ((static_cast<Entry*>(first)->flags & GROUPED) == 0) {
        for (HashEntry* e = first; e != nullptr; e = IntrusiveHashTable::findFrom(hash, e->next)) {
            if (covers(static_cast<Entry*>(e), state)) {
                return true;
            }
        }
        return false;
    }
    const uint64_t tag = coverTag(state);
    std::vector<EntryIndex::Slot>* slots = index.find(hash);
    for (size_t k = slots->size(); k-- > 0;) {
        const EntryIndex::Slot& slot = (*slots)[k];
        if (!tagsExclude(tag, slot.tag, false) && covers(static_cast<Entry*>(slot.entry), state)) {
            return true;
        }
    }
    return false;
}

bool AbstractStateSet::indexMirrorsTable() {
    // An entry is marked grouped exactly when its hash has slots.
    for (uint32_t i = 0; i < table.getBucketCount(); ++i) {
        for (const HashEntry* e = table.bucket(i); e != nullptr; e = e->next) {
            const bool marked = (static_cast<const Entry*>(e)->flags & GROUPED) != 0;
            const std::vector<EntryIndex::Slot>* slots = index.find(e->hash);
            if (marked != (slots != nullptr && !slots->empty())) {
                return false;
            }
        }
    }
    return index.mirrors(table, GROUP_SIZE - 1);
}

AbstractStateSet::Entry* AbstractStateSet::resolve(StateKey key) {
    Entry* entry = static_cast<Entry*>(const_cast<void*>(key));
    while ((entry->flags & FORWARDED) != 0) {
        entry = static_cast<Entry*>(entry->next);
    }
    return entry;
}

void AbstractStateSet::giveBack(Entry* entry) {
    if (entry == pending) {
        pending = nullptr;
    }
    freeEntry(entry);
}

void AbstractStateSet::unlock(StateKey key) {
    Entry* entry = static_cast<Entry*>(const_cast<void*>(key));
    while ((entry->flags & FORWARDED) != 0) {
        Entry* target = static_cast<Entry*>(entry->next);
        giveBack(entry);
        entry = target;
    }
    entry->flags &= ~LOCKED;
    if ((entry->flags & STORED) == 0) {
        giveBack(entry);
    }
}

void AbstractStateSet::remove(StateKey key) {
    Entry* entry = resolve(key);
    assert((entry->flags & STORED) != 0 && "remove of a key whose entry is not stored");
    entry->flags &= ~STORED;
    unlinkEntry(entry);
    if ((entry->flags & LOCKED) != 0) {
        return;
    }
    Entry* walk = static_cast<Entry*>(const_cast<void*>(key));
    while (walk != entry) {
        Entry* target = static_cast<Entry*>(walk->next);
        giveBack(walk);
        walk = target;
    }
    giveBack(entry);
}

void AbstractStateSet::getState(StateKey key, GlobalState* state) {
    readEntry(resolve(key), state);
}

bool AbstractStateSet::isStored(StateKey key) {
    return (resolve(key)->flags & STORED) != 0;
}

bool AbstractStateSet::isMarked(StateKey key) {
    return (resolve(key)->flags & MARKED) != 0;
}

void AbstractStateSet::clear() {
    // The kept entries go back to their buckets in reverse order, and so
    // their slots; the index is filtered while every entry is still there.
    index.keepReversed([](const HashEntry* entry) {
        return (static_cast<const Entry*>(entry)->flags & (LOCKED | MARKED)) != 0;
    });
    for (uint32_t i = 0; i < table.getBucketCount(); ++i) {
        HashEntry* chain = table.takeBucket(i);
        while (chain != nullptr) {
            Entry* entry = static_cast<Entry*>(chain);
            chain = chain->next;
            if ((entry->flags & (LOCKED | MARKED)) != 0) {
                table.insert(entry);
            } else {
                giveBack(entry);
            }
        }
    }
}

void AbstractStateSet::freeAll() {
    index.clear();
    for (uint32_t i = 0; i < table.getBucketCount(); ++i) {
        HashEntry* chain = table.takeBucket(i);
        while (chain != nullptr) {
            Entry* entry = static_cast<Entry*>(chain);
            chain = chain->next;
            giveBack(entry);
        }
    }
}

ObjectHandle<Enumerator<StateKey>> AbstractStateSet::enumerate() {
    return ObjectHandle<Enumerator<StateKey>>(new SetEnumerator(table));
}

int AbstractStateSet::decideForAdd(Entry* entry, int relation, int entryCost, int stateCost) {
    switch (relation) {
    case DBM_RELATION_EQUAL:
        if (entryCost <= stateCost) {
            return 1;
        }
        removeDominated(entry);
        return 2;
    case DBM_RELATION_SUBSET:
        return entryCost <= stateCost ? 1 : 2;
    case DBM_RELATION_SUPERSET:
        if (entryCost >= stateCost) {
            removeDominated(entry);
        }
        return 2;
    default:
        return 2;
    }
}
