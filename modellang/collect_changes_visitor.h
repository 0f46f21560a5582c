/*
 * Declares the visitor that fills a caller's symbol set with what a statement tree may change. The
 * caller creates the set, passes it in, runs accept on the tree and reads the set afterwards.
 */
#ifndef MODELLANG_COLLECT_CHANGES_VISITOR_H
#define MODELLANG_COLLECT_CHANGES_VISITOR_H

#include "modellang/statement_visitor.h"
#include "modellang/symbol.h"

namespace ZELK {

// Gathers into a set every symbol that a statement tree may change.
class CollectChangesVisitor : public StatementVisitor {
  public:
    // The set must be non-null and outlive the visitor, since every expression visit writes
    // through it. Several walks add to one set without clearing it.
    explicit CollectChangesVisitor(SymbolSet* changes) : changeSet(changes) {}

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

  private:
    SymbolSet* changeSet; // not owned
};

} // namespace ZELK

#endif
