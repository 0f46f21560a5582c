#ifndef RUNTIME_COMPILER_COMPILER_H
#define RUNTIME_COMPILER_COMPILER_H

#include "modellang/constant_evaluator.h"
#include "modellang/declarations.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/statement.h"
#include "modellang/statement_visitor.h"
#include "modellang/symbol.h"
#include "modellang/type.h"
#include "modellang/valuation.h"
#include "runtime/compiler/opcode.h"
#include "runtime/compiler/program.h"
#include "runtime/compiler/program_expression.h"
#include "runtime/compiler/variable.h"
#include "runtime/compiler/variable_table.h"

#include <cstdint>
#include <string>

// Translates typed expression trees, function bodies and declarations of the
// model language into code of the program's stack machine, appending to the
// shared Program and adding entries (locals, parameters, temporaries) to its
// VariableTable. Code once emitted is never moved; jumps are patched by index.
//
// Result convention: the code of an expression leaves exactly one word on the
// stack, a variable index (emitExpression answers true) or a value.
//
// Child order of the variable tree is part of the interface: compileFunction
// adds exactly one child (the function's entry) to the scope; a function
// entry's children 0..n-1 are its parameters, its locals and iteration
// variables follow; temporaries of calls hang under no parent.
//
// Stack need: the compiler models the stack height of the code it emits
// (each instruction's effect, checked in debug builds) and keeps the highest
// it reaches. A call adds the callee's need, recorded in the program when the
// function was compiled; recursion is refused, so every callee is compiled
// before its callers and each function's need is computed once. Finishing an
// entry makes the program's stack hold what the entry needs, or refuses it
// when that is more than the program's stack limit.
//
// Failures: UnsupportedError for every construct the compiler refuses (the
// message ends in " at line %d" where source text is at fault), Bug for
// internal faults. Code emitted before a failure stays and is never used.
class Compiler : public ZELK::StatementVisitor {
  public:
    // The terms of a clock comparison brought into the form x_i - x_j ~ c.
    struct ClockSum {
        ZELK::ExprNode i; // clock with a plus sign, empty for the reference clock
        ZELK::ExprNode j; // clock with a minus sign, empty for the reference clock
        ZELK::ExprNode c; // the integer sum, empty for 0
    };

    // program and variables are held; the evaluator (array sizes and integer
    // ranges of declarations) and the scope (where identifiers are resolved
    // from; the table's root for global code) are borrowed.
    Compiler(ProgramHandle program, ObjectHandle<VariableTable> variables,
             ZELK::ConstantEvaluator* evaluator, Variable* scope);

    // Primitives.
    Compiler& emit(int32_t word); // appends a word
    int32_t reserve(int32_t n);   // appends n zero words, answers the first index
    void patch(int32_t index, int32_t word);
    int32_t getPosition() const; // the index the next word gets

    Variable* getScope() const { return scope; }
    void setScope(Variable* newScope) { scope = newScope; }
    ZELK::ConstantEvaluator* getEvaluator() const { return evaluator; }
    const ProgramHandle& getProgram() const { return program; }
    const ObjectHandle<VariableTable>& getVariables() const { return variables; }

    // Expressions.
    bool emitExpression(const ZELK::ExprNode& expression); // true: a variable index is left
    void emitReference(const ZELK::ExprNode& expression);  // the expression denotes a variable
    void emitValue(const ZELK::ExprNode& expression);      // always leaves a value
    // The four operands of cexpr and cexpr: 1 when the zone meets x_i - x_j ~ bound
    // (negated bound when negate; < when strict, else <=).
    void emitClockConstraint(const ZELK::ExprNode& i, const ZELK::ExprNode& j, bool negate,
                             const ZELK::ExprNode& bound, bool strict);
    void splitClockSum(ClockSum& sum, const ZELK::ExprNode& expression, bool negated);

    // Entry points: line, the code, halt, wrapped as an expression. Each
    // makes the program's stack hold what the entry needs (see above); beyond
    // the program's stack limit it is refused with "Not supported: ... at line
    // %d", naming the line where the deepest point is reached.
    ProgramExpressionHandle compileUpdate(const ZELK::ExprNode& expression);
    ProgramExpressionHandle compileValue(const ZELK::ExprNode& expression);
    ProgramExpressionHandle compileReference(const ZELK::ExprNode& expression);

