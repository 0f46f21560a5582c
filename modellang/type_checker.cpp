/*
 * Type-checks a parsed model by walking it as a SystemVisitor and reporting faults through
 * ContextVisitor. Before the walk, the constructor has PersistentVariables gather every
 * non-constant variable and every template parameter that is a reference or non-constant;
 * expressions that must be constant are refused when they depend on any of these. enterSystem
 * fills every function's change set before anything is checked, since side-effect tests read them.
 * Each visit sets a context, checks the expression, and only then runs the extra tests for its
 * kind. Constants are rebound after checking, so later ranges and sizes evaluate with them.
 */
#include "modellang/type_checker.h"

#include "modellang/collect_changes_visitor.h"
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/nesting_limits.h"

#include <cassert>

namespace ZELK {

namespace {

bool isConstantType(const TypeRef& type) {
    // A null type counts as not constant.
    return !type.isNull() && type.hasAnyPrefix(PREFIX_CONSTANT);
}

} // namespace

void PersistentVariables::visitVariable(VariableRecord& variable) {
    if (!isConstantType(variable.symbol.getType())) {
        variables.insert(variable.symbol);
    }
}

void PersistentVariables::leaveTemplate(TemplateRecord& templ) {
    // Parameters come from the template symbol's type when there is one, and otherwise from the
    // record's own parameter frame.
    TypeRef templateType = templ.symbol.isNull() ? TypeRef() : templ.symbol.getType();
    ScopeFrame parameters = templateType.isNull() ? templ.parameters : templateType.getParameters();
    for (int i = 0; !parameters.isNull() && i < parameters.symbolCount(); ++i) {
        SymbolRef parameter = parameters.symbolAt(i);
        TypeRef type = parameter.getType();
        bool reference = !type.isNull() && type.hasAnyPrefix(PREFIX_REFERENCE);
        // A reference parameter is recorded even when constant.
        if (reference || !isConstantType(type)) {
            variables.insert(parameter);
        }
    }
}

TypeChecker::TypeChecker(TimedAutomataSystem* system, ErrorCollector* errors)
    : ContextVisitor(errors), system(system), persistentVariables() {
    assert(system != nullptr);
    // Runs a full walk first, so the persistent set is complete before any expression is tested
    // against it.
    system->accept(persistentVariables);
    // No context is set yet, so faults of the update expressions carry an
    // empty path.
    checkExpression(system->beforeUpdate());
    checkExpression(system->afterUpdate());
}

TypeChecker::~TypeChecker() = default;

// The side-effect tests of initialisers, guards and arguments read the
// change sets of called functions, and global variables are checked before
// any function body is visited. So every change set is filled first, in
// definition order: a function can only call functions defined before it.
void TypeChecker::enterSystem(TimedAutomataSystem&) {
    fillChangeSets();
}

void TypeChecker::fillChangeSets() {
    auto collect = [](declarations_t& declarations) {
        // Functions without a body keep whatever change set they already have.
        for (FunctionRecord& function : declarations.functions) {
            if (function.body != nullptr) {
                CollectChangesVisitor collector(&function.changes);
                function.body->accept(&collector);
            }
        }
    };
    collect(system->globalDeclarations());
    for (TemplateRecord& templ : system->templates()) {
        collect(templ);
    }
}

void TypeChecker::checkIntegerConstant(const ExprNode& expr) {
    if (!checkExpression(expr)) {
        return;
    }
    // A failed check stops here, so neither of the tests below runs on it.
    if (!hasIntegerType(expr)) {
        reportError(expr, "Integer expression expected");
    } else if (expr.dependsOnAny(persistentVariables.getVariables())) {
        reportError(expr, "Constant expression expected");
    }
}

void TypeChecker::checkIntegerRange(const TypeRef& type, bool inRecord) {
    auto bounds = type.getRangeBounds();
    // An int without bounds has nothing to check.
    if (bounds.first.isEmpty()) {
        return;
    }
    // A bound that fails these checks is still evaluated below.
    checkIntegerConstant(bounds.first);
    checkIntegerConstant(bounds.second);
    ConstantEvaluator evaluator(system->constantValuation());
    // Example: int[3,1] evaluates to lower 3 and upper 1, so both bounds are reported.
    try {
        int lower = evaluator.evaluate(bounds.first);
        int upper = evaluator.evaluate(bounds.second);
        if (lower > upper) {
            reportError(bounds.first, "Invalid integer range");
            reportError(bounds.second, "Invalid integer range");
        }
    } catch (const InterpreterException&) {
        // An unevaluable bound is reported only inside a record; outside one it passes without a
        // report.
        if (inRecord) {
            reportError(bounds.first, "Parameterised types not allowed in records.");
            reportError(bounds.second, "Parameterised types not allowed in records.");
        }
    }
}

void TypeChecker::checkArrayType(const TypeRef& type, bool inRecord) {
    ExprNode size = type.getArraySize();
    checkIntegerConstant(size);
    checkType(type.getSubType(), inRecord);
    ConstantEvaluator evaluator(system->constantValuation());
    try {
        // A size of 0 or less is reported; a size that cannot be evaluated is treated like an
        // unevaluable range bound.
        if (evaluator.evaluate(size) < 1) {
            reportError(size, "Invalid array size");
        }
    } catch (const InterpreterException&) {
        if (inRecord) {
            reportError(size, "Parameterised types not allowed in records.");
        }
    }
}

void TypeChecker::checkType(const TypeRef& type, bool inRecord) {
    // Only integer, array and record types have parts to check; any other base passes.
    if (type.hasBase(BASE_INT)) {
        checkIntegerRange(type, inRecord);
    } else if (type.hasBase(BASE_ARRAY)) {
        checkArrayType(type, inRecord);
    } else if (type.hasBase(BASE_RECORD)) {
        ScopeFrame fields = type.getRecordFields();
        for (int i = 0; i < fields.symbolCount(); ++i) {
            // Fields are checked with inRecord set, and arrays inside a record pass the flag on to
            // their element type.
            checkType(fields.symbolAt(i).getType(), true);
        }
    }
}

void TypeChecker::checkVariable(VariableRecord& variable) {
    setDeclarationContext();
    checkType(variable.symbol.getType(), false);
    checkVariableInitialiser(variable);
}

void TypeChecker::visitVariable(VariableRecord& variable) {
    checkVariable(variable);
    if (hasPrefix(variable.symbol.getType(), PREFIX_CONSTANT)) {
        bindConstant(variable);
    }
}

// Later declarations evaluate their ranges and sizes with the checked
// initialisers of the constants before them. The evaluators then walk a chain
// of constants as one tree, so a chain deeper than an expression may be is
// refused and its binding (made when the constant was declared) removed.
void TypeChecker::bindConstant(VariableRecord& variable) {
    // constantDepths gives the stored depth of earlier constants, so each chain is measured once
    // and a constant using another adds to its depth.
    const int depth = expandedDepth(variable.init, constantDepths);
    if (depth > MAX_EXPRESSION_DEPTH) {
        reportError(variable.init, EXPRESSION_TOO_DEEP);
        // The constant stays declared and visited but can no longer be evaluated by later checks.
        system->constantValuation().erase(variable.symbol);
        return;
    }
    constantDepths[variable.symbol] = depth;
    // Overwrites the binding made at definition with the same initialiser.
    system->constantValuation()[variable.symbol] = variable.init;
}

void TypeChecker::visitLocation(LocationRecord& location) {
    ExprNode invariant = location.invariant;
    if (invariant.isEmpty()) {
        return;
    }
    setInvariantContext(location);
    if (!checkExpression(invariant)) {
        return;
    }
    // Both tests run, so one invariant can get two reports.
    if (!isInvariantExpression(invariant)) {
        reportError(invariant, "Invalid invariant expression");
    }
    if (!isSideEffectFree(invariant)) {
        reportError(invariant, "Invariant must be side effect free");
    }
}

void TypeChecker::checkSynchronisation(EdgeRecord& edge) {
    ExprNode sync = edge.sync;
    setSyncContext(edge);
    // An expression without a sub-expression has no channel to test.
    if (!checkExpression(sync) || sync.getSubCount() < 1) {
        return;
    }
    ExprNode channel = sync.subExpression(0);
    TypeRef type = channel.isEmpty() ? TypeRef() : channel.getType();
    // A non-empty guard that is not of integer type counts as a clock guard.
    bool clockGuard = !edge.guard.isEmpty() && !hasIntegerType(edge.guard);
    // The tests are exclusive: only the first fault found is reported.
    if (!type.hasBase(BASE_CHANNEL)) {
        reportError(channel, "Channel expected");
    } else if (!isSideEffectFree(sync)) {
        reportError(sync, "Synchronisation must be side effect free");
    } else if (type.hasAnyPrefix(PREFIX_URGENT) && clockGuard) {
        reportError(sync, "Clock guards are not allowed on urgent edges.");
    } else if (type.hasAnyPrefix(PREFIX_BROADCAST) && sync.getDirection() == 0 && clockGuard) {
        reportError(sync, "Clock guards are not allowed on broadcast receivers.");
    }
}

void TypeChecker::checkAssignment(EdgeRecord& edge) {
    ExprNode assign = edge.assign;
    setAssignmentContext(edge);
    // An edge without assignment label holds the constant 1 (or nothing
    // when it was made without the builder); neither is reported.
    if (assign.isEmpty() || !checkExpression(assign)) {
        return;
    }
    if (!hasIntegerType(assign) && !hasClockType(assign) && !hasRecordType(assign) &&
        !hasVoidType(assign)) {
        reportError(assign, "Invalid assignment expression");
    }
    // The constant 1 stands for a missing label, so it draws no warning.
    bool noLabel = assign.getKind() == EXPR_CONST && assign.getValue() == 1;
    if (!noLabel && isSideEffectFree(assign)) {
        reportWarning(assign, "Expression does not have any effect");
    }
}

void TypeChecker::visitEdge(EdgeRecord& edge) {
    ExprNode guard = edge.guard;
    setGuardContext(edge);
    if (checkExpression(guard)) {
        if (!isGuardExpression(guard)) {
            reportError(guard, "Invalid guard");
        } else if (!isSideEffectFree(guard)) {
            reportError(guard, "Guard must be side effect free");
        }
    }
    // An edge without a synchronisation skips that check and its context entirely.
    if (!edge.sync.isEmpty()) {
        checkSynchronisation(edge);
    }
    checkAssignment(edge);
    // Cleared so later reports do not carry this edge's context.
    setNoContext();
}

void TypeChecker::checkInstanceArgument(ConstantEvaluator& evaluator, const SymbolRef& parameter,
                                        const ExprNode& argument) {
    if (!checkExpression(argument)) {
        return;
    }
    if (!isSideEffectFree(argument)) {
        reportError(argument, "Argument must be side effect free");
        return;
    }
    TypeRef type = parameter.getType();
    bool isReference = hasPrefix(type, PREFIX_REFERENCE);
    bool isConstant = hasPrefix(type, PREFIX_CONSTANT);
    bool dependent = argument.dependsOnAny(persistentVariables.getVariables());
    // Example: a constant reference parameter with argument 5 goes straight to the compatibility
    // check; a plain reference needs a fixed l-value; a value parameter given a non-constant
    // global is refused.
    if (!(isReference && isConstant && !dependent)) {
        bool refused = isReference ? !isFixedLValue(argument) : dependent;
        if (refused) {
            reportError(argument, "Incompatible argument");
            return;
        }
    }
    checkParameterCompatibility(evaluator, type, argument);
}

void TypeChecker::visitInstance(InstanceRecord& instance) {
    ConstantEvaluator evaluator(system->constantValuation());
    // The arguments are evaluated with the instance's own parameter bindings added to the
    // constants.
    evaluator.extendValuation(instance.mapping);
    setInstantiationContext();
    // The mapping is ordered by symbol, so the reports come out in the same
    // order on every run.
    for (auto& [parameter, argument] : instance.mapping) {
        checkInstanceArgument(evaluator, parameter, argument);
    }
}

void TypeChecker::visitFunction(FunctionRecord& function) {
    setDeclarationContext();
    if (function.body != nullptr) {
        // The body is type-checked first, and its changes are then collected again into the set
        // filled at enterSystem.
        function.body->accept(this);
        CollectChangesVisitor collector(&function.changes);
        function.body->accept(&collector);
    }
    setNoContext();
}

void TypeChecker::checkPropertyExpression(ExprNode property) {
    setNoContext();
    if (!checkExpression(property)) {
        return;
    }
    if (!isSideEffectFree(property)) {
        reportError(property, "Property must be side effect free");
    }
    // A leads-to property must have a constraint on each side; any other property must be one as a
    // whole.
    bool constraint = property.getKind() == EXPR_LEADS_TO
                          ? isConstraintExpression(property.subExpression(0)) &&
                                isConstraintExpression(property.subExpression(1))
                          : isConstraintExpression(property);
    if (!constraint) {
        reportError(property, "Property must be a constraint");
    }
}

} // namespace ZELK
