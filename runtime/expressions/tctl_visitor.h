#ifndef RUNTIME_EXPRESSIONS_TCTL_VISITOR_H
#define RUNTIME_EXPRESSIONS_TCTL_VISITOR_H

// The formula kinds; the deadlock kinds belong to the engine.
class AndExpr;
class CDDDeadlockExpr;
class ClockExpr;
class NotDeadlockExpr;
class OrExpr;
class TCTLExpressionAdaptor;

// Walks a state formula in the order its kinds' accept operations give. Every
// visit does nothing unless overridden.
class TCTLVisitor {
  public:
    virtual ~TCTLVisitor() = default;
    virtual void visitCDDDeadlockExpr(const CDDDeadlockExpr& /*formula*/) {}
    virtual void visitNotDeadlockExpr(const NotDeadlockExpr& /*formula*/) {}
    virtual void visitClockExpr(const ClockExpr& /*formula*/) {}
    virtual void visitAndExpr(const AndExpr& /*formula*/) {}
    virtual void visitOrExpr(const OrExpr& /*formula*/) {}
    virtual void visitTCTLExpressionAdaptor(const TCTLExpressionAdaptor& /*formula*/) {}
};

#endif
