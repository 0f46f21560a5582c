// Insert and lookup throughput and memory per stored state of the state sets,
// over the symbolic states of a Fischer-style mutual exclusion model (N
// processes, one clock each, a shared id) found by a breadth-first search in
// this file (with inclusion), against a hash map keyed by the full state vector.

#include "engine/stores/abstract_zone_storage.h"
#include "engine/stores/copy_int_storage.h"
#include "engine/stores/dbm_state_set.h"
#include "engine/stores/storage_state_set.h"
#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "zones/dbm.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

// Live heap bytes, for the sets that allocate entries one by one.
namespace {
long long liveBytes = 0;
constexpr size_t headerBytes = 16;
} // namespace

// These replace the global functions with a size header in front of each
// block; the compiler cannot tell that the free below pairs with the malloc
// in operator new, nor that the header lies inside the block.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Warray-bounds"
void* operator new(size_t size) {
    char* raw = static_cast<char*>(std::malloc(size + headerBytes));
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<size_t*>(raw) = size;
    liveBytes += static_cast<long long>(size);
    return raw + headerBytes;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    if (p != nullptr) {
        char* raw = static_cast<char*>(p) - headerBytes;
        liveBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(raw));
        std::free(raw);
    }
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int32_t K = 2; // the delay bound of the protocol

// A state of the model: locations (0 idle, 1 request, 2 wait, 3 critical),
// the shared id and the zone over N + 1 clocks.
struct ModelState {
    std::vector<int32_t> locations;
    int32_t id;
    std::vector<RawBound> zone;
    std::vector<int32_t> key() const {
        std::vector<int32_t> k = locations;
        k.push_back(id);
        k.insert(k.end(), zone.begin(), zone.end());
        return k;
    }
};

struct Model {
    int n;
    uint32_t dim;
    std::vector<ModelState> states;
};

// Delay under the invariants (x_i <= K in request), then extrapolation.
bool settle(ModelState& s, uint32_t dim, const std::vector<int32_t>& max) {
    dbmLetTimeElapse(s.zone.data(), dim);
    for (uint32_t p = 0; p + 1 < dim; ++p) {
        if (s.locations[p] == 1 &&
            !dbmConstrainAndClose(s.zone.data(), dim, p + 1, 0, makeRawBound(K, false))) {
            return false;
        }
    }
    dbmExtrapolateMaxBounds(s.zone.data(), dim, max.data());
    return true;
}

const Model& fischer(int n) {
    static std::map<int, Model> models;
    auto found = models.find(n);
    if (found != models.end()) {
        return found->second;
    }
    Model& model = models[n];
    model.n = n;
    model.dim = static_cast<uint32_t>(n + 1);
    const uint32_t dim = model.dim;
    std::vector<int32_t> max(dim, K);
    max[0] = 0;
    ModelState start{std::vector<int32_t>(static_cast<size_t>(n), 0), 0,
                     std::vector<RawBound>(dim * dim, BOUND_LE_ZERO)};
    settle(start, dim, max);
    // The zones met per discrete part: a state inside one of them is not new.
    std::map<std::vector<int32_t>, std::vector<std::vector<RawBound>>> seen;
    auto isNew = [&](const ModelState& s) {
        std::vector<int32_t> part = s.locations;
        part.push_back(s.id);
        std::vector<std::vector<RawBound>>& zones = seen[part];
        for (const std::vector<RawBound>& z : zones) {
            if ((dbmCompareRelation(s.zone.data(), z.data(), dim) & DBM_RELATION_SUBSET) != 0) {
                return false;
            }
        }
        zones.push_back(s.zone);
        return true;
    };
    std::deque<ModelState> waiting{start};
    isNew(start);
    while (!waiting.empty()) {
        ModelState s = waiting.front();
        waiting.pop_front();
        model.states.push_back(s);
        for (int p = 0; p < n; ++p) {
            const uint32_t x = static_cast<uint32_t>(p + 1);
            ModelState t = s;
            bool enabled = true;
            switch (s.locations[static_cast<size_t>(p)]) {
            case 0: // idle -> request when id = 0; x := 0
                enabled = s.id == 0;
                t.locations[static_cast<size_t>(p)] = 1;
                dbmResetClock(t.zone.data(), dim, x, 0);
                break;
            case 1: // request -> wait with x <= K; id := p + 1, x := 0
                enabled = dbmConstrainAndClose(t.zone.data(), dim, x, 0, makeRawBound(K, false));
                t.locations[static_cast<size_t>(p)] = 2;
                t.id = p + 1;
                dbmResetClock(t.zone.data(), dim, x, 0);
                break;
            case 2: // wait -> critical when x > K and id = p + 1, else back to idle
                if (s.id == p + 1) {
                    enabled =
                        dbmConstrainAndClose(t.zone.data(), dim, 0, x, makeRawBound(-K, true));
                    t.locations[static_cast<size_t>(p)] = 3;
                } else {
                    t.locations[static_cast<size_t>(p)] = 0;
                }
                break;
            default: // critical -> idle; id := 0
                t.locations[static_cast<size_t>(p)] = 0;
                t.id = 0;
                break;
            }
            if (enabled && settle(t, dim, max) && isNew(t)) {
                waiting.push_back(t);
            }
        }
    }
    return model;
}

