/*
 * Primitives and entry points of the compiler. Emission through op tracks the modelled stack
 * height (depth) and its highest point (peak, with the line where it was reached). Each compile
 * entry resets that model, emits a line marker and the code, and closes with halt in finishEntry.
 * finishEntry turns the peak into the words the entry needs, refuses it beyond the program's stack
 * limit, and hands the need to the program before wrapping the entry. Failures of constant
 * evaluation become UnsupportedError naming the expression and its line.
 */
#include "runtime/compiler/compiler.h"

#include "modellang/exceptions.h"
#include "runtime/compiler/source_line.h"
#include "runtime/model/exceptions.h"

#include <cassert>
#include <climits>

Compiler::Compiler(ProgramHandle code, ObjectHandle<VariableTable> table,
                   ZELK::ConstantEvaluator* constants, Variable* root)
    : program(std::move(code)), variables(std::move(table)), scope(root), evaluator(constants) {}

Compiler& Compiler::emit(int32_t word) {
    program->emit(word);
    return *this;
}

int32_t Compiler::reserve(int32_t n) {
    return program->reserve(n);
}

void Compiler::patch(int32_t index, int32_t word) {
    program->at(index) = word;
}

int32_t Compiler::getPosition() const {
    return program->size();
}

void Compiler::op(Opcode code) {
    // The check runs only in debug builds; the overload used must match the opcode's operand
    // count.
    assert(opcodeOperandCount(code) == 0 && "instruction without its operand");
    program->emit(code);
    depth += opcodeStackEffect(code);
    noteHeight(depth);
}

void Compiler::op(Opcode code, int32_t operand) {
    assert(opcodeOperandCount(code) == 1 && "operand for an instruction that takes none");
    program->emit(code);
    program->emit(operand);
    // Tracking the current line lets a later peak be reported at the line of the code that reaches
    // it.
    if (code == OP_LINE) {
        line = operand;
    }
    // OP_DATA's effect is its operand, so OP_DATA 3 raises depth by 3; every other opcode uses its
    // table effect.
    depth += code == OP_DATA ? operand : opcodeStackEffect(code);
    noteHeight(depth);
}

void Compiler::noteHeight(int64_t height) {
    // Only a strictly higher height moves the peak, so peakLine keeps the first line that reaches
    // a given height.
    if (height > peak) {
        peak = height;
        peakLine = line;
    }
}

void Compiler::startNeed() {
    // line is not reset here; callers set it first, so peakLine starts at the entry's own line.
    depth = 0;
    peak = 0;
    peakLine = line;
}

int32_t Compiler::jumpForward(Opcode code) {
    op(code, 0);
    // The zero operand is the last word emitted, so its index is position minus 1; it is later
    // patched with the jump target.
    return getPosition() - 1;
}

void Compiler::emitLine(const ZELK::ExprNode& expression) {
    op(OP_LINE, sourceLine(expression));
}

void Compiler::emitNormalisedBool() {
    op(OP_NOT);
    op(OP_NOT);
}

ProgramExpressionHandle Compiler::finishEntry(int32_t entry) {
    op(OP_HALT);
    // Slot 0 lies below the entry's first push.
    const int64_t need = peak + 1;
    const int32_t limit = program->getStackLimit();
    if (need > limit) {
        throw UnsupportedError(
            "Not supported: calls and expressions nested too deeply (a stack of more than %d "
            "words) at line %d",
            limit, peakLine);
    }
    program->reserveStack(static_cast<int32_t>(need));
    return ProgramExpressionHandle(new ProgramExpression(program, entry));
}

ProgramExpressionHandle Compiler::compileUpdate(const ZELK::ExprNode& expression) {
    const int32_t entry = getPosition();
    // Set before startNeed so that peakLine starts at this expression's line.
    line = sourceLine(expression);
    startNeed();
    emitLine(expression);
    emitExpression(expression);
    // The code must leave exactly one word before halt, which finishEntry emits after this check.
    assert(depth == 1 && "an entry leaves one word at halt");
    return finishEntry(entry);
}

ProgramExpressionHandle Compiler::compileValue(const ZELK::ExprNode& expression) {
    const int32_t entry = getPosition();
    line = sourceLine(expression);
    startNeed();
    emitLine(expression);
    // Unlike emitExpression in compileUpdate, emitValue never leaves a variable index.
    emitValue(expression);
    assert(depth == 1 && "an entry leaves one word at halt");
    return finishEntry(entry);
}

ProgramExpressionHandle Compiler::compileReference(const ZELK::ExprNode& expression) {
    const int32_t entry = getPosition();
    line = sourceLine(expression);
    startNeed();
    emitLine(expression);
    emitReference(expression);
    assert(depth == 1 && "an entry leaves one word at halt");
    return finishEntry(entry);
}

int32_t Compiler::evaluateConstant(const ZELK::ExprNode& expression) const {
    try {
        // Only interpreter failures are converted; anything else propagates unchanged.
        return evaluator->evaluate(expression);
    } catch (const ZELK::InterpreterException&) {
        throw UnsupportedError("Not supported: %s is not a constant at line %d",
                               expression.toString().c_str(), sourceLine(expression));
    }
}

ZELK::IntRange Compiler::evaluateRange(const ZELK::TypeRef& type) const {
    const auto bounds = type.getRangeBounds();
    // Only when both bounds are empty; a single empty bound is still passed to evaluateConstant.
    if (bounds.first.isEmpty() && bounds.second.isEmpty()) {
        // Constants are declared without a range: any 32-bit value.
        return ZELK::IntRange(INT_MIN, INT_MAX);
    }
    // The upper bound is evaluated first, so when both fail the error names the upper bound.
    const int32_t upper = evaluateConstant(bounds.second);
    const int32_t lower = evaluateConstant(bounds.first);
    return ZELK::IntRange(lower, upper);
}
