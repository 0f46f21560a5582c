/*
 * Declares the visitor interface for statements: each statement class's accept calls one pure
 * virtual visit here, passing itself, and returns the int that visit answers.
 */
#ifndef MODELLANG_STATEMENT_VISITOR_H
#define MODELLANG_STATEMENT_VISITOR_H

namespace ZELK {

// Forward declarations suffice because visits take only pointers, and statement.h, which includes
// this header, defines the classes.
class EmptyStatement;
class ExprStatement;
class ForStatement;
class IterationStatement;
class WhileStatement;
class DoWhileStatement;
class BlockStatement;
class SwitchStatement;
class CaseStatement;
class DefaultStatement;
class IfStatement;
class BreakStatement;
class ContinueStatement;
class ReturnStatement;

// One visit per statement class; what the answer means is the visitor's affair.
class StatementVisitor {
  public:
    // A virtual destructor lets a visitor be deleted through this base.
    virtual ~StatementVisitor() = default;
    virtual int visitEmptyStatement(EmptyStatement* stat) = 0;
    virtual int visitExprStatement(ExprStatement* stat) = 0;
    virtual int visitForStatement(ForStatement* stat) = 0;
    virtual int visitIterationStatement(IterationStatement* stat) = 0;
    virtual int visitWhileStatement(WhileStatement* stat) = 0;
    virtual int visitDoWhileStatement(DoWhileStatement* stat) = 0;
    virtual int visitBlockStatement(BlockStatement* stat) = 0;
    // BlockStatement's subclasses have their own visits, so visitBlockStatement is never called
    // for them through accept.
    virtual int visitSwitchStatement(SwitchStatement* stat) = 0;
    virtual int visitCaseStatement(CaseStatement* stat) = 0;
    virtual int visitDefaultStatement(DefaultStatement* stat) = 0;
    virtual int visitIfStatement(IfStatement* stat) = 0;
    virtual int visitBreakStatement(BreakStatement* stat) = 0;
    virtual int visitContinueStatement(ContinueStatement* stat) = 0;
    virtual int visitReturnStatement(ReturnStatement* stat) = 0;
};

} // namespace ZELK

#endif
