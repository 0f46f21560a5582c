// Full reachability searches through the search driver: generated Fischer
// networks (K = 10) by order and with or without a trace store, and a
// clock-free network of 16^5 states against a plain breadth-first search
// over a hash set of state vectors. Run one size per process for a clean peak
// resident size, e.g. --benchmark_filter='Fischer/6/'.

#include "bench/engine/peak_resident.h"
#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "tests/support/fischer.h"
#include "tests/support/runtime_model.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Every registered size, 3 to 8 processes, shares the constant 10 and the same options, so only
// the process count differs between runs.
std::string fischer(int n) {
    return fischer::text({.processes = n,
                          .k = 10,
                          .writeGuard = true,
                          .layout = fischer::Layout::ProcessPerInstance});
}

// Five counters modulo 16, each stepped by its own edge: 16^5 states.
std::string counters() {
    // Each pass appends one edge such as "s -> s { assign c0 = (c0 + 1) % 16; }", with a comma and
    // indent before every edge after the first; the modulo keeps each counter inside its declared
    // range [0,15], so the reachable space is exactly 16^5 = 1,048,576 vectors.
    std::string text = "int[0,15] c0, c1, c2, c3, c4;\nprocess P() { state s; init s;\n  trans ";
    for (int k = 0; k < 5; ++k) {
        std::string c = "c" + std::to_string(k);
        text += (k > 0 ? ",\n    " : "") + std::string("s -> s { assign ") + c + " = (" + c +
                " + 1) % 16; }";
    }
    // The closing "; }" ends the list of edges and the process body before the system line.
    return text + "; }\nsystem P;\n";
}

// Answers true for every state and keeps none; since each goal passed to search holds in every
// state, count ends equal to the number of states the driver stores.
class CountingSink : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* /*state*/) override {
        ++count;
        return true;
    }
    long count = 0;
};

// Counts the transitions (registered as the progress stage, with silent off).
long transitions = 0;
// Forwards each pair unchanged to the next stage after bumping the file-wide counter, which the
// benchmarks zero before each search and read afterwards.
class TransitionCounter : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                          std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    bool put(std::pair<GlobalState*, ConstEdgeArray>* pair) override {
        ++transitions;
        return next->put(pair);
    }
};
// Factory handed to the registry under "progress-filter", so each driver built from that registry
// gets its own counting stage.
pipeline::Connectable* makeCounter() {
    return new TransitionCounter();
}

// Order 0 maps here (first argument 0); orders 1 and 2 both map to depthFirst below (first
// argument 1).
PassedWaitingList* breadthFirst() {
    return makeSimplePassedWaitingList(0, 0);
}
PassedWaitingList* depthFirst() {
    return makeSimplePassedWaitingList(1, 0);
}

// stored comes from the sink; traceEntries is the trace store's size, or 0 when no store was used.
struct Outcome {
    long stored = 0;
    long traceEntries = 0;
};

// One full search of the model; the sink counts the stored states (the goal
// holds everywhere).
Outcome search(RuntimeModel& m, int order, bool traces, const char* goal) {
    FilterConfiguration registry;
    registry.setFactory("progress-filter", makeCounter);
    // Order 2 keeps the depth-first list of order 1 and adds the random sorting stage on top.
    if (order == 2) {
        registry.setFactory("sorting-filter", makeRandomSortingFilter);
    }
    std::unique_ptr<ReachabilityFilter> driver(makeReachabilityFilter(registry));
    PassedWaitingListFactory factory = order == 0 ? breadthFirst : depthFirst;
    settings::send(*driver, settings::PWLISTFACTORY, &factory);
    settings::send(*driver, settings::SYSTEM, m.system.get());
    // Without traces the handle stays null and that null store is what the driver receives.
    ObjectHandle<TraceStore> store;
    if (traces) {
        store = new MemoryTraceStore();
    }
    settings::send(*driver, settings::TRACESTORE, store.get());
    NormalisationInfo info(ClockInfo::size());
    settings::send(*driver, settings::EXPRESSION_INFO, &info);
    bool silent = false;
    settings::send(*driver, settings::SILENT, &silent);
    CountingSink sink;
    driver->setSink(&sink);
    TCTLExpressionHandle formula = m.query(goal);
    settings::send(*driver, settings::EXPRESSION, formula.get());
    driver->activate();
    // The initial state's trace index is a root entry (empty edge tuple, parent -1) when tracing,
    // otherwise -1.
    GlobalState* start = m.system->getInitialState();
    start->storeFlag = 1;
    start->traceIndex = traces ? store->add(ConstEdgeArray(), -1) : -1;
    driver->put(start);
    driver->deactivate();
    // Given back only after deactivate, once the driver has finished with the whole search.
    start->giveBack();
    // The store's size counts the root entry added above as well.
    return Outcome{sink.count, traces ? store->size() : 0};
}

