/*
 * Keeps one layer per progress value, each with its own order and set cloned from the prototypes,
 * in a list ordered by dominance. put routes a state to the layer of its value and creates that
 * layer when it is missing. get drains the current layer, then clears its passed states and moves
 * on. The handed-out key stays locked until finish, and getState and finish rely on it.
 */
#include "engine/stores/sweep_line_passed_waiting_list.h"

#include "runtime/model/exceptions.h"

#include <iostream>
#include <iterator>

namespace {

void report(const char* text, const ProgressValue* value) {
    std::cerr << text;
    if (value != nullptr) {
        value->print(std::cerr);
    }
    std::cerr << '\n';
    std::cerr.flush();
}

} // namespace

SweepLinePassedWaitingList::SweepLinePassedWaitingList(std::unique_ptr<StateOrder<StateKey>>& order,
                                                       std::unique_ptr<StateSet<StateKey>>& set,
                                                       std::vector<ExpressionHandle> measures)
    : prototypeOrder(std::move(order)), prototypeSet(std::move(set)), measures(std::move(measures)),
      current(layers.end()) {
    // clear builds the bottom layer, so current names a real layer from construction on.
    clear();
}

SweepLinePassedWaitingList::~SweepLinePassedWaitingList() {
    dropLayers();
}

void SweepLinePassedWaitingList::dropLayers() {
    for (SweepLineLayer& layer : layers) {
        StateKey key = nullptr;
        // Every queued key holds a lock, so each one is unlocked before its set is destroyed.
        while (layer.order->get(key)) {
            layer.set->unlock(key);
        }
    }
    layers.clear();
    current = layers.end();
}

SweepLinePassedWaitingList::Layer
SweepLinePassedWaitingList::makeLayer(Layer before, const ProgressValue& value) {
    std::unique_ptr<StateOrder<StateKey>> order(prototypeOrder->cloneEmpty());
    std::unique_ptr<StateSet<StateKey>> set(prototypeSet->cloneEmpty());
    return layers.insert(before, SweepLineLayer{value, std::move(order), std::move(set)});
}

void SweepLinePassedWaitingList::clear() {
    dropLayers();
    // The bottom layer's value is built from the measure count alone, not from any state.
    current = makeLayer(layers.end(), ProgressValue(measures.size()));
}

void SweepLinePassedWaitingList::activate() {
    for (SweepLineLayer& layer : layers) {
        layer.order->activate();
        layer.set->activate();
    }
}

void SweepLinePassedWaitingList::deactivate() {
    for (SweepLineLayer& layer : layers) {
        layer.order->deactivate();
        layer.set->deactivate();
    }
}

void SweepLinePassedWaitingList::setProperty(const char* key, void* value) {
    prototypeOrder->setProperty(key, value);
    prototypeSet->setProperty(key, value);
    for (SweepLineLayer& layer : layers) {
        layer.order->setProperty(key, value);
        layer.set->setProperty(key, value);
    }
}

int SweepLinePassedWaitingList::size() {
    int total = 0;
    for (SweepLineLayer& layer : layers) {
        total += layer.order->size();
    }
    return total;
}

pipeline::PureSource<GlobalStateReference*>* SweepLinePassedWaitingList::enumeratePassed() {
    throw Bug("Not implemented");
}

bool SweepLinePassedWaitingList::tryAdd(GlobalState* /*state*/) {
    throw Bug("Not implemented");
}

void SweepLinePassedWaitingList::getState(GlobalState* state) {
    current->set->getState(currentKey, state);
}

void SweepLinePassedWaitingList::finish(bool dontStore) {
    // A marked entry is kept even when the caller asks not to store it.
    if (dontStore && !current->set->isMarked(currentKey)) {
        current->set->remove(currentKey);
    }
    current->set->unlock(currentKey);
    currentKey = nullptr;
}

bool SweepLinePassedWaitingList::put(GlobalState* state) {
    const ProgressValue value(measures, state);
    const bool regressing = current != layers.end() && !value.dominates(current->value);
    // A regressing state searches the layers after the bottom one up to the
    // current one (none when the bottom layer is current).
    Layer first = !regressing                 ? current
                  : current == layers.begin() ? current
                                              : std::next(layers.begin());
    // Without regression the search runs from current to the end; with it, from the second layer
    // up to but excluding current.
    const Layer last = regressing ? current : layers.end();
    Layer layer = first;
    while (layer != last && !layer->value.dominates(value)) {
        ++layer;
    }
    // A new layer goes just before the first dominating layer whose value differs, or at the end;
    // e.g. a regressing state with the bottom layer current gets a new layer before the bottom
    // one.
    if (layer == layers.end() || layer->value.differs(value)) {
        report("inserting ", &value);
        layer = makeLayer(layer, value);
        layer->order->activate();
        layer->set->activate();
    }
    StateKey key = nullptr;
    // Regressing states are marked so that clearing their layer keeps them.
    const int r = layer->set->add(state, true, &key, regressing);
    if ((r & ADD_KEY) != 0) {
        try {
            layer->order->put(state, key);
        } catch (...) {
            // Undoes the add so that no stored entry stays locked without a queued key.
            layer->set->remove(key);
            layer->set->unlock(key);
            throw;
        }
    }
    return (r & ADD_NEW) != 0;
}

bool SweepLinePassedWaitingList::advance(GlobalStateReference*& out) {
    while (current != layers.end()) {
        StateKey key = nullptr;
        while (current->order->get(key)) {
            // Keys whose entries left the set are unlocked and skipped.
            if (current->set->isStored(key)) {
                currentKey = key;
                out = this;
                return true;
            }
            current->set->unlock(key);
        }
        // An emptied layer frees its unmarked passed states before the sweep moves on.
        current->set->clear();
        ++current;
        if (current != layers.end()) {
            report("advancing to ", &current->value);
        }
    }
    return false;
}

bool SweepLinePassedWaitingList::get(GlobalStateReference*& out) {
    if (advance(out)) {
        return true;
    }
    report("beginning sweep", nullptr);
    // A new sweep restarts after the bottom layer; with a single layer this is the end and advance
    // answers false.
    current = std::next(layers.begin());
    return advance(out);
}
