#ifndef ENGINE_STEP_DELAY_FILTER_H
#define ENGINE_STEP_DELAY_FILTER_H

#include "foundation/filter.h"
#include "foundation/pure_stages.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

// Lets time pass on a state unless a process is urgent or committed or an
// urgent synchronisation is enabled (tested in that order), then applies the
// current locations' invariants. A state whose invariants fail is given back
// and false answered. Works with the state's own System.
class DelayFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    void setProperty(const char* key, void* value) override;
    bool put(GlobalState* state) override;

  private:
    SystemHandle system;
};

// Whether time may pass in the state (no urgent or committed location, no
// enabled urgent synchronisation).
bool timeCanPass(GlobalState* state);

// Releases every state it receives; answers true.
class DeallocationSink : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* state) override;
};

pipeline::Connectable* makeDelayFilter();
DelayFilter* createDelayFilter();
pipeline::Connectable* makeDeallocationSink();
DeallocationSink* createDeallocationSink();

#endif
