#ifndef ENGINE_STORES_ABSTRACT_STATE_SET_H
#define ENGINE_STORES_ABSTRACT_STATE_SET_H

#include "engine/stores/entry_index.h"
#include "engine/stores/state_set.h"
#include "foundation/intrusive_hash_table.h"
#include "runtime/state/system.h"

#include <cstdint>
#include <vector>

// The lock, forward and mark protocol shared by the state sets, over an
// intrusive hash table of entries keyed by the hash of the discrete part
// (location ids, then integer values). The kinds supply the entries and the
// comparisons.
class AbstractStateSet : public StateSet<StateKey> {
  public:
    // Flags of an entry.
    static constexpr uint32_t LOCKED = 1;
    static constexpr uint32_t FORWARDED = 2;
    static constexpr uint32_t STORED = 4;
    static constexpr uint32_t MARKED = 8;
    // The entry's hash has a group in the index: it had GROUP_SIZE entries
    // once.
    static constexpr uint32_t GROUPED = 16;
    static constexpr uint32_t GROUP_SIZE = 4;

    // Every entry begins with this header; a forwarded entry's next is the
    // entry it forwards to.
    struct Entry : HashEntry {
        uint32_t flags;
    };

    AbstractStateSet() = default;
    AbstractStateSet(const AbstractStateSet&) = delete;
    AbstractStateSet& operator=(const AbstractStateSet&) = delete;
    // The kinds' destructors free their entries; nothing here throws.
    ~AbstractStateSet() override = default;

    void setProperty(const char* key, void* value) override;
    int add(GlobalState* state, bool lock, StateKey* key, bool mark) override;
    bool contains(GlobalState* state) override;
    void remove(StateKey key) override;
    void getState(StateKey key, GlobalState* state) override;
    void unlock(StateKey key) override;
    bool isStored(StateKey key) override;
    bool isMarked(StateKey key) override;
    void clear() override;
    ObjectHandle<Enumerator<StateKey>> enumerate() override;

    // The key hash of a state: hashWords of the integer values seeded with
    // hashWords of the location ids.
    uint32_t keyHash(const GlobalState* state);
    // Number of entries in the table and of its buckets.
    uint32_t storedCount() const { return table.getCount(); }
    uint32_t bucketCount() const { return table.getBucketCount(); }
    // Whether an add left a dominated locked entry waiting to be forwarded.
    bool hasPending() const { return pending != nullptr; }
    // Locked keys given up without unlock; nothing counts them yet.
    int32_t leakedKeys() const { return leaked; }
    // Whether the look-up index mirrors the hash chains (for tests).
    bool indexMirrorsTable();

  protected:
    // A new entry holding the state (link, hash and flags are set by add).
    virtual Entry* makeEntry(GlobalState* state) = 0;
    virtual void freeEntry(Entry* entry) = 0;
    // Frees every entry in the table.
    virtual void freeAll();
    // A summary of the state's zone, monotone under coverage: when an entry
    // covers a state, the state's tag has no bit that the entry's tag (the
    // tag of the state that made it) lacks. An entry whose tag shows that it
    // neither covers the state nor, when comparesBothWays, lies inside it is
    // passed over without compareForAdd or covers. 0 rules nothing out.
    virtual uint64_t coverTag(GlobalState* /*state*/) { return 0; }
    // Whether compareForAdd also finds entries that the state dominates.
    virtual bool comparesBothWays() { return false; }
    // The tag of a stored entry, for an entry stored while its hash had no
    // other (and so no tag was taken): the tag coverTag gave its state, or
    // all bits, which rule nothing out (the default: a read-back costs more
    // than the one comparison it may save).
    virtual uint64_t tagOf(const Entry* /*entry*/) { return ~uint64_t{0}; }
    // 1 the entry covers the state; 0 the entry was enlarged to take the
    // state in; 2 neither (the entry may have been removed as dominated).
    virtual int compareForAdd(Entry* entry, GlobalState* state) = 0;
    virtual bool covers(Entry* entry, GlobalState* state) = 0;
    // Writes the entry's state into state.
    virtual void readEntry(const Entry* entry, GlobalState* state) = 0;

    // Takes a dominated entry out of the table; frees it unless it is locked.
    void removeDominated(Entry* entry);
    // The answer of compareForAdd for an entry of the state's discrete part,
    // from the zones' relation and both costs: 1 when the entry covers the
    // state, else 2, removing the entry when the state dominates it.
    int decideForAdd(Entry* entry, int relation, int entryCost, int stateCost);
    // The location ids of the state, in the scratch of processCount words.
    const uint32_t* locationIds(const GlobalState* state);
    // The same scratch, at least n words, for reading ids back.
    uint32_t* idScratch(size_t n);
    // The System of the last "old-kestrion:SYSTEM", or null.
    System* getSystem() const { return system.get(); }
    // The live entry a key leads to.
    static Entry* resolve(StateKey key);

    IntrusiveHashTable table;
    // The same entries by hash, with their tags: the look-ups scan these.
    EntryIndex index;

  private:
    class SetEnumerator;

    void giveBack(Entry* entry);
    int settle(Entry* entry, GlobalState* state, bool lock, StateKey* key);
    // Gives the hash, whose count entries are in the table, its group (with
    // room for one more).
    void startGroup(uint32_t hash, uint32_t count);
    // Takes a stored entry out of the table and the index.
    void unlinkEntry(Entry* entry);
    // Links a made entry into the table and the index; on failure neither
    // holds it and it is freed.
    void linkEntry(Entry* entry, uint64_t tag);

    Entry* pending = nullptr;
    // The slot of the entry an add is comparing, where a removal looks first.
    size_t scanPosition = 0;
    bool mark = false;
    int32_t leaked = 0;
    SystemHandle system;
    std::vector<uint32_t> ids;
    // The chain of a hash whose group is made.
    std::vector<HashEntry*> groupScratch;
};

#endif
