/*
 * Builds the runtime network of a parsed model and compiles queries against it. Failures the model
 * can cause are turned into UnsupportedError by refusingFailures. build wraps runBuild and drops
 * the partly made system when anything fails. runBuild makes the System and Program, then compiles
 * the global declarations, progress measures, initialiser and before- and after-update, in that
 * order, with one evaluator and compiler over the model's constant valuation. compileProperty
 * needs that program and appends each query's code to it, and integer literals share constants
 * from a process-wide cache.
 */
#include "runtime/builder/common_builder.h"

#include "runtime/builder/clock_formula_limits.h"
#include "runtime/builder/clock_formula_reset.h"
#include "runtime/compiler/compiler.h"
#include "runtime/model/exceptions.h"

#include "modellang/exceptions.h"

#include <map>
#include <utility>

namespace {

// Failures that type-checked input can reach become refusals of the model or
// query; Bug (internal faults) and UnsupportedError pass unchanged.
template <class Step>
auto refusingFailures(Step&& step) -> decltype(step()) {
    // Only these three kinds are converted. RuntimeError keeps its message, while the two
    // evaluator exceptions get fixed messages without a line. Every other exception leaves this
    // function untouched.
    try {
        return step();
    } catch (const RuntimeError& e) {
        throw UnsupportedError("%s", e.what());
    } catch (const ZELK::UndefinedRangeException&) {
        throw UnsupportedError("Cannot compute the range of an expression of the model");
    } catch (const ZELK::InterpreterException&) {
        throw UnsupportedError("Cannot compute the value of a constant expression of the model");
    }
}

// The shared constants; made on first use and never destroyed, so they
// outlive every builder and every formula that holds one.
std::map<int32_t, ObjectHandle<Constant>>& constantCache() {
    // Allocated on the heap and never deleted, so no static destructor runs for the map at exit.
    static auto* cache = new std::map<int32_t, ObjectHandle<Constant>>();
    return *cache;
}

} // namespace

CommonBuilder::CommonBuilder(ZELK::TimedAutomataSystem* parsed)
    : model(parsed), variableTable(new VariableTable()) {
    // This must be the first entry added, because getRootVariable reads index 0 of the table.
    variableTable->addConstant(nullptr, ZELK::SymbolRef(), 0);
}

CommonBuilder::~CommonBuilder() = default;

SystemHandle CommonBuilder::build() {
    try {
        // refusingFailures converts first; the outer catch then sees every exception, converted or
        // not.
        return refusingFailures([this] { return runBuild(); });
    } catch (...) {
        // A failed build leaves no system, but the program and variable table keep whatever was
        // added before the failure.
        system.drop();
        throw;
    }
}

SystemHandle CommonBuilder::runBuild() {
    const int processCount = static_cast<int>(model->processes().size());
    system = SystemHandle(new System(processCount, countLocations(*model)));
    program = ProgramHandle(new Program(variableTable));
    ZELK::ConstantEvaluator evaluator(model->constantValuation());
    // The compiler borrows this evaluator by pointer, so both must stay local to this call.
    Compiler compiler(program, variableTable, &evaluator, getRootVariable());
    const ZELK::declarations_t& globals = model->globalDeclarations();
    // Globals are declared under the root with an empty mapping, no process and an empty prefix.
    buildDeclarations(getRootVariable(), ZELK::Valuation(), evaluator, compiler, nullptr, "",
                      globals.frame);
    buildProgressMeasures(globals.progress, compiler);
    system->setInitialiser(compiler.compileInitialisers(globals.frame));
    const ZELK::ExprNode before = model->beforeUpdate();
    if (!before.isEmpty()) {
        // Each non-empty update is checked for oversized clock assignments before it is compiled;
        // an empty one is skipped entirely.
        refuseLargeClockAssignments(evaluator, before);
        system->addBeforeUpdate(compiler.compileUpdate(before));
    }
    const ZELK::ExprNode after = model->afterUpdate();
    if (!after.isEmpty()) {
        refuseLargeClockAssignments(evaluator, after);
        system->addAfterUpdate(compiler.compileUpdate(after));
    }
    return system;
}

TCTLExpressionHandle CommonBuilder::compileProperty(const ZELK::ExprNode& expression) {
    // program is set only in runBuild, so a null handle here means build was never called.
    if (program.isNull()) {
        throw Bug("A query is compiled before the model is built");
    }
    return refusingFailures([&] {
        // Each query gets a fresh evaluator and compiler, but the shared program and table, so its
        // code is appended after the model's.
        ZELK::ConstantEvaluator evaluator(model->constantValuation());
        Compiler compiler(program, variableTable, &evaluator, getRootVariable());
        return buildClockExpression(getRootVariable(), evaluator, compiler, expression);
    });
}

bool CommonBuilder::hasNonZeroClockReset() const {
    return modelHasNonZeroClockReset(*model);
}

ObjectHandle<Constant> CommonBuilder::makeConstant(int32_t value) {
    // operator[] inserts a null handle for a new value, which the next lines fill. For example,
    // makeConstant(5) called twice answers the same object.
    ObjectHandle<Constant>& entry = constantCache()[value];
    if (entry.isNull()) {
        entry = ObjectHandle<Constant>(new Constant(value));
    }
    return entry;
}

ExpressionHandle CommonBuilder::compileDataExpression(Compiler& compiler,
                                                      const ZELK::ExprNode& expression) {
    // Only integer literal nodes take the shared constant; a constant expression such as 2+3 is
    // still compiled into program code.
    if (expression.getKind() == ZELK::EXPR_CONST) {
        return makeConstant(expression.getValue());
    }
    return compiler.compileValue(expression);
}
