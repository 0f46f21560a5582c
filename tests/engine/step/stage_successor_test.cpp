/*
 * Tests the successor stages, which turn a chosen transition into the next state, along with the
 * delay stage and the wrapper that keeps a transition tuple across an inner filter. Each test
 * builds a small Network and attaches a Keep sink that records what passes. It sends the System
 * and any other settings to the filter and pushes states in through put. A check that recurs is
 * that statesOut falls back to 0, showing that every state dropped or passed on was given back.
 */
#include "engine/step/delay_filter.h"
#include "engine/step/reduction_mode.h"
#include "engine/step/successor_filter.h"
#include "engine/step/successor_store_flag_filter.h"
#include "engine/step/successor_wrapper_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/diagnostics.h"
#include "tests/engine/step/stage_network.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace stagetest;

// integers[0] := integers[0] * 10 + digit: records the order of updates.
class Append : public Expression {
  public:
    explicit Append(int digit) : digit(digit) {}
    void accept(ExpressionVisitor&) const override {}
    int32_t evaluate(PublicState* state) const override {
        // Each call shifts the earlier digits left: from 0, appending 1, 2, 3 and 4 gives 1234.
        // Answers 0.
        state->getIntegers()[0] = state->getIntegers()[0] * 10 + digit;
        return 0;
    }

  private:
    int digit;
};

ExpressionHandle append(int digit) {
    return ExpressionHandle(new Append(digit));
}

// Pairs are kept by value, states by pointer.
template <class T>
struct Kept {
    using type = T;
    // TransitionItem pairs are copied, because the item in Pair::put is a local that ends with the
    // call; a GlobalState is kept as the pointer handed over.
    static T of(T* item) { return *item; }
};
template <>
struct Kept<GlobalState> {
    using type = GlobalState*;
    static GlobalState* of(GlobalState* item) { return item; }
};

template <class T>
class Keep : public pipeline::PureSink<T> {
  public:
    // Stores the item before calling onPut, so a callback finds it at items.back(); answer goes
    // back to the filter, which lets a test play a sink that refuses.
    bool put(T* item) override {
        items.push_back(Kept<T>::of(item));
        if (onPut) {
            onPut(items.back());
        }
        return answer;
    }
    std::vector<typename Kept<T>::type> items;
    std::function<void(typename Kept<T>::type&)> onPut;
    bool answer = true;
};

// These overloads let releaseAll work on either kind of Keep.
GlobalState* stateOf(const TransitionItem& item) {
    return item.first;
}
GlobalState* stateOf(GlobalState* state) {
    return state;
}

template <class T>
void releaseAll(Keep<T>& sink) {
    // Gives back every state held and empties the list, so later statesOut checks can reach zero.
    for (auto& item : sink.items) {
        stateOf(item)->giveBack();
    }
    sink.items.clear();
}

// P0 sends on channel 1 to P1; both move from location 0 to 1.
struct Pair {
    // Clocks x (1) and y (2), one binary non-urgent channel and one integer.
    Pair() : net({"x", "y"}, {{false, false}}, 1) {
        net.addProcess(2);
        net.addProcess(2);
        EdgeSpec send{0, 0, 1, 1};
        // The sender's guard x <= 5 and the receiver's guard y >= 2 must both end up in the
        // successor's zone.
        send.clockGuard = le(1, 5);
        send.update = append(2);
        net.addEdge(send);
        EdgeSpec receive{1, 0, 1, -1};
        receive.clockGuard = ge(2, 2);
        receive.update = append(3);
        net.addEdge(receive);
        System& system = net.build();
        // The before and after updates frame the two edge updates, so the right order leaves 1234
        // in variable 0.
        system.addBeforeUpdate(append(1));
        system.addAfterUpdate(append(4));
        filter.setSink(&sink);
        // The filter gets the System through the settings channel; a test that changes the System
        // sends it again.
        settings::send(filter, settings::SYSTEM, &system);
        // A null-terminated tuple, sender first.
        tuple[0] = net.edges[0];
        tuple[1] = net.edges[1];
        tuple[2] = nullptr;
    }
    bool put(GlobalState* s) {
        // The tuple is interned on each call; the item lives only for this put.
        TransitionItem item(s, ConstEdgeArray::intern(tuple));
        return filter.put(&item);
    }
    Network net;
    NewSuccessorFilter filter;
    Keep<TransitionItem> sink;
    Edge* tuple[3];
};

