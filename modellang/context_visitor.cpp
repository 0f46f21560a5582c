/*
 * Keeps track of which template the visitor is in and which part of the model is being checked,
 * holds that place as an XML path string, and enters errors and warnings under it. enterTemplate
 * and leaveTemplate set and reset the template number and element. A set...Context call must come
 * before reporting, because report hands this object to the collector, which reads the path
 * through pathText when it adds the entry.
 */
#include "modellang/context_visitor.h"

#include "modellang/system_records.h"

namespace ZELK {

ContextVisitor::ContextVisitor(ErrorCollector* errors)
    : currentTemplate(-1), path(), errors(errors), templateElement(ELEMENT_NONE) {}

ContextVisitor::~ContextVisitor() = default;

bool ContextVisitor::enterTemplate(TemplateRecord& templ) {
    // The template number stays -1 outside any template, and setDeclarationContext tests for that
    // value.
    currentTemplate = templ.number;
    templateElement = templ.element;
    return true;
}

void ContextVisitor::leaveTemplate(TemplateRecord&) {
    currentTemplate = -1;
    templateElement = ELEMENT_NONE;
}

// Records read from an XML document know their element; the others (a
// model read as text) are numbered by their records.
std::string ContextVisitor::templatePart(const std::string& child) const {
    if (templateElement == ELEMENT_IN_DECLARATION)
        return "/nta/declaration";
    // A template with element 0 and number 2 maps to the 1-based index 3, so the child
    // "/parameter" becomes "/nta/template[3]/parameter".
    const int element = templateElement > 0 ? templateElement : currentTemplate + 1;
    return "/nta/template[" + std::to_string(element) + "]" + child;
}

std::string ContextVisitor::edgeLabelPath(const EdgeRecord& edge, const char* kind) const {
    // Transitions are numbered the same way: a recorded element wins, and otherwise the 0-based
    // edge number is made 1-based.
    const int element = edge.element > 0 ? edge.element : edge.number + 1;
    return templatePart("/transition[" + std::to_string(element) + "]/label[@kind=\"" + kind +
                        "\"]");
}

void ContextVisitor::setNoContext() {
    path.clear();
}

void ContextVisitor::setDeclarationContext() {
    // Outside a template, declarations are the global ones.
    path = currentTemplate == -1 ? std::string("/nta/declaration") : templatePart("/declaration");
}

void ContextVisitor::setParameterContext() {
    path = templatePart("/parameter");
}

void ContextVisitor::setInvariantContext(const LocationRecord& location) {
    // Locations always use their number plus one; no recorded element is consulted.
    path = templatePart("/location[" + std::to_string(location.number + 1) +
                        "]/label[@kind=\"invariant\"]");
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
    // getPosition asserts a non-empty node, so an empty expression is reported with no position.
    errors->setPosition(expr.isEmpty() ? NO_POSITION : expr.getPosition());
    if (warning) {
        // Passing the message through "%s" keeps any percent signs in it from being read as format
        // directives.
        errors->addWarning("%s", message.c_str());
    } else {
        errors->addError("%s", message.c_str());
    }
}

} // namespace ZELK
