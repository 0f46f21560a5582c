#ifndef MODELLANG_SYSTEM_VISITOR_H
#define MODELLANG_SYSTEM_VISITOR_H

namespace ZELK {

class TimedAutomataSystem;
struct VariableRecord;
struct FunctionRecord;
struct TemplateRecord;
struct LocationRecord;
struct EdgeRecord;
struct InstanceRecord;
struct ProcessRecord;

// Walks a parsed system (TimedAutomataSystem::accept gives the order); every
// visit does nothing by default and enterTemplate answers true.
class SystemVisitor {
  public:
    virtual ~SystemVisitor() = default;
    virtual void enterSystem(TimedAutomataSystem&) {}
    virtual void leaveSystem(TimedAutomataSystem&) {}
    virtual void visitVariable(VariableRecord&) {}
    virtual bool enterTemplate(TemplateRecord&) { return true; }
    virtual void leaveTemplate(TemplateRecord&) {}
    virtual void visitLocation(LocationRecord&) {}
    virtual void visitEdge(EdgeRecord&) {}
    virtual void visitInstance(InstanceRecord&) {}
    virtual void visitProcess(ProcessRecord&) {}
    virtual void visitFunction(FunctionRecord&) {}
};

} // namespace ZELK

#endif
