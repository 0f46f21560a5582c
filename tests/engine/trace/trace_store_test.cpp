/*
 * Tests the trace store and the trace types against plain expectations. MemoryTraceStore records
 * transitions with a parent index and hands out indices in order. It builds a trace that walks
 * from a root, or from a given ancestor, down to a chosen entry, leaving out the root's own
 * transition. Invalid ranges give a NullTrace or throw Bug. The trace classes share a
 * reset/atEnd/current/next cursor, which drain runs to collect a trace, and single-step, empty,
 * growable and concatenated traces are checked at and past their end.
 */
#include "engine/trace/concat_trace.h"
#include "engine/trace/memory_trace_store.h"
#include "engine/trace/mts_trace.h"
#include "engine/trace/null_trace.h"
#include "engine/trace/one_step_trace.h"
#include "runtime/model/exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Distinct tuple handles for the tests: transition k points at slot k of an
// array (never dereferenced by the store or the traces).
class Transitions {
  public:
    // There are two null slots per transition. Only the slot addresses matter, so each k gives a
    // distinct handle.
    explicit Transitions(int n) : slots(static_cast<std::size_t>(n) * 2, nullptr) {}
    ConstEdgeArray operator[](int k) const {
        return ConstEdgeArray(&slots[2 * static_cast<std::size_t>(k)]);
    }

  private:
    std::vector<Edge*> slots;
};

// Walks a trace from its start. The size check stops a trace whose end never comes, instead of
// looping forever.
std::vector<ConstEdgeArray> drain(Trace& trace) {
    std::vector<ConstEdgeArray> seen;
    for (trace.reset(); !trace.atEnd(); trace.next()) {
        seen.push_back(trace.current());
        EXPECT_LE(static_cast<int>(seen.size()), trace.size()) << "trace does not end";
        if (static_cast<int>(seen.size()) > trace.size()) {
            break;
        }
    }
    return seen;
}

// A NullTrace is how the store answers an empty or out-of-range request.
bool isNullTrace(const ObjectHandle<Trace>& trace) {
    return dynamic_cast<NullTrace*>(trace.get()) != nullptr;
}

TEST(MemoryTraceStore, ChainOfThree) {
    Transitions t(3);
    MemoryTraceStore store;
    // A parent of -1 makes a root, and indices are handed out in insertion order.
    EXPECT_EQ(store.add(t[0], -1), 0);
    EXPECT_EQ(store.add(t[1], 0), 1);
    EXPECT_EQ(store.add(t[2], 1), 2);

    ObjectHandle<Trace> whole = store.createTrace(2);
    EXPECT_EQ(whole->size(), 2);
    // The root's own transition is not part of the trace, so the chain 0→1→2 yields t1 and t2.
    EXPECT_EQ(drain(*whole), (std::vector<ConstEdgeArray>{t[1], t[2]}));

    // A root alone gives an empty MTSTrace, not a NullTrace.
    ObjectHandle<Trace> root = store.createTrace(0);
    ASSERT_NE(dynamic_cast<MTSTrace*>(root.get()), nullptr);
    EXPECT_EQ(root->size(), 0);
    EXPECT_TRUE(root->atEnd());

    // From an ancestor, only the transitions after it are kept.
    ObjectHandle<Trace> last = store.createTrace(1, 2);
    EXPECT_EQ(drain(*last), std::vector<ConstEdgeArray>{t[2]});
    EXPECT_TRUE(isNullTrace(store.createTrace(2, 2)));
    EXPECT_TRUE(isNullTrace(store.createTrace(0, -1)));
    // 2 is not an ancestor of 1, and -1 is not taken as an ancestor of a valid entry. Both ranges
    // therefore throw instead of giving empty traces.
    EXPECT_THROW(store.createTrace(2, 1), Bug);
    EXPECT_THROW(store.createTrace(-1, 2), Bug);
    // The failed calls leave all three entries in place.
    EXPECT_EQ(store.size(), 3);
}

TEST(MemoryTraceStore, OutOfRangeGivesNullTraces) {
    MemoryTraceStore empty;
    EXPECT_TRUE(isNullTrace(empty.createTrace(0)));
    // An empty store answers every index with a NullTrace.
    EXPECT_TRUE(isNullTrace(empty.createTrace(0, 1)));
    Transitions t(2);
    MemoryTraceStore store;
    store.add(t[0], -1);
    store.add(t[1], 0);
    // Targets outside 0..size-1 yield a NullTrace, also in the two-argument form.
    for (int to : {-1, -2, -1000, 2, 7}) {
        EXPECT_TRUE(isNullTrace(store.createTrace(to))) << to;
        EXPECT_TRUE(isNullTrace(store.createTrace(0, to))) << to;
    }
    // An out-of-range start also gives a NullTrace rather than a Bug.
    EXPECT_TRUE(isNullTrace(store.createTrace(5, 1)));
}

