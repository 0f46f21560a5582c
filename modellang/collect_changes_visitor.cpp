/*
 * Walks a statement tree and asks every expression it holds to add the symbols it changes to the
 * shared set. Each visit answers 0, so only the set carries the result. Conditions, initialisers
 * and steps are searched as well as bodies.
 */
#include "modellang/collect_changes_visitor.h"

#include "modellang/statement.h"

namespace ZELK {

namespace {

// A null body adds nothing.
int visitBody(const std::unique_ptr<Statement>& body, StatementVisitor* visitor) {
    return body ? body->accept(visitor) : 0;
}

} // namespace

int CollectChangesVisitor::visitEmptyStatement(EmptyStatement*) {
    return 0;
}

int CollectChangesVisitor::visitExprStatement(ExprStatement* stat) {
    stat->expr.collectChanges(*changeSet);
    return 0;
}

int CollectChangesVisitor::visitForStatement(ForStatement* stat) {
    stat->init.collectChanges(*changeSet);
    stat->cond.collectChanges(*changeSet);
    stat->step.collectChanges(*changeSet);
    return visitBody(stat->body, this);
}

// The loop variable itself is not a change.
int CollectChangesVisitor::visitIterationStatement(IterationStatement* stat) {
    return visitBody(stat->body, this);
}

int CollectChangesVisitor::visitWhileStatement(WhileStatement* stat) {
    stat->cond.collectChanges(*changeSet);
    return visitBody(stat->body, this);
}

int CollectChangesVisitor::visitDoWhileStatement(DoWhileStatement* stat) {
    stat->cond.collectChanges(*changeSet);
    return visitBody(stat->body, this);
}

// Null entries are skipped, and the answers of the statements are dropped.
int CollectChangesVisitor::visitBlockStatement(BlockStatement* stat) {
    for (auto& statement : *stat)
        if (statement)
            statement->accept(this);
    return 0;
}

// The switch's condition is searched first, then its statements through the block walk, so each
// case held there is visited through its own accept.
int CollectChangesVisitor::visitSwitchStatement(SwitchStatement* stat) {
    stat->cond.collectChanges(*changeSet);
    visitBlockStatement(stat);
    return 0;
}

int CollectChangesVisitor::visitCaseStatement(CaseStatement* stat) {
    stat->cond.collectChanges(*changeSet);
    visitBlockStatement(stat);
    return 0;
}

int CollectChangesVisitor::visitDefaultStatement(DefaultStatement* stat) {
    visitBlockStatement(stat);
    return 0;
}

int CollectChangesVisitor::visitIfStatement(IfStatement* stat) {
    stat->cond.collectChanges(*changeSet);
    visitBody(stat->thenStatement, this);
    if (stat->elseStatement)
        stat->elseStatement->accept(this);
    return 0;
}

// Break and continue hold no expression, so they add nothing.
int CollectChangesVisitor::visitBreakStatement(BreakStatement*) {
    return 0;
}

int CollectChangesVisitor::visitContinueStatement(ContinueStatement*) {
    return 0;
}

// The returned value is searched like any other expression.
int CollectChangesVisitor::visitReturnStatement(ReturnStatement* stat) {
    stat->value.collectChanges(*changeSet);
    return 0;
}

} // namespace ZELK
