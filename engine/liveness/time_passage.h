#ifndef ENGINE_LIVENESS_TIME_PASSAGE_H
#define ENGINE_LIVENESS_TIME_PASSAGE_H

class GlobalState;

// Whether time may pass in the state: no process in an urgent location, none
// in a committed location and no urgent synchronisation enabled, asked of the
// state's own system in that order (the first that forbids it ends the test).
bool timeCanPassIn(GlobalState* state);

#endif
