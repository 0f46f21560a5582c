/*
 * Tests the memory layout and lifecycle of GlobalState blocks handed out by System. One block
 * holds the state header and P location pointers, then counted arrays of integers and meta
 * variables and a square clock zone, each with a one-word header. Blocks come from newState or
 * getInitialState and return to the system's free list through giveBack, which refuses blocks that
 * are already free or not from the pool; reused blocks are not cleared. Further tests cover
 * cloning and equality, where meta variables never count, the zone-and-cost relation, refusal of
 * table changes once the layout is set, a failing initialiser, dropping a system with states still
 * out, and delay, reset and constrain on zones.
 */
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// Because GlobalState cannot be deleted, giveBack is the only way to release a state.
static_assert(!std::is_destructible_v<GlobalState>, "states are released, never deleted");
static_assert(!std::is_destructible_v<PublicState>, "no delete through the interface");

class StateBlockTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override { fixture::resetTables(); }

    // Tables of I integers, M metas and D clocks; a network of P one-location
    // processes.
    static fixture::Network makeNetwork(int p, int i, int m, uint32_t d) {
        fixture::declareClocks(d);
        fixture::declareIntegers(i);
        for (int k = 0; k < m; ++k) {
            // The fourth argument 10 + k shows up as the meta's initial value, which is 10 for m0
            // in InitialStateAndFailingInitialiser.
            metaVariables.add("m" + std::to_string(k), 0, 100, 10 + k);
        }
        fixture::Network network(std::vector<int>(static_cast<size_t>(p), 1));
        network.finish();
        return network;
    }
};

TEST_F(StateBlockTest, EveryLayoutHoldsEveryPartInsideItsBlock) {
    // ASan sees a write past the block; the size must cover P pointers, not P words.
    for (int p : {0, 1, 3, 7}) {
        for (int i : {0, 1, 5}) {
            for (int m : {0, 2}) {
                for (uint32_t d : {0u, 1u, 2u, 5u}) {
                    SCOPED_TRACE(testing::Message() << p << " " << i << " " << m << " " << d);
                    fixture::resetTables();
                    fixture::Network network = makeNetwork(p, i, m, d);
                    System& system = *network.system;
                    // Block sizes are counted in 4-byte words.
                    const uint32_t words = system.getStateSize();
                    EXPECT_EQ(words % 2, 0u) << "blocks end on 8 bytes";
                    // Integers, metas and the zone each carry a one-word header before their i, m
                    // and d*d words. Example with p=3, i=5, m=2, d=2: 4 * (6 + 3 + 5) = 56 bytes,
                    // plus 24 for the pointers, plus the header. Rounding to an even word count
                    // adds less than 8 bytes, hence the upper bound.
                    const size_t needed = sizeof(GlobalState) + sizeof(ControlState*) * p +
                                          4 * (i + 1 + m + 1 + d * d + 1);
                    EXPECT_GE(words * 4u, needed);
                    EXPECT_LT(words * 4u, needed + 8);

                    GlobalState* s = system.newState();
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(GlobalState), 0u);
                    // Fresh parts are defined: nulls, zeros, the universe.
                    for (int k = 0; k < p; ++k) {
                        EXPECT_EQ(s->locations()[k], nullptr);
                    }
                    EXPECT_EQ(s->integers->count, i);
                    EXPECT_EQ(s->metas->count, m);
                    for (int k = 0; k < i; ++k) {
                        EXPECT_EQ(s->getIntegers()[k], 0);
                    }
                    for (int k = 0; k < m; ++k) {
                        EXPECT_EQ(s->getMetaVariables()[k], 0);
                    }
                    EXPECT_EQ(s->zone->dim, d);
                    if (d > 0) {
                        EXPECT_TRUE(dbmIsUniverse(s->zone->matrix(), d));
                    }
                    EXPECT_EQ(s->storeFlag, 0);
                    // traceIndex starts at -1 and storeFlag at 0.
                    EXPECT_EQ(s->traceIndex, -1);
                    EXPECT_EQ(s->system, &system);
                    EXPECT_EQ(s->processCount, p);

                    // Parts in layout order and inside the block; write all of them.
                    const char* begin = reinterpret_cast<const char*>(s);
                    const char* end = begin + words * 4u;
                    // Integers may start after padding past the location pointers; metas and the
                    // zone follow with no gap, each just past the previous part's header and
                    // entries.
                    EXPECT_GE(reinterpret_cast<const char*>(s->integers),
                              reinterpret_cast<const char*>(s->locations() + p));
                    EXPECT_EQ(reinterpret_cast<const char*>(s->metas),
                              reinterpret_cast<const char*>(s->integers) + 4 * (i + 1));
                    EXPECT_EQ(reinterpret_cast<const char*>(s->zone),
                              reinterpret_cast<const char*>(s->metas) + 4 * (m + 1));
                    EXPECT_LE(reinterpret_cast<const char*>(s->zone->matrix() + d * d), end);
                    for (int k = 0; k < p; ++k) {
                        s->locations()[k] = network.location(k, 0);
                    }
                    // Filling every part completely and then checking the headers shows that no
                    // part overlaps its neighbour's count or dim.
                    std::memset(s->getIntegers(), 0x5a, 4u * i);
                    std::memset(s->getMetaVariables(), 0x5b, 4u * m);
                    std::memset(s->zone->matrix(), 0x5c, 4u * d * d);
                    EXPECT_EQ(s->integers->count, i) << "neighbours untouched";
                    EXPECT_EQ(s->metas->count, m);
                    EXPECT_EQ(s->zone->dim, d);
                    s->giveBack();
                }
            }
        }
    }
}

