#ifndef FOUNDATION_STAGE_FACES_H
#define FOUNDATION_STAGE_FACES_H

namespace pipeline {

// Takes items. put answers whether the item was kept further down (true) or
// discarded (false), so that the caller can undo what it recorded.
template <class T>
class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool put(T* item) = 0;
};

// Names the stage that takes this stage's output.
template <class T>
class Generator {
  public:
    virtual ~Generator() = default;
    virtual void setSink(Sink<T>* next) = 0;
};

// Hands items out on request: get writes the next item and answers true, or
// answers false when nothing is left.
template <class T>
class Source {
  public:
    virtual ~Source() = default;
    virtual bool get(T& out) = 0;
};

} // namespace pipeline

#endif
