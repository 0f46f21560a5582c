#ifndef FOUNDATION_FILTER_H
#define FOUNDATION_FILTER_H

#include "foundation/connectable.h"
#include "foundation/stage_faces.h"

namespace pipeline {

// A stage with an input and an output: handed to its predecessor as a
// Sink<In>, wired through its Generator<Out> face, configured as a Connectable.
template <class In, class Out>
class Filter : public Connectable, public Sink<In>, public Generator<Out> {};

// A filter that holds its next stage; the concrete filter supplies put.
template <class In, class Out>
class AbstractFilter : public Filter<In, Out> {
  public:
    void setSink(Sink<Out>* sink) override { next = sink; }

  protected:
    Sink<Out>* next = nullptr;
};

} // namespace pipeline

#endif
