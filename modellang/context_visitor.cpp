#include "modellang/context_visitor.h"

#include "modellang/system_records.h"

namespace ZELK {

ContextVisitor::ContextVisitor(ErrorCollector* errors)
    : currentTemplate(-1), path(), errors(errors) {}

ContextVisitor::~ContextVisitor() = default;

bool ContextVisitor::enterTemplate(TemplateRecord& templ) {
    currentTemplate = templ.number;
    return true;
}

void ContextVisitor::leaveTemplate(TemplateRecord&) {
    currentTemplate = -1;
}

std::string ContextVisitor::templatePath() const {
    return "/nta/template[" + std::to_string(currentTemplate + 1) + "]";
}

std::string ContextVisitor::edgeLabelPath(const EdgeRecord& edge, const char* kind) const {
    return templatePath() + "/transition[" + std::to_string(edge.number + 1) + "]/label[@kind=\"" +
           kind + "\"]";
}

void ContextVisitor::setNoContext() {
    path.clear();
}

void ContextVisitor::setDeclarationContext() {
    path =
        currentTemplate == -1 ? std::string("/nta/declaration") : templatePath() + "/declaration";
}

void ContextVisitor::setParameterContext() {
    path = templatePath() + "/parameter";
}

void ContextVisitor::setInvariantContext(const LocationRecord& location) {
    path = templatePath() + "/location[" + std::to_string(location.number + 1) +
           "]/label[@kind=\"invariant\"]";
}

void ContextVisitor::setGuardContext(const EdgeRecord& edge) {
    path = edgeLabelPath(edge, "guard");
}

void ContextVisitor::setSyncContext(const EdgeRecord& edge) {
    path = edgeLabelPath(edge, "synchronisation");
}

void ContextVisitor::setAssignmentContext(const EdgeRecord& edge) {
    path = edgeLabelPath(edge, "assignment");
}

void ContextVisitor::setInstantiationContext() {
    path = "/nta/instantiation";
}

void ContextVisitor::reportError(const ExprNode& expr, const std::string& message) {
    report(expr, message, false);
}

void ContextVisitor::reportWarning(const ExprNode& expr, const std::string& message) {
    report(expr, message, true);
}

void ContextVisitor::report(const ExprNode& expr, const std::string& message, bool warning) {
    if (errors == nullptr) {
        return;
    }
    // Setting the path resets the position, so the position comes second.
    errors->setPath(static_cast<XPath*>(this));
    errors->setPosition(expr.isEmpty() ? NO_POSITION : expr.getPosition());
    if (warning) {
        errors->addWarning("%s", message.c_str());
    } else {
        errors->addError("%s", message.c_str());
    }
}

} // namespace ZELK
