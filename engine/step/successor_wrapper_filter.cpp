/*
 * Lets a state filter work inside a pair stream: put remembers the pair and feeds its state to the
 * wrapped filter, whose sink is forward, which re-pairs each output state with the remembered
 * tuple.
 */
#include "engine/step/successor_wrapper_filter.h"

#include "foundation/function_to_sink_adapter.h"

SUCCESSORWrapperFilter::SUCCESSORWrapperFilter(pipeline::Filter<GlobalState, GlobalState>* wrapped)
    : wrapped(wrapped) {
    // Both wrapped filter and adapter are members, so settings and activation reach them.
    members.add(wrapped);
    auto* adapter = pipeline::newMemberSink(this, &SUCCESSORWrapperFilter::forward);
    members.add(adapter);
    // Every state the wrapped filter hands on now goes to forward.
    wrapped->setSink(adapter);
}

bool SUCCESSORWrapperFilter::put(TransitionItem* item) {
    const TransitionItem saved = current;
    current = *item;
    struct Restore {
        TransitionItem& current;
        TransitionItem saved;
        ~Restore() { current = saved; }
    } restore{current, saved};
    return wrapped->put(item->first);
}

bool SUCCESSORWrapperFilter::forward(GlobalState* state) {
    TransitionItem item(state, current.second);
    // The next stage's answer goes back to the wrapped filter.
    return next->put(&item);
}

pipeline::Connectable*
makeSUCCESSORWrapperFilter(pipeline::Filter<GlobalState, GlobalState>* wrapped) {
    return createSUCCESSORWrapperFilter(wrapped);
}

SUCCESSORWrapperFilter*
createSUCCESSORWrapperFilter(pipeline::Filter<GlobalState, GlobalState>* wrapped) {
    return new SUCCESSORWrapperFilter(wrapped);
}
