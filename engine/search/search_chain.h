#ifndef ENGINE_SEARCH_SEARCH_CHAIN_H
#define ENGINE_SEARCH_SEARCH_CHAIN_H

#include <array>
#include <cstddef>
#include <cstdint>

// The stages of a search, in the order a state travels them. The forward
// search (ReachabilityFilter) takes a waiting state through the whole line:
//
//   observer -> transition -> progress -> successor -> sorting -> trace
//     -> store flag -> delay -> clock reduction -> normalisation -> fork
//
// A state enters as GlobalState; the transition stage hands on one
// (successor, tuple) pair per enabled transition; the store flag stage drops
// the tuple again, so delay and the stages after it see GlobalState. The fork
// offers each state to the passed/waiting list (store) and hands a state the
// list kept as new to the goal test (goal), which hands the states where the
// query holds to the driver's next stage. With reuse, the expansion stage
// takes the passed states of the kept list to the goal test as well.
//
// A driver places the stages it has in a ChainLinks (chain_links.h), which
// links those that take part (takesPart below) in slot order and ends the
// line at the sink the driver names; stages outside the line are linked by
// the driver. The other drivers wire parts of the same line in the same
// order: the expansion stage runs successor -> trace -> store flag -> delay,
// the trace replay successor -> store flag -> delay, the liveness search
// successor -> trace and, for each piece of a successor, delay ->
// normalisation (its delay and normalisation work on pairs).
enum class ChainSlot : std::uint8_t {
    Observer,       // lets the sorting stage see where one expansion ends
    Transition,     // the enabled transitions of the state
    Progress,       // reports how far the search has come
    Successor,      // the successor over one transition
    Sorting,        // reorders the successors of one expanded state
    Trace,          // records each successor in the trace store
    StoreFlag,      // marks the successors the list is to store; drops the tuple
    Delay,          // lets time pass, narrowed by the invariants
    ClockReduction, // frees the clocks active in none of the locations
    Normalisation,  // the extrapolation of the zone
    Fork,           // store: the passed/waiting list; goal: the goal test
    // Outside the line:
    GoalTest,  // the fork's goal side: states where the query holds go on
    Expansion, // with reuse: the passed states of a kept list, to the goal test
};

inline constexpr std::size_t CHAIN_SLOT_COUNT = static_cast<std::size_t>(ChainSlot::Expansion) + 1;

// When a made stage takes part in the chain. A stage that was not made (its
// registry name has no factory) never takes part; the chain links around it.
enum class ChainPresence : std::uint8_t {
    WhenMade,      // always
    WhenReporting, // only when progress is reported (the search is not silent)
    WhenRecording, // only when successors are recorded (a trace store is given)
    WhenSorting,   // only in front of a sorting stage that takes part
    WhenReusing,   // only when the search continues a kept list
};

// What decides, for one activation, which made stages take part.
struct ChainConditions {
    bool reporting = false;
    bool recording = false;
    bool sorting = false;
    bool reusing = false;
};

// Where a slot's stage comes from.
enum class ChainSource : std::uint8_t {
    Driver,          // made by the driver itself
    Registry,        // made from its registry name; a fresh registry has a factory
    RegistryIfAdded, // made from its registry name only once a factory is set
};

// Whether the forward search runs without the stage.
enum class ChainNeed : std::uint8_t {
    Optional,
    Required, // the search refuses to run without it
};

struct ChainStageSpec {
    ChainSlot slot;
    // The registry name the stage is made from (null when the driver makes it).
    const char* registryName;
    ChainSource source;
    ChainPresence presence;
    ChainNeed need;
};

