#ifndef MODELLANG_TIMED_AUTOMATA_SYSTEM_H
#define MODELLANG_TIMED_AUTOMATA_SYSTEM_H

#include "modellang/declarations.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/symbol.h"
#include "modellang/system_records.h"
#include "modellang/system_visitor.h"
#include "modellang/type.h"
#include "modellang/valuation.h"

#include <list>
#include <string>

namespace ZELK {

// The parsed model. Its records live in lists that only grow and keep their
// addresses; symbols' user data point into them.
class TimedAutomataSystem {
  public:
    // An empty model: the global scope holds "bool", "int", "chan", "clock",
    // "void" and the clock "t(0)".
    TimedAutomataSystem();
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;
    virtual ~TimedAutomataSystem();

    // Adds a variable to the declarations (global or template); a constant
    // is also bound to its initialiser. Throws TypeException
    // "Duplicate definition of identifier %s" after adding a repeated name.
    VariableRecord* defineVariable(declarations_t& declarations, TypeRef type,
                                   const std::string& name, ExprNode init);
    // Adds a local variable of a function to the given scope.
    VariableRecord* defineLocalVariable(FunctionRecord& function, ScopeFrame scope, TypeRef type,
                                        const std::string& name, ExprNode init);
    ProgressRecord* defineProgressMeasure(declarations_t& declarations, ExprNode guard,
                                          ExprNode measure);
    TemplateRecord* defineTemplate(const std::string& name, ScopeFrame parameters);
    InstanceRecord* defineInstance(const std::string& name, TemplateRecord* templ);
    // Makes the process that the system line names; replaces the symbol by
    // the process symbol. Throws TypeException "Invalid use of parameterised
    // template: %s" or "Not a template: %s" before adding anything.
    ProcessRecord* defineProcess(SymbolRef& symbol);

    // Walks the system in a fixed order (see SystemVisitor).
    void accept(SystemVisitor& visitor);

    std::list<ProcessRecord>& processes() { return processList; }
    const std::list<ProcessRecord>& processes() const { return processList; }
    std::list<TemplateRecord>& templates() { return templateList; }
    const std::list<TemplateRecord>& templates() const { return templateList; }
    std::list<InstanceRecord>& instances() { return instanceList; }
    const std::list<InstanceRecord>& instances() const { return instanceList; }
    declarations_t& globalDeclarations() { return globals; }
    const declarations_t& globalDeclarations() const { return globals; }
    Valuation& constantValuation() { return constantValues; }
    const Valuation& constantValuation() const { return constantValues; }
    const SymbolSet& constantSymbols() const { return constants; }

    void assignBeforeUpdate(ExprNode expr) { beforeUpdateExpr = expr; }
    void assignAfterUpdate(ExprNode expr) { afterUpdateExpr = expr; }
    ExprNode beforeUpdate() const { return beforeUpdateExpr; }
    ExprNode afterUpdate() const { return afterUpdateExpr; }

  private:
    VariableRecord* addVariable(std::list<VariableRecord>& list, ScopeFrame& scope, TypeRef type,
                                const std::string& name);

    std::list<TemplateRecord> templateList;
    std::list<InstanceRecord> instanceList;
    std::list<ProcessRecord> processList;
    SymbolSet constants;
    Valuation constantValues;
    declarations_t globals;
    ExprNode beforeUpdateExpr;
    ExprNode afterUpdateExpr;
};

} // namespace ZELK

#endif
