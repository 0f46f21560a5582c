#ifndef FOUNDATION_CONNECTABLE_H
#define FOUNDATION_CONNECTABLE_H

namespace pipeline {

// Base of every pipeline stage: the face through which a stage is activated,
// deactivated and configured. The defaults do nothing.
class Connectable {
  public:
    virtual ~Connectable() = default;
    // Called once the settings are given and before items flow.
    virtual void activate() {}
    // Called at the end of a run.
    virtual void deactivate() {}
    // Gives one setting. The key is one of the settings keys and is compared
    // by identity; the value's meaning depends on the key. Unknown keys are ignored.
    virtual void setProperty(const char* /*key*/, void* /*value*/) {}
};

} // namespace pipeline

#endif
