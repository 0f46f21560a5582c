#ifndef ENGINE_STEP_TRANSITION_ENUMERATOR_H
#define ENGINE_STEP_TRANSITION_ENUMERATOR_H

#include <cstddef>
#include <memory>
#include <vector>

class Edge;
class GlobalState;
class System;

// Takes the transitions of one state as the enumerator finds them. The tuple
// is the enumerator's null-terminated scratch array, valid during the call.
class TransitionReceiver {
  public:
    virtual void emit(GlobalState* state, Edge* const* tuple) = 0;

  protected:
    ~TransitionReceiver() = default;
};

// The enumeration shared by the transition filters and checkTransition: the
// enabled transitions of a state (internal edges, binary and broadcast
// synchronisation, data guards, committed locations), clock guards not applied.
//
// Order: internal edges first (processes ascending, each location's edges in
// order), then channels ascending; per channel the data-guard filtering of
// receivers, then of senders, moves the last element into a failing one's
// place; a broadcast sender's receivers vary as an odometer, the lowest
// process first.
//
// Re-entrant: a receiver may enumerate again (from downstream) during emit.
// Every nesting depth has its own scratch, made on the first visit of that
// depth and reused; nothing is allocated per state once the depths exist.
class TransitionEnumerator {
  public:
    TransitionEnumerator();
    ~TransitionEnumerator();
    TransitionEnumerator(const TransitionEnumerator&) = delete;
    TransitionEnumerator& operator=(const TransitionEnumerator&) = delete;

    // Fixes the sizes from the System (its processes' outgoing-edge lists,
    // which Process::analyse fills) and the channel table. Not during an
    // enumeration.
    void size(System& system);

    // Calls receiver.emit once per enabled transition of the state.
    void enumerate(GlobalState* state, TransitionReceiver& receiver);

    bool isSized() const { return system != nullptr; }

    int processCount = 0;
    int channelCount = 0;
    // Sum over the processes of the largest out-degree of one of its locations.
    int edgeBudget = 0;
    // The largest of those per-process out-degrees.
    int maxOutDegree = 0;

  private:
    struct Frame;
    class FrameGuard;

    Frame& enter();
    void secondPass(Frame& frame, GlobalState* state, bool committedMode,
                    TransitionReceiver& receiver);
    void emitBroadcast(Frame& frame, GlobalState* state, Edge* sender, Edge* const* receivers,
                       int receiverCount, bool committedMode, TransitionReceiver& receiver);

    System* system = nullptr;
    std::vector<bool> broadcast;
    std::vector<std::unique_ptr<Frame>> frames;
    size_t depth = 0;
};

#endif
