/*
 * Builds the passed-waiting lists from an order type and a set kind. Each factory makes its parts
 * in unique_ptrs and answers null when a part could not be made, so the parts already made are
 * freed. Only a complete list receives them. The sweep-line list also turns the System's progress
 * measures into expressions, one per measure and in the same order. That order is the component
 * order of ProgressValue.
 */
#include "engine/stores/passed_waiting_list.h"

#include "engine/stores/bit_state_hashing_passed_waiting_list.h"
#include "engine/stores/progress_expression.h"
#include "engine/stores/simple_passed_waiting_list.h"
#include "engine/stores/sweep_line_passed_waiting_list.h"
#include "runtime/state/system.h"

#include <memory>

namespace {

// Kind 0 gives a DBM set for the sweep line and a storage set otherwise. Kind 1 gives a
// convex-hull set either way. Any other kind gives null.
std::unique_ptr<StateSet<StateKey>> makeSetOfKind(int kind, bool sweepLine) {
    switch (kind) {
    case 0:
        return std::unique_ptr<StateSet<StateKey>>(sweepLine ? makeDBMStateSet()
                                                             : makeStorageStateSet());
    case 1:
        return std::unique_ptr<StateSet<StateKey>>(makeConvexHullStateSet());
    default:
        return nullptr;
    }
}

} // namespace

PassedWaitingList* makeSimplePassedWaitingList(int orderType, int setKind) {
    std::unique_ptr<StateSet<StateKey>> set = makeSetOfKind(setKind, false);
    std::unique_ptr<StateOrder<StateKey>> order(makeOrder(orderType));
    if (!set || !order) {
        return nullptr;
    }
    return new SimplePassedWaitingList(set, order);
}

PassedWaitingList* makeBitStateHashingPassedWaitingList(int orderType) {
    // The set kind is fixed here: bit-state hashing always stores zones in a DBM set. Its waiting
    // order holds BitKey items from makePairOrder.
    std::unique_ptr<StateSet<StateKey>> set(makeDBMStateSet());
    std::unique_ptr<StateOrder<BitKey>> order(makePairOrder(orderType));
    if (!order) {
        return nullptr;
    }
    return new BitStateHashingPassedWaitingList(set, order);
}

PassedWaitingList* makeSweepLinePassedWaitingList(int orderType, int setKind,
                                                  const std::list<ProgressMeasure>& measures) {
    std::unique_ptr<StateSet<StateKey>> set = makeSetOfKind(setKind, true);
    std::unique_ptr<StateOrder<StateKey>> order(makeOrder(orderType));
    if (!set || !order) {
        return nullptr;
    }
    std::vector<ExpressionHandle> expressions;
    for (const ProgressMeasure& measure : measures) {
        // A guarded measure is wrapped so that it evaluates to PROGRESS_BOTTOM wherever the guard
        // is false. An unguarded measure is used as it is.
        if (measure.guard) {
            expressions.emplace_back(new ProgressExpression(measure.guard, measure.measure));
        } else {
            expressions.push_back(measure.measure);
        }
    }
    // The sweep-line constructor takes the order before the set.
    return new SweepLinePassedWaitingList(order, set, std::move(expressions));
}