// The runtime side: a System of n processes with four locations each.
struct World {
    SystemHandle system;
    std::vector<ControlState*> locations; // process * 4 + location
    explicit World(const Model& model) {
        ClockInfo::clear();
        integerVariables.clear();
        metaVariables.clear();
        for (uint32_t c = 0; c < model.dim; ++c) {
            ClockInfo::addClock(c == 0 ? "t(0)" : "x" + std::to_string(c));
        }
        integerVariables.add("id", 0, model.n, 0);
        system = new System(model.n, 4 * model.n);
        for (int p = 0; p < model.n; ++p) {
            ProcessHandle process = new Process(4, "P" + std::to_string(p));
            for (int l = 0; l < 4; ++l) {
                ControlState* location =
                    system->getLocations().addLocation(p, l, "L" + std::to_string(l), false, false);
                process->setLocation(l, location);
                locations.push_back(location);
            }
            process->initial = locations[static_cast<size_t>(4 * p)];
            system->setProcess(p, process.get());
        }
    }
    void fill(GlobalState* state, const ModelState& s) const {
        for (size_t p = 0; p < s.locations.size(); ++p) {
            state->locations()[p] = locations[4 * p + static_cast<size_t>(s.locations[p])];
        }
        state->getIntegers()[0] = s.id;
        std::copy(s.zone.begin(), s.zone.end(), state->zone->matrix());
        state->traceIndex = -1;
        state->storeFlag = 1;
    }
};

// Bytes held by a storage set: the words used from its pools and its three bucket arrays.
double storageBytes(StorageStateSet& set) {
    const DataAllocator& allocator = set.getAllocator();
    const double words = static_cast<double>(allocator.poolCount()) * DataAllocator::poolWords -
                         allocator.wordsLeftInPool();
    const auto* vectors = static_cast<const storage::CopyIntStorage*>(set.getDiscreteStorage());
    const auto* zones = static_cast<const storage::AbstractZoneStorage*>(set.getZoneStorage());
    const double buckets =
        static_cast<double>(set.bucketCount()) + vectors->getMask() + 1.0 + zones->getMask() + 1.0;
    return 4.0 * words + sizeof(void*) * buckets;
}

void runSet(benchmark::State& bench, int kind) {
    const Model& model = fischer(static_cast<int>(bench.range(0)));
    World world(model);
    GlobalState* state = world.system->newState();
    double bytes = 0;
    for (auto _ : bench) {
        const long long before = liveBytes;
        std::unique_ptr<StateSet<StateKey>> set(kind == 2 ? makeDBMStateSet()
                                                          : makeStorageStateSet());
        if (kind == 1) {
            bool reduce = false;
            settings::send(*set, settings::REDUCE, &reduce);
        }
        settings::send(*set, settings::SYSTEM, world.system.get());
        set->activate();
        for (const ModelState& s : model.states) {
            world.fill(state, s);
            StateKey key = nullptr;
            set->add(state, false, &key, false);
        }
        for (const ModelState& s : model.states) {
            world.fill(state, s);
            benchmark::DoNotOptimize(set->contains(state));
        }
        bytes = kind == 2 ? static_cast<double>(liveBytes - before)
                          : storageBytes(static_cast<StorageStateSet&>(*set));
    }
    state->giveBack();
    const double n = static_cast<double>(model.states.size());
    bench.counters["states"] = n;
    bench.counters["bytes/state"] = bytes / n;
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(2 * model.states.size()));
}

struct VectorHash {
    size_t operator()(const std::vector<int32_t>& v) const {
        size_t h = 1469598103934665603ull;
        for (int32_t x : v) {
            h = (h ^ static_cast<uint32_t>(x)) * 1099511628211ull;
        }
        return h;
    }
};

void BM_ReferenceMap(benchmark::State& bench) {
    const Model& model = fischer(static_cast<int>(bench.range(0)));
    std::vector<std::vector<int32_t>> keys;
    for (const ModelState& s : model.states) {
        keys.push_back(s.key());
    }
    double bytes = 0;
    for (auto _ : bench) {
        const long long before = liveBytes;
        std::unordered_map<std::vector<int32_t>, int, VectorHash> map;
        for (const std::vector<int32_t>& k : keys) {
            map.emplace(k, 1);
        }
        for (const std::vector<int32_t>& k : keys) {
            benchmark::DoNotOptimize(map.find(k));
        }
        bytes = static_cast<double>(liveBytes - before);
    }
    const double n = static_cast<double>(keys.size());
    bench.counters["states"] = n;
    bench.counters["bytes/state"] = bytes / n;
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(2 * keys.size()));
}

void BM_StorageCompact(benchmark::State& bench) {
    runSet(bench, 0);
}
void BM_StorageCopy(benchmark::State& bench) {
    runSet(bench, 1);
}
void BM_DBMStateSet(benchmark::State& bench) {
    runSet(bench, 2);
}

BENCHMARK(BM_StorageCompact)->DenseRange(4, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageCopy)->DenseRange(4, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBMStateSet)->DenseRange(4, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMap)->DenseRange(4, 5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
