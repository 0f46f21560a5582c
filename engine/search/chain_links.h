#ifndef ENGINE_SEARCH_CHAIN_LINKS_H
#define ENGINE_SEARCH_CHAIN_LINKS_H

#include "engine/search/search_chain.h"
#include "foundation/filter.h"
#include "runtime/model/const_edge_array.h"

#include <array>
#include <type_traits>
#include <utility>

class GlobalState;

// Links the stages of one chain in the order of the chain table
// (search_chain.h), whatever order a driver places them in. A driver places
// the stages it has, then links them to the stage after the line. The
// stages are not owned; nothing is allocated.
//
// A stage whose output does not fit the input of the next placed stage (the
// stage between them was not made) keeps its sink: the line breaks there, as
// in a chain that lacks a stage its driver requires and refuses to run.
// Placing a slot outside the line raises Bug.
class ChainLinks {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    explicit ChainLinks(const ChainConditions& conditions) : conditions(conditions) {}

    // Puts stage in its slot of the line when it takes part under the
    // conditions; a null stage never does. Slots outside the line (goal
    // test, expansion) are refused with Bug.
    template <class In, class Out>
    void place(ChainSlot slot, pipeline::Filter<In, Out>* stage) {
        Ports& ports = portsOf(slot);
        if (stage == nullptr || !takesPart(slot, conditions)) {
            return;
        }
        ports.placed = true;
        setInput(ports, static_cast<pipeline::Sink<In>*>(stage));
        setOutput(ports, static_cast<pipeline::Generator<Out>*>(stage));
    }

    // Links every placed stage to the next placed one, in slot order, and
    // the last to end (null allowed).
    void link(pipeline::Sink<GlobalState>* end) {
        link(Ports{end, nullptr, nullptr, nullptr, true});
    }
    void link(pipeline::Sink<Pair>* end) { link(Ports{nullptr, end, nullptr, nullptr, true}); }

    // The first placed stage as a sink of states (null when nothing is
    // placed or the first takes pairs).
    pipeline::Sink<GlobalState>* stateEntry() const;
    // The first placed stage as a sink of pairs (null when nothing is
    // placed or the first takes states).
    pipeline::Sink<Pair>* pairEntry() const;

  private:
    struct Ports {
        pipeline::Sink<GlobalState>* takesState;
        pipeline::Sink<Pair>* takesPair;
        pipeline::Generator<GlobalState>* givesState;
        pipeline::Generator<Pair>* givesPair;
        bool placed;
    };

    Ports& portsOf(ChainSlot slot);
    const Ports* first() const;
    void link(const Ports& end);
    static void connect(const Ports& from, const Ports& to);

    static void setInput(Ports& ports, pipeline::Sink<GlobalState>* sink) {
        ports.takesState = sink;
    }
    static void setInput(Ports& ports, pipeline::Sink<Pair>* sink) { ports.takesPair = sink; }
    static void setOutput(Ports& ports, pipeline::Generator<GlobalState>* out) {
        ports.givesState = out;
    }
    static void setOutput(Ports& ports, pipeline::Generator<Pair>* out) { ports.givesPair = out; }

    ChainConditions conditions;
    // The line: every slot before the goal test.
    std::array<Ports, slotIndex(ChainSlot::GoalTest)> line{};
};

#endif
