/*
 * Gives every statement kind a default visit that walks down the tree and answers a value. Leaves
 * defer to visitStatement, which answers 0, and compound statements answer whatever their last
 * visited child answered. Only nested statements are visited; the expressions inside statements
 * are never looked at.
 */
#include "modellang/abstract_statement_visitor.h"

#include "modellang/statement.h"

namespace ZELK {

namespace {

// A missing body answers 0 instead of being dereferenced.
int visitBody(const std::unique_ptr<Statement>& body, StatementVisitor* visitor) {
    return body ? body->accept(visitor) : 0;
}

} // namespace

int AbstractStatementVisitor::visitStatement(Statement*) {
    return 0;
}

int AbstractStatementVisitor::visitEmptyStatement(EmptyStatement* stat) {
    return visitStatement(stat);
}

int AbstractStatementVisitor::visitExprStatement(ExprStatement* stat) {
    return visitStatement(stat);
}

int AbstractStatementVisitor::visitForStatement(ForStatement* stat) {
    return visitBody(stat->body, this);
}

int AbstractStatementVisitor::visitIterationStatement(IterationStatement* stat) {
    return visitBody(stat->body, this);
}

int AbstractStatementVisitor::visitWhileStatement(WhileStatement* stat) {
    return visitBody(stat->body, this);
}

int AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement* stat) {
    return visitBody(stat->body, this);
}

int AbstractStatementVisitor::visitBlockStatement(BlockStatement* stat) {
    // An empty block, or one holding only null entries, answers 0; otherwise the answer of its
    // last non-null statement wins.
    int answer = 0;
    for (auto& statement : *stat)
        if (statement)
            answer = statement->accept(this);
    return answer;
}

// Switch, case and default are walked as plain blocks through a virtual call, so a derived visitor
// that overrides visitBlockStatement changes these three as well.
int AbstractStatementVisitor::visitSwitchStatement(SwitchStatement* stat) {
    return visitBlockStatement(stat);
}

int AbstractStatementVisitor::visitCaseStatement(CaseStatement* stat) {
    return visitBlockStatement(stat);
}

int AbstractStatementVisitor::visitDefaultStatement(DefaultStatement* stat) {
    return visitBlockStatement(stat);
}

int AbstractStatementVisitor::visitIfStatement(IfStatement* stat) {
    // The then branch is visited first; when there is an else branch, its answer replaces the then
    // branch's answer.
    int answer = visitBody(stat->thenStatement, this);
    if (stat->elseStatement)
        answer = stat->elseStatement->accept(this);
    return answer;
}

int AbstractStatementVisitor::visitBreakStatement(BreakStatement* stat) {
    return visitStatement(stat);
}

int AbstractStatementVisitor::visitContinueStatement(ContinueStatement* stat) {
    return visitStatement(stat);
}

int AbstractStatementVisitor::visitReturnStatement(ReturnStatement* stat) {
    return visitStatement(stat);
}

} // namespace ZELK
