/*
 * Buffers each successor pair with its cost (from the PRUNING function, or 0) and a random draw,
 * and hands them on at flush. flush orders them by cost, then draw, then puts them in reverse.
 * Example: (cost 3, draw 5), (1, 9), (3, 2) sort to (1,9), (3,2), (3,5) and reverse to (3,5),
 * (3,2), (1,9). The cheapest is handed on last, so a depth-first list explores it first. Leftover
 * pairs are given back on activate and destruction.
 */
#include "engine/search/sorting_cost_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/state/state_handle.h"

#include <algorithm>
#include <cstdlib>

CostSortingFilter::~CostSortingFilter() {
    giveBackStates(buffer.data(), buffer.size());
}

void CostSortingFilter::activate() {
    giveBackStates(buffer.data(), buffer.size());
    buffer.clear();
}

void CostSortingFilter::setProperty(const char* key, void* value) {
    if (key == settings::PRUNING) {
        cost = settings::PRUNING.read(value);
    }
}

bool CostSortingFilter::put(Pair* transition) {
    StateHandle owned(transition->first);
    int c = cost == nullptr ? 0 : cost(owned.get());
    // take runs only after push_back succeeds. A throwing cost function or allocation leaves the
    // state with the handle.
    buffer.push_back(Record{c, static_cast<uint32_t>(lrand48()), *transition});
    owned.take();
    return true;
}

bool CostSortingFilter::flush(bool accepted) {
    std::vector<Record> taken;
    // Swapped out, so a failure during handOn leaves no handed-on pairs in buffer.
    taken.swap(buffer);
    std::stable_sort(taken.begin(), taken.end(), [](const Record& a, const Record& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.draw < b.draw;
    });
    // Last to first: the highest cost first, the lowest last.
    std::reverse(taken.begin(), taken.end());
    handOn(taken.data(), taken.size());
    taken.clear();
    // Pairs put during handOn stay buffered; otherwise the emptied vector's capacity is reused.
    if (buffer.empty()) {
        buffer.swap(taken);
    }
    return accepted;
}

pipeline::Connectable* makeCostSortingFilter() {
    return new CostSortingFilter();
}