void BM_Fischer(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    int order = static_cast<int>(state.range(1));
    bool traces = state.range(2) != 0;
    auto m = RuntimeModel::fromText(fischer(n));
    m->system->analyseProcesses();
    // Taken after the model is built, so bytes/state reflects the search's growth; as ru_maxrss
    // only rises, the difference is meaningful only when the search sets a new peak, hence one
    // size per process.
    long before = peakResidentKiB();
    Outcome outcome;
    transitions = 0;
    for (auto _ : state) {
        transitions = 0;
        outcome = search(*m, order, traces, "id >= 0");
    }
    long peak = peakResidentKiB();
    state.counters["stored"] = static_cast<double>(outcome.stored);
    state.counters["transitions"] = static_cast<double>(transitions);
    // stored times iterations with kIsRate is divided by the run's elapsed time; with one
    // iteration this is the stored states per second of the single search.
    state.counters["states/s"] = benchmark::Counter(static_cast<double>(outcome.stored) *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["peakRSS_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["bytes/state"] =
        static_cast<double>(peak - before) * 1024.0 / static_cast<double>(outcome.stored);
    state.counters["trace_entries"] = static_cast<double>(outcome.traceEntries);
}

// 6 sizes, 3 orders and 2 trace settings give 36 runs, each argument triple being {processes,
// order, traces}.
void fischerArguments(benchmark::internal::Benchmark* b) {
    for (int n = 3; n <= 8; ++n) {
        for (int order = 0; order < 3; ++order) {
            for (int traces = 0; traces < 2; ++traces) {
                b->Args({n, order, traces});
            }
        }
    }
}
BENCHMARK(BM_Fischer)->Apply(fischerArguments)->Unit(benchmark::kMillisecond)->Iterations(1);

// No trace store, breadth-first, and a goal true in every vector, so all 16^5 states are stored.
void BM_CountersDriver(benchmark::State& state) {
    auto m = RuntimeModel::fromText(counters());
    m->system->analyseProcesses();
    Outcome outcome;
    for (auto _ : state) {
        transitions = 0;
        outcome = search(*m, 0, false, "c0 >= 0");
    }
    state.counters["stored"] = static_cast<double>(outcome.stored);
    state.counters["transitions"] = static_cast<double>(transitions);
    state.counters["states/s"] = benchmark::Counter(static_cast<double>(outcome.stored) *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["peakRSS_MiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_CountersDriver)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same state space by hand: vectors of the five counters in a hash set.
struct VectorHash {
    // Polynomial hash over the five counters: {1,2,0,0,0} gives 1, then 1*1000003+2 = 1000005,
    // then 1000005 multiplied by 1000003 three more times.
    std::size_t operator()(const std::array<int, 5>& v) const {
        std::size_t h = 0;
        for (int x : v) {
            h = h * 1000003u + static_cast<std::size_t>(x);
        }
        return h;
    }
};

void BM_CountersPlainBfs(benchmark::State& state) {
    long stored = 0;
    for (auto _ : state) {
        std::unordered_set<std::array<int, 5>, VectorHash> seen;
        // The vector doubles as the queue: head advances instead of popping, so every discovered
        // vector stays in memory like a passed list.
        std::vector<std::array<int, 5>> queue{{0, 0, 0, 0, 0}};
        seen.insert(queue.front());
        for (std::size_t head = 0; head < queue.size(); ++head) {
            std::array<int, 5> s = queue[head];
            for (int k = 0; k < 5; ++k) {
                std::array<int, 5> t = s;
                t[static_cast<std::size_t>(k)] = (t[static_cast<std::size_t>(k)] + 1) % 16;
                // insert answers true only for a vector not yet seen, so each state is queued
                // once.
                if (seen.insert(t).second) {
                    queue.push_back(t);
                }
            }
        }
        stored = static_cast<long>(seen.size());
        // Keeps the result observable so the search loop is not removed.
        benchmark::DoNotOptimize(stored);
    }
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(stored) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountersPlainBfs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
