#ifndef ENGINE_LIVENESS_DFS_STACK_H
#define ENGINE_LIVENESS_DFS_STACK_H

#include "foundation/filter.h"
#include "foundation/intrusive_hash_table.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class GlobalState;
class PassedList;
class System;

// The current path of the liveness search, indexed by discrete part. Every
// new state is offered to put: a state in the passed list is refused; a state
// that closes a loop on the path (confirmed by a zone computation around the
// loop) is reported as (trace index of the loop start, trace index of the new
// state) and pushed; any other state is pushed. Backtracking pops states into
// the passed list.
class DFSStack : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                 std::pair<int, int>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    DFSStack() = default;
    DFSStack(const DFSStack&) = delete;
    DFSStack& operator=(const DFSStack&) = delete;
    // Clears the path (states given back) and frees the entries.
    ~DFSStack() override;

    // "SYSTEM" (counted reference), "PASSEDLIST" (kept, not counted).
    void setProperty(const char* key, void* value) override;
    // Takes the pair's state: answers false when it was refused (and
    // given back), true when it was pushed (a loop it closes is reported first).
    // An exception before the push gives back the state.
    bool put(Pair* pair) override;

    bool isEmpty() const { return topEntry == nullptr; }
    // Whether the state of the latest put closed a loop (it is then the top).
    bool lastClosedLoop() const { return closedLoop; }
    // The state of the top entry; the path must not be empty.
    GlobalState* top() const;
    // Puts the top state into the passed list, gives it back, drops the entry.
    // The path must not be empty.
    void pop();
    // Drops every entry from the top down, giving back the states without
    // putting them into the passed list; the index is emptied too.
    void clear();
    // Number of entries on the path.
    int depth() const { return count; }

  private:
    struct Entry : HashEntry {
        GlobalState* state;
        ConstEdgeArray transition;
        Entry* below;
    };

    static uint32_t discreteHash(const GlobalState* state);
    // Whether the path from e up to (s, t) can be followed again forever.
    bool confirmLoop(const Entry* e, const Pair& pair);
    Entry* newEntry();
    void freeEntry(Entry* entry);
    void push(uint32_t hash, const Pair& pair);

    IntrusiveHashTable index;
    Entry* topEntry = nullptr;
    // Entries given back, kept for reuse so that a steady search allocates none.
    Entry* spareEntries = nullptr;
    int count = 0;
    bool closedLoop = false;
    ObjectHandle<System> system;
    PassedList* passed = nullptr;
};

#endif
