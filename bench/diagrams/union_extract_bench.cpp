// Builds the union of random zones over 5 clocks and extracts it back zone by
// zone (extraction followed by infeasible-path removal, as the deadlock
// search does). Infeasible-path removal walks every path of the remainder, so
// extracting the whole union of 1,000 zones (tens of thousands of disjoint
// zones) takes far too long for a benchmark run: that case extracts its first
// 100 zones, the union of 100 zones is extracted completely.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "diagrams/cdd.h"
#include "diagrams/cdd_handle.h"
#include "diagrams/package_state.h"

namespace {

using namespace cdd;

constexpr int DIM = 6; // five clocks and the reference clock
constexpr int ZONES = 1000;
constexpr int MAX_CONSTANT = 10;

// A random box (every clock between a lower bound and a slightly larger
// upper bound) with one bound on a clock difference, closed. Zones with several random diagonal
// bounds make unions of this size grow beyond reach.
std::vector<RawBound> randomZone(std::mt19937& rng) {
    std::uniform_int_distribution<int> constant(0, MAX_CONSTANT);
    std::uniform_int_distribution<int> clock(1, DIM - 1);
    for (;;) {
        std::vector<RawBound> z(DIM * DIM);
        dbmInitUniverse(z.data(), DIM);
        for (int i = 1; i < DIM; ++i) {
            int lower = constant(rng);
            z[i * DIM] = makeRawBound(lower + 1 + static_cast<int>(rng() % 4), (rng() & 1) != 0);
            z[i] = makeRawBound(-lower, (rng() & 1) != 0);
        }
        int i = clock(rng);
        int j = clock(rng);
        if (i != j) {
            z[i * DIM + j] = makeRawBound(static_cast<int>(rng() % 7) - 3, (rng() & 1) != 0);
        }
        if (dbmComputeClosure(z.data(), DIM)) {
            return z;
        }
    }
}

uint32_t nodesInUse() {
    uint32_t nodes = package.boolManager->liveCount + package.boolManager->deadCount;
    for (NodeManager* m : package.managers) {
        if (m != nullptr) {
            nodes += m->liveCount + m->deadCount;
        }
    }
    return nodes;
}

void startPackage() {
    cddInitPackage(64, 10000, 10000);
    cddSetGcReporter(nullptr);
    cddSetRehashReporter(nullptr);
    cddAddClocks(DIM);
}

std::vector<std::vector<RawBound>> randomZones(int count) {
    std::vector<std::vector<RawBound>> zones;
    std::mt19937 rng(42);
    for (int k = 0; k < count; ++k) {
        zones.push_back(randomZone(rng));
    }
    return zones;
}

CddHandle unionOf(const std::vector<std::vector<RawBound>>& zones, uint32_t& peak) {
    CddHandle u(cddFalse);
    for (const auto& z : zones) {
        CddHandle d(z.data(), DIM);
        u = CddHandle(cddOr(u.ref(), d.ref()));
        peak = std::max(peak, nodesInUse());
    }
    return u;
}

// Extracts at most limit zones (all when limit is 0); answers how many.
int extract(const CddHandle& u, int limit, uint32_t& peak) {
    CddHandle rest(cddRemoveInfeasiblePaths(u.ref()));
    std::vector<RawBound> zone(DIM * DIM);
    int extracted = 0;
    while (rest.ref() != cddFalse && (limit == 0 || extracted < limit)) {
        rest = CddHandle(cddExtractDbm(rest.ref(), zone.data(), DIM));
        rest = CddHandle(cddRemoveInfeasiblePaths(rest.ref()));
        peak = std::max(peak, nodesInUse());
        ++extracted;
    }
    return extracted;
}

// The union of range(0) zones.
void BM_BuildUnion(benchmark::State& state) {
    auto zones = randomZones(static_cast<int>(state.range(0)));
    uint32_t peak = 0;
    uint32_t nodes = 0;
    for (auto _ : state) {
        startPackage();
        {
            CddHandle u = unionOf(zones, peak);
            nodes = nodesInUse();
            benchmark::DoNotOptimize(u.ref());
        }
        cddShutdownPackage();
    }
    state.counters["peakNodes"] = peak;
    state.counters["finalNodes"] = nodes;
}
BENCHMARK(BM_BuildUnion)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The union of range(0) zones, then extraction of range(1) zones from it
// (0: all of them, until the remainder is false).
void BM_BuildAndExtract(benchmark::State& state) {
    auto zones = randomZones(static_cast<int>(state.range(0)));
    uint32_t peak = 0;
    int extracted = 0;
    uint32_t collections = 0;
    for (auto _ : state) {
        startPackage();
        {
            CddHandle u = unionOf(zones, peak);
            extracted = extract(u, static_cast<int>(state.range(1)), peak);
        }
        collections = package.collectionCount;
        cddShutdownPackage();
    }
    state.counters["peakNodes"] = peak;
    state.counters["zonesExtracted"] = extracted;
    state.counters["collections"] = collections;
}
BENCHMARK(BM_BuildAndExtract)
    ->Args({100, 0})
    ->Args({1000, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
