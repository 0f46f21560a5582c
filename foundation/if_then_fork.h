#ifndef FOUNDATION_IF_THEN_FORK_H
#define FOUNDATION_IF_THEN_FORK_H

#include "foundation/filter.h"

namespace pipeline {

// A stage with two successors: test (the one setSink names) and then (set
// with setThen). The concrete fork supplies put.
template <class T>
class IfThenFork : public Filter<T, T> {
  public:
    void setSink(Sink<T>* sink) override { test = sink; }
    void setThen(Sink<T>* sink) { then = sink; }

  protected:
    Sink<T>* test = nullptr;
    Sink<T>* then = nullptr;
};

} // namespace pipeline

#endif
