/*
 * Maps chain slots to their port records, finds the first placed stage as the chain's entry, and
 * wires the placed stages pairwise in slot order. Each wiring hands one stage's generator the next
 * stage's sink of the matching kind.
 */
#include "engine/search/chain_links.h"

#include "runtime/model/exceptions.h"

ChainLinks::Ports& ChainLinks::portsOf(ChainSlot slot) {
    // The line stops before the goal test, so the goal-test slot and every later slot throw here.
    if (slotIndex(slot) >= line.size()) {
        throw Bug("Search chain: slot %zu is outside the line", slotIndex(slot));
    }
    return line[slotIndex(slot)];
}

const ChainLinks::Ports* ChainLinks::first() const {
    for (const Ports& ports : line) {
        if (ports.placed) {
            return &ports;
        }
    }
    return nullptr;
}

pipeline::Sink<GlobalState>* ChainLinks::stateEntry() const {
    const Ports* entry = first();
    return entry != nullptr ? entry->takesState : nullptr;
}

pipeline::Sink<ChainLinks::Pair>* ChainLinks::pairEntry() const {
    const Ports* entry = first();
    return entry != nullptr ? entry->takesPair : nullptr;
}

// States are wired when the next stage takes states, or when it has no sink at all (a null end). A
// stage giving pairs followed by one that takes only states gets no setSink call and keeps its old
// sink.
void ChainLinks::connect(const Ports& from, const Ports& to) {
    const bool toNothing = to.takesState == nullptr && to.takesPair == nullptr;
    if (from.givesState != nullptr && (to.takesState != nullptr || toNothing)) {
        from.givesState->setSink(to.takesState);
    } else if (from.givesPair != nullptr && (to.takesPair != nullptr || toNothing)) {
        from.givesPair->setSink(to.takesPair);
    }
}

void ChainLinks::link(const Ports& end) {
    const Ports* last = nullptr;
    for (const Ports& ports : line) {
        // Unplaced slots are skipped, so each placed stage is linked to the next placed one,
        // whatever slots lie between them.
        if (ports.placed) {
            if (last != nullptr) {
                connect(*last, ports);
            }
            last = &ports;
        }
    }
    if (last != nullptr) {
        connect(*last, end);
    }
}
