#ifndef SERVER_CHECKER_CHECKER_SETTINGS_H
#define SERVER_CHECKER_CHECKER_SETTINGS_H

#include "runtime/system.h"
#include "server/checker/checker_options.h"

class GlobalState;
class PassedList;
class PassedWaitingList;

// The process-wide settings that the model checker publishes for the list
// factories and the cost functions below. They describe the model checker
// that was activated last; the holders are never destroyed, so nothing
// depends on the order of static destruction at exit.

// The System of the last activated model checker, or null.
System* activeSystem();
void setActiveSystem(System* system);
const CheckerOptions& globalCheckerOptions();
void setGlobalCheckerOptions(const CheckerOptions& options);
// The meta-variable slot of "#depth", -1 when none.
int depthVariableIndex();
void setDepthVariableIndex(int index);

// The value of "#depth" in the state.
int depthCost(GlobalState* state);
// The lower bound of "#tau" in the state's zone: -(raw(0, tau) >> 1).
int tauCost(GlobalState* state);

// New lists for the searches, owned by the caller, as the published options
// ask: Bug "Representation not supported" for a representation outside 0..3,
// Bug "Order not supported" for an order outside 0..2. Every list but the
// bit-state hashing passed/waiting list gets REDUCE (representation is 1).
PassedWaitingList* makePassedWaitingList();
PassedList* makePassedList();

using PassedWaitingListFactory = PassedWaitingList* (*)();
using PassedListFactory = PassedList* (*)();

#endif
