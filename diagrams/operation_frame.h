#ifndef DIAGRAMS_OPERATION_FRAME_H
#define DIAGRAMS_OPERATION_FRAME_H

#include "diagrams/cdd_error.h"
#include "diagrams/package_state.h"

namespace cdd {

// The child list one recursion step assembles on the work stack. Every child
// pushed holds a temporary reference. finish() drops those references (the
// node made from the list holds its own) and restores the stack; a frame left
// by an exception instead releases them with dead accounting, since no node
// was made from them.
class ChildList {
  public:
    ChildList() : base_(package.stack.top()) {}
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() {
        if (!finished_) {
            WorkStack& stack = package.stack;
            for (uint32_t k = base_; k < stack.top(); ++k) {
                CddRef child = stack.at(k).child;
                cddReleaseNode(child);
            }
            stack.restore(base_);
        }
    }

    // Appends {child, upper} and references the child.
    void push(CddRef child, RawBound upper) {
        package.stack.push(CddPair{child, upper});
        cddReference(child);
    }
    void setLastUpper(RawBound upper) { package.stack.at(package.stack.top() - 1).upper = upper; }
    int size() const { return static_cast<int>(package.stack.top() - base_); }
    const CddPair* pairs() const { return package.stack.from(base_); }

    void finish() {
        WorkStack& stack = package.stack;
        for (uint32_t k = base_; k < stack.top(); ++k) {
            cddDropTemporary(stack.at(k).child);
        }
        stack.restore(base_);
        finished_ = true;
    }

  private:
    uint32_t base_;
    bool finished_ = false;
};

// A node made from a child list; a list that needs more intervals than the
// package allows fails the whole operation.
inline CddRef makeIntervalFrom(int level, const ChildList& list) {
    CddRef r = cddMakeIntervalNode(level, list.pairs(), list.size());
    if (r == cddNull) {
        throw CddIntervalLimitError();
    }
    return r;
}

// A reference held for the length of a scope; released when an exception
// leaves it, dropped as a temporary otherwise.
class HeldRef {
  public:
    explicit HeldRef(CddRef r) : ref_(r) { cddReference(r); }
    HeldRef(const HeldRef&) = delete;
    HeldRef& operator=(const HeldRef&) = delete;
    ~HeldRef() {
        if (ref_ != cddNull) {
            cddReleaseNode(ref_);
        }
    }
    CddRef get() const { return ref_; }
    // Drops the reference without dead accounting and answers the node.
    CddRef drop() {
        CddRef r = ref_;
        cddDropTemporary(r);
        ref_ = cddNull;
        return r;
    }
    // Drops the reference with dead accounting.
    void release() {
        CddRef r = ref_;
        ref_ = cddNull;
        cddReleaseNode(r);
    }

  private:
    CddRef ref_;
};

// Restores the work stack top when a top-level operation ends, whatever way.
class StackTopGuard {
  public:
    StackTopGuard() : top_(package.stack.top()) {}
    StackTopGuard(const StackTopGuard&) = delete;
    StackTopGuard& operator=(const StackTopGuard&) = delete;
    ~StackTopGuard() { package.stack.restore(top_); }

  private:
    uint32_t top_;
};

} // namespace cdd

#endif
