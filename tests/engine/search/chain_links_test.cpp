// The chain linker: stages placed in any order are linked in the order of the
// chain table, the ones that do not take part are linked around, and a stage
// whose output does not fit the next one keeps its sink.

#include "engine/search/chain_links.h"
#include "engine/search/search_chain.h"
#include "runtime/model/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pair = ChainLinks::Pair;

// A stage that records every sink it is given.
template <class In, class Out>
class RecordingStage : public pipeline::Filter<In, Out> {
  public:
    // Items are never examined here, since the tests only read the links each stage was given; so
    // put just reports false.
    bool put(In* /*item*/) override { return false; }
    // Keeps the last sink and counts the calls, so a stage the linker never touched (links 0)
    // differs from one linked to null, which prints as "name>-".
    void setSink(pipeline::Sink<Out>* sink) override {
        next = sink;
        ++links;
    }
    // The last sink passed to setSink; it stays null until the first call and may be set to null
    // by one.
    pipeline::Sink<Out>* next = nullptr;
    // The number of setSink calls; Line::links prints "name|" when it is zero.
    int links = 0;
};

// An end of the line that takes states or pairs.
template <class T>
class End : public pipeline::Sink<T> {
  public:
    // Ends only need an address to compare against, so they take nothing.
    bool put(T* /*item*/) override { return false; }
};

// One recording stage per slot of the line, with the item kinds of the
// forward search.
struct Line {
    // Each stage's output kind matches the input of the stage after it in the full line. The
    // transition stage turns states into pairs, and the store-flag stage turns pairs back into
    // states, so only those two change the kind.
    RecordingStage<GlobalState, GlobalState> observer;
    RecordingStage<GlobalState, Pair> transition;
    RecordingStage<Pair, Pair> progress;
    RecordingStage<Pair, Pair> successor;
    RecordingStage<Pair, Pair> sorting;
    RecordingStage<Pair, Pair> trace;
    RecordingStage<Pair, GlobalState> storeFlag;
    RecordingStage<GlobalState, GlobalState> delay;
    RecordingStage<GlobalState, GlobalState> clockReduction;
    RecordingStage<GlobalState, GlobalState> normalisation;
    RecordingStage<GlobalState, GlobalState> fork;

    // Places the stages of slots (those made), in the order given.
    void place(ChainLinks& chain, const std::vector<ChainSlot>& slots) {
        // Stages are placed in the order of slots, so a case can pass them reversed and still
        // expect the table-order links.
        for (ChainSlot slot : slots) {
            switch (slot) {
            case ChainSlot::Observer:
                chain.place(slot, &observer);
                break;
            case ChainSlot::Transition:
                chain.place(slot, &transition);
                break;
            case ChainSlot::Progress:
                chain.place(slot, &progress);
                break;
            case ChainSlot::Successor:
                chain.place(slot, &successor);
                break;
            case ChainSlot::Sorting:
                chain.place(slot, &sorting);
                break;
            case ChainSlot::Trace:
                chain.place(slot, &trace);
                break;
            case ChainSlot::StoreFlag:
                chain.place(slot, &storeFlag);
                break;
            case ChainSlot::Delay:
                chain.place(slot, &delay);
                break;
            case ChainSlot::ClockReduction:
                chain.place(slot, &clockReduction);
                break;
            case ChainSlot::Normalisation:
                chain.place(slot, &normalisation);
                break;
            case ChainSlot::Fork:
                chain.place(slot, &fork);
                break;
            // These two slots have no stage in Line and are skipped; placing them is covered by
            // the refusal test below.
            case ChainSlot::GoalTest:
            case ChainSlot::Expansion:
                break;
            }
        }
    }

