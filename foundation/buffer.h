#ifndef FOUNDATION_BUFFER_H
#define FOUNDATION_BUFFER_H

#include "foundation/connectable.h"
#include "foundation/stage_faces.h"

namespace pipeline {

// A stage that keeps the items put into it and hands them out on request;
// the concrete buffer supplies size, put and get.
template <class In, class Out>
class Buffer : public Connectable, public Sink<In>, public Source<Out> {
  public:
    // Number of buffered items.
    virtual int size() = 0;
};

} // namespace pipeline

#endif
