/*
 * Resolves transition priorities in two layers: the collecting base enumerates a state's
 * transitions into a vector chosen by nesting depth, then the priority subclass splits the state's
 * zone among priority groups using zone lists from its own pool. Vectors sit behind unique_ptr, so
 * a reference taken at one depth stays valid when a re-entrant put from downstream grows
 * collections. Cleanup and the pool returns run on normal exit and on exceptions alike.
 */
#include "engine/step/priority_transition_filter.h"

#include "runtime/model/clock_info.h"
#include "runtime/state/state_handle.h"

#include <algorithm>
#include <cassert>
#include <new>

bool CollectingTransitionFilter::put(GlobalState* state) {
    // A new depth gets its vector once; later entries at that depth reuse it after Cleanup emptied
    // it.
    if (depth == collections.size()) {
        collections.push_back(std::make_unique<std::vector<PrioritisedTransition>>());
    }
    // depth is bumped before enumerate, which is why emit reads depth - 1.
    std::vector<PrioritisedTransition>& all = *collections[depth++];
    struct Cleanup {
        CollectingTransitionFilter& filter;
        std::vector<PrioritisedTransition>& all;
        ~Cleanup() {
            for (PrioritisedTransition& t : all) {
                t.giveBack();
            }
            all.clear();
            --filter.depth;
        }
    } cleanup{*this, all};
    // Given back before the collection is cleaned up, on every exit.
    StateHandle owned(state);
    enumerate(state);
    resolvePriorities(state, all);
    return true;
}

void CollectingTransitionFilter::emit(GlobalState* /*state*/, Edge* const* tuple) {
    std::vector<PrioritisedTransition>& all = *collections[depth - 1];
    all.emplace_back(tuple);
}

PriorityTransitionFilter::PriorityTransitionFilter()
    : dim(std::max<uint32_t>(1, ClockInfo::size())) {
    dbmInitListPool(&pool, dim);
}

PriorityTransitionFilter::~PriorityTransitionFilter() {
    dbmFreeListPool(&pool);
}

void PriorityTransitionFilter::output(GlobalState* state, ConstEdgeArray tuple) {
    TransitionItem item(state, tuple);
    // The next stage's answer is not used; the state belongs to it from here on.
    next->put(&item);
}

void PriorityTransitionFilter::resolvePriorities(GlobalState* state,
                                                 std::vector<PrioritisedTransition>& all) {
    assert(state->zone->dim == dim && "zone dimension differs from the clock table");
    // Stable, so transitions of equal priority keep their enumeration order.
    std::stable_sort(all.begin(), all.end(), PrioritisedTransition::higherPriority);
    DBMListNode* taken = nullptr;
    DBMListNode* available = nullptr;
    StateHandle candidate;
    try {
        size_t group = 0;
        while (group < all.size()) {
            size_t end = group + 1;
            // A group is the half-open run [group, end) of equal priority; e.g. priorities 2, 2, 1
            // give groups [0, 2) and [2, 3).
            while (end < all.size() && all[end].getPriority() == all[group].getPriority()) {
                ++end;
            }
            int ok = 1;
            // available is the zone minus every guarded zone taken by higher groups; it is
            // computed once per group, so members of one group never cut into each other. In the
            // 2, 2, 1 example both priority-2 transitions see the whole zone, and the priority-1
            // one sees what both left.
            available = dbmSubtractList(state->zone->matrix(), taken, dim, &ok, &pool);
            // ok is cleared when the pool could not supply nodes.
            if (ok == 0) {
                throw std::bad_alloc();
            }
            for (size_t t = group; t < end; ++t) {
                for (DBMListNode* z = available; z != nullptr; z = z->next) {
                    candidate.reset(state->cloneDiscrete());
                    // The candidate shares the discrete part and gets one piece of the available
                    // zone, copied in place.
                    std::copy(dbmOfNode(z), dbmOfNode(z) + dim * dim, candidate->zone->matrix());
                    if (!all[t].applyClockGuards(candidate.get())) {
                        // An empty guarded piece is dropped and the next piece tried.
                        candidate.reset();
                        continue;
                    }
                    DBMListNode* copy = dbmCopyToListNode(candidate->zone->matrix(), dim, &pool);
                    if (copy == nullptr) {
                        throw std::bad_alloc();
                    }
                    // The narrowed piece joins taken so later groups exclude it.
                    copy->next = taken;
                    taken = copy;
                    // Interned before the hand-on, which then owns the state.
                    const ConstEdgeArray tuple = ConstEdgeArray::intern(all[t].getEdges());
                    output(candidate.take(), tuple);
                }
            }
            dbmReturnListNodes(&pool, available);
            available = nullptr;
            group = end;
        }
    } catch (...) {
        // Candidate's handle gives its state back during unwinding; here both lists go back to the
        // pool before rethrowing.
        dbmReturnListNodes(&pool, available);
        dbmReturnListNodes(&pool, taken);
        throw;
    }
    dbmReturnListNodes(&pool, taken);
}

pipeline::Connectable* makePriorityTransitionFilter() {
    return createPriorityTransitionFilter();
}

PriorityTransitionFilter* createPriorityTransitionFilter() {
    return new PriorityTransitionFilter();
}
