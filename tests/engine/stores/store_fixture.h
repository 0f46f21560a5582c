/*
 * Provides a World that resets the shared tables, declares clocks, integers and meta variables and
 * builds a network of processes, plus conversions between Spec values and GlobalState objects.
 * Tests fill one scratch state from a Spec, hand it to a store, and read it back with specOf to
 * compare field by field. The constructor and destructor both reset global tables, and the
 * destructor also drops the cost function, so the tests build each World only after the previous
 * one is gone.
 */
#ifndef TESTS_ENGINE_STORES_STORE_FIXTURE_H
#define TESTS_ENGINE_STORES_STORE_FIXTURE_H

// Small networks and hand-made states for the state store tests: a System of
// a few processes, clocks, integers and one meta variable (used as the cost),
// and states filled from plain descriptions.

#include "foundation/settings_keys.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/model_network.h"
#include "tests/support/zone_oracle.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace stores {

// A state as plain values.
struct Spec {
    std::vector<int> locations; // local index per process
    std::vector<int32_t> integers;
    std::vector<int32_t> metas;
    oracle::Matrix zone;
    int traceIndex = -1;
    int storeFlag = 1;
};

// The meta variable 0 as the cost of a state.
inline int metaCost(GlobalState* state) {
    // runTrace installs this through GlobalState::setCostFunction so that meta variable 0 acts as
    // the cost; World's destructor removes it again.
    return state->getMetaVariables()[0];
}

class World {
  public:
    // Tables are reset before the declarations, so each World starts with no clocks or variables;
    // the network is built and finished only after all variables exist.
    World(uint32_t dim, int integers, std::vector<int> locationCounts, int metas = 1) : dim(dim) {
        fixture::resetTables();
        fixture::declareClocks(dim);
        fixture::declareIntegers(integers);
        for (int m = 0; m < metas; ++m) {
            metaVariables.add("m" + std::to_string(m), 0, 100, 0);
        }
        network = std::make_unique<fixture::Network>(locationCounts);
        network->finish();
    }
    ~World() {
        // The cost function is cleared first because a test may have installed one that reads the
        // meta variables about to be reset; the network is released before the tables it was built
        // against.
        GlobalState::setCostFunction(nullptr);
        network.reset();
        fixture::resetTables();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    System* system() const { return network->system.get(); }

    GlobalState* make(const Spec& spec) const {
        GlobalState* state = system()->newState();
        fill(state, spec);
        return state;
    }

    // Overwrites only what the spec lists. The copies do no size checks, so integers and metas
    // must not outnumber the declared variables, and zone must hold dim by dim bounds.
    void fill(GlobalState* state, const Spec& spec) const {
        for (size_t p = 0; p < spec.locations.size(); ++p) {
            state->locations()[p] = network->location(static_cast<int>(p), spec.locations[p]);
        }
        std::copy(spec.integers.begin(), spec.integers.end(), state->getIntegers());
        std::copy(spec.metas.begin(), spec.metas.end(), state->getMetaVariables());
        std::copy(spec.zone.begin(), spec.zone.end(), state->zone->matrix());
        state->traceIndex = spec.traceIndex;
        state->storeFlag = spec.storeFlag;
    }

    // The state as plain values.
    Spec specOf(GlobalState* state) const {
        Spec spec;
        for (int p = 0; p < state->processCount; ++p) {
            spec.locations.push_back(state->getLocation(p)->localIndex);
        }
        // The counts come from the state itself, so a Spec read back has the full sizes, unlike a
        // hand-written one.
        spec.integers.assign(state->getIntegers(), state->getIntegers() + state->integers->count);
        spec.metas.assign(state->getMetaVariables(),
                          state->getMetaVariables() + state->metas->count);
        spec.zone.assign(state->zone->matrix(), state->zone->matrix() + dim * dim);
        spec.traceIndex = state->traceIndex;
        spec.storeFlag = state->storeFlag;
        return spec;
    }

    // A random state: few discrete parts, small zones.
    Spec random(std::mt19937& random, int traceIndex) const {
        Spec spec;
        for (int p = 0; p < system()->getProcessCount(); ++p) {
            const int count = system()->getProcess(p)->getLocationCount();
            spec.locations.push_back(static_cast<int>(random() % static_cast<unsigned>(count)));
        }
        for (int i = 0; i < integerVariables.size(); ++i) {
            spec.integers.push_back(static_cast<int32_t>(random() % 2));
        }
        for (int m = 0; m < metaVariables.size(); ++m) {
            spec.metas.push_back(static_cast<int32_t>(random() % 2));
        }
        spec.zone = oracle::randomZone(random, dim, 3);
        spec.traceIndex = traceIndex;
        spec.storeFlag = static_cast<int>(random() % 2);
        return spec;
    }

    uint32_t dim;
    std::unique_ptr<fixture::Network> network;
};

// Gives the set its System.
template <class Set>
void connect(Set& set, System* system) {
    settings::send(set, settings::SYSTEM, system);
}

// Meta values, zone, trace index and store flag are left out: only locations and integers tell
// discrete parts apart.
inline bool sameDiscrete(const Spec& a, const Spec& b) {
    return a.locations == b.locations && a.integers == b.integers;
}

} // namespace stores

#endif
