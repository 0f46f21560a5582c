// States: clone and release, equality and relation against plain memory
// copies and compares of the same sizes; interning hits against a hash set of
// pointer vectors. Allocations inside the timed loops are counted.

#include "runtime/model/const_edge_array.h"
#include "runtime/model/edge.h"
#include "tests/support/model_network.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

// Every call to the replaced global operator new increments this counter. A benchmark reads it
// before its timed loop and again in report(), and the difference is what it reports.
long allocations = 0;

// Out of line, so that the compiler does not pair an inlined free with the
// allocation function's call site and warn of a mismatch.
__attribute__((noinline)) void* countedAllocate(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, so a zero-size request asks for one byte instead. A null return
    // can then only mean failure, and a zero-size new still gets a distinct pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    // A replaceable operator new must report failure by throwing rather than by returning null.
    throw std::bad_alloc();
}

__attribute__((noinline)) void countedRelease(void* p) noexcept {
    std::free(p);
}

} // namespace

// Replacing the global operator new sends every allocation made through it in this program through
// the counter, including the model code's and the benchmark library's.
void* operator new(std::size_t size) {
    return countedAllocate(size);
}

void operator delete(void* p) noexcept {
    countedRelease(p);
}

// The sized form ignores the size and frees like the plain form, so both forms pair with the
// malloc in countedAllocate.
void operator delete(void* p, std::size_t) noexcept {
    countedRelease(p);
}

namespace {

// A network of P processes, I integers and D clocks with a reachable-looking state.
struct Fixture {
    // The comma operator runs resetTables and then declare before counts(p) is evaluated and
    // passed to the network. The tables are therefore emptied and the clocks and integers declared
    // before the network is built.
    Fixture(int p, int i, uint32_t d)
        : network((fixture::resetTables(), declare(i, d), counts(p))) {
        network.finish();
        state = network.system->getInitialState();
        // The delay widens the initial zone, and the constraint with bound 40 on the pair 1, 0
        // then cuts it, so the state is no longer the initial one.
        state->delay();
        const Constraint upper{1, 0, makeRawBound(40, false)};
        state->constrain(&upper, 1);
        // other is a separate clone with equal content, so equals and relation compare two
        // distinct objects rather than a state with itself.
        other = state->clone();
    }
    // Both states are given back before the processes are cleared and the system dropped. The
    // tables are reset last, so the next Fixture starts from empty tables.
    ~Fixture() {
        state->giveBack();
        other->giveBack();
        network.processes.clear();
        network.system.drop();
        fixture::resetTables();
    }
    static int declare(int i, uint32_t d) {
        fixture::declareClocks(d);
        fixture::declareIntegers(i);
        return 0;
    }
    // Holds p entries, each of value 2.
    static std::vector<int> counts(int p) { return std::vector<int>(static_cast<size_t>(p), 2); }

    fixture::Network network;
    GlobalState* state = nullptr;
    GlobalState* other = nullptr;
};

void setSizes(benchmark::internal::Benchmark* b) {
    // Each triple is (processes, integers, clocks), read back through range(0), range(1) and
    // range(2).
    b->Args({4, 8, 6})->Args({8, 32, 20});
}

void report(benchmark::State& run, long before) {
    // kAvgIterations divides the counted allocations by the iteration count, so the counter shows
    // allocations per iteration.
    run.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations - before),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_CloneRelease(benchmark::State& run) {
    Fixture f(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)),
              static_cast<uint32_t>(run.range(2)));
    // Because of this warm-up clone, any allocation counted in the loop below comes from clone or
    // giveBack themselves and not from setting up the first block.
    f.state->clone()->giveBack(); // the block exists from here on
    const long before = allocations;
    for (auto _ : run) {
        GlobalState* copy = f.state->clone();
        benchmark::DoNotOptimize(copy);
        copy->giveBack();
    }
    report(run, before);
}
BENCHMARK(BM_CloneRelease)->Apply(setSizes);

void BM_MemcpyBlock(benchmark::State& run) {
    Fixture f(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)),
              static_cast<uint32_t>(run.range(2)));
    // The state size is multiplied by four bytes, so it is counted in 32-bit words. This copies as
    // many bytes as the state's block holds.
    const size_t bytes = f.network.system->getStateSize() * sizeof(uint32_t);
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes);
    for (auto _ : run) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // ClobberMemory keeps the copy into to from being dropped as a dead store.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBlock)->Apply(setSizes);

