// Statements of function bodies. Every statement leaves the stack as it
// found it (a return hands its value to the caller).
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/source_line.h"
#include "runtime/model/exceptions.h"

#include <cassert>

// Compiles one statement and, in debug builds, asserts that the compile-time stack depth is back
// where it started. A null statement, such as an absent body or else branch, compiles to nothing.
void Compiler::visitNested(ZELK::Statement* statement) {
    if (statement == nullptr) {
        return;
    }
    const int before = depth;
    statement->accept(this);
    assert(depth == before && "a statement leaves the stack as it found it");
    (void)before;
}

int Compiler::visitEmptyStatement(ZELK::EmptyStatement*) {
    return 0;
}

int Compiler::visitExprStatement(ZELK::ExprStatement* statement) {
    if (statement->expr.isEmpty()) {
        return 0;
    }
    // The line instruction comes first so a failure inside the expression reports this statement's
    // line. The pop drops the one value the expression leaves.
    emitLine(statement->expr);
    emitExpression(statement->expr);
    op(OP_POP);
    return 0;
}

int Compiler::visitForStatement(ZELK::ForStatement* statement) {
    // Init and step run only for their effects, so each value is popped. Without a condition, exit
    // stays -1 and no exit jump is emitted.
    if (!statement->init.isEmpty()) {
        emitLine(statement->init);
        emitExpression(statement->init);
        op(OP_POP);
    }
    const int32_t loop = getPosition();
    int32_t exit = -1;
    if (!statement->cond.isEmpty()) {
        emitLine(statement->cond);
        emitValue(statement->cond);
        // The target is not known yet; it is patched to the word after the back jump once body and
        // step are emitted.
        exit = jumpForward(OP_JMPZ);
    }
    visitNested(statement->body.get());
    if (!statement->step.isEmpty()) {
        emitLine(statement->step);
        emitExpression(statement->step);
        op(OP_POP);
    }
    op(OP_JMP, loop);
    if (exit >= 0) {
        patch(exit, getPosition());
    }
    return 0;
}

// for (v : T) body, with v's index on the stack below the body's own work:
//   v := lo; push v; L: body; loadvar; push -hi; plus; jmpz X;
//   push v; push 1; increment; jmp L; X:
int Compiler::visitIterationStatement(ZELK::IterationStatement* statement) {
    const ZELK::TypeRef type = statement->symbol.getType();
    if (!type.hasBase(ZELK::BASE_INT)) {
        throw UnsupportedError(
            "Compiler::visitIterationStatement(): Iterations only supported for INTs at this "
            "moment!");
    }
    const ZELK::IntRange range = evaluateRange(type);
    // An empty range emits nothing, not even the variable or its initial assignment.
    if (range.upper < range.lower) {
        return 0;
    }
    Variable* variable =
        declareVariable(scope, type, statement->symbol.getName(), statement->symbol);
    emitAssignment(variable, type, type.getRangeBounds().first);
    const int outside = depth;
    // This index stays under the body for every round: loadvar turns it into the value, and
    // increment, which leaves its variable, puts it back before the jump.
    op(OP_PUSH, variable->getIndex());
    const int32_t loop = getPosition();
    visitNested(statement->body.get());
    op(OP_LOADVAR);
    // Upper is negated in unsigned arithmetic so it wraps instead of overflowing, and plus gives 0
    // exactly when the value equals upper. With range 0..2 the body runs for 0, 1 and 2, and the
    // test after round 2 exits before any increment past the bound.
    op(OP_PUSH, static_cast<int32_t>(0u - static_cast<uint32_t>(range.upper)));
    op(OP_PLUS);
    const int32_t exit = jumpForward(OP_JMPZ);
    op(OP_PUSH, variable->getIndex());
    op(OP_PUSH, 1);
    op(OP_INCREMENT);
    op(OP_JMP, loop);
    patch(exit, getPosition());
    depth = outside; // the exit path consumed the index
    return 0;
}

int Compiler::visitWhileStatement(ZELK::WhileStatement* statement) {
    const int32_t loop = getPosition();
    emitLine(statement->cond);
    emitValue(statement->cond);
    // The condition is tested before every round, so a false first test skips the body; jmpz pops
    // it on both paths.
    const int32_t exit = jumpForward(OP_JMPZ);
    visitNested(statement->body.get());
    op(OP_JMP, loop);
    patch(exit, getPosition());
    return 0;
}

int Compiler::visitDoWhileStatement(ZELK::DoWhileStatement* statement) {
    const int32_t loop = getPosition();
    visitNested(statement->body.get());
    emitLine(statement->cond);
    emitValue(statement->cond);
    // not turns a true condition into 0, so jmpz jumps back while the condition holds and falls
    // through once it is false.
    op(OP_NOT);
    op(OP_JMPZ, loop);
    return 0;
}

int Compiler::visitBlockStatement(ZELK::BlockStatement* statement) {
    declareBlock(statement->frame);
    for (auto& nested : *statement) {
        visitNested(nested.get());
    }
    return 0;
}

int Compiler::visitIfStatement(ZELK::IfStatement* statement) {
    emitLine(statement->cond);
    emitValue(statement->cond);
    // Without an else, the false path lands just past the then branch. With one, a jmp after the
    // then branch skips the else, and toElse lands after that jmp.
    const int32_t toElse = jumpForward(OP_JMPZ);
    visitNested(statement->thenStatement.get());
    if (statement->elseStatement == nullptr) {
        patch(toElse, getPosition());
        return 0;
    }
    const int32_t toEnd = jumpForward(OP_JMP);
    patch(toElse, getPosition());
    visitNested(statement->elseStatement.get());
    patch(toEnd, getPosition());
    return 0;
}

int Compiler::visitReturnStatement(ZELK::ReturnStatement* statement) {
    if (statement->value.isEmpty()) {
        // A bare return still pushes 0, so return always finds a value to hand over.
        op(OP_PUSH, 0);
    } else {
        emitLine(statement->value);
        emitValue(statement->value);
        if (returnsBool) {
            // An int returned as a boolean is 0 or 1, as a stored one is.
            emitNormalisedBool();
        }
    }
    op(OP_RETURN);
    return 0;
}

int Compiler::visitSwitchStatement(ZELK::SwitchStatement* statement) {
    throw UnsupportedError("Not implemented at line %d", sourceLine(statement->cond));
}

int Compiler::visitCaseStatement(ZELK::CaseStatement* statement) {
    throw UnsupportedError("Not implemented at line %d", sourceLine(statement->cond));
}

int Compiler::visitDefaultStatement(ZELK::DefaultStatement*) {
    throw UnsupportedError("Not implemented");
}

int Compiler::visitBreakStatement(ZELK::BreakStatement*) {
    throw UnsupportedError("Not implemented");
}

int Compiler::visitContinueStatement(ZELK::ContinueStatement*) {
    throw UnsupportedError("Not implemented");
}
