#ifndef SERVER_CHECKER_STOP_SINK_H
#define SERVER_CHECKER_STOP_SINK_H

#include "foundation/pure_stages.h"
#include "runtime/state/global_state.h"

// The end of a reachability search that looks for one goal state: keeps a
// clone of the last goal state it was given and stops the search it reports
// to. The search tests its stop flag only before it takes the next waiting
// state, so put may be reached again within the same expansion.
class StopSink : public pipeline::PureSink<GlobalState> {
  public:
    // Sets MINCOST on the search to the (not yet recorded) cost 1073741823.
    // The cost function may be null.
    StopSink(pipeline::Connectable* search, StateCostFunction cost);
    // Gives the kept clone back.
    ~StopSink() override;
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;

    // Keeps a clone of the state in place of the one kept before, records its
    // cost when a cost function is set, and sets STOP on the search; true.
    bool put(GlobalState* state) override;

    // The kept clone (still the sink's), or null.
    GlobalState* getState() const { return kept; }
    int getCost() const { return cost; }

    static constexpr int NO_COST = 1073741823;

  protected:
    // Makes a clone of state the kept one and gives the one before back.
    void keep(const GlobalState* state);

    GlobalState* kept = nullptr;
    int cost = NO_COST;
    pipeline::Connectable* search;
    StateCostFunction costFunction;
};

// The end of a search for the cheapest goal state: keeps a clone of every
// goal state cheaper than the cheapest before, tells the search the new
// best cost (MINCOST), and never stops it.
class MinCostSink : public StopSink {
  public:
    MinCostSink(pipeline::Connectable* search, StateCostFunction cost);

    // Keeps the state when its cost lies strictly below the recorded one;
    // true.
    bool put(GlobalState* state) override;
};

#endif