    // The name of the stage that takes sink, or "-" for null and "end".
    std::string nameOf(const void* sink, const void* end) const {
        // Each stage is cast to the Sink of its input kind, because that pointer, not the stage's
        // own address, is what the stage before it receives through setSink. The end goes last,
        // under the name "end".
        const std::pair<const void*, const char*> names[] = {
            {static_cast<const pipeline::Sink<GlobalState>*>(&observer), "observer"},
            {static_cast<const pipeline::Sink<GlobalState>*>(&transition), "transition"},
            {static_cast<const pipeline::Sink<Pair>*>(&progress), "progress"},
            {static_cast<const pipeline::Sink<Pair>*>(&successor), "successor"},
            {static_cast<const pipeline::Sink<Pair>*>(&sorting), "sorting"},
            {static_cast<const pipeline::Sink<Pair>*>(&trace), "trace"},
            {static_cast<const pipeline::Sink<Pair>*>(&storeFlag), "store-flag"},
            {static_cast<const pipeline::Sink<GlobalState>*>(&delay), "delay"},
            {static_cast<const pipeline::Sink<GlobalState>*>(&clockReduction), "clock-reduction"},
            {static_cast<const pipeline::Sink<GlobalState>*>(&normalisation), "normalisation"},
            {static_cast<const pipeline::Sink<GlobalState>*>(&fork), "fork"},
            {end, "end"},
        };
        // This check must come before the loop. When end is null, as in the entry check of the
        // test, a null sink would otherwise match the end entry and read "end".
        if (sink == nullptr) {
            return "-";
        }
        for (const auto& [address, name] : names) {
            if (address == sink) {
                return name;
            }
        }
        // An address that is neither a stage of this line nor the end also reads "-".
        return "-";
    }

    // "a>b" for every link made, in slot order; "a|" for a stage never linked.
    template <class EndSink>
    std::string links(const EndSink* end) const {
        std::string text;
        // Appends one item per stage, separated by spaces. For example, successor linked to
        // sorting adds "successor>sorting", and an untouched trace stage adds "trace|".
        auto add = [&](const char* name, const auto& stage) {
            if (!text.empty()) {
                text += ' ';
            }
            text += name;
            if (stage.links == 0) {
                text += '|';
            } else {
                text += '>' + nameOf(stage.next, end);
            }
        };
        // The stages are written in a fixed order whatever order they were placed in, so each
        // expected string depends only on the links made.
        add("observer", observer);
        add("transition", transition);
        add("progress", progress);
        add("successor", successor);
        add("sorting", sorting);
        add("trace", trace);
        add("store-flag", storeFlag);
        add("delay", delay);
        add("clock-reduction", clockReduction);
        add("normalisation", normalisation);
        add("fork", fork);
        return text;
    }
};

// The eleven slots that have a stage in Line, in the order the "everything" case links them.
// GoalTest and Expansion are left out.
const std::vector<ChainSlot> EVERY_SLOT = {
    ChainSlot::Observer,       ChainSlot::Transition,    ChainSlot::Progress,  ChainSlot::Successor,
    ChainSlot::Sorting,        ChainSlot::Trace,         ChainSlot::StoreFlag, ChainSlot::Delay,
    ChainSlot::ClockReduction, ChainSlot::Normalisation, ChainSlot::Fork,
};

// Takes both vectors by value and returns slots in their first order with every member of absent
// removed. Members of absent that are not in slots change nothing.
std::vector<ChainSlot> without(std::vector<ChainSlot> slots, std::vector<ChainSlot> absent) {
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [&absent](ChainSlot slot) {
                                   return std::find(absent.begin(), absent.end(), slot) !=
                                          absent.end();
                               }),
                slots.end());
    return slots;
}

// Sets only three of the conditions; reusing keeps the default of ChainConditions.
ChainConditions conditionsOf(bool reporting, bool recording, bool sorting) {
    ChainConditions conditions;
    conditions.reporting = reporting;
    conditions.recording = recording;
    conditions.sorting = sorting;
    return conditions;
}

// One row of the table test: which conditions hold, which stages are placed (in placement order),
// and what should come out.
struct LinkCase {
    const char* name;
    ChainConditions conditions;
    std::vector<ChainSlot> made;
    // The links expected, as Line::links writes them.
    const char* links;
    // The expected state entry ("-" for none).
    const char* entry;
    // The line ends in a sink of pairs (its first stage is the pair entry).
    bool endsInPairs = false;
};

