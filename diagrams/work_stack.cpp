/*
 * Allocates, frees and grows the work stack's slots with malloc and realloc; a failed create
 * returns false, a failed grow reports the error and throws.
 */
#include "diagrams/work_stack.h"

#include <cstdlib>
#include <new>

#include "diagrams/cdd_error.h"

namespace cdd {

WorkStack::~WorkStack() {
    destroy();
}

bool WorkStack::create(uint32_t capacity) {
    destroy();
    if (capacity == 0) {
        capacity = 1;
    }
    slots_ = static_cast<CddPair*>(std::malloc(sizeof(CddPair) * capacity));
    if (slots_ == nullptr) {
        return false;
    }
    capacity_ = capacity;
    top_ = 0;
    return true;
}

void WorkStack::destroy() {
    std::free(slots_);
    slots_ = nullptr;
    capacity_ = 0;
    top_ = 0;
}

void WorkStack::grow() {
    uint32_t capacity = capacity_ == 0 ? 1024 : capacity_ * 2;
    // Doubling 2^31 wraps to 0, so this catches overflow of the 32-bit capacity.
    if (capacity <= capacity_) {
        cddReportError(CDD_ERROR_ALLOCATION);
        throw std::bad_alloc();
    }
    // A failed realloc leaves the old slots in place, so the stack keeps its contents.
    void* slots = std::realloc(slots_, sizeof(CddPair) * capacity);
    if (slots == nullptr) {
        cddReportError(CDD_ERROR_ALLOCATION);
        throw std::bad_alloc();
    }
    slots_ = static_cast<CddPair*>(slots);
    capacity_ = capacity;
}

} // namespace cdd
