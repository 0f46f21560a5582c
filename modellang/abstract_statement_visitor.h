#ifndef MODELLANG_ABSTRACT_STATEMENT_VISITOR_H
#define MODELLANG_ABSTRACT_STATEMENT_VISITOR_H

#include "modellang/statement_visitor.h"

namespace ZELK {

class Statement;

// Default traversal: leaves go to visitStatement, loops visit their body,
// blocks their statements, an if its branches; the answer is the last one.
class AbstractStatementVisitor : public StatementVisitor {
  public:
    int visitEmptyStatement(EmptyStatement* stat) override;
    int visitExprStatement(ExprStatement* stat) override;
    int visitForStatement(ForStatement* stat) override;
    int visitIterationStatement(IterationStatement* stat) override;
    int visitWhileStatement(WhileStatement* stat) override;
    int visitDoWhileStatement(DoWhileStatement* stat) override;
    int visitBlockStatement(BlockStatement* stat) override;
    int visitSwitchStatement(SwitchStatement* stat) override;
    int visitCaseStatement(CaseStatement* stat) override;
    int visitDefaultStatement(DefaultStatement* stat) override;
    int visitIfStatement(IfStatement* stat) override;
    int visitBreakStatement(BreakStatement* stat) override;
    int visitContinueStatement(ContinueStatement* stat) override;
    int visitReturnStatement(ReturnStatement* stat) override;
    virtual int visitStatement(Statement* stat);
};

} // namespace ZELK

#endif
