#ifndef ENGINE_STORES_PROGRESS_VALUE_H
#define ENGINE_STORES_PROGRESS_VALUE_H

#include "runtime/expressions/expression.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class GlobalState;

// The progress of a state: one component per progress measure, in the order
// of the System's measures.
class ProgressValue {
  public:
    // Every component PROGRESS_BOTTOM.
    explicit ProgressValue(size_t count);
    // Every measure evaluated on the state, in order.
    ProgressValue(const std::vector<ExpressionHandle>& measures, GlobalState* state);

    // Every component at least the other's.
    bool dominates(const ProgressValue& other) const;
    // Some component differs.
    bool differs(const ProgressValue& other) const;
    // Every component greater than the other's (no caller).
    bool strictlyDominates(const ProgressValue& other) const;
    // Adds 1 to every component (no caller).
    void increment();
    // "(" the components separated by " " ")".
    void print(std::ostream& out) const;

    const std::vector<int32_t>& components() const { return values; }

  private:
    std::vector<int32_t> values;
};

#endif
