#ifndef RUNTIME_MODEL_MODEL_VISITOR_H
#define RUNTIME_MODEL_MODEL_VISITOR_H

class ControlState;
class Edge;
class Process;
class System;

// Walks the runtime model. The walk order is the accepting classes': a System
// visits its processes in index order, then itself; a Process its locations in
// local-index order, then its edges in edge order, then itself. Every visit
// does nothing unless overridden.
class ModelVisitor {
  public:
    virtual ~ModelVisitor() = default;
    virtual void visitSystem(System& /*system*/) {}
    virtual void visitProcess(Process& /*process*/) {}
    virtual void visitLocation(ControlState& /*location*/) {}
    virtual void visitEdge(Edge& /*edge*/) {}
};

#endif
