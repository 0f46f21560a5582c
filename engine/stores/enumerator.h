#ifndef ENGINE_STORES_ENUMERATOR_H
#define ENGINE_STORES_ENUMERATOR_H

#include "foundation/object.h"

// Hands out the items of a collection one by one; the collection must not
// change while an enumerator runs.
template <class T>
class Enumerator : public base::Object {
  public:
    // Writes the next item and answers true, or answers false at the end.
    virtual bool next(T& out) = 0;
};

#endif
