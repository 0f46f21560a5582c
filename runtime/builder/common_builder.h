#ifndef RUNTIME_BUILDER_COMMON_BUILDER_H
#define RUNTIME_BUILDER_COMMON_BUILDER_H

#include "foundation/object.h"
#include "runtime/compiler/program.h"
#include "runtime/compiler/variable_table.h"
#include "runtime/expressions/constant.h"
#include "runtime/expressions/expression.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/state/system.h"

#include "modellang/constant_evaluator.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/source_position.h"
#include "modellang/system_records.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"
#include "modellang/valuation.h"

#include <cstdint>
#include <list>
#include <string>

class Compiler;
class VariableAccessCollector;

// Builds the runtime network of a parsed, type-checked model: the System with
// its processes, locations and edges, the Program holding all compiled code
// and the VariableTable binding every declared name; on the way it fills the
// process-wide clock, variable and channel tables, in declaration order
// (globals in frame order, each process where its symbol stands).
//
// The builder lives with the model checker: queries are compiled through it
// later (compileProperty), into the same program and against the same
// variable table, in the global scope.
//
// Failures. The builder's public operations refuse a model or query the
// verifier cannot handle with UnsupportedError (compiler refusals, values or
// ranges that cannot be computed, constants beyond the clock-constant window,
// the clock, location and variable limits; messages end with " at line %d"
// where source text is at fault; a declaration beyond the clock or variable
// limit is refused with a DeclarationRefusal, which names its path and
// position). Bug stays for internal faults. After a
// failed build the builder holds no system; the process-wide tables are left
// partly filled for the next activation to clear.
class CommonBuilder : public base::Object {
  public:
    // Keeps the model (not owned; it must outlive the builder), makes the
    // variable table and its root entry 0, a constant 0 without symbol.
    explicit CommonBuilder(ZELK::TimedAutomataSystem* model);
    ~CommonBuilder() override;
    CommonBuilder(const CommonBuilder&) = delete;
    CommonBuilder& operator=(const CommonBuilder&) = delete;

    // Builds the network once and answers it (also kept in the builder).
    SystemHandle build();
    // The formula of a type-checked query expression, resolved in the global
    // scope (process members as P.x); its code is appended to the program.
    TCTLExpressionHandle compileProperty(const ZELK::ExprNode& expression);
    // Whether some update may set a clock to a value other than 0 (edge
    // updates, functions they call, before- and after-update).
    bool hasNonZeroClockReset() const;

    ZELK::TimedAutomataSystem* getModel() const { return model; }
    const SystemHandle& getSystem() const { return system; }
    const ObjectHandle<VariableTable>& getVariableTable() const { return variableTable; }
    const ProgramHandle& getProgram() const { return program; }
    Variable* getRootVariable() const { return variableTable->at(0); }

    // The process-wide shared constant of the value (made on first use, kept
    // for the whole process): equal values give the same object.
    static ObjectHandle<Constant> makeConstant(int32_t value);
    // An integer literal gives the shared constant, anything else a program.
    static ExpressionHandle compileDataExpression(Compiler& compiler,
                                                  const ZELK::ExprNode& expression);
    // The clock conjuncts of a guard (the empty expression when none).
    static ZELK::ExprNode extractClockPart(const ZELK::ExprNode& guard);

    // The formula of a guard, invariant or query expression in the scope.
    TCTLExpressionHandle buildClockExpression(Variable* scope,
                                              const ZELK::ConstantEvaluator& evaluator,
                                              Compiler& compiler, const ZELK::ExprNode& expression);

  private:
    // Walking declarations (the build's step 5 and every process frame).
    void buildDeclarations(Variable* parent, const ZELK::Valuation& mapping,
                           const ZELK::ConstantEvaluator& evaluator, Compiler& compiler,
                           Process* process, const std::string& prefix,
                           const ZELK::ScopeFrame& frame);
    void buildVariables(Variable* parent, const ZELK::ConstantEvaluator& evaluator,
                        const std::string& name, const ZELK::TypeRef& type,
                        const ZELK::SymbolRef& symbol);
    void buildReferenceParameter(Variable* parent, const ZELK::ConstantEvaluator& evaluator,
                                 const ZELK::SymbolRef& parameter, const ZELK::ExprNode& argument);
    Variable* resolveVariable(Variable* scope, const ZELK::ConstantEvaluator& evaluator,
                              const ZELK::ExprNode& expression);
    void buildProgressMeasures(const std::list<ZELK::ProgressRecord>& measures, Compiler& compiler);
    static int countLocations(const ZELK::TimedAutomataSystem& model);
    void refuseOversizedArray(const ZELK::ConstantEvaluator& evaluator,
                              const ZELK::SymbolRef& symbol);
    void refuseOversizedLocals(const ZELK::ConstantEvaluator& evaluator,
                               const ZELK::FunctionRecord& function);
    // Where a refused declaration stands: the XML path of the declarations
    // (or parameters) of the template being built, "/nta/declaration" for
    // the globals, and the span of the declaration's array size, else of its
    // initialiser, else none.
    std::string declarationPath(const ZELK::SymbolRef& symbol) const;
    ZELK::SourcePosition declarationPosition(const ZELK::SymbolRef& symbol,
                                             const ZELK::ExprNode& init) const;
    ZELK::SourcePosition declarationPosition(const ZELK::SymbolRef& symbol) const;

    // Processes, locations, edges.
    void buildProcess(Variable* parent, const ZELK::ProcessRecord& record);
    void buildLocations(Variable* parent, const ZELK::ConstantEvaluator& evaluator,
                        Compiler& compiler, Process* process, const ZELK::LocationRecord& record);
    EdgeHandle buildEdge(Variable* scope, const ZELK::ConstantEvaluator& evaluator,
                         Compiler& compiler, const VariableAccessCollector& collector,
                         Process* process, const ZELK::EdgeRecord& record, int number);
    void buildSynchronisation(Edge& edge, Compiler& compiler,
                              const VariableAccessCollector& collector, const ZELK::ExprNode& sync);

    // Clock formulas.
    TCTLExpressionHandle normaliseClockConstraint(Variable* scope,
                                                  const ZELK::ConstantEvaluator& evaluator,
                                                  Compiler& compiler,
                                                  const ZELK::ExprNode& comparison);
    TCTLExpressionHandle deadlockFormula(const ZELK::ExprNode& atom);

    SystemHandle runBuild();

    ZELK::TimedAutomataSystem* model;
    // The template whose process frame is being built; null for the globals.
    const ZELK::TemplateRecord* declaringTemplate = nullptr;
    SystemHandle system;
    ObjectHandle<VariableTable> variableTable;
    ProgramHandle program;
};

using CommonBuilderHandle = ObjectHandle<CommonBuilder>;

#endif
