/*
 * Times zone closure on a zone that is already closed and on a zone with one entry just tightened,
 * each next to plain Floyd-Warshall loops over 32-bit integers of the same size. It also times
 * constrain-and-close, delay followed by a reset, and encoding and decoding of a 10-clock zone.
 * Matrices are row-major vectors of dim*dim bounds built by finiteZone from a seed, so every run
 * sees the same input. Benchmarks that change their matrix copy the fixed input into a work buffer
 * at the start of each iteration, and that copy is part of the measured time.
 */
#include "foundation/word_allocator.h"
#include "zones/dbm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Matrix = std::vector<RawBound>;

// A closed zone around a random valuation in which every entry is finite.
Matrix finiteZone(uint32_t dim, uint32_t seed) {
    // v[0] stays 0 for the reference clock, and every other clock gets a value from 0 to 49.
    std::mt19937 random(seed);
    std::vector<int32_t> v(dim, 0);
    for (uint32_t c = 1; c < dim; ++c) {
        v[c] = static_cast<int32_t>(random() % 50);
    }
    Matrix m(static_cast<size_t>(dim) * dim);
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            // Entry (i, j) is v[i] - v[j] plus a slack of 1 to 3, or exactly 0 on the diagonal, so
            // the valuation lies strictly inside every off-diagonal bound. For example, v[1] = 10,
            // v[2] = 4 and slack 2 give bound 8 at (1, 2).
            const int32_t slack = i == j ? 0 : static_cast<int32_t>(1 + random() % 3);
            m[i * dim + j] = makeRawBound(v[i] - v[j] + slack, false);
        }
    }
    for (uint32_t j = 0; j < dim; ++j) {
        // Row 0 is capped at the bound "at most 0", taking the smaller encoding.
        m[j] = std::min(m[j], BOUND_LE_ZERO);
    }
    // The random slacks are not yet consistent with each other, and closure tightens them into the
    // shortest-path matrix.
    dbmComputeClosure(m.data(), dim);
    return m;
}

// The zone with one entry tightened and not yet closed again.
Matrix freshlyConstrained(const Matrix& zone, uint32_t dim) {
    Matrix m = zone;
    const uint32_t i = dim - 1;
    const uint32_t j = 1;
    // Subtracts 2 from the encoded entry at (dim-1, 1), which makes it tighter than the closed
    // value, so the next closure has something to propagate. For dim 5 this is index 4*5+1 = 21.
    m[i * dim + j] -= 2;
    return m;
}

void closureOfClosedZone(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    Matrix zone = finiteZone(dim, 1);
    for (auto _ : state) {
        // The same buffer is closed again in place on each iteration, so every iteration gets an
        // already closed input.
        benchmark::DoNotOptimize(dbmComputeClosure(zone.data(), dim));
        benchmark::ClobberMemory();
    }
}

// The reference: Floyd-Warshall over plain 32-bit integers without any infinity test.
void referenceFloydWarshall(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    const Matrix zone = finiteZone(dim, 1);
    // Since finiteZone makes every entry finite, the raw encodings can be copied into plain
    // integers and summed without an infinity test.
    std::vector<int32_t> m(zone.begin(), zone.end());
    for (auto _ : state) {
        int32_t* d = m.data();
        for (uint32_t k = 0; k < dim; ++k) {
            for (uint32_t i = 0; i < dim; ++i) {
                const int32_t ik = d[i * dim + k];
                for (uint32_t j = 0; j < dim; ++j) {
                    // Adds the encodings without decoding them, so this measures only the loop's
                    // cost, not a zone's bounds.
                    d[i * dim + j] = std::min(d[i * dim + j], ik + d[k * dim + j]);
                }
            }
        }
        benchmark::DoNotOptimize(d);
        benchmark::ClobberMemory();
    }
}

