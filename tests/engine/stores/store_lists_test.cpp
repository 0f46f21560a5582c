/*
 * Checks the passed and waiting lists by searching a small explicit graph whose nodes are a
 * location and an integer value. The expansion order is compared with a plain breadth- or
 * depth-first reference, and the set of reached nodes with the reference's set. Further tests pin
 * single rules: replacing a dominated waiting state, releasing a handed-out reference with or
 * without storing, enumerating passed states, the bit count of bit-state lists, double puts on
 * passed lists, the orders and their factories, and the layers of the sweep-line list with the
 * messages it writes to standard error.
 */
#include "engine/stores/bit_state_hashing_passed_waiting_list.h"
#include "engine/stores/bit_state_passed_list.h"
#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/stores/priority_order.h"
#include "engine/stores/progress_expression.h"
#include "engine/stores/simple_passed_waiting_list.h"
#include "engine/stores/state_order.h"
#include "engine/stores/sweep_line_passed_waiting_list.h"
#include "runtime/model/exceptions.h"
#include "tests/engine/stores/store_fixture.h"
#include "tests/support/model_doubles.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace {

using stores::Spec;
using stores::World;

// Nodes of an explicit graph: (location, integer) with a fixed zone.
struct Node {
    int location;
    int value;
    bool operator<(const Node& o) const {
        return location != o.location ? location < o.location : value < o.value;
    }
    bool operator==(const Node& o) const { return location == o.location && value == o.value; }
};

// Nodes below value 6 step to the next location with value plus one, and stay put with value plus
// two; multiples of 3 also jump two locations ahead to a third of the value. From {0, 0} this
// gives {1, 1}, {0, 2} and {2, 0}. Values never exceed 7, so at most 24 nodes are reachable and
// every search ends.
std::vector<Node> successors(const Node& n) {
    std::vector<Node> result;
    if (n.value < 6) {
        result.push_back({(n.location + 1) % 3, n.value + 1});
        result.push_back({n.location, n.value + 2});
    }
    if (n.value % 3 == 0) {
        result.push_back({(n.location + 2) % 3, n.value / 3});
    }
    return result;
}

Spec specOf(const Node& n) {
    // Location and first integer carry the node, the second integer stays 0 and every zone is the
    // universe, so distinct nodes never cover each other; the value doubles as the trace index.
    return Spec{{n.location}, {n.value, 0}, {0}, oracle::universe(2), n.value, 1};
}

// The expansion order of a search in which a node is passed once it is put.
std::vector<Node> referenceSearch(bool depthFirst) {
    std::set<Node> passed;
    std::deque<Node> waiting;
    std::vector<Node> order;
    const Node start{0, 0};
    // The start is marked passed when it is queued, so a later path back to it, such as the one
    // from {1, 0}, does not queue it again.
    passed.insert(start);
    waiting.push_back(start);
    while (!waiting.empty()) {
        Node n;
        if (depthFirst) {
            n = waiting.back();
            waiting.pop_back();
        } else {
            n = waiting.front();
            waiting.pop_front();
        }
        order.push_back(n);
        for (const Node& s : successors(n)) {
            if (passed.insert(s).second) {
                waiting.push_back(s);
            }
        }
    }
    return order;
}

// Runs the same search through a real list. The start is put once; each handed-out reference is
// read into the single scratch state and released as passed, and its successors are put.
// Successors overwrite the scratch state, so the node is taken from it before the inner loop
// refills it.
std::vector<Node> listSearch(World& world, PassedWaitingList& list) {
    stores::connect(list, world.system());
    list.activate();
    GlobalState* state = world.make(specOf({0, 0}));
    EXPECT_TRUE(list.put(state));
    std::vector<Node> order;
    GlobalStateReference* reference = nullptr;
    while (list.get(reference)) {
        reference->getState(state);
        // Released with false, the state counts as passed, so later puts of the same node do not
        // bring it back, except in bit-state lists, which skip it on get instead.
        reference->finish(false);
        const Node n{state->getLocation(0)->localIndex, state->getIntegers()[0]};
        order.push_back(n);
        for (const Node& s : successors(n)) {
            world.fill(state, specOf(s));
            list.put(state);
        }
    }
    // The list stays deactivated after the search; EnumeratePassed then enumerates it in that
    // condition.
    list.deactivate();
    state->giveBack();
    return order;
}

