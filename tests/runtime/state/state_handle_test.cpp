/*
 * Tests StateHandle, a move-only owner of one GlobalState pointer. It gives the state back to its
 * System when it leaves scope, including by an exception, and when it is move-assigned over or
 * reset. It does nothing when it is null or after take has handed the pointer on. The fixture
 * holds the network in an optional so that TearDown can destroy it before the global tables are
 * reset.
 */
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

static_assert(sizeof(StateHandle) == sizeof(GlobalState*), "a handle is one pointer");
static_assert(!std::is_copy_constructible_v<StateHandle>, "one owner per state");
static_assert(!std::is_copy_assignable_v<StateHandle>, "one owner per state");
static_assert(std::is_nothrow_move_constructible_v<StateHandle>, "moves never fail");
static_assert(std::is_nothrow_move_assignable_v<StateHandle>, "moves never fail");

class StateHandleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::resetTables();
        fixture::declareClocks(2);
        fixture::declareIntegers(1);
        network.emplace(std::vector<int>{2});
        network->finish();
    }
    void TearDown() override {
        // The network is destroyed before the tables it was built from are reset.
        network.reset();
        fixture::resetTables();
    }

    System& system() { return *network->system; }
    bool isFree(const GlobalState* state) const {
        // A block is free exactly when its kind is BlockKind::Free.
        return state->getBlockKind() == GlobalState::BlockKind::Free;
    }

    std::optional<fixture::Network> network;
};

TEST_F(StateHandleTest, GivesTheStateBackOnEveryExit) {
    GlobalState* seen = nullptr;
    {
        StateHandle state(system().newState());
        seen = state.get();
        EXPECT_FALSE(isFree(seen));
    }
    // Leaving the scope gave the state back.
    EXPECT_TRUE(isFree(seen));
    const uint32_t freeBefore = system().getFreeCount();
    try {
        StateHandle state(system().newState());
        seen = state.get();
        // newState took the block from the free list, so the free count dropped by one.
        EXPECT_EQ(freeBefore - 1, system().getFreeCount());
        throw std::runtime_error("failure while held");
    } catch (const std::runtime_error&) {
    }
    // Unwinding out of the try block gave the state back as well.
    EXPECT_TRUE(isFree(seen));
    EXPECT_EQ(freeBefore, system().getFreeCount());
}

TEST_F(StateHandleTest, TakeHandsOwnershipOn) {
    GlobalState* taken = nullptr;
    {
        StateHandle state(system().newState());
        GlobalState* held = state.get();
        // take returns the pointer and leaves the handle null, so leaving the scope does nothing
        // and the state stays held.
        taken = state.take();
        EXPECT_EQ(held, taken);
        EXPECT_FALSE(state);
        EXPECT_EQ(nullptr, state.get());
    }
    EXPECT_FALSE(isFree(taken));
    taken->giveBack();
    EXPECT_TRUE(isFree(taken));
}

TEST_F(StateHandleTest, MovesAndResetsGiveBackExactlyTheReplacedState) {
    StateHandle a(system().newState());
    StateHandle b(system().newState());
    GlobalState* first = a.get();
    GlobalState* second = b.get();
    StateHandle moved(std::move(a));
    EXPECT_FALSE(a); // NOLINT: a moved-from handle is null by contract
    EXPECT_EQ(first, moved.get());
    // Move assignment gives back the state it replaces.
    moved = std::move(b); // first goes back, second moves over
    EXPECT_TRUE(isFree(first));
    EXPECT_FALSE(isFree(second));
    EXPECT_EQ(second, moved.get());
    GlobalState* third = system().newState();
    // reset with a new pointer gives back the old one.
    moved.reset(third);
    EXPECT_TRUE(isFree(second));
    EXPECT_FALSE(isFree(third));
    moved.reset();
    EXPECT_TRUE(isFree(third));
    EXPECT_FALSE(moved);
    // Resetting a null handle must not give anything back.
    moved.reset(); // null: nothing to give back
    const uint32_t blocks = system().getBlockCount();
    // Every block the system allocated is free again.
    EXPECT_EQ(blocks, system().getFreeCount());
}

} // namespace
