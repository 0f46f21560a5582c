// The chain table against the code it describes: the presence rules, the
// fresh registry's factories and the stages the forward search requires.

#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/search_chain.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

namespace {

// Checks takesPart against an independent copy of the presence rule for every slot under all
// sixteen combinations of the four conditions.
TEST(SearchChainTest, PresenceFollowsTheConditions) {
    struct PresenceCase {
        ChainSlot slot;
        // The condition under which the slot takes part, written as a plain function pointer so
        // that the capture-less lambdas below convert to it.
        bool (*when)(const ChainConditions&);
    };
    const PresenceCase cases[] = {
        {ChainSlot::Observer, [](const ChainConditions& c) { return c.sorting; }},
        {ChainSlot::Transition, [](const ChainConditions&) { return true; }},
        {ChainSlot::Progress, [](const ChainConditions& c) { return c.reporting; }},
        {ChainSlot::Successor, [](const ChainConditions&) { return true; }},
        {ChainSlot::Sorting, [](const ChainConditions&) { return true; }},
        {ChainSlot::Trace, [](const ChainConditions& c) { return c.recording; }},
        {ChainSlot::StoreFlag, [](const ChainConditions&) { return true; }},
        {ChainSlot::Delay, [](const ChainConditions&) { return true; }},
        {ChainSlot::ClockReduction, [](const ChainConditions&) { return true; }},
        {ChainSlot::Normalisation, [](const ChainConditions&) { return true; }},
        {ChainSlot::Fork, [](const ChainConditions&) { return true; }},
        {ChainSlot::GoalTest, [](const ChainConditions&) { return true; }},
        {ChainSlot::Expansion, [](const ChainConditions& c) { return c.reusing; }},
    };
    // The table must have exactly one row per slot, so a slot added later cannot go unchecked.
    ASSERT_EQ(std::size(cases), CHAIN_SLOT_COUNT);
    // Each bit sets one condition. For example, bits 5 (binary 0101) sets reporting and sorting
    // and leaves recording and reusing false.
    for (unsigned bits = 0; bits < 16; ++bits) {
        ChainConditions conditions;
        conditions.reporting = (bits & 1) != 0;
        conditions.recording = (bits & 2) != 0;
        conditions.sorting = (bits & 4) != 0;
        conditions.reusing = (bits & 8) != 0;
        for (const PresenceCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "slot " << slotIndex(c.slot) << " bits " << bits);
            EXPECT_EQ(takesPart(c.slot, conditions), c.when(conditions));
        }
    }
}

TEST(SearchChainTest, AFreshRegistryMakesExactlyTheRegistryStages) {
    FilterConfiguration registry;
    for (const ChainStageSpec& row : SEARCH_CHAIN) {
        // A row with no registry name cannot be made by the registry, so its stage must come from
        // the driver.
        if (row.registryName == nullptr) {
            EXPECT_EQ(row.source, ChainSource::Driver) << slotIndex(row.slot);
            continue;
        }
        SCOPED_TRACE(row.registryName);
        // A fresh registry must make a stage for each name whose row says Registry, and for no
        // other named row.
        std::unique_ptr<pipeline::Connectable> made(registry.create(row.registryName));
        EXPECT_EQ(made != nullptr, row.source == ChainSource::Registry);
    }
}

// Counts the goal states.
class CountingSink : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* /*state*/) override {
        ++goals;
        return true;
    }
    int goals = 0;
};

// Used as the search's list factory.
PassedWaitingList* makeList() {
    return makeSimplePassedWaitingList(0, 0);
}

// Runs the forward search for "P.t" on s -> t over the registry; answers the
// goals found, or raises what the search raises.
int searchWith(const FilterConfiguration& registry, RuntimeModel& model) {
    // The driver is built from the given registry, so a factory removed from that registry is
    // missing when the search builds its chain.
    std::unique_ptr<ReachabilityFilter> search(makeReachabilityFilter(registry));
    PassedWaitingListFactory factory = makeList;
    settings::send(*search, settings::PWLISTFACTORY, &factory);
    settings::send(*search, settings::SYSTEM, model.system.get());
    CountingSink sink;
    search->setSink(&sink);
    TCTLExpressionHandle formula = model.query("P.t");
    settings::send(*search, settings::EXPRESSION, formula.get());
    NormalisationInfo info(ClockInfo::size());
    settings::send(*search, settings::EXPRESSION_INFO, &info);
    search->activate();
    GlobalState* start = model.system->getInitialState();
    // If the search throws, the start state is given back and the search deactivated before the
    // exception is passed on. This keeps the block count at the end of the test balanced after a
    // required-stage failure.
    try {
        search->put(start);
    } catch (...) {
        start->giveBack();
        search->deactivate();
        throw;
    }
    start->giveBack();
    search->deactivate();
    return sink.goals;
}

TEST(SearchChainTest, TheSearchRunsWithoutExactlyItsOptionalStages) {
    auto model = RuntimeModel::fromText(
        "clock x; process P() { state s, t; init s; trans s -> t { guard x > 1; }; }\nsystem P;\n");
    model->system->analyseProcesses();
    // Each named stage is removed in turn from a fresh registry, so exactly one stage is missing
    // per run.
    for (const ChainStageSpec& row : SEARCH_CHAIN) {
        if (row.registryName == nullptr) {
            continue;
        }
        SCOPED_TRACE(row.registryName);
        FilterConfiguration registry;
        registry.setFactory(row.registryName, nullptr);
        // A missing required stage must raise Bug, and the message must name that stage's registry
        // name.
        if (row.need == ChainNeed::Required) {
            try {
                searchWith(registry, *model);
                ADD_FAILURE() << "the search ran without a required stage";
            } catch (const Bug& bug) {
                EXPECT_NE(std::string(bug.what()).find(row.registryName), std::string::npos)
                    << bug.what();
            }
        } else {
            // Without an optional stage the search must still find P.t once, reached after x
            // passes 1.
            EXPECT_EQ(searchWith(registry, *model), 1);
        }
    }
    // Every state block used across all runs, including those that threw, must have been given
    // back.
    EXPECT_EQ(model->system->getFreeCount(), model->system->getBlockCount());
}

} // namespace