// The same with the pivot row skipped and distinct rows promised to the compiler, so that the
// inner loop vectorises as the zone closure's does.
void referenceFloydWarshallByRows(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    const Matrix zone = finiteZone(dim, 1);
    std::vector<int32_t> m(zone.begin(), zone.end());
    for (auto _ : state) {
        for (uint32_t k = 0; k < dim; ++k) {
            const int32_t* __restrict pivot = m.data() + k * dim;
            for (uint32_t i = 0; i < dim; ++i) {
                // For i == k, row and pivot would be the same memory, which would break the
                // __restrict promise. Skipping that row keeps the promise true.
                if (i == k) {
                    continue;
                }
                int32_t* __restrict row = m.data() + i * dim;
                const int32_t ik = row[k];
                for (uint32_t j = 0; j < dim; ++j) {
                    row[j] = std::min(row[j], ik + pivot[j]);
                }
            }
        }
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
}

void closureOfFreshlyConstrainedZone(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    const Matrix fresh = freshlyConstrained(finiteZone(dim, 2), dim);
    Matrix work = fresh;
    for (auto _ : state) {
        // Copying the unclosed matrix first makes every iteration close the same freshly
        // constrained zone.
        std::copy(fresh.begin(), fresh.end(), work.begin());
        benchmark::DoNotOptimize(dbmComputeClosure(work.data(), dim));
        benchmark::ClobberMemory();
    }
}

void referenceOfFreshlyConstrainedZone(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    const Matrix fresh = freshlyConstrained(finiteZone(dim, 2), dim);
    std::vector<int32_t> work(fresh.begin(), fresh.end());
    for (auto _ : state) {
        std::copy(fresh.begin(), fresh.end(), work.begin());
        int32_t* d = work.data();
        for (uint32_t k = 0; k < dim; ++k) {
            for (uint32_t i = 0; i < dim; ++i) {
                const int32_t ik = d[i * dim + k];
                for (uint32_t j = 0; j < dim; ++j) {
                    d[i * dim + j] = std::min(d[i * dim + j], ik + d[k * dim + j]);
                }
            }
        }
        benchmark::DoNotOptimize(d);
        benchmark::ClobberMemory();
    }
}

void constrainAndClose(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    const Matrix zone = finiteZone(dim, 3);
    Matrix work = zone;
    const uint32_t i = dim - 1;
    const uint32_t j = 1;
    for (auto _ : state) {
        std::copy(zone.begin(), zone.end(), work.begin());
        benchmark::DoNotOptimize(
            dbmConstrainAndClose(work.data(), dim, i, j, zone[i * dim + j] - 2));
        benchmark::ClobberMemory();
    }
}

void delayAndReset(benchmark::State& state) {
    const uint32_t dim = static_cast<uint32_t>(state.range(0));
    const Matrix zone = finiteZone(dim, 4);
    Matrix work = zone;
    for (auto _ : state) {
        std::copy(zone.begin(), zone.end(), work.begin());
        dbmLetTimeElapse(work.data(), dim);
        // After the delay, clock 1 is reset to 0.
        dbmResetClock(work.data(), dim, 1, 0);
        benchmark::ClobberMemory();
    }
}

void encode(benchmark::State& state) {
    // The size stays fixed at 10, and the argument only chooses between the minimal and the full
    // encoding.
    const uint32_t dim = 10;
    const bool minimal = state.range(0) != 0;
    const Matrix zone = finiteZone(dim, 5);
    for (auto _ : state) {
        uint32_t* block =
            dbmWriteEncoded(zone.data(), dim, minimal, true, nullptr, allocateWords, freeWords, 0);
        benchmark::DoNotOptimize(block);
        freeWords(block);
    }
}

void decode(benchmark::State& state) {
    const uint32_t dim = 10;
    const bool minimal = state.range(0) != 0;
    const Matrix zone = finiteZone(dim, 5);
    // The block is encoded once, outside the timed loop, read back on every iteration, and freed
    // only after the loop ends.
    uint32_t* block =
        dbmWriteEncoded(zone.data(), dim, minimal, true, nullptr, allocateWords, freeWords, 0);
    Matrix out(static_cast<size_t>(dim) * dim);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmReadEncoded(out.data(), block));
        benchmark::ClobberMemory();
    }
    freeWords(block);
}

} // namespace

BENCHMARK(closureOfClosedZone)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(referenceFloydWarshall)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(referenceFloydWarshallByRows)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(closureOfFreshlyConstrainedZone)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(referenceOfFreshlyConstrainedZone)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(constrainAndClose)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(delayAndReset)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
// ArgName labels the two runs minimal:0 and minimal:1.
BENCHMARK(encode)->Arg(0)->Arg(1)->ArgName("minimal");
BENCHMARK(decode)->Arg(0)->Arg(1)->ArgName("minimal");

BENCHMARK_MAIN();
