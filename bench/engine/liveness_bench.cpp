// Leads-to queries that hold (so the whole state space is searched): Fischer
// networks (req --> wait) and train-gate networks (Appr --> Cross), against a
// full reachability search of the same model in the same binary, per state
// recorded in the trace store; and the path stack's put and pop on a long
// path of states with equal discrete parts. Run one size per process for a
// clean peak resident size, e.g. --benchmark_filter='LeadsToFischer/5'.

#include "bench/engine/peak_resident.h"
#include "engine/liveness/dfs_stack.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_list.h"
#include "tests/support/fischer.h"
#include "tests/support/liveness_harness.h"
#include "tests/support/train_gate.h"
#include "zones/dbm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace liveness_harness;

namespace {

std::string fischer(int n) {
    return fischer::text({.processes = n, .layout = fischer::Layout::ProcessPerInstance});
}

std::string trainGate(int n) {
    return train_gate::text(n, train_gate::Layout::Compact);
}

class Discard : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* /*state*/) override { return true; }
};

// Entries of a full reachability search (the goal never holds).
long reachabilityEntries(Model& m, const char* never) {
    std::unique_ptr<ReachabilityFilter> driver(makeReachabilityFilter(m.registry));
    PassedWaitingListFactory factory = &breadthFirstList;
    settings::send(*driver, settings::PWLISTFACTORY, &factory);
    settings::send(*driver, settings::SYSTEM, m.system());
    GlobalState* start = m.startState();
    settings::send(*driver, settings::TRACESTORE, m.store.get());
    NormalisationInfo info(ClockInfo::size());
    TCTLExpressionHandle goal = m.query(never);
    goal->accept(info);
    settings::send(*driver, settings::EXPRESSION_INFO, &info);
    Discard sink;
    driver->setSink(&sink);
    settings::send(*driver, settings::EXPRESSION, goal.get());
    driver->activate();
    driver->put(start);
    driver->deactivate();
    start->giveBack();
    return m.store->add(ConstEdgeArray(), -1);
}

void runLeadsTo(benchmark::State& state, const std::string& text, const char* p, const char* q,
                const char* never) {
    Model m(text);
    long entries = 0;
    for (auto _ : state) {
        const Outcome o = leadsToViolation(m, p, q);
        if (o.found) {
            state.SkipWithError("the leads-to property does not hold");
            return;
        }
        entries = m.store->add(ConstEdgeArray(), -1);
    }
    state.counters["states"] = static_cast<double>(entries);
    state.counters["states_per_s"] = benchmark::Counter(
        static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate);
    // The same model searched by the reachability driver alone, for the ratio
    // of work per state.
    const auto before = std::chrono::steady_clock::now();
    const long reachable = reachabilityEntries(m, never);
    const double reachSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    state.counters["reach_states"] = static_cast<double>(reachable);
    state.counters["reach_states_per_s"] = reachable / reachSeconds;
    state.counters["peak_KiB"] = static_cast<double>(peakResidentKiB());
}

void BM_LeadsToFischer(benchmark::State& state) {
    runLeadsTo(state, fischer(static_cast<int>(state.range(0))), "P1.req", "P1.wait",
               "P1.cs && P2.cs");
}
BENCHMARK(BM_LeadsToFischer)->DenseRange(4, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LeadsToTrainGate(benchmark::State& state) {
    runLeadsTo(state, trainGate(static_cast<int>(state.range(0))), "T1.Appr", "T1.Cross",
               "T1.Cross && !G.Down");
}
BENCHMARK(BM_LeadsToTrainGate)->DenseRange(3, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

// put and pop of a path of n states of one discrete part, zones x = k: every
// put walks the entries of its hash chain.
void BM_PathOfEqualDiscreteParts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Model m("clock x; process P() { state L; init L; trans L -> L { }; } system P;");
    std::unique_ptr<PassedList> passed(makeStoragePassedList());
    settings::send(*passed, settings::SYSTEM, m.system());
    passed->activate();
    Edge* const none[1] = {nullptr};
    const ConstEdgeArray tuple = ConstEdgeArray::intern(none);
    for (auto _ : state) {
        DFSStack path;
        settings::send(path, settings::SYSTEM, m.system());
        settings::send(path, settings::PASSEDLIST, passed.get());
        WitnessSink sink;
        path.setSink(&sink);
        for (int k = 0; k < n; ++k) {
            GlobalState* s = m.system()->getInitialState();
            s->delay();
            const Constraint at[2] = {{1, 0, makeRawBound(k, false)},
                                      {0, 1, makeRawBound(-k, false)}};
            s->constrain(at, 2);
            DFSStack::Pair pair(s, tuple);
            path.put(&pair);
        }
        while (!path.isEmpty()) {
            path.pop();
        }
        passed->clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PathOfEqualDiscreteParts)->Arg(1000)->Arg(4000);

} // namespace

BENCHMARK_MAIN();
