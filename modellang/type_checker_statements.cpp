/*
 * Walks statement trees as a visitor, checking the types of each statement's expressions and
 * descending into nested statements; every visit answers 0. Each expression goes through
 * checkExpression first, and only if that succeeds is it held to the rule for its role: a
 * condition needs integer type, while a statement expression or a for loop's init and step need
 * integer, clock, record or void type. Blocks, including switch, case and default bodies, have
 * their local declarations checked before their statements are visited.
 */
#include "modellang/type_checker.h"

namespace ZELK {

void TypeChecker::checkCondition(const ExprNode& expr) {
    // An omitted condition (a for loop without one) is not looked at.
    if (!expr.isEmpty() && !hasIntegerType(expr)) {
        reportError(expr, "Boolean expected here");
    }
}

void TypeChecker::checkFunctionExpression(const ExprNode& expr) {
    // An omitted part of a for loop is not looked at.
    if (!expr.isEmpty() && !hasIntegerType(expr) && !hasClockType(expr) && !hasRecordType(expr) &&
        !hasVoidType(expr)) {
        reportError(expr, "Invalid expression in function");
    }
}

void TypeChecker::checkStatementExpression(const ExprNode& expr) {
    // Only an expression that checkExpression accepts is held to the role's rule, so a faulty
    // expression is not reported a second time.
    if (checkExpression(expr)) {
        checkFunctionExpression(expr);
    }
}

void TypeChecker::checkConditionExpression(const ExprNode& expr) {
    if (checkExpression(expr)) {
        checkCondition(expr);
    }
}

// Null bodies and branches, such as an absent else, are skipped.
void TypeChecker::visitNested(Statement* statement) {
    if (statement != nullptr) {
        statement->accept(this);
    }
}

void TypeChecker::checkLocalDeclarations(BlockStatement* block) {
    // The frame is taken by value; a null frame means the block declares nothing, so there is
    // nothing to check.
    ScopeFrame frame = block->frame;
    if (frame.isNull()) {
        return;
    }
    for (int i = 0; i < frame.symbolCount(); ++i) {
        SymbolRef symbol = frame.symbolAt(i);
        // Every symbol's type is checked, whether or not it has an initialiser.
        checkType(symbol.getType(), false);
        // Declared variables name their record in the function's locals;
        // parameters and type names name nothing.
        auto* variable = static_cast<VariableRecord*>(symbol.getUserData());
        if (variable == nullptr || variable->init.isEmpty()) {
            continue;
        }
        checkExpression(variable->init);
        try {
            // The initialiser is replaced by what checkInitialiser answers; if it throws, the
            // fault is reported at the expression the exception names and the initialiser is left
            // as it was.
            variable->init = checkInitialiser(symbol.getType(), variable->init);
        } catch (const InitialiserException& e) {
            reportError(e.expression, e.what());
        }
    }
}

int TypeChecker::visitEmptyStatement(EmptyStatement*) {
    return 0;
}

int TypeChecker::visitExprStatement(ExprStatement* statement) {
    checkStatementExpression(statement->expr);
    return 0;
}

int TypeChecker::visitForStatement(ForStatement* statement) {
    checkStatementExpression(statement->init);
    checkConditionExpression(statement->cond);
    checkStatementExpression(statement->step);
    visitNested(statement->body.get());
    return 0;
}

int TypeChecker::visitIterationStatement(IterationStatement* statement) {
    // The loop variable's declared type is checked before the body is visited.
    checkType(statement->symbol.getType(), false);
    visitNested(statement->body.get());
    return 0;
}

int TypeChecker::visitWhileStatement(WhileStatement* statement) {
    checkConditionExpression(statement->cond);
    visitNested(statement->body.get());
    return 0;
}

int TypeChecker::visitDoWhileStatement(DoWhileStatement* statement) {
    // The condition's faults are reported before those of the body.
    checkConditionExpression(statement->cond);
    visitNested(statement->body.get());
    return 0;
}

int TypeChecker::visitBlockStatement(BlockStatement* statement) {
    // Declarations come first, so initialiser faults are reported before those of the block's
    // statements.
    checkLocalDeclarations(statement);
    for (auto it = statement->begin(); it != statement->end(); ++it) {
        visitNested(it->get());
    }
    return 0;
}

int TypeChecker::visitSwitchStatement(SwitchStatement* statement) {
    // The switch value gets checkExpression alone, without the condition rule, before its body is
    // checked as a block.
    checkExpression(statement->cond);
    return visitBlockStatement(statement);
}

int TypeChecker::visitCaseStatement(CaseStatement* statement) {
    checkExpression(statement->cond);
    return visitBlockStatement(statement);
}

int TypeChecker::visitDefaultStatement(DefaultStatement* statement) {
    return visitBlockStatement(statement);
}

int TypeChecker::visitIfStatement(IfStatement* statement) {
    checkConditionExpression(statement->cond);
    visitNested(statement->thenStatement.get());
    visitNested(statement->elseStatement.get());
    return 0;
}

int TypeChecker::visitBreakStatement(BreakStatement*) {
    return 0;
}

int TypeChecker::visitContinueStatement(ContinueStatement*) {
    return 0;
}

int TypeChecker::visitReturnStatement(ReturnStatement* statement) {
    checkExpression(statement->value);
    return 0;
}

} // namespace ZELK