// In "silent, not recording, not sorting", observer, progress and trace do not take part, so they
// are left unlinked. Transition links around progress to successor, sorting links around trace to
// store-flag, and transition becomes the state entry. In "no transition stage", the observer's
// states cannot enter the successor, which takes pairs; the observer keeps no link, and the
// successor starts a second run of links.
std::vector<LinkCase> linkCases() {
    return {
        {"everything", conditionsOf(true, true, true), EVERY_SLOT,
         "observer>transition transition>progress progress>successor successor>sorting "
         "sorting>trace trace>store-flag store-flag>delay delay>clock-reduction "
         "clock-reduction>normalisation normalisation>fork fork>end",
         "observer"},
        {"silent, not recording, not sorting", conditionsOf(false, false, false), EVERY_SLOT,
         "observer| transition>successor progress| successor>sorting sorting>store-flag trace| "
         "store-flag>delay delay>clock-reduction clock-reduction>normalisation "
         "normalisation>fork fork>end",
         "transition"},
        {"optional stages not made", conditionsOf(true, true, false),
         without(EVERY_SLOT, {ChainSlot::Progress, ChainSlot::Sorting, ChainSlot::Trace,
                              ChainSlot::ClockReduction, ChainSlot::Normalisation}),
         "observer| transition>successor progress| successor>store-flag sorting| trace| "
         "store-flag>delay delay>fork clock-reduction| normalisation| fork>end",
         "transition"},
        {"placed backwards", conditionsOf(false, true, true),
         std::vector<ChainSlot>(EVERY_SLOT.rbegin(), EVERY_SLOT.rend()),
         "observer>transition transition>successor progress| successor>sorting sorting>trace "
         "trace>store-flag store-flag>delay delay>clock-reduction "
         "clock-reduction>normalisation normalisation>fork fork>end",
         "observer"},
        // The observer gives states, the next placed stage takes pairs: the
        // line breaks there.
        {"no transition stage", conditionsOf(false, false, true),
         without(EVERY_SLOT, {ChainSlot::Transition}),
         "observer| transition| progress| successor>sorting sorting>store-flag trace| "
         "store-flag>delay delay>clock-reduction clock-reduction>normalisation "
         "normalisation>fork fork>end",
         "observer"},
        {"a line of pairs only",
         conditionsOf(false, true, false),
         {ChainSlot::Trace, ChainSlot::Successor},
         "observer| transition| progress| successor>trace sorting| trace>end store-flag| "
         "delay| clock-reduction| normalisation| fork|",
         "-",
         true},
    };
}

// Each case uses a new Line and ChainLinks, so no links carry over from one case to the next.
TEST(ChainLinksTest, LinksThePlacedStagesInTableOrder) {
    for (const LinkCase& c : linkCases()) {
        SCOPED_TRACE(c.name);
        Line line;
        ChainLinks chain(c.conditions);
        line.place(chain, c.made);
        End<GlobalState> stateEnd;
        End<Pair> pairEnd;
        // The kind of end is chosen to match the last placed stage's output. That is pairs only in
        // the case where trace is last.
        if (c.endsInPairs) {
            chain.link(&pairEnd);
            EXPECT_EQ(line.links(&pairEnd), c.links);
            // In the pairs-only line, successor is the first placed stage, so it must be the pair
            // entry.
            EXPECT_EQ(chain.pairEntry(), static_cast<pipeline::Sink<Pair>*>(&line.successor));
        } else {
            chain.link(&stateEnd);
            EXPECT_EQ(line.links(&stateEnd), c.links);
            // A line that begins with states has no pair entry.
            EXPECT_EQ(chain.pairEntry(), nullptr);
        }
        // Passing null as the end means only a stage name or "-" can match. A missing state entry
        // reads "-".
        EXPECT_EQ(line.nameOf(chain.stateEntry(), nullptr), c.entry);
    }
}

TEST(ChainLinksTest, NothingPlacedLinksNothing) {
    ChainLinks chain(conditionsOf(true, true, true));
    // The stage kinds must be written out, because nullptr gives no types to deduce. A slot placed
    // with no stage links nothing, and it leaves both entries null.
    chain.place<GlobalState, GlobalState>(ChainSlot::Delay, nullptr);
    End<GlobalState> end;
    chain.link(&end);
    EXPECT_EQ(chain.stateEntry(), nullptr);
    EXPECT_EQ(chain.pairEntry(), nullptr);
}

// GoalTest and Expansion lie outside the linked line. Placing a stage there must raise Bug,
// whatever the conditions are.
TEST(ChainLinksTest, SlotsOutsideTheLineAreRefused) {
    RecordingStage<GlobalState, GlobalState> stage;
    ChainLinks chain(conditionsOf(true, true, true));
    for (ChainSlot slot : {ChainSlot::GoalTest, ChainSlot::Expansion}) {
        EXPECT_THROW(chain.place(slot, &stage), Bug);
    }
}

} // namespace
