#ifndef ENGINE_STORES_PASSED_LIST_H
#define ENGINE_STORES_PASSED_LIST_H

#include "foundation/pure_stages.h"

class GlobalState;

// The states a search has met. put answers true when the state was new (its
// own copy is kept; the caller keeps the state). Settings: "old-kestrion:SYSTEM"
// and, per kind, "old-kestrion:REDUCE" and "old-kestrion:PASSEDSIZE", before
// activate.
class PassedList : public pipeline::PureSink<GlobalState> {
  public:
    virtual void clear() = 0;
    virtual bool contains(GlobalState* state) = 0;
    bool put(GlobalState* state) override = 0;
};

// Over a storage state set (exact up to inclusion), over a convex-hull set,
// and by bit-state hashing (a collision counts as passed). Owned by the caller.
PassedList* makeStoragePassedList();
PassedList* makeConvexHullPassedList();
PassedList* makeBitStatePassedList();

#endif
