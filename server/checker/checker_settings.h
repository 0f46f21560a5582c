#ifndef SERVER_CHECKER_CHECKER_SETTINGS_H
#define SERVER_CHECKER_CHECKER_SETTINGS_H

class GlobalState;

// The process-wide settings that the model checker publishes for the cost
// functions below. They describe the model checker that was activated last.

// The meta-variable slot of "#depth", -1 when none.
int depthVariableIndex();
void setDepthVariableIndex(int index);

// The value of "#depth" in the state.
int depthCost(GlobalState* state);
// The lower bound of "#tau" in the state's zone: -(raw(0, tau) >> 1).
int tauCost(GlobalState* state);

#endif
