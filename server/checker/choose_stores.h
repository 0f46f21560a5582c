#ifndef SERVER_CHECKER_CHOOSE_STORES_H
#define SERVER_CHECKER_CHOOSE_STORES_H

#include "engine/stores/store_choice.h"
#include "server/checker/checker_options.h"

// The stores the options ask for: breadth first on a queue, depth first
// (random or not) on a stack; zones and compact storage in storage sets
// (compact storage reduced), under-approximation by bit-state hashing,
// over-approximation by convex hulls, with the options' bit-state table size.
// Bug "Representation not supported"
// when the options have no representation.
StoreChoice chooseStores(const CheckerOptions& options);

#endif
