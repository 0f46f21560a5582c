#ifndef FOUNDATION_COMPOUND_FILTER_H
#define FOUNDATION_COMPOUND_FILTER_H

#include "foundation/connectable_collection.h"
#include "foundation/filter.h"

namespace pipeline {

// A filter that owns an inner chain of member stages and broadcasts
// activate, deactivate and every setting to them; destroying it deletes the
// members. The concrete compound adds its members and supplies put.
template <class In, class Out>
class CompoundFilter : public AbstractFilter<In, Out> {
  public:
    void activate() override { members.activateAll(); }
    void deactivate() override { members.deactivateAll(); }
    void setProperty(const char* key, void* value) override { members.setPropertyAll(key, value); }

  protected:
    ConnectableCollection members;
};

} // namespace pipeline

#endif
