#ifndef DIAGRAMS_WORK_STACK_H
#define DIAGRAMS_WORK_STACK_H

#include <cstdint>

#include "diagrams/cdd_pair.h"

namespace cdd {

// The scratch stack shared by the recursive operations (child lists under
// construction) and by release and revive (single references). It grows on
// demand, so its slots are addressed by index: a pointer into it stays valid
// only until the next push.
class WorkStack {
  public:
    WorkStack() = default;
    WorkStack(const WorkStack&) = delete;
    WorkStack& operator=(const WorkStack&) = delete;
    ~WorkStack();

    bool create(uint32_t capacity);
    void destroy();

    void push(CddPair pair) {
        if (top_ == capacity_) {
            grow();
        }
        slots_[top_++] = pair;
    }
    CddPair pop() { return slots_[--top_]; }
    uint32_t top() const { return top_; }
    void restore(uint32_t top) { top_ = top; }
    CddPair& at(uint32_t index) { return slots_[index]; }
    const CddPair* from(uint32_t index) const { return slots_ + index; }
    uint32_t capacity() const { return capacity_; }

  private:
    void grow();

    CddPair* slots_ = nullptr;
    uint32_t top_ = 0;
    uint32_t capacity_ = 0;
};

} // namespace cdd

#endif
