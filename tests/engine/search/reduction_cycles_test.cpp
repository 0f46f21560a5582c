// The reachability search under state-space reduction on networks with
// cycles, against the explicit search; and the expansion of a reused search,
// which regenerates the states the reduction did not store: it walks a long
// chain of them without running out of stack, and hands every state on after
// the states regenerated from it. Searches that could run forever or
// overflow the stack run in a child process with a time bound.
#include "engine/normalisation/normalisation_info.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/step/reduction_mode.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/control_state.h"
#include "runtime/state/global_state.h"
#include "tests/support/bounded_run.h"
#include "tests/support/explicit_search.h"
#include "tests/support/reduction_models.h"
#include "tests/support/runtime_model.h"
#include "tests/support/search_harness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using explicit_search::Discrete;
using explicit_search::Explorer;
using explicit_search::GenModel;
using explicit_search::State;

constexpr int timeLimitMs = 15000;

// Every state the search hands out: its discrete part and trace index.
class HandedOut : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* state) override {
        Discrete d;
        for (int p = 0; p < state->processCount; ++p) {
            d.push_back(state->getLocation(p)->localIndex);
        }
        if (integerVariables.size() > 0) {
            d.push_back(state->getIntegers()[0]);
        }
        reached.insert(d);
        traceIndexes.push_back(state->traceIndex);
        return true;
    }
    std::set<Discrete> reached;
    std::vector<int> traceIndexes;
};

// A trace store that also keeps the parent of every entry.
class ParentRecordingStore : public MemoryTraceStore {
  public:
    int add(ConstEdgeArray transition, int parent) override {
        const int entry = MemoryTraceStore::add(transition, parent);
        parents.push_back(parent);
        return entry;
    }
    void removeLast() override {
        MemoryTraceStore::removeLast();
        parents.pop_back();
    }
    std::vector<int> parents;
};

using ReducedSearch = search_harness::Search;

std::string text(const std::set<Discrete>& parts) {
    std::ostringstream out;
    for (const Discrete& d : parts) {
        out << "(";
        for (const int x : d) {
            out << " " << x;
        }
        out << " )";
    }
    return out.str();
}

// The discrete parts reached by a fresh search and by a reused one (a first
// query that holds nowhere, then one that holds everywhere), for every
// reduction mode and both orders; one line per run.
std::string reachedUnderEveryMode(const GenModel& generated) {
    auto model = RuntimeModel::fromText(explicit_search::modelText(generated));
    model->system->analyseProcesses();
    const ReductionMode saved = reductionMode;
    std::string lines;
    for (int reduction : {0, 1, 2}) {
        reductionMode = static_cast<ReductionMode>(reduction);
        for (int order : {0, 1}) {
            HandedOut fresh;
            ReducedSearch(*model, order, false, nullptr).run("v >= 0", fresh, true);
            ReducedSearch kept(*model, order, true, nullptr);
            HandedOut first;
            kept.run("v > 3", first, true);
            HandedOut second;
            kept.run("v >= 0", second, false);
            lines += text(fresh.reached) + "\n" + text(second.reached) + "\n";
        }
    }
    reductionMode = saved;
    return lines;
}

TEST(ReductionCyclesSearch, RandomCyclicNetworksReachWhatTheExplicitSearchReaches) {
    std::mt19937 random(1125);
    int withClocks = 0;
    for (int round = 0; round < 40; ++round) {
        const GenModel model = reduction_models::generateWithCycles(random, round % 2 == 1);
        withClocks += model.clocks > 0;
        SCOPED_TRACE(explicit_search::modelText(model));
        std::set<Discrete> expected;
        for (const State& s : Explorer(model).reachable()) {
            expected.insert(s.discrete());
        }
        std::string lines;
        for (int run = 0; run < 3 * 2 * 2; ++run) {
            lines += text(expected) + "\n";
        }
        const bounded_run::Outcome outcome =
            bounded_run::run([&model] { return reachedUnderEveryMode(model); }, timeLimitMs);
        ASSERT_TRUE(outcome.finished) << "round " << round << ": " << outcome.text;
        EXPECT_EQ(lines, outcome.text) << "round " << round;
    }
    EXPECT_GT(withClocks, 10);
}

TEST(ReductionCyclesSearch, BothFixturesReachWhatTheExplicitSearchReaches) {
    for (const GenModel& model :
         {reduction_models::sharedClosingEdge(), reduction_models::besideAReceivingCycle()}) {
        SCOPED_TRACE(explicit_search::modelText(model));
        std::set<Discrete> expected;
        for (const State& s : Explorer(model).reachable()) {
            expected.insert(s.discrete());
        }
        std::string lines;
        for (int run = 0; run < 3 * 2 * 2; ++run) {
            lines += text(expected) + "\n";
        }
        const bounded_run::Outcome outcome =
            bounded_run::run([&model] { return reachedUnderEveryMode(model); }, timeLimitMs);
        ASSERT_TRUE(outcome.finished) << outcome.text;
        EXPECT_EQ(lines, outcome.text);
    }
}

