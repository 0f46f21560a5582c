#ifndef FOUNDATION_WHILE_FILTER_H
#define FOUNDATION_WHILE_FILTER_H

#include "foundation/filter.h"

#include <cassert>
#include <vector>

namespace pipeline {

// Offers each item to its sinks in the order they were set, while they accept
// it; answers true only when every sink accepted (also when there are none).
template <class T>
class While : public Filter<T, T> {
  public:
    bool put(T* item) override {
        for (Sink<T>* sink : sinks) {
            if (!sink->put(item)) {
                return false;
            }
        }
        return true;
    }
    // Appends a sink; never replaces one.
    void setSink(Sink<T>* sink) override {
        assert(sink != nullptr);
        sinks.push_back(sink);
    }

  protected:
    std::vector<Sink<T>*> sinks;
};

} // namespace pipeline

#endif