TEST_F(StateBlockTest, RecycledBlocksKeepEveryField) {
    fixture::Network network = makeNetwork(2, 2, 1, 3);
    System& system = *network.system;
    GlobalState* s = system.newState();
    s->locations()[0] = network.location(0, 0);
    s->locations()[1] = network.location(1, 0);
    s->getIntegers()[1] = 42;
    s->getMetaVariables()[0] = 9;
    s->zone->at(1, 0) = makeRawBound(7, false);
    s->storeFlag = 1;
    s->traceIndex = 12;
    // giveBack does not clear the block and newState does not reinitialise a reused one, so every
    // field written above reads back unchanged.
    s->giveBack();
    EXPECT_EQ(system.getFreeCount(), 1u);
    GlobalState* again = system.newState();
    ASSERT_EQ(again, s) << "the last released block is handed out again";
    EXPECT_EQ(again->locations()[1], network.location(1, 0));
    EXPECT_EQ(again->getIntegers()[1], 42);
    EXPECT_EQ(again->getMetaVariables()[0], 9);
    EXPECT_EQ(again->zone->at(1, 0), makeRawBound(7, false));
    EXPECT_EQ(again->storeFlag, 1);
    EXPECT_EQ(again->traceIndex, 12);
    again->giveBack();
    // Only one block was ever allocated, because the second newState reused it.
    EXPECT_EQ(system.getBlockCount(), 1u);
}

TEST_F(StateBlockTest, CopiesCompareEqualAndMetasNeverDistinguish) {
    fixture::Network network = makeNetwork(1, 2, 1, 2);
    System& system = *network.system;
    GlobalState* a = system.getInitialState();
    a->getIntegers()[0] = 5;
    a->traceIndex = 4;
    a->storeFlag = 1;
    // clone copies traceIndex and storeFlag as well as the discrete part and the zone.
    GlobalState* b = a->clone();
    EXPECT_TRUE(b->equals(a));
    // relation returns 3 for states that cover each other.
    EXPECT_EQ(b->relation(a), 3);
    EXPECT_EQ(b->traceIndex, 4);
    EXPECT_EQ(b->storeFlag, 1);
    // A differing meta variable leaves both equals and relation unchanged.
    b->getMetaVariables()[0] = 77;
    EXPECT_TRUE(b->equals(a));
    EXPECT_EQ(a->relation(b), 3);
    // A differing integer makes the states incomparable, with relation 0.
    b->getIntegers()[1] = -1;
    EXPECT_FALSE(b->equalsDiscrete(a));
    EXPECT_EQ(a->relation(b), 0);

    // The discrete clone keeps traceIndex too.
    GlobalState* c = a->cloneDiscrete();
    EXPECT_TRUE(c->equalsDiscrete(a));
    EXPECT_EQ(c->traceIndex, 4);
    a->giveBack();
    b->giveBack();
    c->giveBack();
}