// One process walking a chain of n locations without a cycle: under
// reduction 2 only the start state is stored, so reuse regenerates the whole
// chain from it. The search runs on a stack of 2 MB, too small for a
// recursion as deep as the chain.
std::string chainText(int n) {
    std::ostringstream out;
    out << "process P() {\n  state l0";
    for (int l = 1; l < n; ++l) {
        out << ", l" << l;
    }
    out << ";\n  init l0;\n  trans l0 -> l1 { }";
    for (int l = 1; l + 1 < n; ++l) {
        out << ",\n    l" << l << " -> l" << l + 1 << " { }";
    }
    out << ";\n}\nsystem P;\n";
    return out.str();
}

TEST(ReductionCyclesExpansion, ALongChainOfStatesNotStoredIsRegeneratedWithoutDeepRecursion) {
    const int n = 60000;
    const std::string model = chainText(n);
    const bounded_run::Outcome outcome = bounded_run::run(
        [&model] {
            auto m = RuntimeModel::fromText(model);
            m->system->analyseProcesses();
            reductionMode = ReductionMode::Aggressive;
            HandedOut first;
            HandedOut second;
            {
                ReducedSearch kept(*m, 1, true, nullptr);
                kept.run("P.l0 && P.l1", first, true);
                kept.run("P.l" + std::to_string(n - 1), second, false);
            }
            return std::to_string(first.reached.size()) + " " +
                   std::to_string(second.reached.size()) + " " +
                   std::to_string(m->system->getFreeCount() == m->system->getBlockCount());
        },
        timeLimitMs, 2 << 20);
    ASSERT_TRUE(outcome.finished) << outcome.text;
    // The first query holds nowhere; the second at the end of the chain,
    // reached by the expansion; no state is left behind.
    EXPECT_EQ("0 1 1", outcome.text);
}

// The order of a reused search's expansion: the trace entries of the
// regenerated states form trees below the stored states' entries, made in
// depth-first preorder; the states must come out in the matching postorder,
// every state after the states regenerated from it.
std::vector<int> postorder(int root, const std::map<int, std::vector<int>>& children) {
    std::vector<int> order;
    std::vector<std::pair<int, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [entry, next] = stack.back();
        const auto found = children.find(entry);
        if (found != children.end() && next < found->second.size()) {
            stack.emplace_back(found->second[next++], 0);
            continue;
        }
        order.push_back(entry);
        stack.pop_back();
    }
    return order;
}

TEST(ReductionCyclesExpansion, RegeneratedStatesGoOnAfterTheirSuccessors) {
    std::mt19937 random(4242);
    int regenerated = 0;
    int nested = 0;
    for (int round = 0; round < 80; ++round) {
        const GenModel generated = reduction_models::generateWithCycles(random, round % 2 == 1);
        SCOPED_TRACE(explicit_search::modelText(generated));
        auto model = RuntimeModel::fromText(explicit_search::modelText(generated));
        model->system->analyseProcesses();
        for (int reduction : {1, 2}) {
            const ReductionMode saved = reductionMode;
            reductionMode = static_cast<ReductionMode>(reduction);
            ObjectHandle<ParentRecordingStore> store(new ParentRecordingStore());
            ReducedSearch kept(*model, round % 2, true, store.get());
            HandedOut first;
            kept.run("v > 3", first, true);
            const int firstNew = store->size();
            HandedOut second;
            kept.run("v >= 0", second, false);
            reductionMode = saved;

            std::map<int, std::vector<int>> children;
            for (int entry = firstNew; entry < store->size(); ++entry) {
                const int parent = store->parents[static_cast<size_t>(entry)];
                children[parent].push_back(entry);
                nested += parent >= firstNew;
            }
            // The stored states come out in their own order; each brings
            // its tree.
            std::vector<int> expected;
            for (const int index : second.traceIndexes) {
                if (index < firstNew) {
                    const std::vector<int> tree = postorder(index, children);
                    expected.insert(expected.end(), tree.begin(), tree.end());
                }
            }
            EXPECT_EQ(expected, second.traceIndexes) << "reduction " << reduction;
            regenerated += store->size() - firstNew;
        }
        EXPECT_EQ(model->system->getFreeCount(), model->system->getBlockCount()) << "states leaked";
    }
    EXPECT_GT(regenerated, 100) << "the expansions regenerate states";
    EXPECT_GT(nested, 20) << "and states from regenerated states";
}

} // namespace
