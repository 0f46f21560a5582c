// Templates, locations, edges, instantiations, the system line, the update
// expressions and priorities of the system builder.
#include "modellang/system_builder.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"

namespace ZELK {

void SystemBuilder::beginTemplate(const char* name, unsigned) {
    if (currentTemplate != nullptr) {
        throw TypeException("Templates cannot be nested");
    }
    // A function left open by a syntax error is closed before the template starts, so its blocks
    // cannot receive template parts.
    closeFunction();
    // The XML reader passes no name for a template without a usable name
    // element; it is defined with the empty name so that its parts have a
    // template to go to.
    const std::string text = nameText(name);
    // The duplicate is only reported; the template is still defined so that its locations and
    // edges have somewhere to go.
    if (!(scope.isNull()) && scope.indexOf(text) != -1) {
        reportError("Identifier defined multiple times");
    }
    // The parameters collected by declareParameter become the template's, and the frame is then
    // reset so the next function or template starts with none.
    currentTemplate = system->defineTemplate(text, parameters);
    // Saved for endTemplate, which restores it; inside the template, names resolve through the
    // template's own frame.
    templateSaved = scope;
    scope = currentTemplate->frame;
    parameters = ScopeFrame::createRoot();
}

void SystemBuilder::endTemplate() {
    closeFunction();
    if (currentTemplate == nullptr) {
        return;
    }
    currentTemplate = nullptr;
    scope = templateSaved;
    templateSaved = ScopeFrame();
}

void SystemBuilder::addLocation(const char* name, bool hasInvariant) {
    ExprNode invariant;
    // The invariant is popped even when the template was refused, so the expression stack stays
    // balanced.
    if (hasInvariant && !expressions.empty()) {
        invariant = popOperand();
    }
    if (currentTemplate == nullptr) {
        return; // the template was refused; its error was reported
    }
    currentTemplate->defineLocation(nameText(name), invariant);
}

bool SystemBuilder::resolveLocation(const char* name, SymbolRef& result) const {
    return resolveName(name, result) && result.getType().hasBase(BASE_LOCATION);
}

void SystemBuilder::markLocation(const char* name, int bit, int conflictingBit) {
    SymbolRef location;
    if (!resolveLocation(name, location)) {
        reportError("Location expected here");
        return;
    }
    const TypeRef type = location.getType();
    // Committed and urgent exclude each other: marking one on a location that already has the
    // other is refused and leaves its type as it was.
    if (type.hasAnyPrefix(conflictingBit)) {
        reportError("States cannot be committed and urgent at the same time.");
        return;
    }
    // The type is set on the shared symbol block, so every handle to this location sees the new
    // prefix.
    location.setType(type.withPrefix(true, bit));
}

void SystemBuilder::markCommitted(const char* name) {
    markLocation(name, PREFIX_COMMITTED, PREFIX_URGENT);
}

void SystemBuilder::markUrgent(const char* name) {
    markLocation(name, PREFIX_URGENT, PREFIX_COMMITTED);
}

void SystemBuilder::setInitialLocation(const char* name) {
    SymbolRef location;
    if (!resolveLocation(name, location)) {
        throw TypeException("Location expected here");
    }
    if (currentTemplate != nullptr) {
        currentTemplate->init = location;
    }
}

void SystemBuilder::markGuard() {
    // The mark is the stack size just after the guard was pushed, so it is the guard's 1-based
    // position: with three expressions on the stack, the guard is at index 2.
    guardMark = static_cast<int>(expressions.size());
}

void SystemBuilder::buildSync(int direction) {
    const ExprNode channel = popOperand();
    pushBounded(ExprNode::makeSync(position, channel, direction));
    syncMark = static_cast<int>(expressions.size());
}

void SystemBuilder::markUpdate() {
    updateMark = static_cast<int>(expressions.size());
}

void SystemBuilder::addEdge(const char* source, const char* target) {
    SymbolRef from;
    SymbolRef to;
    if (!resolveLocation(source, from)) {
        throw TypeException("No such location (source)");
    }
    if (!resolveLocation(target, to)) {
        throw TypeException("No such location (destination)");
    }
    // A mark counts only while it designates an entry of the stack: the
    // expression it recorded may have been popped since.
    const auto valid = [this](int mark) {
        return mark >= 1 && static_cast<std::size_t>(mark) <= expressions.size();
    };
    const bool hasGuard = valid(guardMark);
    const bool hasSync = valid(syncMark);
    const bool hasUpdate = valid(updateMark);
    // A missing update or guard is replaced by true, pushed and marked now, so both positions are
    // valid below.
    if (!hasUpdate) {
        pushTrue();
        markUpdate();
    }
    if (!hasGuard) {
        pushTrue();
        markGuard();
    }
    if (currentTemplate != nullptr) {
        EdgeRecord* edge = currentTemplate->defineEdge(from, to);
        edge->assign = expressions[static_cast<std::size_t>(updateMark) - 1];
        if (hasSync) {
            edge->sync = expressions[static_cast<std::size_t>(syncMark) - 1];
        }
        edge->guard = expressions[static_cast<std::size_t>(guardMark) - 1];
    }
    // Drops the guard, the update and, when present, the sync, which are taken to be the top
    // entries of the stack.
    expressions.drop(hasSync ? 3 : 2);
    // Reset so that the next edge does not pick up this edge's marks.
    guardMark = -1;
    syncMark = -1;
    updateMark = -1;
}

void SystemBuilder::beginInstantiation(const char*, const char*) {}

void SystemBuilder::endInstantiation(const char* name, const char* templateName,
                                     unsigned argumentCount) {
    SymbolRef symbol;
    if (!resolveName(templateName, symbol)) {
        throw TypeException("Unknown identifier");
    }
    if (!symbol.getType().hasBase(BASE_TEMPLATE)) {
        throw TypeException("Not a template: %s", nameText(templateName).c_str());
    }
    const ScopeFrame formals = symbol.getType().getParameters();
    // A template without parameters has a null frame and takes no arguments.
    const unsigned n = formals.isNull() ? 0 : static_cast<unsigned>(formals.symbolCount());
    if (argumentCount < n) {
        reportError("Too few arguments");
    } else if (argumentCount > n) {
        reportError("Too many arguments");
        // The extra arguments are the last ones written and lie on top, so dropping them keeps the
        // first n.
        expressions.drop(argumentCount - n);
        argumentCount = n;
    }
    InstanceRecord* instance =
        system->defineInstance(nameText(name), static_cast<TemplateRecord*>(symbol.getUserData()));
    // The top of the stack holds the last argument, so formals are filled from the last down: with
    // arguments a, b, c, k=2 takes c, then b, then a. With too few arguments, only the first
    // argumentCount formals are mapped; the loop also stops when the stack runs empty.
    for (unsigned k = argumentCount; k-- > 0 && !expressions.empty();) {
        instance->mapping[formals.symbolAt(static_cast<int>(k))] = popOperand();
    }
}

void SystemBuilder::addSystemProcess(const char* name) {
    SymbolRef symbol;
    if (!resolveName(name, symbol)) {
        throw TypeException("No such template: %s", nameText(name).c_str());
    }
    system->defineProcess(symbol);
}

void SystemBuilder::finishModel() {}

void SystemBuilder::setBeforeUpdate() {
    // An empty stack leaves the before-update expression unset instead of failing.
    if (!expressions.empty()) {
        system->assignBeforeUpdate(popOperand());
    }
}

void SystemBuilder::setAfterUpdate() {
    if (!expressions.empty()) {
        system->assignAfterUpdate(popOperand());
    }
}

void SystemBuilder::startPriorityList(const char*) {
    // Every priority call throws, so a priority declaration fails at its first element.
    throw TypeException("Priority syntax disabled");
}

void SystemBuilder::addSamePriority(const char*) {
    throw TypeException("Priority syntax disabled");
}

void SystemBuilder::addNextPriority(const char*) {
    throw TypeException("Priority syntax disabled");
}

} // namespace ZELK