void BM_Equals(benchmark::State& run) {
    Fixture f(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)),
              static_cast<uint32_t>(run.range(2)));
    const long before = allocations;
    for (auto _ : run) {
        benchmark::DoNotOptimize(f.state->equals(f.other));
    }
    report(run, before);
}
BENCHMARK(BM_Equals)->Apply(setSizes);

void BM_Relation(benchmark::State& run) {
    Fixture f(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)),
              static_cast<uint32_t>(run.range(2)));
    const long before = allocations;
    for (auto _ : run) {
        benchmark::DoNotOptimize(f.state->relation(f.other));
    }
    report(run, before);
}
BENCHMARK(BM_Relation)->Apply(setSizes);

// The bytes equals and relation look at: locations, integers and the zone.
void BM_MemcmpParts(benchmark::State& run) {
    const size_t p = static_cast<size_t>(run.range(0));
    const size_t i = static_cast<size_t>(run.range(1));
    const size_t d = static_cast<size_t>(run.range(2));
    // For the arguments 4, 8, 6 on a 64-bit target this is 4*8 + (8 + 6*6)*4 = 32 + 176 = 208
    // bytes.
    const size_t bytes = p * sizeof(void*) + (i + d * d) * sizeof(int32_t);
    // Both buffers hold the same bytes, so memcmp finds no early difference and has to scan all of
    // them.
    std::vector<char> a(bytes, 3);
    std::vector<char> b(bytes, 3);
    for (auto _ : run) {
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), bytes));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcmpParts)->Apply(setSizes);

// 10,000 tuples of 1 to 8 edges, looked up again in random order.
struct Tuples {
    Tuples() {
        for (int k = 0; k < 256; ++k) {
            handles.push_back(new Edge());
        }
        // The fixed seed makes every run build the same tuples.
        std::mt19937 random(3);
        for (int k = 0; k < 10000; ++k) {
            std::vector<Edge*> t;
            // 1 + random() % 8 gives between 1 and 8 edges, chosen with repetition from the 256
            // handles.
            for (int e = 1 + static_cast<int>(random() % 8); e > 0; --e) {
                t.push_back(handles[random() % handles.size()].get());
            }
            // intern receives only data(), so the null entry marks where the tuple ends. The set
            // benchmark's keys and hashes include this null too.
            t.push_back(nullptr);
            tuples.push_back(std::move(t));
        }
    }
    std::vector<EdgeHandle> handles;
    std::vector<std::vector<Edge*>> tuples;
};

Tuples& tuples() {
    // This function-local static is built once, on first use, and is shared by both lookup
    // benchmarks so that they look up identical tuples.
    static Tuples t;
    return t;
}

void BM_InternHit(benchmark::State& run) {
    Tuples& t = tuples();
    for (const auto& tuple : t.tuples) {
        // Interning every tuple before timing means each lookup in the loop finds an existing
        // entry.
        ConstEdgeArray::intern(tuple.data());
    }
    size_t k = 0;
    const long before = allocations;
    for (auto _ : run) {
        benchmark::DoNotOptimize(ConstEdgeArray::intern(t.tuples[k].data()));
        // k walks the tuples in stored order and wraps to 0 after the last one.
        k = k + 1 == t.tuples.size() ? 0 : k + 1;
    }
    report(run, before);
}
BENCHMARK(BM_InternHit);

struct VectorHash {
    size_t operator()(const std::vector<Edge*>& v) const {
        size_t h = 0;
        for (Edge* e : v) {
            // Multiply-and-xor fold over the pointer hashes. For {e, null} it gives h = (0*1000003
            // ^ H(e))*1000003 ^ H(null).
            h = h * 1000003u ^ std::hash<Edge*>()(e);
        }
        return h;
    }
};

void BM_UnorderedSetHit(benchmark::State& run) {
    Tuples& t = tuples();
    // Equal tuples collapse to one key, so the set may hold fewer than 10,000 entries.
    std::unordered_set<std::vector<Edge*>, VectorHash> set(t.tuples.begin(), t.tuples.end());
    size_t k = 0;
    for (auto _ : run) {
        // Every tuple looked up was inserted, so find never returns end() and the dereference is
        // always of a real element.
        benchmark::DoNotOptimize(&*set.find(t.tuples[k]));
        k = k + 1 == t.tuples.size() ? 0 : k + 1;
    }
}
BENCHMARK(BM_UnorderedSetHit);

} // namespace

BENCHMARK_MAIN();
