#include "foundation/data_allocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// One step of an allocation trace: allocate a block of words into slot, or
// free the block in slot.
struct Step {
    bool allocate;
    uint32_t words;
    uint32_t slot;
};

constexpr uint32_t liveTarget = 4096;
constexpr int traceSteps = 200000;

// A random trace that hovers around liveTarget live blocks and ends with
// everything freed. sizeKind 0 mixes sizes from 2 to 450 words; otherwise
// every block has sizeKind words.
std::vector<Step> makeTrace(uint32_t sizeKind) {
    std::mt19937 random(77);
    std::vector<Step> trace;
    std::vector<uint32_t> live;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> slotWords;
    for (int i = 0; i < traceSteps; ++i) {
        const unsigned percent = live.size() < liveTarget ? 60 : 40;
        if (live.empty() || random() % 100 < percent) {
            const uint32_t words = sizeKind != 0 ? sizeKind : 2 + random() % 449;
            uint32_t slot;
            if (freeSlots.empty()) {
                slot = static_cast<uint32_t>(slotWords.size());
                slotWords.push_back(words);
            } else {
                slot = freeSlots.back();
                freeSlots.pop_back();
                slotWords[slot] = words;
            }
            live.push_back(slot);
            trace.push_back({true, words, slot});
        } else {
            const size_t index = random() % live.size();
            const uint32_t slot = live[index];
            live[index] = live.back();
            live.pop_back();
            freeSlots.push_back(slot);
            trace.push_back({false, slotWords[slot], slot});
        }
    }
    for (uint32_t slot : live) {
        trace.push_back({false, slotWords[slot], slot});
    }
    return trace;
}

uint32_t slotCount(const std::vector<Step>& trace) {
    uint32_t count = 0;
    for (const Step& step : trace) {
        count = std::max(count, step.slot + 1);
    }
    return count;
}

// Blocks are touched at both ends, as a zone store writes them.
template <class Allocate, class Release>
void runTrace(benchmark::State& state, Allocate allocate, Release release) {
    const std::vector<Step> trace = makeTrace(static_cast<uint32_t>(state.range(0)));
    std::vector<uint32_t*> slots(slotCount(trace));
    for (auto _ : state) {
        for (const Step& step : trace) {
            if (step.allocate) {
                uint32_t* block = allocate(step.words);
                block[0] = step.slot;
                block[step.words - 1] = step.slot;
                slots[step.slot] = block;
            } else {
                benchmark::DoNotOptimize(slots[step.slot][0]);
                release(slots[step.slot], step.words);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(trace.size()));
}

void BM_DataAllocatorTrace(benchmark::State& state) {
    DataAllocator allocator;
    runTrace(
        state, [&](uint32_t words) { return allocator.allocate(words); },
        [&](uint32_t* block, uint32_t words) { allocator.deallocate(block, words); });
}

void BM_MallocTrace(benchmark::State& state) {
    runTrace(
        state,
        [](uint32_t words) {
            return static_cast<uint32_t*>(std::malloc(words * sizeof(uint32_t)));
        },
        [](uint32_t* block, uint32_t /*words*/) { std::free(block); });
}

// Argument: block size in words, 0 for the mixed trace.
BENCHMARK(BM_DataAllocatorTrace)->Arg(26)->Arg(101)->Arg(401)->Arg(0);
BENCHMARK(BM_MallocTrace)->Arg(26)->Arg(101)->Arg(401)->Arg(0);

} // namespace

BENCHMARK_MAIN();