TEST_F(StateBlockTest, RelationOfZonesAndCosts) {
    fixture::Network network = makeNetwork(1, 0, 1, 2);
    System& system = *network.system;
    GlobalState* big = system.getInitialState();
    big->delay(); // x >= 0
    GlobalState* small = big->clone();
    const Constraint upper{1, 0, makeRawBound(3, false)};
    ASSERT_TRUE(small->constrain(&upper, 1)); // x <= 3
    // The bigger zone covers the smaller: relation is 1 when the receiver covers the argument and
    // 2 when the argument covers the receiver.
    EXPECT_EQ(big->relation(small), 1);
    EXPECT_EQ(small->relation(big), 2);

    // The cost is read from meta 0, so it can be set per state.
    GlobalState::setCostFunction([](GlobalState* s) { return s->getMetaVariables()[0]; });
    struct Case {
        int costBig, costSmall, bigToSmall, smallToBig;
    };
    // Cost works together with zone inclusion. With big's cost at 0 and small's at 5, big still
    // covers small. With big at 5 and small at 0, neither covers the other, giving relation 0 both
    // ways. Equal costs leave the zone relation as it was.
    for (const Case& c : {Case{1, 1, 1, 2}, Case{0, 5, 1, 2}, Case{5, 0, 0, 0}}) {
        big->getMetaVariables()[0] = c.costBig;
        small->getMetaVariables()[0] = c.costSmall;
        EXPECT_EQ(big->relation(small), c.bigToSmall) << c.costBig << " " << c.costSmall;
        EXPECT_EQ(small->relation(big), c.smallToBig) << c.costBig << " " << c.costSmall;
        EXPECT_EQ(big->getCost(), c.costBig);
    }
    // Equal zones are decided by cost: the cheaper covers the dearer, never 3.
    GlobalState* twin = big->clone();
    big->getMetaVariables()[0] = 1;
    twin->getMetaVariables()[0] = 2;
    EXPECT_EQ(big->relation(twin), 1);
    EXPECT_EQ(twin->relation(big), 2);
    twin->getMetaVariables()[0] = 1;
    EXPECT_EQ(big->relation(twin), 3);
    GlobalState::setCostFunction(nullptr);
    // Without a cost function the cost is 0.
    EXPECT_EQ(big->getCost(), 0);
    big->giveBack();
    small->giveBack();
    twin->giveBack();
}

TEST_F(StateBlockTest, ReleasingAFreeStateOrACallersCopyIsRefused) {
    fixture::Network network = makeNetwork(1, 1, 0, 2);
    System& system = *network.system;
    GlobalState* s = system.getInitialState();
    s->giveBack();
    // A second giveBack of a free block is a Bug, and the free list keeps a single entry.
    EXPECT_THROW(s->giveBack(), Bug);
    EXPECT_EQ(system.getFreeCount(), 1u) << "the free list holds the block once";

    s = system.newState();
    // State sizes are in 4-byte words, so half as many uint64_t give a buffer of the right size
    // aligned to 8 bytes.
    std::vector<uint64_t> memory(system.getStateSize() / 2);
    GlobalState* copy = s->cloneInto(memory.data());
    EXPECT_TRUE(copy->equals(s));
    EXPECT_EQ(copy->system, &system);
    // The copy keeps the system pointer but lives in caller memory, so giveBack refuses it and
    // nothing enters the free list.
    EXPECT_THROW(copy->giveBack(), Bug);
    EXPECT_EQ(system.getFreeCount(), 0u);
    // A null memory pointer yields a null state.
    EXPECT_EQ(system.constructState(nullptr), nullptr);
    s->giveBack();
}

TEST_F(StateBlockTest, TableChangesAfterTheFirstBlockAreRefused) {
    fixture::Network network = makeNetwork(1, 1, 1, 2);
    System& system = *network.system;
    const uint32_t before = system.getStateSize();
    GlobalState* s = system.newState();
    s->giveBack();
    // Each round changes one table after the first block has set the layout, and both newState and
    // getStateSize then throw Bug. Restoring the original table shape of 2 clocks, 1 integer and
    // one meta makes getStateSize return the original size again.
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        if (change == 0) {
            integerVariables.add("late", 0, 1, 0);
        } else if (change == 1) {
            metaVariables.add("#late", 0, 1, 0);
        } else {
            ClockInfo::addClock("#tau");
        }
        EXPECT_THROW(system.newState(), Bug);
        EXPECT_THROW(system.getStateSize(), Bug);
        fixture::resetTables();
        fixture::declareClocks(2);
        fixture::declareIntegers(1);
        metaVariables.add("m0", 0, 100, 10);
        EXPECT_EQ(system.getStateSize(), before);
    }
}

