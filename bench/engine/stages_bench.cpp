// ns per transition through transition -> successor -> store flag -> delay ->
// normalisation on Fischer's protocol, against a hand-written successor of the
// same model on raw matrices; allocations per transition are counted.

#include "engine/normalisation/normalisation_filter.h"
#include "engine/normalisation/normalisation_local_filter.h"
#include "engine/step/delay_filter.h"
#include "engine/step/reduction_mode.h"
#include "engine/step/successor_filter.h"
#include "engine/step/successor_store_flag_filter.h"
#include "engine/step/transition_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "tests/engine/step/stage_network.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <vector>

// Bumped by every replaced operator new in the process; the benchmarks read it before and after
// their timed loops and divide the difference by the transitions made.
static std::atomic<long> allocations{0};

namespace {

// Out of line, so that the compiler does not pair an inlined free with the
// allocation function's call site and warn of a mismatch.
__attribute__((noinline)) void* countedAllocate(std::size_t size) noexcept {
    ++allocations;
    // malloc(0) may return null, so a zero-size request asks for one byte and a successful new
    // never yields null and never throws by mistake.
    return std::malloc(size == 0 ? 1 : size);
}

__attribute__((noinline)) void countedRelease(void* p) noexcept {
    std::free(p);
}

} // namespace