TEST(MemoryTraceStore, BugLeavesStoreUsable) {
    Transitions t(4);
    MemoryTraceStore store;
    store.add(t[0], -1);
    store.add(t[1], 0);
    store.add(t[2], -1); // a second root
    store.add(t[3], 2);
    try {
        // Entry 1 lies on the other root's branch, so it is not an ancestor of 3.
        store.createTrace(1, 3);
        FAIL() << "no Bug";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
    }
    EXPECT_EQ(store.size(), 4);
    // The store still answers after the Bug. From 2, the root of 3's branch, only t3 remains.
    EXPECT_EQ(drain(*store.createTrace(3)), std::vector<ConstEdgeArray>{t[3]});
    EXPECT_EQ(drain(*store.createTrace(2, 3)), std::vector<ConstEdgeArray>{t[3]});
}

TEST(MemoryTraceStore, RemoveLastHandsIndexOutAgain) {
    Transitions t(3);
    MemoryTraceStore store;
    store.add(t[0], -1);
    EXPECT_EQ(store.add(t[1], 0), 1);
    // removeLast drops the newest entry, so the next add hands out its index again.
    store.removeLast();
    EXPECT_EQ(store.size(), 1);
    EXPECT_EQ(store.add(t[2], 0), 1);
    EXPECT_EQ(drain(*store.createTrace(1)), std::vector<ConstEdgeArray>{t[2]});
}

// Random parent forests against a parent vector: every trace and every
// ancestor range, with removals in between.
TEST(MemoryTraceStore, RandomForestsAgainstParentVector) {
    std::mt19937 random(18);
    Transitions t(400);
    for (int round = 0; round < 30; ++round) {
        MemoryTraceStore store;
        std::vector<int> parent;
        std::vector<int> label;
        // Each round runs up to 120 steps. About one step in five removes the newest entry, and
        // about one new entry in six starts another root.
        int steps = 1 + static_cast<int>(random() % 120);
        for (int step = 0; step < steps; ++step) {
            if (!parent.empty() && random() % 5 == 0) {
                store.removeLast();
                parent.pop_back();
                label.pop_back();
                continue;
            }
            int n = static_cast<int>(parent.size());
            // The parent is always an existing index, so the store holds a forest.
            int p = n == 0 || random() % 6 == 0 ? -1 : static_cast<int>(random() % n);
            int l = static_cast<int>(random() % 400);
            ASSERT_EQ(store.add(t[l], p), n);
            parent.push_back(p);
            label.push_back(l);
        }
        ASSERT_EQ(store.size(), static_cast<int>(parent.size()));
        for (int to = 0; to < store.size(); ++to) {
            std::vector<ConstEdgeArray> chain; // root excluded, back to front
            std::vector<int> ancestors;
            // Walks up to the root. chain collects the transitions in forward order without the
            // root's, and ancestors lists the parents nearest first.
            for (int e = to; parent[e] != -1; e = parent[e]) {
                chain.insert(chain.begin(), t[label[e]]);
                ancestors.push_back(parent[e]);
            }
            ObjectHandle<Trace> trace = store.createTrace(to);
            ASSERT_EQ(trace->size(), static_cast<int>(chain.size()));
            ASSERT_EQ(drain(*trace), chain);
            for (int from = -1; from < store.size(); ++from) {
                bool ancestor = false;
                std::size_t depth = 0;
                for (; depth < ancestors.size(); ++depth) {
                    if (ancestors[depth] == from) {
                        ancestor = true;
                        break;
                    }
                }
                if (from == to) {
                    EXPECT_TRUE(isNullTrace(store.createTrace(from, to)));
                } else if (ancestor) {
                    // An ancestor at depth d, where 0 is the direct parent, keeps the last d+1
                    // transitions. For example, from the parent of to only to's own transition is
                    // kept.
                    std::vector<ConstEdgeArray> part(chain.end() - static_cast<long>(depth + 1),
                                                     chain.end());
                    EXPECT_EQ(drain(*store.createTrace(from, to)), part);
                } else {
                    // Any other start, including -1 and descendants of to, must throw.
                    EXPECT_THROW(store.createTrace(from, to), Bug);
                }
            }
        }
    }
}

