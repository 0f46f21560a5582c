/*
 * Holds the parsed timed-automata model and the methods the parser calls to add globals,
 * templates, instances and processes to it. Each record is appended to a list that keeps
 * addresses, and the global or template scope gets a symbol whose user data points back at that
 * record. Constants are also kept in a symbol set and a valuation, so later checks can evaluate
 * expressions that use them. accept then walks these lists in one fixed order for a SystemVisitor.
 */
#include "modellang/timed_automata_system.h"

#include "modellang/exceptions.h"

#include <utility>

namespace ZELK {

TimedAutomataSystem::TimedAutomataSystem() {
    // The built-in type names need a root frame to live in, so the frame is made first.
    globals.frame = ScopeFrame::createRoot();
    globals.frame.addSymbol("bool", TypeRef::makeTypeName(BASE_BOOL));
    globals.frame.addSymbol("int", TypeRef::makeTypeName(BASE_INT));
    globals.frame.addSymbol("chan", TypeRef::makeTypeName(BASE_CHANNEL));
    globals.frame.addSymbol("clock", TypeRef::makeTypeName(BASE_CLOCK));
    globals.frame.addSymbol("void", TypeRef::makeTypeName(BASE_VOID));
    // The base clock type has no prefix bits, so defineVariable does not treat this clock as a
    // constant.
    defineVariable(globals, BASE_CLOCK, "t(0)", ExprNode());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

VariableRecord* TimedAutomataSystem::addVariable(std::list<VariableRecord>& list, ScopeFrame& scope,
                                                 TypeRef type, const std::string& name) {
    // Tested before adding, so a repeated name is still appended and bound before the exception
    // leaves.
    bool duplicate = scope.indexOf(name) != -1;
    list.emplace_back();
    VariableRecord* variable = &list.back();
    variable->symbol = scope.addSymbol(name, std::move(type), variable);
    if (duplicate)
        throw TypeException("Duplicate definition of identifier %s", name.c_str());
    return variable;
}

VariableRecord* TimedAutomataSystem::defineVariable(declarations_t& declarations, TypeRef type,
                                                    const std::string& name, ExprNode init) {
    // Read before addVariable, which can throw after adding; a repeated constant then never
    // reaches the constant set or valuation.
    bool constant = type.hasAnyPrefix(PREFIX_CONSTANT);
    VariableRecord* variable = addVariable(declarations.variables, declarations.frame, type, name);
    // Copied here, and only afterwards moved into the valuation, so the record and the valuation
    // both get the initialiser.
    variable->init = init;
    if (constant) {
        constants.insert(variable->symbol);
        // Binds the constant to its unchecked initialiser; later declarations can evaluate ranges
        // and sizes with it.
        constantValues[variable->symbol] = std::move(init);
    }
    return variable;
}

VariableRecord* TimedAutomataSystem::defineLocalVariable(FunctionRecord& function, ScopeFrame scope,
                                                         TypeRef type, const std::string& name,
                                                         ExprNode init) {
    // The variable goes into the function's locals and the given scope, not a declarations frame,
    // and no constant binding is made.
    VariableRecord* variable = addVariable(function.locals, scope, std::move(type), name);
    variable->init = std::move(init);
    return variable;
}

ProgressRecord* TimedAutomataSystem::defineProgressMeasure(declarations_t& declarations,
                                                           ExprNode guard, ExprNode measure) {
    declarations.progress.push_back(ProgressRecord{std::move(guard), std::move(measure)});
    return &declarations.progress.back();
}

TemplateRecord* TimedAutomataSystem::defineTemplate(const std::string& name,
                                                    ScopeFrame parameters) {
    // One more than the last template's number; the first template gets 0.
    int number = templateList.empty() ? 0 : templateList.back().number + 1;
    templateList.emplace_back();
    TemplateRecord* templ = &templateList.back();
    // The global symbol carries the template type, whose frame is the parameter frame;
    // defineProcess later reads the parameters from it.
    templ->symbol = globals.frame.addSymbol(name, TypeRef::makeTemplate(parameters), templ);
    templ->parameters = parameters;
    templ->frame = ScopeFrame::createChild(globals.frame);
    if (!parameters.isNull())
        templ->frame.addSymbolsOf(parameters);
    templ->number = number;
    return templ;
}

InstanceRecord* TimedAutomataSystem::defineInstance(const std::string& name,
                                                    TemplateRecord* templ) {
    instanceList.emplace_back();
    InstanceRecord* instance = &instanceList.back();
    instance->symbol = globals.frame.addSymbol(name, BASE_INSTANCE, instance);
    instance->templ = templ;
    return instance;
}

// Example: for a symbol naming a template with no parameters, when the last process has number 2,
// the new process takes that template, an empty mapping and number 3.
ProcessRecord* TimedAutomataSystem::defineProcess(SymbolRef& symbol) {
    int number = processList.empty() ? 0 : processList.back().number + 1;
    TypeRef type = symbol.getType();
    ProcessRecord process;
    // An instance supplies both the template and the parameter mapping; a null type falls through
    // to the throw.
    if (!type.isNull() && type.hasBase(BASE_INSTANCE)) {
        auto* instance = static_cast<InstanceRecord*>(symbol.getUserData());
        process.templ = instance->templ;
        process.mapping = instance->mapping;
    } else if (!type.isNull() && type.hasBase(BASE_TEMPLATE)) {
        ScopeFrame parameters = type.getParameters();
        // A template can be named directly only when it has no parameters; a null or empty
        // parameter frame passes.
        if (!parameters.isNull() && parameters.symbolCount() > 0)
            throw TypeException("Invalid use of parameterised template: %s",
                                symbol.getName().c_str());
        process.templ = static_cast<TemplateRecord*>(symbol.getUserData());
    } else {
        throw TypeException("Not a template: %s", symbol.getName().c_str());
    }
    processList.push_back(std::move(process));
    ProcessRecord* record = &processList.back();
    // The process type's scope is the template's own frame; the caller's symbol is overwritten
    // with this new global symbol.
    symbol = globals.frame.addSymbol(symbol.getName(), TypeRef::makeProcess(record->templ->frame),
                                     record);
    record->symbol = symbol;
    record->number = number;
    return record;
}

// Each list is walked in the order its records were added, and globals come before templates,
// instances and processes.
void TimedAutomataSystem::accept(SystemVisitor& visitor) {
    visitor.enterSystem(*this);
    for (VariableRecord& variable : globals.variables)
        visitor.visitVariable(variable);
    for (FunctionRecord& function : globals.functions)
        visitor.visitFunction(function);
    for (TemplateRecord& templ : templateList) {
        // A false answer skips that template's variables, functions, locations and edges, and
        // leaveTemplate too.
        if (!visitor.enterTemplate(templ))
            continue;
        for (VariableRecord& variable : templ.variables)
            visitor.visitVariable(variable);
        for (FunctionRecord& function : templ.functions)
            visitor.visitFunction(function);
        for (LocationRecord& location : templ.locations)
            visitor.visitLocation(location);
        for (EdgeRecord& edge : templ.edges)
            visitor.visitEdge(edge);
        visitor.leaveTemplate(templ);
    }
    for (InstanceRecord& instance : instanceList)
        visitor.visitInstance(instance);
    for (ProcessRecord& process : processList)
        visitor.visitProcess(process);
    visitor.leaveSystem(*this);
}

} // namespace ZELK