TEST(StoreListsTest, SearchesFollowTheirOrder) {
    struct Case {
        const char* name;
        int order;
        int setKind;
        bool bitState;
        bool sweepLine;
    };
    // Order 0 is a queue and 1 a stack; setKind 0 is the storage set and 1 the convex hull set, as
    // the names say.
    const Case cases[] = {
        {"storage queue", 0, 0, false, false},   {"storage stack", 1, 0, false, false},
        {"hull queue", 0, 1, false, false},      {"hull stack", 1, 1, false, false},
        {"bit-state queue", 0, 0, true, false},  {"bit-state stack", 1, 0, true, false},
        {"sweep-line queue", 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(2, 2, {3});
        std::unique_ptr<PassedWaitingList> list(
            c.bitState    ? makeBitStateHashingPassedWaitingList(c.order)
            : c.sweepLine ? makeSweepLinePassedWaitingList(c.order, c.setKind, {})
                          : makeSimplePassedWaitingList(c.order, c.setKind));
        ASSERT_NE(list, nullptr);
        // 2^20 bits give the bit-state lists ample room for the at most 24 nodes; the count is
        // sent to every kind of list.
        int bits = 1 << 20;
        settings::send(*list, settings::PASSEDSIZE, &bits);
        // Only the sweep-line list writes to standard error here, once when its sweep begins; any
        // other output fails the case.
        testing::internal::CaptureStderr();
        const std::vector<Node> order = listSearch(world, *list);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(diagnostics, c.sweepLine ? "beginning sweep\n" : "");
        const std::vector<Node> expected = referenceSearch(c.order == 1);
        // Bit-state hashing queues states passed before and skips them on
        // get, which only changes the depth-first order.
        if (!(c.bitState && c.order == 1)) {
            EXPECT_EQ(order, expected);
        }
        // Even where the order may differ, every reachable node is expanded and nothing else.
        EXPECT_EQ(std::set<Node>(order.begin(), order.end()),
                  std::set<Node>(expected.begin(), expected.end()));
        // A finished search leaves nothing waiting.
        EXPECT_EQ(list->size(), 0);
    }
}

// A waiting state dominated by a later put is handed out in its place.
TEST(StoreListsTest, DominatedWaitingStateIsReplacedInPlace) {
    // Three puts: A at location 0 with x <= 1 (trace 1), B at location 1 with the same zone (trace
    // 2), and C at location 0 with the universe (trace 3). C dominates A, which is still waiting,
    // and takes its place, so the list holds two states; the fourth put repeats A's zone and is
    // covered by C.
    World world(2, 2, {3});
    std::unique_ptr<PassedWaitingList> list(makeSimplePassedWaitingList(0, 0));
    stores::connect(*list, world.system());
    list->activate();
    oracle::Matrix small = oracle::universe(2);
    // Bound 2 is row 1, column 0 of the 2 by 2 matrix, the upper bound of x, so this makes x <= 1.
    small[2] = oracle::le(1);
    GlobalState* state = world.make(Spec{{0}, {0, 0}, {0}, small, 1, 1});
    EXPECT_TRUE(list->put(state));
    world.fill(state, Spec{{1}, {0, 0}, {0}, small, 2, 1});
    EXPECT_TRUE(list->put(state));
    world.fill(state, Spec{{0}, {0, 0}, {0}, oracle::universe(2), 3, 1});
    EXPECT_TRUE(list->put(state));
    // Covered by the waiting states.
    world.fill(state, Spec{{0}, {0, 0}, {0}, small, 4, 1});
    EXPECT_FALSE(list->put(state));
    EXPECT_EQ(list->size(), 2);
    std::vector<int> handed;
    GlobalStateReference* reference = nullptr;
    while (list->get(reference)) {
        reference->getState(state);
        handed.push_back(state->traceIndex);
        reference->finish(false);
    }
    // 3 before 2: the replacement keeps A's place, ahead of B.
    EXPECT_EQ(handed, (std::vector<int>{3, 2}));
    state->giveBack();
}

TEST(StoreListsTest, ReleaseWithAndWithoutStoring) {
    for (bool bitState : {false, true}) {
        SCOPED_TRACE(bitState ? "bit-state" : "storage");
        World world(2, 2, {3});
        std::unique_ptr<PassedWaitingList> list(bitState ? makeBitStateHashingPassedWaitingList(0)
                                                         : makeSimplePassedWaitingList(0, 0));
        stores::connect(*list, world.system());
        list->activate();
        GlobalState* state = world.make(specOf({1, 1}));
        GlobalStateReference* reference = nullptr;
        // Released with true: the state may come again and is handed out again.
        ASSERT_TRUE(list->put(state));
        ASSERT_TRUE(list->get(reference));
        reference->finish(true);
        EXPECT_TRUE(list->put(state));
        ASSERT_TRUE(list->get(reference));
        // Released with false: it is passed.
        reference->finish(false);
        const bool again = list->put(state);
        EXPECT_EQ(again, bitState); // bit-state queues it, but get skips it
        EXPECT_FALSE(list->get(reference));
        EXPECT_EQ(list->size(), 0);
        // Clearing drops waiting states.
        world.fill(state, specOf({2, 2}));
        // The put's answer is not checked; clear must empty the waiting part either way.
        list->put(state);
        list->clear();
        EXPECT_EQ(list->size(), 0);
        EXPECT_FALSE(list->get(reference));
        state->giveBack();
    }
}

TEST(StoreListsTest, EnumeratePassed) {
    World world(2, 2, {3});
    std::unique_ptr<PassedWaitingList> list(makeSimplePassedWaitingList(0, 0));
    // listSearch leaves every reached node passed and the list deactivated; enumeratePassed still
    // hands each one out.
    listSearch(world, *list);
    std::unique_ptr<pipeline::PureSource<GlobalStateReference*>> passed(list->enumeratePassed());
    ASSERT_NE(passed, nullptr);
    GlobalState* state = world.system()->newState();
    std::set<Node> seen;
    GlobalStateReference* reference = nullptr;
    while (passed->get(reference)) {
        reference->getState(state);
        reference->finish(true); // does nothing
        seen.insert({state->getLocation(0)->localIndex, state->getIntegers()[0]});
    }
    const std::vector<Node> all = referenceSearch(false);
    // The passed states are exactly the nodes the reference reaches.
    EXPECT_EQ(seen, std::set<Node>(all.begin(), all.end()));
    std::unique_ptr<PassedWaitingList> bits(makeBitStateHashingPassedWaitingList(0));
    // The bit-state hashing list answers null instead of an enumerator.
    EXPECT_EQ(bits->enumeratePassed(), nullptr);
    state->giveBack();
}

TEST(StoreListsTest, BitStateCounts) {
    World world(2, 2, {3});
    GlobalState* a = world.make(specOf({0, 1}));
    GlobalState* b = world.make(specOf({1, 2}));
    {
        // One bit: every state after the first is passed.
        BitStatePassedList list;
        int one = 1;
        settings::send(list, settings::PASSEDSIZE, &one);
        EXPECT_TRUE(list.put(a));
        EXPECT_FALSE(list.put(a));
        EXPECT_FALSE(list.put(b));
        // b was never put, but with a single bit it hits the same bit as a.
        EXPECT_TRUE(list.contains(b));
        list.clear();
        EXPECT_FALSE(list.contains(a));
    }
    {
        // Counts of 0 or below are ignored; the same count keeps the bits.
        BitStatePassedList list;
        for (int bad : {0, -5, -2147483647 - 1}) {
            settings::send(list, settings::PASSEDSIZE, &bad);
            // Each rejected count leaves the default of 65536 bits in place.
            EXPECT_EQ(list.getBits().getCount(), 65536u);
        }
        EXPECT_TRUE(list.put(a)); // no activate: the array is made on first use
        int same = 65536;
        settings::send(list, settings::PASSEDSIZE, &same);
        EXPECT_TRUE(list.contains(a));
        int other = 100;
        // A different count drops the array, and with it every bit set so far.
        settings::send(list, settings::PASSEDSIZE, &other);
        EXPECT_FALSE(list.getBits().hasArray());
        EXPECT_FALSE(list.contains(a));
    }
    {
        // The hashing list starts without a count and takes 65536.
        std::unique_ptr<PassedWaitingList> list(makeBitStateHashingPassedWaitingList(1));
        stores::connect(*list, world.system());
        int zero = 0;
        settings::send(*list, settings::PASSEDSIZE, &zero);
        // tryAdd works before activate; the second try finds a's bit already set.
        EXPECT_TRUE(list->tryAdd(a));
        EXPECT_FALSE(list->tryAdd(a));
        list->activate();
        EXPECT_EQ(static_cast<BitStateHashingPassedWaitingList&>(*list).getBits().getCount(),
                  65536u);
        int one = 1;
        // With one bit both puts queue, but once the first handed-out state is released as passed,
        // get skips the other, whose bit is now taken.
        settings::send(*list, settings::PASSEDSIZE, &one);
        EXPECT_TRUE(list->put(a));
        EXPECT_TRUE(list->put(b));
        GlobalStateReference* reference = nullptr;
        ASSERT_TRUE(list->get(reference));
        reference->finish(false);
        EXPECT_FALSE(list->get(reference));
    }
    a->giveBack();
    b->giveBack();
}

TEST(StoreListsTest, PassedListsPutTwice) {
    World world(2, 2, {3});
    GlobalState* a = world.make(specOf({0, 1}));
    // Storage, convex hull and bit-state passed lists follow the same rules here: a second put of
    // the same state answers false, and clear forgets it. REDUCE is sent to each before activate.
    for (PassedList* (*make)() :
         {makeStoragePassedList, makeConvexHullPassedList, makeBitStatePassedList}) {
        std::unique_ptr<PassedList> list(make());
        stores::connect(*list, world.system());
        bool reduce = true;
        settings::send(*list, settings::REDUCE, &reduce);
        list->activate();
        EXPECT_FALSE(list->contains(a));
        EXPECT_TRUE(list->put(a));
        EXPECT_FALSE(list->put(a));
        EXPECT_TRUE(list->contains(a));
        list->clear();
        EXPECT_FALSE(list->contains(a));
    }
    a->giveBack();
}

TEST(StoreListsTest, Orders) {
    std::vector<std::unique_ptr<StateOrder<StateKey>>> orders;
    const int tags[] = {1, 2, 3};
    // Each order gets three items with null states, the tag pointers serving as items; type 0
    // hands them out first in, first out, and types 1 and 2 newest first.
    for (int type : {0, 1, 2}) {
        std::unique_ptr<StateOrder<StateKey>> order(makeOrder(type));
        for (const int& tag : tags) {
            order->put(nullptr, &tag);
        }
        EXPECT_EQ(order->size(), 3);
        std::vector<int> out;
        StateKey item = nullptr;
        while (order->get(item)) {
            out.push_back(*static_cast<const int*>(item));
        }
        EXPECT_EQ(order->size(), 0);
        // A priority order without function gives every item priority 0:
        // newest first.
        const std::vector<int> expected =
            type == 0 ? std::vector<int>{1, 2, 3} : std::vector<int>{3, 2, 1};
        EXPECT_EQ(out, expected) << type;
    }
    // Kinds outside the known ranges make every factory answer null.
    EXPECT_EQ(makeOrder(3), nullptr);
    EXPECT_EQ(makeOrder(-1), nullptr);
    EXPECT_EQ(makePairOrder(7), nullptr);
    EXPECT_EQ(makeSimplePassedWaitingList(0, 2), nullptr);
    EXPECT_EQ(makeSimplePassedWaitingList(5, 0), nullptr);
    EXPECT_EQ(makeBitStateHashingPassedWaitingList(3), nullptr);
    EXPECT_EQ(makeSweepLinePassedWaitingList(0, 2, {}), nullptr);
}

int priorityOfTrace(GlobalState* state) {
    return state->traceIndex;
}

TEST(StoreListsTest, PriorityOrder) {
    World world(2, 2, {3});
    GlobalState* five = world.make(Spec{{0}, {0, 0}, {0}, oracle::universe(2), 5, 1});
    GlobalState* three = world.make(Spec{{0}, {0, 0}, {0}, oracle::universe(2), 3, 1});
    PriorityOrder<StateKey> order;
    int (*function)(GlobalState*) = priorityOfTrace;
    settings::send(order, settings::PRIORITYFUNCTION, &function);
    const char a = 'a';
    const char b = 'b';
    const char c = 'c';
    order.put(five, &a);
    order.put(five, &b);
    order.put(three, &c);
    std::string out;
    StateKey item = nullptr;
    while (order.get(item)) {
        out += *static_cast<const char*>(item);
    }
    // The priority is the trace index: c, put with trace 3, comes out before both items put with
    // trace 5, and of those two the later put, b, comes first.
    EXPECT_EQ(out, "cba");
    settings::send(order, settings::RANDOMISE, true);
    EXPECT_TRUE(order.isRandomised());
    // cloneEmpty carries over neither the randomise flag nor the priority function.
    std::unique_ptr<StateOrder<StateKey>> clone(order.cloneEmpty());
    auto& cloned = static_cast<PriorityOrder<StateKey>&>(*clone);
    EXPECT_FALSE(cloned.isRandomised());
    EXPECT_FALSE(cloned.hasFunction());
    five->giveBack();
    three->giveBack();
}

// Wraps a lambda that reads one integer variable as an expression, used both as guard and as
// progress value below.
ExpressionHandle integerMeasure(int slot) {
    return new doubles::FunctionExpression(
        [slot](PublicState* s) { return s->getIntegers()[slot]; });
}

// Progress is integer 0; a guard on integer 1.
TEST(StoreListsTest, SweepLineLayers) {
    World world(2, 2, {3});
    std::list<ProgressMeasure> measures;
    // Two measures make each layer value a pair: the first component is integer 0, the second is
    // integer 0 guarded by integer 1, and a false guard puts -1073741823 in that component.
    measures.push_back({ExpressionHandle(), integerMeasure(0)});
    measures.push_back({integerMeasure(1), integerMeasure(0)});
    std::unique_ptr<PassedWaitingList> list(makeSweepLinePassedWaitingList(0, 0, measures));
    stores::connect(*list, world.system());
    list->activate();
    GlobalState* state = world.make(Spec{{0}, {0, 1}, {0}, oracle::universe(2), 1, 1});
    GlobalStateReference* reference = nullptr;

    testing::internal::CaptureStderr();
    EXPECT_TRUE(list->put(state)); // (0 0)
    world.fill(state, Spec{{1}, {0, 0}, {0}, oracle::universe(2), 2, 1});
    EXPECT_TRUE(list->put(state)); // guard false: (0 -1073741823)
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "inserting (0 0)\ninserting (0 -1073741823)\n");

    testing::internal::CaptureStderr();
    // Layers are handed out lowest value first, so trace 2 in (0 -1073741823) comes before trace 1
    // in (0 0).
    ASSERT_TRUE(list->get(reference));
    reference->getState(state);
    EXPECT_EQ(state->traceIndex, 2);
    reference->finish(false);
    ASSERT_TRUE(list->get(reference));
    reference->getState(state);
    EXPECT_EQ(state->traceIndex, 1);
    reference->finish(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "advancing to (0 -1073741823)\nadvancing to (0 0)\n");

    testing::internal::CaptureStderr();
    // Same value as the current layer: no message.
    world.fill(state, Spec{{2}, {0, 1}, {0}, oracle::universe(2), 3, 1});
    EXPECT_TRUE(list->put(state));
    // Ahead: a new layer.
    world.fill(state, Spec{{0}, {4, 1}, {0}, oracle::universe(2), 4, 1});
    EXPECT_TRUE(list->put(state));
    EXPECT_EQ(list->size(), 2);
    // Only the new layer (4 4) is announced; trace 3 joins the current layer (0 0) without a
    // message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "inserting (4 4)\n");
    ASSERT_TRUE(list->get(reference));
    reference->finish(false);

    testing::internal::CaptureStderr();
    // (0 0) is now empty, so get advances to (4 4) and hands out trace 4.
    ASSERT_TRUE(list->get(reference));
    reference->getState(state);
    EXPECT_EQ(state->traceIndex, 4);
    reference->finish(false);
    // Behind the current layer (4 4): regressing, marked, into layer (0 0).
    world.fill(state, Spec{{1}, {0, 1}, {0}, oracle::universe(2), 5, 1});
    EXPECT_TRUE(list->put(state));
    // Regressing to a value without layer: a new layer in front of the current one.
    world.fill(state, Spec{{1}, {2, 1}, {0}, oracle::universe(2), 6, 1});
    EXPECT_TRUE(list->put(state));
    std::vector<int> later;
    // The regressing states are reached by a new sweep from the lowest layer; a second sweep finds
    // nothing waiting, and get ends.
    while (list->get(reference)) {
        reference->getState(state);
        later.push_back(state->traceIndex);
        reference->finish(true); // marked states stay stored
    }
    EXPECT_EQ(later, (std::vector<int>{5, 6}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "advancing to (4 4)\ninserting (2 2)\nbeginning sweep\nadvancing to (0 0)\n"
              "advancing to (2 2)\nadvancing to (4 4)\nbeginning sweep\nadvancing to (0 0)\n"
              "advancing to (2 2)\nadvancing to (4 4)\n");
    // The marked states survived their layers' clearing and release (true);
    // the unmarked ones of those layers are gone.
    auto& sweep = static_cast<SweepLinePassedWaitingList&>(*list);
    // Looks up the layer with the given value and asks its set whether it holds the spec,
    // refilling the shared scratch state; a missing layer counts as false.
    auto inLayer = [&](const std::vector<int32_t>& value, const Spec& spec) {
        for (const SweepLineLayer& layer : sweep.getLayers()) {
            if (layer.value.components() == value) {
                world.fill(state, spec);
                return layer.set->contains(state);
            }
        }
        return false;
    };
    EXPECT_TRUE(inLayer({0, 0}, Spec{{1}, {0, 1}, {0}, oracle::universe(2), 5, 1}));
    EXPECT_TRUE(inLayer({2, 2}, Spec{{1}, {2, 1}, {0}, oracle::universe(2), 6, 1}));
    // Trace 1 was unmarked and released as passed in (0 0), so that layer no longer holds it.
    EXPECT_FALSE(inLayer({0, 0}, Spec{{0}, {0, 1}, {0}, oracle::universe(2), 1, 1}));
    testing::internal::CaptureStderr();
    list->clear();
    // Clearing writes no messages.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The sweep-line list rejects both tryAdd and enumeratePassed with Bug.
    EXPECT_THROW(list->tryAdd(state), Bug);
    EXPECT_THROW(list->enumeratePassed(), Bug);
    state->giveBack();
}

} // namespace
