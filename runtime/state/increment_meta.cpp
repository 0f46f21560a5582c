/*
 * Implements an expression with a side effect: evaluating it adds 1 to one meta variable of the
 * GlobalState behind the state and answers 0.
 */
#include "runtime/state/increment_meta.h"

#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"

IncrementMeta::IncrementMeta(int metaIndex) : metaIndex(metaIndex) {}

void IncrementMeta::accept(ExpressionVisitor& /*visitor*/) const {}

int32_t IncrementMeta::evaluate(PublicState* state) const {
    GlobalState* global = state->getGlobalState();
    if (global == nullptr) {
        throw Bug("IncrementMeta evaluated on a state that is not a GlobalState");
    }
    int32_t& value = global->getMetaVariables()[metaIndex];
    // The addition goes through uint32_t, so INT32_MAX wraps to INT32_MIN instead of overflowing a
    // signed int.
    value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
    return 0;
}
