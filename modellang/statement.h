#ifndef MODELLANG_STATEMENT_H
#define MODELLANG_STATEMENT_H

#include "modellang/declarations.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/statement_visitor.h"
#include "modellang/symbol.h"

#include <memory>
#include <vector>

namespace ZELK {

// A statement of a function body. Every statement has one owner: a block owns
// the statements it lists, loops own their body and an if its branches.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    virtual ~Statement() = default;
    // Calls the visit of the statement's own class and answers its result.
    virtual int accept(StatementVisitor* visitor) = 0;
};

class EmptyStatement : public Statement {
  public:
    int accept(StatementVisitor* visitor) override;
};

class ExprStatement : public Statement {
  public:
    explicit ExprStatement(ExprNode expression) : expr(expression) {}
    int accept(StatementVisitor* visitor) override;

    ExprNode expr;
};

class ForStatement : public Statement {
  public:
    ForStatement(ExprNode initialiser, ExprNode condition, ExprNode stepExpr,
                 std::unique_ptr<Statement> loopBody);
    int accept(StatementVisitor* visitor) override;

    ExprNode init; // empty parts were omitted
    ExprNode cond;
    ExprNode step;
    std::unique_ptr<Statement> body;
};

// A loop whose variable runs through all values of its type.
class IterationStatement : public Statement {
  public:
    IterationStatement(SymbolRef variable, ScopeFrame loopFrame,
                       std::unique_ptr<Statement> loopBody = nullptr);
    int accept(StatementVisitor* visitor) override;

    ScopeFrame frame; // the scope opened for the loop
    SymbolRef symbol; // the loop variable
    std::unique_ptr<Statement> body;
};

class WhileStatement : public Statement {
  public:
    WhileStatement(ExprNode condition, std::unique_ptr<Statement> loopBody);
    int accept(StatementVisitor* visitor) override;

    ExprNode cond;
    std::unique_ptr<Statement> body;
};

class DoWhileStatement : public Statement {
  public:
    DoWhileStatement(std::unique_ptr<Statement> loopBody, ExprNode condition);
    int accept(StatementVisitor* visitor) override;

    std::unique_ptr<Statement> body;
    ExprNode cond;
};

// A block over its own scope. The declarations_t part stays unused (its frame
// null, its lists empty); readers use the block's own frame.
class BlockStatement : public Statement, public declarations_t {
  public:
    using iterator = std::vector<std::unique_ptr<Statement>>::iterator;
    using const_iterator = std::vector<std::unique_ptr<Statement>>::const_iterator;

    explicit BlockStatement(ScopeFrame blockFrame) : frame(blockFrame) {}
    ~BlockStatement() override; // destroys the statements last first
    int accept(StatementVisitor* visitor) override;

    void appendStatement(std::unique_ptr<Statement> statement);
    void appendStatement(Statement* statement) {
        appendStatement(std::unique_ptr<Statement>(statement));
    }
    // Removes and answers the last statement; null when the block is empty.
    std::unique_ptr<Statement> takeLastStatement();

    iterator begin() { return statements.begin(); }
    iterator end() { return statements.end(); }
    const_iterator begin() const { return statements.begin(); }
    const_iterator end() const { return statements.end(); }

    std::vector<std::unique_ptr<Statement>> statements;
    ScopeFrame frame;
};

class SwitchStatement : public BlockStatement {
  public:
    SwitchStatement(ScopeFrame blockFrame, ExprNode condition)
        : BlockStatement(blockFrame), cond(condition) {}
    int accept(StatementVisitor* visitor) override;

    ExprNode cond;
};

class CaseStatement : public BlockStatement {
  public:
    CaseStatement(ScopeFrame blockFrame, ExprNode value)
        : BlockStatement(blockFrame), cond(value) {}
    int accept(StatementVisitor* visitor) override;

    ExprNode cond; // the case value
};

class DefaultStatement : public BlockStatement {
  public:
    explicit DefaultStatement(ScopeFrame blockFrame) : BlockStatement(blockFrame) {}
    int accept(StatementVisitor* visitor) override;
};

class IfStatement : public Statement {
  public:
    IfStatement(ExprNode condition, std::unique_ptr<Statement> thenPart,
                std::unique_ptr<Statement> elsePart = nullptr);
    int accept(StatementVisitor* visitor) override;

    ExprNode cond;
    std::unique_ptr<Statement> thenStatement;
    std::unique_ptr<Statement> elseStatement; // null when there is no else
};

class BreakStatement : public Statement {
  public:
    int accept(StatementVisitor* visitor) override;
};

class ContinueStatement : public Statement {
  public:
    int accept(StatementVisitor* visitor) override;
};

class ReturnStatement : public Statement {
  public:
    ReturnStatement() = default;
    explicit ReturnStatement(ExprNode result) : value(result) {}
    int accept(StatementVisitor* visitor) override;

    ExprNode value; // empty for a return without value
};

} // namespace ZELK

#endif
