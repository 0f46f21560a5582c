#ifndef FOUNDATION_PURE_STAGES_H
#define FOUNDATION_PURE_STAGES_H

#include "foundation/connectable.h"
#include "foundation/stage_faces.h"

namespace pipeline {

// A terminal stage; the concrete sink supplies put.
template <class T>
class PureSink : public Connectable, public Sink<T> {};

// A stage that only hands items out; the concrete source supplies get.
template <class T>
class PureSource : public Connectable, public Source<T> {};

} // namespace pipeline

#endif
