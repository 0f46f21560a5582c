// The liveness search stacks on hand-made states: the waiting stack's end
// markers, interning and pieces; the path's refusals, loop reports and the
// zone computation that confirms or refutes a loop.
#include "tests/support/liveness_harness.h"

#include "engine/liveness/dfs_stack.h"
#include "engine/liveness/waiting_stack.h"
#include "engine/stores/passed_list.h"
#include "runtime/model/edge.h"
#include "runtime/model/process.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace liveness_harness;

namespace {

// One location L; edge 0 needs x >= 5, edge 1 resets x.
const char* const MODEL = "clock x;\n"
                          "process P() { state L; init L;\n"
                          "  trans L -> L { guard x >= 5; }, L -> L { assign x = 0; }; }\n"
                          "system P;";

class Stacks : public ::testing::Test {
  protected:
    Stacks() : m(MODEL) {
        passed.reset(makeStoragePassedList());
        settings::send(*passed, settings::SYSTEM, m.system());
        passed->activate();
        settings::send(path, settings::SYSTEM, m.system());
        settings::send(path, settings::PASSEDLIST, passed.get());
        path.setSink(&reports);
    }
    ~Stacks() override {
        path.clear();
        passed->deactivate();
    }

    // The initial state with lo <= x <= hi and the given trace index.
    GlobalState* state(int lo, int hi, int traceIndex) {
        GlobalState* s = m.system()->getInitialState();
        s->delay();
        const Constraint c[2] = {{1, 0, makeRawBound(hi, false)}, {0, 1, makeRawBound(-lo, false)}};
        EXPECT_TRUE(s->constrain(c, 2));
        s->traceIndex = traceIndex;
        return s;
    }
    ConstEdgeArray tuple(int edge) {
        Edge* const t[2] = {m.system()->getProcess(0)->getEdges()[edge].get(), nullptr};
        return ConstEdgeArray::intern(t);
    }
    bool offer(GlobalState* s, ConstEdgeArray t) {
        DFSStack::Pair p(s, t);
        return path.put(&p);
    }

    Model m;
    std::unique_ptr<PassedList> passed;
    DFSStack path;
    WitnessSink reports;
};

TEST_F(Stacks, WaitingStackSkipsEndMarkersAndInternsTuples) {
    WaitingStack waiting;
    GlobalState* s = state(0, 1, 0);
    Edge* scratch[2] = {m.system()->getProcess(0)->getEdges()[1].get(), nullptr};
    Edge* marker[2] = {nullptr, scratch[0]}; // element 0 null: an end marker
    WaitingStack::Pair end(s, ConstEdgeArray(marker));
    EXPECT_TRUE(waiting.put(&end));
    EXPECT_EQ(waiting.size(), 0);
    WaitingStack::Pair first(s, tuple(0));
    WaitingStack::Pair second(s, ConstEdgeArray(scratch));
    waiting.put(&first);
    waiting.put(&second);
    scratch[0] = nullptr; // the scratch array is gone after the call
    EXPECT_EQ(waiting.size(), 2);
    WaitingStack::Pair out;
    ASSERT_TRUE(waiting.get(out));
    EXPECT_EQ(out.second, tuple(1)); // newest first, interned
    ASSERT_TRUE(waiting.get(out));
    EXPECT_EQ(out.second, tuple(0));
    EXPECT_FALSE(waiting.get(out));
    s->giveBack();
}

TEST_F(Stacks, WaitingStackReleasesThePiecesItHolds) {
    {
        WaitingStack waiting;
        GlobalState* source = state(0, 1, 0);
        waiting.putPiece(source->clone(), source, tuple(1));
        waiting.putPiece(source->clone(), nullptr, tuple(1));
        EXPECT_EQ(m.statesInUse(), 3);
        WaitingItem item;
        ASSERT_TRUE(waiting.take(item));
        EXPECT_EQ(item.state, nullptr);
        ASSERT_NE(item.piece, nullptr);
        item.piece->giveBack();
        waiting.clear();
        EXPECT_EQ(waiting.size(), 0);
        EXPECT_EQ(m.statesInUse(), 1);
        waiting.putPiece(source->clone(), source, tuple(1));
        source->giveBack();
    } // destruction releases the last piece
    EXPECT_EQ(m.statesInUse(), 0);
}

TEST_F(Stacks, EqualStateClosesALoopAndStaysOnThePath) {
    GlobalState* s = state(0, 3, 4);
    EXPECT_TRUE(offer(s, tuple(1)));
    EXPECT_TRUE(offer(s->clone(), tuple(1)));
    ASSERT_EQ(reports.reports, 1);
    EXPECT_EQ(reports.last, std::make_pair(4, 4));
    // The state that closed the loop is on the path, owned by it.
    EXPECT_EQ(path.depth(), 2);
    EXPECT_EQ(m.statesInUse(), 2);
    path.clear();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(m.statesInUse(), 0);
}

TEST_F(Stacks, DisjointZoneIsPushedWithoutReport) {
    offer(state(0, 2, 1), tuple(1));
    offer(state(3, 5, 2), tuple(1));
    EXPECT_EQ(reports.reports, 0);
    EXPECT_EQ(path.depth(), 2);
}

TEST_F(Stacks, EmptyPreImageRefutesTheLoop) {
    // s overlaps e but does not contain it; s was reached by x >= 5, which
    // no point of the overlap [1, 2] can take: no loop.
    offer(state(0, 2, 1), tuple(1));
    EXPECT_TRUE(offer(state(1, 10, 2), tuple(0)));
    EXPECT_EQ(reports.reports, 0);
    EXPECT_EQ(path.depth(), 2);
}

TEST_F(Stacks, ResetLoopIsConfirmedOnAPartialOverlap) {
    // From every point of [1, 2] the reset leads back to x = 0, and waiting
    // from 0 reaches [1, 2] again.
    offer(state(0, 2, 1), tuple(1));
    EXPECT_TRUE(offer(state(1, 10, 2), tuple(1)));
    EXPECT_EQ(reports.reports, 1);
    EXPECT_EQ(reports.last, std::make_pair(1, 2));
}

TEST_F(Stacks, PoppedStatesArePassedAndRefusedLater) {
    GlobalState* s = state(0, 3, 1);
    offer(s, tuple(1));
    GlobalState* copy = s->clone();
    path.pop();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(passed->contains(copy));
    EXPECT_EQ(m.statesInUse(), 1);
    EXPECT_FALSE(offer(copy, tuple(1))); // refused and released
    EXPECT_EQ(m.statesInUse(), 0);
    GlobalState* smaller = state(1, 2, 5);
    EXPECT_FALSE(offer(smaller, tuple(1))); // covered
    EXPECT_EQ(reports.reports, 0);
    EXPECT_EQ(m.statesInUse(), 0);
}

TEST_F(Stacks, ClearEmptiesTheIndexToo) {
    offer(state(0, 3, 1), tuple(1));
    path.clear();
    // A state equal to the cleared one finds no entry to close a loop with.
    EXPECT_TRUE(offer(state(0, 3, 2), tuple(1)));
    EXPECT_EQ(reports.reports, 0);
    EXPECT_EQ(path.depth(), 1);
}

} // namespace
