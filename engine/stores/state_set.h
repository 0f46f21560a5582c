#ifndef ENGINE_STORES_STATE_SET_H
#define ENGINE_STORES_STATE_SET_H

#include "engine/stores/enumerator.h"
#include "foundation/connectable.h"
#include "foundation/object.h"

class GlobalState;

// Names a stored state in a state set (the address of its entry).
using StateKey = const void*;

// Bits of the answer of StateSet::add.
inline constexpr int ADD_NEW = 1; // the state is new or enlarged a stored one
inline constexpr int ADD_KEY = 2; // a key was written to the key argument

// A set of symbolic states with inclusion checking: a state covered by a
// stored state of the same discrete part is not added, a stored state that
// the new one dominates is dropped. Meta values are kept but never hashed or
// compared.
//
// Keys: an entry can be locked while a waiting order holds its key; a locked
// entry that is dominated leaves the set but lives on, and its key is
// forwarded to the entry that replaced it; unlock frees what is no longer
// stored. Marked entries survive clear.
//
// Settings: "old-kestrion:SYSTEM" (System*) before the first add;
// "old-kestrion:REDUCE" (bool*) only before anything is stored (ignored later).
// Allocation failures propagate as std::bad_alloc and leave the set
// consistent; a set whose add threw may be used further.
template <class Key>
class StateSet : public pipeline::Connectable {
  public:
    // Adds the state unless it is covered. Answers ADD_NEW when it is new or
    // enlarged a stored entry, plus ADD_KEY when lock was asked for and the
    // entry holding it was locked for the caller (its key is in key).
    // With mark the entry holding or covering the state is marked.
    virtual int add(GlobalState* state, bool lock, Key* key, bool mark) = 0;
    // Whether a stored state covers the state.
    virtual bool contains(GlobalState* state) = 0;
    // Takes the key's (resolved) entry, which must be stored, out of the set.
    virtual void remove(Key key) = 0;
    // Overwrites state (of the same System) with the key's stored state; its
    // cost is not stored back.
    virtual void getState(Key key, GlobalState* state) = 0;
    // Ends a lock taken by add; frees forwarded and no longer stored entries.
    virtual void unlock(Key key) = 0;
    virtual bool isStored(Key key) = 0;
    virtual bool isMarked(Key key) = 0;
    // Frees every entry that is neither locked nor marked.
    virtual void clear() = 0;
    // Every stored entry's key once.
    virtual ObjectHandle<Enumerator<Key>> enumerate() = 0;
    // A new empty set of the same kind and configuration, owned by the caller.
    virtual StateSet* cloneEmpty() = 0;
};

// New sets, owned by the caller.
StateSet<StateKey>* makeStorageStateSet();
StateSet<StateKey>* makeDBMStateSet();
StateSet<StateKey>* makeConvexHullStateSet();

#endif
