#ifndef ENGINE_STORES_SWEEP_LINE_PASSED_WAITING_LIST_H
#define ENGINE_STORES_SWEEP_LINE_PASSED_WAITING_LIST_H

#include "engine/stores/passed_waiting_list.h"
#include "engine/stores/progress_value.h"
#include "engine/stores/state_order.h"
#include "engine/stores/state_set.h"

#include <list>
#include <memory>
#include <vector>

// One layer of the sweep line: the states of one progress value.
struct SweepLineLayer {
    ProgressValue value;
    std::unique_ptr<StateOrder<StateKey>> order;
    std::unique_ptr<StateSet<StateKey>> set;
};

// A passed/waiting list that keeps states in layers by progress value and
// hands out waiting states layer by layer; a finished layer's passed states
// are deleted except those marked because they regressed behind the layer
// being explored. Writes "inserting (...)", "advancing to (...)" and
// "beginning sweep" lines to standard error. Passed states cannot be listed
// or added without queueing (Bug "Not implemented").
class SweepLinePassedWaitingList : public PassedWaitingList, public GlobalStateReference {
  public:
    // Takes ownership of the prototypes; every layer uses their cloneEmpty copies.
    SweepLinePassedWaitingList(std::unique_ptr<StateOrder<StateKey>>& order,
                               std::unique_ptr<StateSet<StateKey>>& set,
                               std::vector<ExpressionHandle> measures);
    ~SweepLinePassedWaitingList() override;

    void activate() override;
    void deactivate() override;
    void setProperty(const char* key, void* value) override;
    int size() override;
    pipeline::PureSource<GlobalStateReference*>* enumeratePassed() override;
    bool tryAdd(GlobalState* state) override;
    void clear() override;
    void getState(GlobalState* state) override;
    void finish(bool dontStore) override;
    bool put(GlobalState* state) override;
    bool get(GlobalStateReference*& out) override;

    const std::list<SweepLineLayer>& getLayers() const { return layers; }

  private:
    using Layer = std::list<SweepLineLayer>::iterator;

    Layer makeLayer(Layer before, const ProgressValue& value);
    bool advance(GlobalStateReference*& out);
    void dropLayers();

    std::unique_ptr<StateOrder<StateKey>> prototypeOrder;
    std::unique_ptr<StateSet<StateKey>> prototypeSet;
    std::vector<ExpressionHandle> measures;
    std::list<SweepLineLayer> layers;
    Layer current;
    StateKey currentKey = nullptr;
};

#endif
