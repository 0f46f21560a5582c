#ifndef TESTS_SUPPORT_SEARCH_HARNESS_H
#define TESTS_SUPPORT_SEARCH_HARNESS_H

// One reachability search driver over a loaded model, kept between runs, for
// the tests that compare the search with an explicit oracle: the order of
// the waiting list, reuse of the kept search and an optional trace store are
// chosen at construction; each run hands the goals to a sink.

#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/trace_store.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/state/global_state.h"
#include "tests/support/runtime_model.h"

#include <memory>
#include <string>

namespace search_harness {

inline PassedWaitingList* breadthFirstList() {
    return makeSimplePassedWaitingList(0, 0);
}

inline PassedWaitingList* depthFirstList() {
    return makeSimplePassedWaitingList(1, 0);
}

// order 0 breadth first, 1 depth first, 2 depth first through the random
// sorting filter. The search records its trace in store when one is given
// (and keeps a reference to it).
class Search {
  public:
    Search(RuntimeModel& m, int order, bool reuse, TraceStore* traces)
        : model(m), info(ClockInfo::size()), store(traces) {
        if (order == 2) {
            configuration.setFactory("sorting-filter", makeRandomSortingFilter);
        }
        driver.reset(makeReachabilityFilter(configuration));
        settings::send(*driver, settings::REUSE, &reuse);
        factory = order == 0 ? breadthFirstList : depthFirstList;
        settings::send(*driver, settings::PWLISTFACTORY, &factory);
        settings::send(*driver, settings::SYSTEM, m.system.get());
        settings::send(*driver, settings::TRACESTORE, store.get());
    }

    // The driver goes before the trace store it records in.
    ~Search() { driver.reset(); }

    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Runs the query (E<> formula) from the initial state, or continues the
    // kept search when fromStart is false; the sink receives the goals.
    void run(const TCTLExpressionHandle& formula, pipeline::PureSink<GlobalState>& sink,
             bool fromStart = true) {
        settings::send(*driver, settings::EXPRESSION_INFO, &info);
        bool silent = true;
        settings::send(*driver, settings::SILENT, &silent);
        driver->setSink(&sink);
        settings::send(*driver, settings::EXPRESSION, formula.get());
        driver->activate();
        if (fromStart) {
            GlobalState* start = model.system->getInitialState();
            start->storeFlag = 1;
            start->traceIndex = store.isNull() ? -1 : store->add(ConstEdgeArray(), -1);
            driver->put(start);
            start->giveBack();
        } else {
            driver->put(nullptr);
        }
        driver->deactivate();
    }

    // The same for a query given as text.
    void run(const std::string& query, pipeline::PureSink<GlobalState>& sink,
             bool fromStart = true) {
        run(model.query(query), sink, fromStart);
    }

    RuntimeModel& model;
    FilterConfiguration configuration;
    NormalisationInfo info;
    std::unique_ptr<ReachabilityFilter> driver;
    PassedWaitingListFactory factory = nullptr;
    ObjectHandle<TraceStore> store;
};

} // namespace search_harness

#endif