TEST(StageSuccessor, GuardsTargetsAndUpdatesInOrder) {
    Pair pair;
    GlobalState* s = pair.net.state({0, 0}, {0});
    EXPECT_TRUE(pair.put(s));
    ASSERT_EQ(pair.sink.items.size(), 1u);
    GlobalState* t = pair.sink.items[0].first;
    // The successor is the input state changed in place, not a copy.
    EXPECT_EQ(t, s);
    EXPECT_EQ(t->getIntegers()[0], 1234); // before, sender, receiver, after
    EXPECT_EQ(t->getLocation(0)->localIndex, 1);
    EXPECT_EQ(t->getLocation(1)->localIndex, 1);
    // Zone entries are raw bounds, 2c + 1 for a non-strict c: x <= 5 reads 11 at (1, 0), and y >=
    // 2 reads -3 at (0, 2).
    EXPECT_EQ(t->zone->at(1, 0), 11); // x <= 5
    EXPECT_EQ(t->zone->at(0, 2), -3); // y >= 2
    // With the sink refusing, put answers false, and the test gives the kept state back as usual.
    pair.sink.answer = false;
    EXPECT_FALSE(pair.put(pair.net.state({0, 0})));
    releaseAll(pair.sink);
    EXPECT_EQ(pair.net.statesOut(), 0u);
}

TEST(StageSuccessor, FailingSecondGuardDropsTheState) {
    Pair pair;
    GlobalState* s = pair.net.state({0, 0}, {0});
    // y <= 1 leaves the receiver's y >= 2 empty.
    ASSERT_TRUE(s->zone->constrain(s->zone, std::vector<Constraint>{{2, 0, 3}}.data(), 1));
    // Nothing reaches the sink, and statesOut is 0 without any release, so the filter itself gave
    // back the state whose zone emptied.
    EXPECT_FALSE(pair.put(s));
    EXPECT_TRUE(pair.sink.items.empty());
    EXPECT_EQ(pair.net.statesOut(), 0u);
}

TEST(StageSuccessor, UpdateFailureDiscardsWithDiagnostic) {
    Pair pair;
    // An after-update that throws, added after build; the System is then sent to the filter again.
    pair.net.system->addAfterUpdate(ExpressionHandle(new Failing()));
    settings::send(pair.filter, settings::SYSTEM, pair.net.system.get());
    diagnosticsEnabled = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pair.put(pair.net.state({0, 0})));
    const std::string err = testing::internal::GetCapturedStderr();
    diagnosticsEnabled = false;
    EXPECT_EQ(err, "State discarded: Division by zero at line 7\n");
    EXPECT_EQ(pair.net.statesOut(), 0u);
}

int firstValue(GlobalState* s) {
    return s->getIntegers()[0];
}

TEST(StageSuccessor, PruningAtMinCostDiscards) {
    Pair pair;
    // The cost is variable 0, which the updates make 1234.
    StateCostFunction cost = firstValue;
    settings::send(pair.filter, settings::PRUNING, &cost);
    int minCost = 1234;
    settings::send(pair.filter, settings::MINCOST, &minCost);
    // A cost equal to the minimum is pruned; with the minimum at 1235 the same successor passes.
    EXPECT_FALSE(pair.put(pair.net.state({0, 0}, {0})));
    minCost = 1235;
    settings::send(pair.filter, settings::MINCOST, &minCost);
    EXPECT_TRUE(pair.put(pair.net.state({0, 0}, {0})));
    releaseAll(pair.sink);
    EXPECT_EQ(pair.net.statesOut(), 0u);
}

TEST(StageSuccessor, StoreFlagFollowsTheReductionMode) {
    // P0: location 0 with a self-loop (a store location) and an edge to 1
    // (not one). P1: location 0 committed or 1 not.
    Network net({"x"}, {}, 1);
    net.addProcess(2);
    net.addProcess(2);
    net.location(1, 0).committed = true;
    // Both P0 edges are internal; loop keeps P0 in location 0, away moves it to 1.
    const size_t loop = net.addEdge({0, 0, 0, 0});
    const size_t away = net.addEdge({0, 0, 1, 0});
    System& system = net.build();
    ASSERT_TRUE(system.getProcess(0)->isStoreLocation(0));
    ASSERT_FALSE(system.getProcess(0)->isStoreLocation(1));
    SuccessorToGlobalStateFilter filter;
    Keep<GlobalState> sink;
    filter.setSink(&sink);
    settings::send(filter, settings::SYSTEM, &system);
    // mode is cast to ReductionMode; p0 and p1 are the locations of the state; flag is the
    // storeFlag expected after the stage.
    struct Case {
        int mode;
        int p0;
        int p1;
        size_t edge;
        int flag;
    };
    // Example: mode 1 with P0 at 1 and P1 at 0 (committed) expects flag 0, while P1 at 1 expects
    // 1.
    const std::vector<Case> cases = {
        {0, 1, 0, away, 1}, {0, 1, 1, away, 1}, {1, 1, 1, away, 1}, {1, 1, 0, away, 0},
        {1, 0, 0, loop, 1}, {2, 1, 1, away, 0}, {2, 0, 1, loop, 1}, {2, 1, 0, away, 0},
    };
    // reductionMode is global, so it is saved and restored around the loop.
    const ReductionMode saved = reductionMode;
    for (const Case& c : cases) {
        reductionMode = static_cast<ReductionMode>(c.mode);
        Edge* tuple[2] = {net.edges[c.edge], nullptr};
        TransitionItem item(net.state({c.p0, c.p1}), ConstEdgeArray::intern(tuple));
        // Set to 7 first, so each expected 0 or 1 has to come from the filter.
        item.first->storeFlag = 7;
        filter.put(&item);
        EXPECT_EQ(sink.items.back()->storeFlag, c.flag)
            << "mode " << c.mode << " at " << c.p0 << "," << c.p1;
    }
    reductionMode = saved;
    releaseAll(sink);
}