// Every form of new below goes through countedAllocate and every form of delete through free, so
// memory from malloc is always released by free; only this throwing form turns a null result into
// bad_alloc.
void* operator new(std::size_t size) {
    if (void* p = countedAllocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The array forms forward to the scalar form, so each allocation is counted once.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void operator delete(void* p) noexcept {
    countedRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedRelease(p);
}
void operator delete[](void* p) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedRelease(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}

namespace {

using namespace stagetest;

// K is Fischer's constant for both benchmarks; POOL caps how many states the breadth-first walk
// collects.
constexpr int32_t K = 2;
constexpr size_t POOL = 400;

// Passed as benchmark arguments and cast back from range(1), so the order NONE=0 to LU=3 must
// match the ArgsProduct list.
enum Kind { NONE, DIFFERENCE, LOCAL, LU };

class CountingSink : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* state) override {
        ++count;
        // While a queue is attached and below POOL, the state moves into it; otherwise it is given
        // back at once, which is all BM_Stages does since it never sets keep.
        if (keep != nullptr && keep->size() < POOL) {
            keep->push_back(state);
            return true;
        }
        state->giveBack();
        return true;
    }
    long count = 0;
    std::deque<GlobalState*>* keep = nullptr;
};

struct Chain {
    // Stages are linked transitions, successors, flags, delay, then the optional normalisation,
    // then the sink; every stage is configured before any is activated.
    Chain(System& system, Kind kind) {
        switch (kind) {
        case NONE:
            break;
        case DIFFERENCE:
            norm.reset(createNormalisationFilter());
            break;
        case LOCAL:
            norm.reset(createLocalNormalisationFilter());
            break;
        case LU:
            norm.reset(createLULocalNormalisationFilter());
            break;
        }
        transitions.setSink(&successors);
        successors.setSink(&flags);
        flags.setSink(&delay);
        if (norm) {
            delay.setSink(norm.get());
            norm->setSink(&sink);
        } else {
            delay.setSink(&sink);
        }
        NormalisationInfo query;
        std::vector<pipeline::Connectable*> stages = {&transitions, &successors, &flags, &delay};
        if (norm) {
            stages.push_back(norm.get());
        }
        for (pipeline::Connectable* stage : stages) {
            settings::send(*stage, settings::SYSTEM, &system);
            settings::send(*stage, settings::EXPRESSION_INFO, &query);
        }
        for (pipeline::Connectable* stage : stages) {
            stage->activate();
        }
    }
    NewTransitionFilter transitions;
    NewSuccessorFilter successors;
    SuccessorToGlobalStateFilter flags;
    DelayFilter delay;
    std::unique_ptr<pipeline::Filter<GlobalState, GlobalState>> norm;
    CountingSink sink;
};

// The first POOL states of a breadth-first walk (normalised, not deduplicated).
std::vector<GlobalState*> pool(System& system) {
    // The pool is always built with difference normalisation, so every Kind under test gets the
    // same input states.
    Chain chain(system, DIFFERENCE);
    std::deque<GlobalState*> queue;
    chain.sink.keep = &queue;
    // The initial state enters at delay, so it is delayed and normalised but has no transition
    // applied.
    chain.delay.put(system.getInitialState());
    std::vector<GlobalState*> result;
    while (!queue.empty() && result.size() < POOL) {
        GlobalState* s = queue.front();
        queue.pop_front();
        // A clone is kept because the original is handed to the chain, whose successors refill the
        // queue until POOL are held.
        result.push_back(s->clone());
        chain.transitions.put(s);
    }
    // States still queued after POOL are collected are given back.
    for (GlobalState* s : queue) {
        s->giveBack();
    }
    return result;
}

void BM_Stages(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Kind kind = static_cast<Kind>(state.range(1));
    // Partial-order reduction is switched off globally so the chain yields every successor,
    // matching the hand-written loop.
    reductionMode = ReductionMode::None;
    Network net = fischer(n, K);
    std::vector<GlobalState*> states = pool(*net.system);
    Chain chain(*net.system, kind);
    // One warm-up pass; the sink count is zeroed after it so only timed transitions are counted.
    for (GlobalState* s : states) { // warm-up
        chain.transitions.put(s->clone());
    }
    chain.sink.count = 0;
    // Read after the warm-up, so the count covers the timed loop, including whatever each clone
    // allocates.
    const long before = allocations.load();
    for (auto _ : state) {
        for (GlobalState* s : states) {
            chain.transitions.put(s->clone());
        }
    }
    const double transitions = static_cast<double>(chain.sink.count);
    // The transition count divided by elapsed time, then inverted, gives the time per transition.
    state.counters["ns_per_transition"] =
        benchmark::Counter(transitions, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_transition"] =
        static_cast<double>(allocations.load() - before) / transitions;
    for (GlobalState* s : states) {
        s->giveBack();
    }
}

// Fischer by hand on raw matrices: the same edges, guards, resets, delay,
// invariants and extrapolation by global maximal constants.
void BM_HandWritten(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Network net = fischer(n, K);
    std::vector<GlobalState*> states = pool(*net.system);
    // One clock per process plus the reference clock at index 0; process p owns clock p+1.
    const uint32_t dim = static_cast<uint32_t>(n) + 1;
    std::vector<RawBound> zone(dim * dim);
    // Every clock's maximal constant is K except the reference clock's, which is 0.
    std::vector<int32_t> max(dim, K);
    max[0] = 0;
    std::vector<int> at(static_cast<size_t>(n));
    long handCount = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        for (GlobalState* s : states) {
            for (int p = 0; p < n; ++p) {
                at[static_cast<size_t>(p)] = s->getLocation(p)->localIndex;
            }
            const int32_t id = s->getIntegers()[0];
            for (int p = 0; p < n; ++p) {
                const uint32_t c = static_cast<uint32_t>(p) + 1;
                const int l = at[static_cast<size_t>(p)];
                // Per location: (guard on id, guard on x, reset, new id, target).
                struct Step {
                    int needId;     // -1 none
                    RawBound bound; // on x: (x,0) <= k or (0,x) < -k, 0 none
                    bool upper;
                    bool reset;
                    int setId; // -1 none
                    int target;
                };
                Step steps[2];
                int stepCount = 0;
                // Location 0 needs id 0, resets x and moves to 1; location 1 needs x <= K, resets
                // x and moves to 2; location 2 either returns to 1 when id is 0 or, when id is
                // p+1, moves to 3 under x > K; location 3 moves to 0.
                if (l == 0) {
                    steps[stepCount++] = {0, 0, false, true, -1, 1};
                } else if (l == 1) {
                    steps[stepCount++] = {-1, makeRawBound(K, false), true, true, p + 1, 2};
                } else if (l == 2) {
                    steps[stepCount++] = {0, 0, false, true, -1, 1};
                    steps[stepCount++] = {p + 1, makeRawBound(-K, true), false, false, -1, 3};
                } else {
                    steps[stepCount++] = {-1, 0, false, false, 0, 0};
                }
                for (int k = 0; k < stepCount; ++k) {
                    const Step& step = steps[k];
                    if (step.needId >= 0 && id != step.needId) {
                        continue;
                    }
                    std::copy(s->zone->matrix(), s->zone->matrix() + dim * dim, zone.data());
                    // An upper bound constrains entry (c,0), a lower one entry (0,c); an empty
                    // result drops the step.
                    if (step.bound != 0 &&
                        !(step.upper ? dbmConstrainAndClose(zone.data(), dim, c, 0, step.bound)
                                     : dbmConstrainAndClose(zone.data(), dim, 0, c, step.bound))) {
                        continue;
                    }
                    if (step.reset) {
                        dbmResetClock(zone.data(), dim, c, 0);
                    }
                    dbmLetTimeElapse(zone.data(), dim);
                    bool ok = true;
                    // Invariant x <= K for each process that is in location 1 after the step, the
                    // moving process counted at its target; an empty zone drops the successor.
                    for (int q = 0; q < n && ok; ++q) {
                        const int lq = q == p ? step.target : at[static_cast<size_t>(q)];
                        if (lq == 1) {
                            ok =
                                dbmConstrainAndClose(zone.data(), dim, static_cast<uint32_t>(q) + 1,
                                                     0, makeRawBound(K, false));
                        }
                    }
                    if (!ok) {
                        continue;
                    }
                    // Extrapolation by the global maximal constants, then the successor counts as
                    // one transition, matching one state reaching the sink in BM_Stages.
                    dbmExtrapolateMaxBounds(zone.data(), dim, max.data());
                    benchmark::DoNotOptimize(zone.data());
                    ++handCount;
                }
            }
        }
    }
    state.counters["ns_per_transition"] = benchmark::Counter(
        static_cast<double>(handCount), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // zone, max and at are allocated before the starting count is read, so only allocations made
    // inside the timed loop count.
    state.counters["allocs_per_transition"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(handCount);
    for (GlobalState* s : states) {
        s->giveBack();
    }
}

} // namespace

// Three sizes times four kinds give 12 runs, each argument pair being {processes, Kind}.
BENCHMARK(BM_Stages)->ArgsProduct({{4, 8, 16}, {NONE, DIFFERENCE, LOCAL, LU}});
BENCHMARK(BM_HandWritten)->Arg(4)->Arg(8)->Arg(16);

BENCHMARK_MAIN();
