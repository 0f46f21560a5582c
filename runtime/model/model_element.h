#ifndef RUNTIME_MODEL_MODEL_ELEMENT_H
#define RUNTIME_MODEL_MODEL_ELEMENT_H

class ModelVisitor;

// A part of the runtime model that a ModelVisitor can walk: System, Process,
// ControlState and Edge.
class ModelElement {
  public:
    virtual ~ModelElement() = default;
    virtual void accept(ModelVisitor& visitor) = 0;
};

#endif