TEST(StageDelay, TimePassesOnlyWhereAllowedAndInvariantsApply) {
    // P0: 0 plain (invariant x <= 4), 1 committed, 2 urgent, 3 invariant x <= 4
    // with an urgent send enabled to P1, 4 with a failing invariant.
    Network net({"x"}, {{true, false}}, 1);
    // Channel 0 is urgent and binary; P0 has five locations, and P1 a single one.
    net.addProcess(5);
    net.addProcess(1);
    net.location(0, 0).invariant = le(1, 4);
    net.location(0, 1).committed = true;
    net.location(0, 2).urgent = true;
    net.location(0, 3).invariant = le(1, 4);
    net.location(0, 4).invariant =
        TCTLExpressionHandle(new TCTLExpressionAdaptor(ExpressionHandle(new Failing())));
    // In location 3, P0 offers a send that P1 can always receive, so the urgent channel is enabled
    // there.
    net.addEdge({0, 3, 3, 1});
    net.addEdge({1, 0, 0, -1});
    net.build();
    DelayFilter filter;
    Keep<GlobalState> sink;
    filter.setSink(&sink);
    settings::send(filter, settings::SYSTEM, net.system.get());
    // Initial zones hold x at 0. Only location 0 lets time run, up to its invariant x <= 4 (raw
    // 9); the others stay at x <= 0 (raw 1).
    const struct {
        int at;
        RawBound upper; // entry (x, 0) after the stage
    } cases[] = {{0, 9}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(filter.put(net.state({c.at, 0}, {}, true))) << c.at;
        EXPECT_EQ(sink.items.back()->zone->at(1, 0), c.upper) << c.at;
    }
    // x >= 5 violates x <= 4.
    GlobalState* late = net.state({0, 0});
    // x >= 5 is raw -9 at (0, 1); meeting the invariant x <= 4 empties the zone, so the state is
    // refused.
    ASSERT_TRUE(late->zone->constrain(late->zone, std::vector<Constraint>{{0, 1, -9}}.data(), 1));
    EXPECT_FALSE(filter.put(late));
    diagnosticsEnabled = true;
    testing::internal::CaptureStderr();
    // An invariant that cannot be evaluated drops the state and reports on stderr.
    EXPECT_FALSE(filter.put(net.state({4, 0}, {}, true)));
    const std::string err = testing::internal::GetCapturedStderr();
    diagnosticsEnabled = false;
    EXPECT_EQ(err, "Cannot evaluate invariant: Division by zero at line 7\n");
    releaseAll(sink);
    EXPECT_EQ(net.statesOut(), 0u);
}

// Hands on the state and a clone of it.
class Twice : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    // Clones before passing the original on, because the next stage may change or give back the
    // state it gets; answers true if either put did.
    bool put(GlobalState* state) override {
        GlobalState* other = state->clone();
        const bool a = next->put(state);
        const bool b = next->put(other);
        return a || b;
    }
};

TEST(StageSuccessor, WrapperCarriesTheTupleAndRestoresItsPair) {
    Pair pair;
    // Twice sits inside the wrapper, so every item that enters comes out twice.
    SUCCESSORWrapperFilter wrapper(new Twice());
    Keep<TransitionItem> sink;
    wrapper.setSink(&sink);
    Edge* first[2] = {pair.net.edges[0], nullptr};
    Edge* second[2] = {pair.net.edges[1], nullptr};
    const ConstEdgeArray a = ConstEdgeArray::intern(first);
    const ConstEdgeArray b = ConstEdgeArray::intern(second);
    bool entered = false;
    // On the first output only, the sink enters the wrapper again with tuple b, nesting one put
    // inside the other.
    sink.onPut = [&](TransitionItem&) {
        if (!entered) {
            entered = true;
            TransitionItem inner(pair.net.state({0, 0}), b);
            wrapper.put(&inner);
        }
    };
    TransitionItem outer(pair.net.state({0, 0}), a);
    EXPECT_TRUE(wrapper.put(&outer));
    // Two outputs each from the outer and the inner put: a, then b and b from the nested put, then
    // the outer clone, which must carry a again.
    ASSERT_EQ(sink.items.size(), 4u);
    EXPECT_EQ(sink.items[0].second, a);
    EXPECT_EQ(sink.items[1].second, b);
    EXPECT_EQ(sink.items[2].second, b);
    EXPECT_EQ(sink.items[3].second, a); // the outer pair was restored
    releaseAll(sink);
    // DeallocationSink takes the state and gives it back, so none is left out.
    DeallocationSink dealloc;
    EXPECT_TRUE(dealloc.put(pair.net.state({0, 0})));
    EXPECT_EQ(pair.net.statesOut(), 0u);
}

} // namespace
