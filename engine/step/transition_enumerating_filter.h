#ifndef ENGINE_STEP_TRANSITION_ENUMERATING_FILTER_H
#define ENGINE_STEP_TRANSITION_ENUMERATING_FILTER_H

#include "engine/step/transition_enumerator.h"
#include "engine/step/transition_filter.h"

// Hands on every enabled transition of a state with the very same state and a
// tuple valid only during the call (a receiver that keeps it interns it), then
// the end marker: the state with a tuple whose element 0 is null. Neither
// clones nor gives back states; no pruning. Reacts to settings::SYSTEM only.
class EnumeratingTransitionFilter : public pipeline::AbstractFilter<GlobalState, TransitionItem>,
                                    private TransitionReceiver {
  public:
    void activate() override;
    void setProperty(const char* key, void* value) override;
    // The next stage's answer for the end marker.
    bool put(GlobalState* state) override;

  private:
    void emit(GlobalState* state, Edge* const* tuple) override;

    SystemHandle system;
    TransitionEnumerator enumerator;
    Edge* endMarker[1] = {nullptr};
};

pipeline::Connectable* makeEnumeratingTransitionFilter();
EnumeratingTransitionFilter* createEnumeratingTransitionFilter();

#endif