TEST(Traces, OneStepTraceKeepsItsTransition) {
    Transitions t(1);
    OneStepTrace trace(t[0]);
    EXPECT_FALSE(trace.atEnd());
    EXPECT_EQ(trace.current(), t[0]);
    trace.next();
    EXPECT_TRUE(trace.atEnd());
    // Unlike an MTSTrace, a OneStepTrace keeps answering its transition after the end.
    EXPECT_EQ(trace.current(), t[0]);
    trace.next();
    EXPECT_TRUE(trace.atEnd());
    trace.reset();
    EXPECT_FALSE(trace.atEnd());
    EXPECT_EQ(trace.size(), 1);
}

TEST(Traces, EndsAnswerTheEmptyTuple) {
    ConstEdgeArray none = Trace::noTransition();
    // The empty tuple is a real array whose first entry is null, and interning it gives the same
    // handle.
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(none, ConstEdgeArray::intern(none.get()));

    NullTrace null;
    EXPECT_TRUE(null.atEnd());
    EXPECT_EQ(null.current(), none);
    EXPECT_EQ(null.size(), 0);

    Transitions t(1);
    MTSTrace fresh; // usable without reset
    EXPECT_TRUE(fresh.atEnd());
    EXPECT_EQ(fresh.current(), none);
    // pushFront on an empty trace puts the cursor on the new front without a reset.
    fresh.pushFront(t[0]);
    EXPECT_FALSE(fresh.atEnd());
    EXPECT_EQ(fresh.current(), t[0]);
    fresh.next();
    fresh.next();
    EXPECT_TRUE(fresh.atEnd());
    // Past its last entry an MTSTrace answers the empty tuple.
    EXPECT_EQ(fresh.current(), none);
}

TEST(Traces, ConcatTracesSharesEmptyParts) {
    Transitions t(3);
    ObjectHandle<Trace> empty(new MTSTrace());
    ObjectHandle<Trace> one(new OneStepTrace(t[0]));
    // If either part is empty, concatenation returns the other handle itself rather than a new
    // trace.
    EXPECT_EQ(concatTraces(empty, one), one);
    EXPECT_EQ(concatTraces(one, empty), one);
    ObjectHandle<Trace> null(new NullTrace());
    // Two null traces concatenate to that same null trace.
    EXPECT_EQ(concatTraces(null, null), null);

    auto* two = new MTSTrace();
    two->pushFront(t[2]);
    // Pushing to the front builds t1, t2 in that order.
    two->pushFront(t[1]);
    ObjectHandle<Trace> twoHandle(two);
    ObjectHandle<Trace> both = concatTraces(one, twoHandle);
    ASSERT_NE(dynamic_cast<ConcatTrace*>(both.get()), nullptr);
    EXPECT_EQ(both->size(), 3);
    both->reset();
    EXPECT_EQ(both->current(), t[0]);
    both->next();
    EXPECT_EQ(both->current(), t[1]);
    both->next();
    both->next();
    EXPECT_TRUE(both->atEnd());
    EXPECT_EQ(both->current(), Trace::noTransition());
    // Calling next at the end is harmless and stays at the end.
    both->next(); // nothing at end
    EXPECT_TRUE(both->atEnd());
    EXPECT_EQ(drain(*both), (std::vector<ConstEdgeArray>{t[0], t[1], t[2]}));
}

TEST(Traces, ConcatTraceSkipsExhaustedParts) {
    Transitions t(2);
    ObjectHandle<Trace> a(new OneStepTrace(t[0]));
    ObjectHandle<Trace> b(new OneStepTrace(t[1]));
    a->next(); // exhausted before the concatenation
    // The concatenation starts from each part's current position, so a part already at its end is
    // passed over.
    ConcatTrace skipFirst(a, b);
    EXPECT_FALSE(skipFirst.atEnd());
    EXPECT_EQ(skipFirst.current(), t[1]);
    skipFirst.next();
    EXPECT_TRUE(skipFirst.atEnd());

    ObjectHandle<Trace> c(new OneStepTrace(t[0]));
    ObjectHandle<Trace> d(new OneStepTrace(t[1]));
    d->next();
    ConcatTrace skipSecond(c, d);
    EXPECT_EQ(skipSecond.current(), t[0]);
    skipSecond.next();
    EXPECT_TRUE(skipSecond.atEnd()); // the exhausted second part is not shown
    EXPECT_EQ(skipSecond.current(), Trace::noTransition());

    ObjectHandle<Trace> e(new MTSTrace());
    ObjectHandle<Trace> f(new NullTrace());
    // Two empty parts give a trace that is at its end from the start.
    ConcatTrace nothing(e, f);
    EXPECT_TRUE(nothing.atEnd());
    EXPECT_EQ(nothing.current(), Trace::noTransition());
}

} // namespace