TEST_F(StateBlockTest, InitialStateAndFailingInitialiser) {
    fixture::Network network = makeNetwork(2, 2, 1, 3);
    System& system = *network.system;
    GlobalState* s = system.getInitialState();
    EXPECT_EQ(s->locations()[1], network.location(1, 0));
    // The integer initial values 1 and 2 come from fixture::declareIntegers, and the meta starts
    // at 10 from makeNetwork.
    EXPECT_EQ(s->getIntegers()[0], 1);
    EXPECT_EQ(s->getIntegers()[1], 2);
    EXPECT_EQ(s->getMetaVariables()[0], 10);
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            // Initially every clock difference is bounded by <= 0, so all clocks equal zero.
            EXPECT_EQ(s->zone->at(i, j), BOUND_LE_ZERO);
        }
    }
    s->giveBack();

    // The initialiser runs on the initial state and overrides integer 1.
    system.setInitialiser(doubles::assignInteger(1, 50));
    s = system.getInitialState();
    EXPECT_EQ(s->getIntegers()[1], 50);
    s->giveBack();

    system.setInitialiser(doubles::failing("Division by zero at line 3"));
    // freeBefore is taken after the earlier states were given back, so an unchanged count means
    // the failing call kept no block.
    const uint32_t freeBefore = system.getFreeCount();
    EXPECT_THROW(system.getInitialState(), CannotEvaluateExpression);
    EXPECT_EQ(system.getFreeCount(), freeBefore) << "the block went back before the failure";
}

TEST_F(StateBlockTest, ASystemDroppedWithStatesOutFreesEveryBlock) {
    // The leak checker of the sanitizer build fails this test when a block is lost.
    fixture::Network network = makeNetwork(2, 3, 1, 4);
    std::vector<GlobalState*> out;
    for (int k = 0; k < 5; ++k) {
        out.push_back(network.system->newState());
    }
    // Four states are still held when the system is dropped; all five blocks must be freed with
    // it.
    out[0]->giveBack();
    EXPECT_EQ(network.system->getBlockCount(), 5u);
    EXPECT_EQ(network.system->getFreeCount(), 1u);
    // The processes are cleared before the system is dropped.
    network.processes.clear();
    network.system.drop();
}

TEST_F(StateBlockTest, DelayResetAndUnboundedZones) {
    fixture::Network network = makeNetwork(1, 0, 0, 3);
    GlobalState* s = network.system->getInitialState();
    // The initial zone is the single point where all clocks are zero, so it is bounded; delay
    // removes the upper bounds.
    EXPECT_FALSE(s->isZoneUnbounded());
    s->delay();
    EXPECT_TRUE(s->isZoneUnbounded());
    const Constraint upper{2, 0, makeRawBound(4, true)};
    // An upper bound on clock 2 makes the zone bounded again.
    ASSERT_TRUE(s->constrain(&upper, 1));
    EXPECT_FALSE(s->isZoneUnbounded());
    // The reset puts clock 2 at exactly 1: its upper bound at (2, 0) is <= 1 and its negated lower
    // bound at (0, 2) is <= -1.
    s->resetClock(2, 1);
    EXPECT_EQ(s->zone->at(2, 0), makeRawBound(1, false));
    EXPECT_EQ(s->zone->at(0, 2), makeRawBound(-1, false));
    s->delay();
    EXPECT_TRUE(s->isZoneUnbounded());
    s->giveBack();
}

TEST_F(StateBlockTest, ConstrainAnswersFalseOnceTheZoneIsEmpty) {
    fixture::Network network = makeNetwork(1, 0, 0, 3);
    GlobalState* s = network.system->getInitialState();
    s->delay();
    // x1 <= 2 and x1 >= 5 together: empty through the many-constraint path.
    const Constraint contradiction[2] = {{1, 0, makeRawBound(2, false)},
                                         {0, 1, makeRawBound(-5, false)}};
    // Two constraints at once take the many-constraint path; the result is false and the zone is
    // left empty.
    EXPECT_FALSE(s->constrain(contradiction, 2));
    EXPECT_TRUE(region::isEmpty(s->zone));
    // A later constraint on another clock must not make the zone look satisfiable.
    const Constraint other{2, 0, makeRawBound(10, false)};
    // Once the zone is empty, constrain answers false for any further call, even for a constraint
    // on another clock.
    EXPECT_FALSE(s->constrain(&other, 1));
    EXPECT_FALSE(s->constrain(contradiction, 1));
    EXPECT_FALSE(s->constrain(contradiction, 0)) << "no constraints on an empty zone";
    s->giveBack();
}

} // namespace
