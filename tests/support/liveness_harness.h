#ifndef TESTS_SUPPORT_LIVENESS_HARNESS_H
#define TESTS_SUPPORT_LIVENESS_HARNESS_H

// Runs the liveness and leads-to checkers on a model text the way the model
// checker does, with a witness sink of the tests' own that behaves like the
// trace stop sink: it keeps the last pair and stops the search.

#include "tests/support/runtime_model.h"

#include "diagrams/cdd.h"
#include "engine/liveness/leads_to_checker.h"
#include "engine/liveness/liveness_checker.h"
#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/query/or_expr.h"
#include "runtime/state/global_state.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace liveness_harness {

// Keeps the last pair and stops the search it is told about.
class WitnessSink : public pipeline::PureSink<std::pair<int, int>> {
  public:
    bool put(std::pair<int, int>* witness) override {
        ++reports;
        last = *witness;
        if (stopped != nullptr && stopOnReport) {
            bool yes = true;
            stopped->setProperty(settings::STOP, &yes);
        }
        return true;
    }

    pipeline::Connectable* stopped = nullptr;
    bool stopOnReport = true;
    int reports = 0;
    std::pair<int, int> last{-2, -2};
};

struct Outcome {
    bool found = false;
    std::pair<int, int> witness{-2, -2};
    int reports = 0;
};

// A built model with the diagram package started for its clocks.
class Model {
  public:
    explicit Model(const std::string& text) : runtime(RuntimeModel::fromText(text)) {
        runtime->system->analyseProcesses();
        // The package is kept from one model to the next of the same clocks.
        const int clocks = static_cast<int>(ClockInfo::size());
        if (!cdd::cddIsInitialised() || cdd::cddClockCount() != clocks) {
            static const int shutdownAtExit = std::atexit(&cdd::cddShutdownPackage);
            (void)shutdownAtExit;
            cdd::cddShutdownPackage();
            cdd::cddInitPackage(64, 10000, 10000);
            cdd::cddAddClocks(clocks);
        }
    }
    ~Model() {
        store.drop();
        runtime.reset();
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    System* system() const { return runtime->system.get(); }
    TCTLExpressionHandle query(const std::string& text) { return runtime->query(text); }
    // State blocks handed out and not given back.
    int statesInUse() const {
        return static_cast<int>(system()->getBlockCount()) -
               static_cast<int>(system()->getFreeCount());
    }
    // The initial state with a root entry in a fresh trace store.
    GlobalState* startState() {
        store = new MemoryTraceStore();
        GlobalState* start = system()->getInitialState();
        start->traceIndex = store->add(ConstEdgeArray(), -1);
        return start;
    }

    std::unique_ptr<RuntimeModel> runtime;
    ObjectHandle<TraceStore> store;
    FilterConfiguration registry;
};

inline PassedListFactory storagePassedList = &makeStoragePassedList;

// The settings the model checker gives a liveness or leads-to checker.
inline void configure(pipeline::Connectable& checker, Model& m, TCTLExpression* formula,
                      NormalisationInfo& info, bool traces) {
    settings::send(checker, settings::PASSEDLISTFACTORY, &storagePassedList);
    settings::send(checker, settings::SYSTEM, m.system());
    settings::send(checker, settings::TRACESTORE, traces ? m.store.get() : nullptr);
    settings::send(checker, settings::EXPRESSION_INFO, &info);
    settings::send(checker, settings::EXPRESSION, formula);
    int passedSize = 65536;
    settings::send(checker, settings::PASSEDSIZE, &passedSize);
}

// E[] phi: whether some run stays in phi forever. With stopAtWitness false
// the search goes on after every report, to its end.
inline Outcome existsGlobally(Model& m, const TCTLExpressionHandle& phi, bool traces = true,
                              bool stopAtWitness = true) {
    std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(&m.registry));
    WitnessSink sink;
    sink.stopped = checker.get();
    sink.stopOnReport = stopAtWitness;
    checker->setSink(&sink);
    GlobalState* start = m.startState();
    NormalisationInfo info(ClockInfo::size());
    phi->accept(info);
    configure(*checker, m, phi.get(), info, traces);
    checker->activate();
    try {
        checker->put(start);
    } catch (...) {
        start->giveBack();
        checker->deactivate();
        throw;
    }
    start->giveBack();
    checker->deactivate();
    return Outcome{sink.reports > 0, sink.last, sink.reports};
}

inline Outcome existsGlobally(Model& m, const std::string& phi, bool traces = true) {
    return existsGlobally(m, m.query(phi), traces);
}

// A<> psi, checked as not E[] not psi.
inline bool alwaysEventually(Model& m, const std::string& psi) {
    return !existsGlobally(m, m.query(psi)->negate()).found;
}

// The driver's list: breadth first over a storage set.
inline PassedWaitingList* breadthFirstList() {
    return makeSimplePassedWaitingList(0, 0);
}

// p --> q: a pair is reported when some reachable p state has a run that
// stays in not q forever (the query fails).
inline Outcome leadsToViolation(Model& m, const TCTLExpressionHandle& p,
                                const TCTLExpressionHandle& q, bool traces = true) {
    PassedWaitingListFactory listFactory = &breadthFirstList;
    std::unique_ptr<ReachabilityFilter> driver(makeReachabilityFilter(m.registry));
    bool reuse = false;
    settings::send(*driver, settings::REUSE, &reuse);
    settings::send(*driver, settings::PWLISTFACTORY, &listFactory);
    settings::send(*driver, settings::SYSTEM, m.system());
    GlobalState* start = m.startState();
    settings::send(*driver, settings::TRACESTORE, traces ? m.store.get() : nullptr);
    TCTLExpressionHandle formula = new OrExpr(p, q);
    NormalisationInfo info(ClockInfo::size());
    formula->accept(info);
    settings::send(*driver, settings::EXPRESSION_INFO, &info);
    bool silent = true;
    settings::send(*driver, settings::SILENT, &silent);
    std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(driver.get(), &m.registry));
    WitnessSink sink;
    sink.stopped = checker.get();
    checker->setSink(&sink);
    configure(*checker, m, formula.get(), info, traces);
    checker->activate();
    try {
        checker->put(start);
    } catch (...) {
        start->giveBack();
        checker->deactivate();
        throw;
    }
    start->giveBack();
    checker->deactivate();
    return Outcome{sink.reports > 0, sink.last, sink.reports};
}

inline Outcome leadsToViolation(Model& m, const std::string& p, const std::string& q,
                                bool traces = true) {
    return leadsToViolation(m, m.query(p), m.query(q), traces);
}

} // namespace liveness_harness

#endif
