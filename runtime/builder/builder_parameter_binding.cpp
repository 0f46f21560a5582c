#include "runtime/builder/builder_parameter_binding.h"

#include "modellang/declarations.h"
#include "modellang/type.h"

ZELK::SymbolSet templateChanges(const ZELK::TemplateRecord& templ) {
    ZELK::SymbolSet changes;
    for (const ZELK::EdgeRecord& edge : templ.edges) {
        edge.guard.collectChanges(changes);
        edge.sync.collectChanges(changes);
        edge.assign.collectChanges(changes);
    }
    for (const ZELK::FunctionRecord& function : templ.functions) {
        changes.insert(function.changes.begin(), function.changes.end());
    }
    for (const ZELK::VariableRecord& variable : templ.variables) {
        variable.init.collectChanges(changes);
    }
    return changes;
}

ZELK::Valuation fixedParameterBindings(const ZELK::ProcessRecord& process) {
    if (process.templ == nullptr) {
        return process.mapping;
    }
    const ZELK::SymbolSet changes = templateChanges(*process.templ);
    ZELK::Valuation fixed;
    for (const auto& [parameter, argument] : process.mapping) {
        const ZELK::TypeRef type = parameter.getType();
        const bool byReference = type.hasAnyPrefix(ZELK::PREFIX_REFERENCE);
        const bool constant = type.hasAnyPrefix(ZELK::PREFIX_CONSTANT);
        if (byReference || constant || changes.count(parameter) == 0) {
            fixed.emplace(parameter, argument);
        }
    }
    return fixed;
}
