#ifndef MODELLANG_TYPE_CHECKER_H
#define MODELLANG_TYPE_CHECKER_H

#include "modellang/binding_depth.h"
#include "modellang/constant_evaluator.h"
#include "modellang/context_visitor.h"
#include "modellang/declarations.h"
#include "modellang/error_collector.h"
#include "modellang/expr.h"
#include "modellang/initialiser_exception.h"
#include "modellang/scope_frame.h"
#include "modellang/statement.h"
#include "modellang/statement_visitor.h"
#include "modellang/symbol.h"
#include "modellang/system_visitor.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"

namespace ZELK {

// The symbols whose values persist in the model's state: non-constant
// variables of the global and template declarations, and template parameters
// that are references or not constant.
class PersistentVariables : public SystemVisitor {
  public:
    void visitVariable(VariableRecord& variable) override;
    void leaveTemplate(TemplateRecord& templ) override;

    const SymbolSet& getVariables() const { return variables; }

  private:
    SymbolSet variables;
};

// Checks a parsed system: types every expression it meets, normalises
// initialisers, keeps the constant valuation up to date and records the
// change sets of functions. Every fault goes to the error collector; the
// checker never stops at a fault and never throws to its caller.
class TypeChecker : public ContextVisitor, public StatementVisitor {
  public:
    TypeChecker(TimedAutomataSystem* system, ErrorCollector* errors);
    ~TypeChecker() override;

    TypeChecker(const TypeChecker&) = delete;
    TypeChecker& operator=(const TypeChecker&) = delete;

    // Passes over the system, called by its traversal.
    void enterSystem(TimedAutomataSystem& system) override;
    void visitVariable(VariableRecord& variable) override;
    void visitLocation(LocationRecord& location) override;
    void visitEdge(EdgeRecord& edge) override;
    void visitInstance(InstanceRecord& instance) override;
    void visitFunction(FunctionRecord& function) override;

    // Checks one query expression; faults carry an empty path.
    virtual void checkPropertyExpression(ExprNode property);

    // Statement checks of function bodies.
    int visitEmptyStatement(EmptyStatement* statement) override;
    int visitExprStatement(ExprStatement* statement) override;
    int visitForStatement(ForStatement* statement) override;
    int visitIterationStatement(IterationStatement* statement) override;
    int visitWhileStatement(WhileStatement* statement) override;
    int visitDoWhileStatement(DoWhileStatement* statement) override;
    int visitBlockStatement(BlockStatement* statement) override;
    int visitSwitchStatement(SwitchStatement* statement) override;
    int visitCaseStatement(CaseStatement* statement) override;
    int visitDefaultStatement(DefaultStatement* statement) override;
    int visitIfStatement(IfStatement* statement) override;
    int visitBreakStatement(BreakStatement* statement) override;
    int visitContinueStatement(ContinueStatement* statement) override;
    int visitReturnStatement(ReturnStatement* statement) override;

    // Classification by the base of the annotated type. An empty expression
    // or one without type answers false, except that the empty expression
    // is an invariant (and so a guard and a constraint).
    bool hasVoidType(const ExprNode& expr) const;
    bool hasIntegerType(const ExprNode& expr) const;
    bool hasClockType(const ExprNode& expr) const;
    bool hasRecordType(const ExprNode& expr) const;
    bool hasDiffType(const ExprNode& expr) const;
    bool isInvariantExpression(const ExprNode& expr) const;
    bool isGuardExpression(const ExprNode& expr) const;
    bool isConstraintExpression(const ExprNode& expr) const;

    // Expression typing.
    TypeRef binaryResultType(const ExprNode& left, int kind, const ExprNode& right) const;
    bool checkExpression(ExprNode expr);
    bool areEquivalentTypes(const TypeRef& first, const TypeRef& second) const;
    bool isAssignmentCompatible(const TypeRef& target, const TypeRef& value) const;
    void checkCallArguments(ExprNode call);
    bool isSideEffectFree(const ExprNode& expr) const;
    bool isLValue(const ExprNode& expr) const;
    bool isFixedLValue(const ExprNode& expr) const;
    void checkSingleExpression(ExprNode expr);
    ExprNode makeConstantExpression(int value) const;

    // Initialisers and parameters.
    void checkVariableInitialiser(VariableRecord& variable);
    ExprNode checkInitialiser(const TypeRef& type, const ExprNode& init);
    void checkParameterCompatibility(ConstantEvaluator& evaluator, TypeRef parameter,
                                     const ExprNode& argument);
    int channelClass(const TypeRef& channel) const;

    // Declarations.
    void checkIntegerConstant(const ExprNode& expr);
    void checkType(const TypeRef& type, bool inRecord);
    void checkVariable(VariableRecord& variable);

    // Expressions of function bodies; called after checkExpression accepted them.
    void checkCondition(const ExprNode& expr);
    void checkFunctionExpression(const ExprNode& expr);

    const PersistentVariables& getPersistentVariables() const { return persistentVariables; }

  protected:
    TimedAutomataSystem* system;
    PersistentVariables persistentVariables;

  private:
    // Whether the expression is not empty and its type has the base.
    static bool exprBaseIs(const ExprNode& expr, BaseType base);
    // The annotated type; null for the empty expression.
    static TypeRef typeOf(const ExprNode& expr);
    // Whether the type is not null and has one of the prefix bits.
    static bool hasPrefix(const TypeRef& type, int bits) {
        return !type.isNull() && type.hasAnyPrefix(bits);
    }

    bool checkOperator(ExprNode& expr);
    bool checkIndex(ExprNode& expr);
    bool checkIntegerOperation(ExprNode& expr, bool recordsComparable);
    bool checkAssignableTarget(ExprNode& expr, const ExprNode& target);
    void checkIntegerRange(const TypeRef& type, bool inRecord);
    void checkArrayType(const TypeRef& type, bool inRecord);
    void checkSynchronisation(EdgeRecord& edge);
    void checkAssignment(EdgeRecord& edge);
    void checkInstanceArgument(ConstantEvaluator& evaluator, const SymbolRef& parameter,
                               const ExprNode& argument);
    void checkLocalDeclarations(BlockStatement* block);
    void checkStatementExpression(const ExprNode& expr);
    void checkConditionExpression(const ExprNode& expr);
    void visitNested(Statement* statement);
    void fillChangeSets();
    void bindConstant(VariableRecord& variable);
    ExprNode checkArrayInitialiser(const TypeRef& type, const ExprNode& init);
    ExprNode checkIntegerInitialiser(const TypeRef& type, const ExprNode& init);
    ExprNode checkRecordInitialiser(const TypeRef& type, const ExprNode& init);
    void checkIntegerArgument(ConstantEvaluator& evaluator, const TypeRef& parameter,
                              const TypeRef& argumentType, const ExprNode& argument,
                              bool isReference, bool isConstant, bool isVariable);

    // The expanded depth of each constant bound in the system's valuation.
    BindingDepths constantDepths;
};

} // namespace ZELK

#endif
