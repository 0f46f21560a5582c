#ifndef TESTS_SUPPORT_REDUCTION_MODELS_H
#define TESTS_SUPPORT_REDUCTION_MODELS_H

// Networks for the state-space reduction: the two smallest ones whose
// location graphs held a cycle without a store location (a search under
// reduction went round it forever), and random networks with many cycles,
// in the description of explicit_search.h so that its explicit search is the
// oracle.

#include "tests/support/explicit_search.h"

#include <random>
#include <vector>

namespace reduction_models {

using explicit_search::GenEdge;
using explicit_search::GenModel;
using explicit_search::GenProcess;
using explicit_search::Kind;
using explicit_search::Sync;

inline GenProcess processOf(int locations, const std::vector<GenEdge>& edges) {
    GenProcess process;
    process.kinds.assign(static_cast<size_t>(locations), Kind::Normal);
    process.invariants.assign(static_cast<size_t>(locations), explicit_search::ClockTest());
    process.edges = edges;
    return process;
}

inline GenEdge edgeOf(int source, int target, Sync sync = Sync::None) {
    GenEdge edge;
    edge.source = source;
    edge.target = target;
    edge.sync = sync;
    return edge;
}

// P0: l0 -> l1, l1 -> l1, l1 -> l2, l2 -> l0, l0 -> l2 (and l3 out of
// reach); P1: l0 -> l1. The cycle l0 -> l2 -> l0 shares its closing edge
// with l0 -> l1 -> l2 -> l0, which the self-loop at l1 cuts.
inline GenModel sharedClosingEdge() {
    GenModel model;
    model.processes.push_back(
        processOf(4, {edgeOf(0, 1), edgeOf(1, 1), edgeOf(1, 2), edgeOf(2, 0), edgeOf(0, 2)}));
    model.processes.push_back(processOf(2, {edgeOf(0, 1)}));
    return model;
}

// P0: l0 -> l1 receiving on a, l1 -> l2, l2 -> l0, l0 -> l2; P1: l0 -> l1
// sending on a. The cycle l0 -> l2 -> l0 shares its closing edge with a
// cycle that only receives.
inline GenModel besideAReceivingCycle() {
    GenModel model;
    model.processes.push_back(processOf(
        3, {edgeOf(0, 1, Sync::BinaryReceive), edgeOf(1, 2), edgeOf(2, 0), edgeOf(0, 2)}));
    model.processes.push_back(processOf(2, {edgeOf(0, 1, Sync::BinarySend)}));
    return model;
}

// Two cycles l0 -> b -> c -> l0 and l0 -> c -> l0 with 0 < b < c, with a
// loop at b or a receiving edge l0 -> b: the pattern of the fixtures.
template <class Pick>
void addSharedClosingEdge(GenProcess& process, Pick& pick) {
    const int n = static_cast<int>(process.kinds.size());
    const int b = 1 + pick(n - 2);
    const int c = b + 1 + pick(n - 1 - b);
    const bool receiving = pick(2) == 0;
    process.edges.push_back(edgeOf(0, b, receiving ? Sync::BinaryReceive : Sync::None));
    if (!receiving) {
        process.edges.push_back(edgeOf(b, b));
    }
    process.edges.push_back(edgeOf(b, c));
    process.edges.push_back(edgeOf(c, 0));
    process.edges.push_back(edgeOf(0, c));
}

// A random network of explicit_search::generate with edges added in every
// process, most of them back to an earlier location or loops, few with a
// guard, and in some processes the fixtures' pattern, so that most location
// graphs have several cycles sharing edges.
inline GenModel generateWithCycles(std::mt19937& random, bool withClocks) {
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    GenModel model = explicit_search::generate(random, withClocks);
    // P0 gets room for the pattern, which it always holds.
    GenProcess& first = model.processes.front();
    while (first.kinds.size() < 3) {
        first.kinds.push_back(Kind::Normal);
        first.invariants.emplace_back();
    }
    // P1 may step once, out of every cycle: P0's cycles then also run
    // beside a P1 that has moved.
    GenProcess& second = model.processes[1];
    second.edges.push_back(edgeOf(0, static_cast<int>(second.kinds.size())));
    second.kinds.push_back(Kind::Normal);
    second.invariants.emplace_back();
    for (GenProcess& process : model.processes) {
        const int locations = static_cast<int>(process.kinds.size());
        for (int k = 2 + pick(4); k > 0; --k) {
            const int source = pick(locations);
            GenEdge edge = edgeOf(source, pick(4) == 0 ? pick(locations) : pick(source + 1));
            const int kind = pick(6);
            edge.sync = kind == 0   ? Sync::BinarySend
                        : kind == 1 ? Sync::BinaryReceive
                        : kind == 2 ? Sync::BroadcastReceive
                                    : Sync::None;
            if (pick(5) == 0) {
                edge.guardValue = pick(explicit_search::valueCount);
            }
            if (pick(4) == 0) {
                edge.assignValue = pick(explicit_search::valueCount);
            }
            if (model.clocks > 0 && pick(3) == 0) {
                edge.reset = pick(model.clocks);
            }
            process.edges.push_back(edge);
        }
        if (locations >= 3 && (&process == &first || pick(2) == 0)) {
            addSharedClosingEdge(process, pick);
        }
    }
    return model;
}

} // namespace reduction_models

#endif
