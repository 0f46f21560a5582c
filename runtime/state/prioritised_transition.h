#ifndef RUNTIME_STATE_PRIORITISED_TRANSITION_H
#define RUNTIME_STATE_PRIORITISED_TRANSITION_H

class Edge;
class GlobalState;

// A tuple copied out for the priority resolution: a heap copy of a
// null-terminated tuple and a priority. Copies are shallow and share the
// array, which giveBack frees exactly once.
class PrioritisedTransition {
  public:
    PrioritisedTransition() = default;
    // Copies the null-terminated tuple; priority 0.
    explicit PrioritisedTransition(Edge* const* tuple);
    PrioritisedTransition(const PrioritisedTransition&) = default;
    PrioritisedTransition& operator=(const PrioritisedTransition&) = default;

    Edge** getEdges() const { return edges; }
    int getPriority() const { return priority; }
    // Frees the array (shared by every copy).
    void giveBack();
    // Applies every edge's clock guard in tuple order, stopping at the first
    // false one; an evaluation failure answers false without a message.
    bool applyClockGuards(GlobalState* state) const;
    // a.priority > b.priority: higher priority sorts first.
    static bool higherPriority(const PrioritisedTransition& a, const PrioritisedTransition& b);

  private:
    Edge** edges = nullptr;
    int priority = 0;
};

#endif
