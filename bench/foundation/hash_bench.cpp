/*
 * Measures hashWords throughput on arrays of 8, 64 and 1024 words, passing each result back in as
 * the next seed so that successive calls depend on each other.
 */
#include "foundation/hash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_HashWords(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> words(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Multiplying by an odd constant keeps the words distinct for distinct i.
        words[i] = i * 2654435761u;
    }
    uint32_t seed = 0;
    for (auto _ : state) {
        seed = hashWords(words.data(), n, seed);
        benchmark::DoNotOptimize(seed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * 4);
}
BENCHMARK(BM_HashWords)->Arg(8)->Arg(64)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
