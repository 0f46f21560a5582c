#ifndef ENGINE_STORES_PASSED_WAITING_LIST_H
#define ENGINE_STORES_PASSED_WAITING_LIST_H

#include "foundation/buffer.h"
#include "foundation/object.h"
#include "foundation/pure_stages.h"

#include <list>

class GlobalState;
struct ProgressMeasure;

// A stored state handed out by a list. The lists are their own references:
// no ObjectHandle may hold one.
class GlobalStateReference : public base::Object {
  public:
    // Copies the referenced stored state into state (of the same System).
    virtual void getState(GlobalState* state) = 0;
    // Ends the reference; dontStore says the state must not stay recorded as passed.
    virtual void finish(bool dontStore) = 0;
};

// The passed and waiting states of a reachability search. put answers true
// when the state was new or enlarged a stored one (the list keeps its own
// copy); get hands out the next waiting state's reference. Calling order:
// get, then getState, then finish, before the next put or get.
//
// Settings: "old-kestrion:REDUCE" once from the factory, then
// "old-kestrion:SYSTEM" and "old-kestrion:PASSEDSIZE" before activate.
// Allocation failures propagate as std::bad_alloc with the list consistent;
// a list whose put threw should be cleared or dropped rather than reused.
class PassedWaitingList : public pipeline::Buffer<GlobalState, GlobalStateReference*> {
  public:
    // Waiting keys, stale ones included until get skips them.
    int size() override = 0;
    // A source of the passed states, owned by the caller; null when the list
    // cannot list them (bit-state hashing).
    virtual pipeline::PureSource<GlobalStateReference*>* enumeratePassed() = 0;
    // Records the state as passed without queueing it; true when it was new.
    virtual bool tryAdd(GlobalState* state) = 0;
    virtual void clear() = 0;
    // The current reference's operations.
    virtual void getState(GlobalState* state) = 0;
    virtual void finish(bool dontStore) = 0;
    bool put(GlobalState* state) override = 0;
    bool get(GlobalStateReference*& out) override = 0;
};

// New lists, owned by the caller. Order types as makeOrder; set kind 0
// storage, 1 convex hull; other kinds give null.
PassedWaitingList* makeSimplePassedWaitingList(int orderType, int setKind);
PassedWaitingList* makeBitStateHashingPassedWaitingList(int orderType);
// Set kind 0 a DBM set, 1 convex hull; other kinds give null. The measures
// are the System's progress measures.
PassedWaitingList* makeSweepLinePassedWaitingList(int orderType, int setKind,
                                                  const std::list<ProgressMeasure>& measures);

#endif
