/*
 * Two ends of a goal-state search. StopSink clones each goal state it receives, records its cost
 * and raises STOP on the search. MinCostSink keeps only states strictly cheaper than the best so
 * far, reports each new best through MINCOST and never stops the search.
 */
#include "server/checker/stop_sink.h"

#include "foundation/settings_keys.h"

namespace {

// STOP carries no value; the receivers do not read it.
bool stopValue = true;

} // namespace

StopSink::StopSink(pipeline::Connectable* search, StateCostFunction cost)
    : search(search), costFunction(cost) {
    // The search gets the starting bound NO_COST right away, before any goal state arrives.
    settings::send(*search, settings::MINCOST, &this->cost);
}

StopSink::~StopSink() {
    if (kept != nullptr) {
        kept->giveBack();
    }
}

void StopSink::keep(const GlobalState* state) {
    // The clone is made before the old state is given back, so kept still holds the previous state
    // if cloning fails.
    GlobalState* copy = state->clone();
    if (kept != nullptr) {
        kept->giveBack();
    }
    kept = copy;
}

bool StopSink::put(GlobalState* state) {
    keep(state);
    if (costFunction != nullptr) {
        cost = costFunction(kept);
    }
    search->setProperty(settings::STOP, &stopValue);
    return true;
}

MinCostSink::MinCostSink(pipeline::Connectable* search, StateCostFunction cost)
    : StopSink(search, cost) {}

bool MinCostSink::put(GlobalState* state) {
    // Without a cost function every state costs 0, so only the first goal state is kept: 0 <
    // NO_COST, but then 0 < 0 fails.
    int stateCost = costFunction != nullptr ? costFunction(state) : 0;
    if (stateCost < cost) {
        keep(state);
        cost = stateCost;
        settings::send(*search, settings::MINCOST, &cost);
    }
    return true;
}
