/*
 * Gives each statement class its constructors and its double dispatch: accept calls the visitor's
 * method for the object's own class and passes back the visitor's int answer. Constructors move
 * the expressions, frames and child statements in, the unique_ptr members taking ownership of
 * bodies and branches. Blocks keep their statements in order: appendStatement adds at the end,
 * takeLastStatement removes from there, and the destructor releases them last first.
 */
#include "modellang/statement.h"

#include <utility>

namespace ZELK {

int EmptyStatement::accept(StatementVisitor* visitor) {
    return visitor->visitEmptyStatement(this);
}

int ExprStatement::accept(StatementVisitor* visitor) {
    return visitor->visitExprStatement(this);
}

ForStatement::ForStatement(ExprNode initialiser, ExprNode condition, ExprNode stepExpr,
                           std::unique_ptr<Statement> loopBody)
    : init(std::move(initialiser)), cond(std::move(condition)), step(std::move(stepExpr)),
      body(std::move(loopBody)) {}

int ForStatement::accept(StatementVisitor* visitor) {
    return visitor->visitForStatement(this);
}

IterationStatement::IterationStatement(SymbolRef variable, ScopeFrame loopFrame,
                                       std::unique_ptr<Statement> loopBody)
    : frame(std::move(loopFrame)), symbol(std::move(variable)), body(std::move(loopBody)) {}

int IterationStatement::accept(StatementVisitor* visitor) {
    return visitor->visitIterationStatement(this);
}

WhileStatement::WhileStatement(ExprNode condition, std::unique_ptr<Statement> loopBody)
    : cond(std::move(condition)), body(std::move(loopBody)) {}

int WhileStatement::accept(StatementVisitor* visitor) {
    return visitor->visitWhileStatement(this);
}

DoWhileStatement::DoWhileStatement(std::unique_ptr<Statement> loopBody, ExprNode condition)
    : body(std::move(loopBody)), cond(std::move(condition)) {}

int DoWhileStatement::accept(StatementVisitor* visitor) {
    return visitor->visitDoWhileStatement(this);
}

BlockStatement::~BlockStatement() {
    // Popping from the back destroys each statement, with whatever it owns, in the reverse of the
    // order of appending.
    while (!statements.empty())
        statements.pop_back();
}

int BlockStatement::accept(StatementVisitor* visitor) {
    return visitor->visitBlockStatement(this);
}

void BlockStatement::appendStatement(std::unique_ptr<Statement> statement) {
    statements.push_back(std::move(statement));
}

std::unique_ptr<Statement> BlockStatement::takeLastStatement() {
    // An empty block answers null instead of failing.
    if (statements.empty())
        return nullptr;
    // Moving out before pop_back hands the statement to the caller instead of destroying it.
    std::unique_ptr<Statement> last = std::move(statements.back());
    statements.pop_back();
    return last;
}

// Switch, case and default each override accept, so a visitor sees their own class rather than a
// plain block.
int SwitchStatement::accept(StatementVisitor* visitor) {
    return visitor->visitSwitchStatement(this);
}

int CaseStatement::accept(StatementVisitor* visitor) {
    return visitor->visitCaseStatement(this);
}

int DefaultStatement::accept(StatementVisitor* visitor) {
    return visitor->visitDefaultStatement(this);
}

IfStatement::IfStatement(ExprNode condition, std::unique_ptr<Statement> thenPart,
                         std::unique_ptr<Statement> elsePart)
    : cond(std::move(condition)), thenStatement(std::move(thenPart)),
      elseStatement(std::move(elsePart)) {}

int IfStatement::accept(StatementVisitor* visitor) {
    return visitor->visitIfStatement(this);
}

int BreakStatement::accept(StatementVisitor* visitor) {
    return visitor->visitBreakStatement(this);
}

int ContinueStatement::accept(StatementVisitor* visitor) {
    return visitor->visitContinueStatement(this);
}

int ReturnStatement::accept(StatementVisitor* visitor) {
    return visitor->visitReturnStatement(this);
}

} // namespace ZELK
