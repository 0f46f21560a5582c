#ifndef MODELLANG_CONTEXT_VISITOR_H
#define MODELLANG_CONTEXT_VISITOR_H

#include "modellang/error_collector.h"
#include "modellang/expr.h"
#include "modellang/system_visitor.h"
#include "modellang/xpath.h"

#include <string>

namespace ZELK {

// A system visitor that knows which part of the model is being checked and
// turns that place into the XML path that reports carry. Only the visitor
// itself hands its path face to the collector.
class ContextVisitor : public SystemVisitor, private XPath {
  public:
    explicit ContextVisitor(ErrorCollector* errors);
    ~ContextVisitor() override;

    bool enterTemplate(TemplateRecord& templ) override;
    void leaveTemplate(TemplateRecord& templ) override;

    std::string pathText() override { return path; }

    void setNoContext();
    void setDeclarationContext();
    void setParameterContext();
    void setInvariantContext(const LocationRecord& location);
    void setGuardContext(const EdgeRecord& edge);
    void setSyncContext(const EdgeRecord& edge);
    void setAssignmentContext(const EdgeRecord& edge);
    void setInstantiationContext();

    // Enter a message, taken literally, at the position of the expression
    // and under the current path. Nothing happens without a collector.
    void reportError(const ExprNode& expr, const std::string& message);
    void reportWarning(const ExprNode& expr, const std::string& message);

  protected:
    int currentTemplate;
    std::string path;
    ErrorCollector* errors;

  private:
    void report(const ExprNode& expr, const std::string& message, bool warning);
    // The path of an element inside the current template; a template
    // written as text has no elements of its own, and its parts then carry
    // the path of the declaration that holds the text.
    std::string templatePart(const std::string& child) const;
    std::string edgeLabelPath(const EdgeRecord& edge, const char* kind) const;

    int templateElement; // the entered template's element; 0 outside templates
};

} // namespace ZELK

#endif