    // Compiles the body in line; answers the function's entry (a constant
    // holding its entry word), a new child of the scope. Functions whose
    // return type is not int, bool or void are refused.
    Variable* compileFunction(ZELK::FunctionRecord& function);
    // The initialiser program of the declarations of the frame, from the
    // current scope (processes are entered where their symbol stands).
    ProgramExpressionHandle compileInitialisers(const ZELK::ScopeFrame& frame);

    // Declarations (locals, parameters, temporaries).
    Variable* declareVariable(Variable* parent, const ZELK::TypeRef& type, const std::string& name,
                              const ZELK::SymbolRef& symbol);
    // entry := expression, where the entry has the type (booleans are stored
    // as 0 or 1; initialiser lists go element by element).
    void emitAssignment(Variable* entry, const ZELK::TypeRef& type,
                        const ZELK::ExprNode& expression);
    void emitDefaultInitialiser(Variable* entry, const ZELK::TypeRef& type);
    void compileFrameInitialisers(const ZELK::ScopeFrame& frame, const ZELK::Valuation& mapping);

    // Statements of function bodies; each answers 0.
    int visitEmptyStatement(ZELK::EmptyStatement* statement) override;
    int visitExprStatement(ZELK::ExprStatement* statement) override;
    int visitForStatement(ZELK::ForStatement* statement) override;
    int visitIterationStatement(ZELK::IterationStatement* statement) override;
    int visitWhileStatement(ZELK::WhileStatement* statement) override;
    int visitDoWhileStatement(ZELK::DoWhileStatement* statement) override;
    int visitBlockStatement(ZELK::BlockStatement* statement) override;
    int visitSwitchStatement(ZELK::SwitchStatement* statement) override;
    int visitCaseStatement(ZELK::CaseStatement* statement) override;
    int visitDefaultStatement(ZELK::DefaultStatement* statement) override;
    int visitIfStatement(ZELK::IfStatement* statement) override;
    int visitBreakStatement(ZELK::BreakStatement* statement) override;
    int visitContinueStatement(ZELK::ContinueStatement* statement) override;
    int visitReturnStatement(ZELK::ReturnStatement* statement) override;

  private:
    // Emission with the modelled stack height (checked in debug builds).
    void op(Opcode code);
    void op(Opcode code, int32_t operand);
    int32_t jumpForward(Opcode code); // emits a jump, answers its operand's index
    void emitLine(const ZELK::ExprNode& expression);
    void emitNormalisedBool();
    ProgramExpressionHandle finishEntry(int32_t entry);

    bool emitAssignOperator(const ZELK::ExprNode& expression);
    bool emitCompoundAssignment(const ZELK::ExprNode& expression, Opcode code);
    bool emitIncrementOperator(const ZELK::ExprNode& expression);
    bool emitConditional(const ZELK::ExprNode& expression);
    void emitCall(const ZELK::ExprNode& expression);
    int32_t callNeed(const ZELK::ExprNode& function) const; // the callee's need
    void emitStagedArguments(const ZELK::ExprNode& call, const ZELK::ScopeFrame& parameters);
    void emitClockComparison(const ZELK::ExprNode& expression);
    bool emitIdentifier(const ZELK::ExprNode& expression);
    void visitNested(ZELK::Statement* statement);
    void declareBlock(const ZELK::ScopeFrame& frame);

    void noteHeight(int64_t height); // a height the code reaches
    void startNeed();                // a new entry or function body starts
    int32_t evaluateConstant(const ZELK::ExprNode& expression) const;
    ZELK::IntRange evaluateRange(const ZELK::TypeRef& type) const;

    ProgramHandle program;
    ObjectHandle<VariableTable> variables;
    Variable* scope;
    ZELK::ConstantEvaluator* evaluator;
    int32_t depth = 0;        // stack height the emitted code leaves, relative to its start
    int64_t peak = 0;         // highest stack height of the code since its start
    int32_t line = -1;        // the source line of the code being emitted
    int32_t peakLine = -1;    // the line where peak was reached
    bool returnsBool = false; // the function being compiled returns a boolean
};

#endif
