/*
 * Holds one int32 per progress measure and compares these vectors componentwise. Dominance is a
 * partial order: for example, (1 2) and (2 1) neither dominate each other, yet they differ.
 */
#include "engine/stores/progress_value.h"

#include "engine/stores/progress_expression.h"
#include "runtime/state/global_state.h"

#include <ostream>

ProgressValue::ProgressValue(size_t count) : values(count, PROGRESS_BOTTOM) {}

ProgressValue::ProgressValue(const std::vector<ExpressionHandle>& measures, GlobalState* state) {
    values.reserve(measures.size());
    for (const ExpressionHandle& measure : measures) {
        values.push_back(measure->evaluate(state));
    }
}

// Walks this value's components and reads the other's at the same index, so the other needs at
// least as many. With no components it answers true.
bool ProgressValue::dominates(const ProgressValue& other) const {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < other.values[i]) {
            return false;
        }
    }
    return true;
}

bool ProgressValue::differs(const ProgressValue& other) const {
    return values != other.values;
}

// Any tie fails. For example, (3 5) against (2 5) is false.
bool ProgressValue::strictlyDominates(const ProgressValue& other) const {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] <= other.values[i]) {
            return false;
        }
    }
    return true;
}

void ProgressValue::increment() {
    for (int32_t& v : values) {
        // The sum is done in uint32 so that INT32_MAX wraps to INT32_MIN without signed overflow.
        // PROGRESS_BOTTOM, -1073741823, becomes -1073741822.
        v = static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
    }
}

// For example, components 4 and -1 print as "(4 -1)".
void ProgressValue::print(std::ostream& out) const {
    out << '(';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out << ' ';
        }
        out << values[i];
    }
    out << ')';
}