// One row per slot, in slot order.
constexpr std::array<ChainStageSpec, CHAIN_SLOT_COUNT> searchChainRows() {
    using enum ChainSlot;
    using enum ChainSource;
    using enum ChainPresence;
    using enum ChainNeed;
    // clang-format off
    return {{
        // slot          registry name             made by          takes part      need
        {Observer,       nullptr,                  Driver,          WhenSorting,    Optional},
        {Transition,     "new-transition-filter",  Registry,        WhenMade,       Required},
        {Progress,       "progress-filter",        Registry,        WhenReporting,  Optional},
        {Successor,      "new-successor-filter",   Registry,        WhenMade,       Required},
        {Sorting,        "sorting-filter",         RegistryIfAdded, WhenMade,       Optional},
        {Trace,          "tracestore-filter",      Registry,        WhenRecording,  Optional},
        {StoreFlag,      nullptr,                  Driver,          WhenMade,       Optional},
        {Delay,          "delay-filter",           Registry,        WhenMade,       Required},
        {ClockReduction, "clock-reduction-filter", RegistryIfAdded, WhenMade,       Optional},
        {Normalisation,  "normalisation-filter",   Registry,        WhenMade,       Optional},
        {Fork,           nullptr,                  Driver,          WhenMade,       Optional},
        {GoalTest,       nullptr,                  Driver,          WhenMade,       Optional},
        {Expansion,      nullptr,                  Driver,          WhenReusing,    Optional},
    }};
    // clang-format on
}

inline constexpr std::array<ChainStageSpec, CHAIN_SLOT_COUNT> SEARCH_CHAIN = searchChainRows();

// The stages of the forward search in the order its settings and activation
// reach them (the order of its members): the observer first, the clock
// reduction last. The driver makes them in the reverse order, since every
// new member goes to the front.
inline constexpr ChainSlot SEARCH_BROADCAST_ORDER[] = {
    ChainSlot::Observer,       ChainSlot::Sorting,  ChainSlot::StoreFlag,  ChainSlot::Fork,
    ChainSlot::Trace,          ChainSlot::Progress, ChainSlot::Transition, ChainSlot::Successor,
    ChainSlot::GoalTest,       ChainSlot::Delay,    ChainSlot::Expansion,  ChainSlot::Normalisation,
    ChainSlot::ClockReduction,
};

constexpr std::size_t slotIndex(ChainSlot slot) {
    return static_cast<std::size_t>(slot);
}

constexpr const ChainStageSpec& chainSpec(ChainSlot slot) {
    return SEARCH_CHAIN[slotIndex(slot)];
}

// The registry name of slot's stage (null for the stages a driver makes).
constexpr const char* chainName(ChainSlot slot) {
    return chainSpec(slot).registryName;
}

// Whether a made stage of slot takes part under conditions.
constexpr bool takesPart(ChainSlot slot, const ChainConditions& conditions) {
    switch (chainSpec(slot).presence) {
    case ChainPresence::WhenMade:
        return true;
    case ChainPresence::WhenReporting:
        return conditions.reporting;
    case ChainPresence::WhenRecording:
        return conditions.recording;
    case ChainPresence::WhenSorting:
        return conditions.sorting;
    case ChainPresence::WhenReusing:
        return conditions.reusing;
    }
    return false;
}

namespace search_chain_checks {

constexpr bool rowsInSlotOrder() {
    for (std::size_t k = 0; k < CHAIN_SLOT_COUNT; ++k) {
        if (slotIndex(SEARCH_CHAIN[k].slot) != k) {
            return false;
        }
    }
    return true;
}

constexpr bool broadcastNamesEverySlotOnce() {
    std::size_t seen[CHAIN_SLOT_COUNT] = {};
    for (ChainSlot slot : SEARCH_BROADCAST_ORDER) {
        ++seen[slotIndex(slot)];
    }
    for (std::size_t count : seen) {
        if (count != 1) {
            return false;
        }
    }
    return sizeof(SEARCH_BROADCAST_ORDER) / sizeof(SEARCH_BROADCAST_ORDER[0]) == CHAIN_SLOT_COUNT;
}

constexpr bool namesExactlyForRegistryStages() {
    for (const ChainStageSpec& row : SEARCH_CHAIN) {
        if ((row.registryName != nullptr) != (row.source != ChainSource::Driver)) {
            return false;
        }
    }
    return true;
}

static_assert(rowsInSlotOrder(), "the chain table has one row per slot, in slot order");
static_assert(broadcastNamesEverySlotOnce(), "the broadcast order names every slot once");
static_assert(namesExactlyForRegistryStages(), "exactly the registry's stages have names");

} // namespace search_chain_checks

#endif
