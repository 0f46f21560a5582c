#ifndef FOUNDATION_OBSERVABLE_FILTER_H
#define FOUNDATION_OBSERVABLE_FILTER_H

#include "foundation/filter.h"

#include <cassert>

namespace pipeline {

// A filter that lets an observer veto an item before it goes on and decide
// the answer after the rest of the chain has seen it.
template <class T>
class ObservableFilter : public AbstractFilter<T, T> {
  public:
    class Observer {
      public:
        // False stops the item: nothing further is called and put answers false.
        virtual bool before(T* item) = 0;
        // Receives the answer of the next stage and gives the filter's answer.
        virtual bool after(bool accepted) = 0;

      protected:
        ~Observer() = default;
    };

    // Without an observer, items pass straight on.
    explicit ObservableFilter(Observer* observer) : observer(observer) {}

    bool put(T* item) override {
        assert(this->next != nullptr);
        if (observer == nullptr) {
            return this->next->put(item);
        }
        if (!observer->before(item)) {
            return false;
        }
        return observer->after(this->next->put(item));
    }

  protected:
    Observer* observer;
};

} // namespace pipeline

#endif
