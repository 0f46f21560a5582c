#ifndef SERVER_JOB_H
#define SERVER_JOB_H

#include "engine/trace/trace.h"
#include "foundation/object.h"
#include "modellang/expr.h"
#include "runtime/query/tctl_expression.h"
#include "runtime/system.h"

class GlobalState;

// The outcome of a job: none yet, running, then "T", "F" or "M".
enum JobResult : int {
    JOB_NONE = 0,
    JOB_RUNNING = 1,
    JOB_SATISFIED = 2,
    JOB_NOT_SATISFIED = 3,
    JOB_MAYBE = 4,
};

// What a search sees of the query it runs for: its kind, its formula, where
// its verdict and traces go, and where progress and refusals are reported.
class AbstractJob : public base::Object {
  public:
    // Replaces both traces (either may be null).
    virtual void setTraces(ObjectHandle<Trace> first, ObjectHandle<Trace> second) = 0;
    virtual void setResult(int code) = 0;
    // The query kind: 0 A[], 1 E<>, 2 E[], 3 A<>, 4 leads-to.
    virtual int getKind() const = 0;
    // A shared copy of the query's parsed expression.
    virtual ZELK::ExprNode getFormula() const = 0;
    virtual void reportExplored(int count) = 0;
    virtual void reportWaiting(int size) = 0;
    // Fills the given block with the model's initial state.
    virtual void getInitialState(GlobalState* state) = 0;
    // Raises the refusal of the query as a ProtocolError with that message
    // (taken as text, not as a format).
    virtual void reportError(const char* message) = 0;
};

// One query of "modelCheck" on its way to the model checker and back: the
// query as parsed and compiled, then its verdict and up to two traces.
class Job : public AbstractJob {
  public:
    // A counted reference to the System; the other values are the query's
    // record: its line in the request, its index, its kind, its parsed
    // expression and its compiled formula (for leads-to the Or of both
    // sides). No traces; result JOB_NONE.
    Job(System* system, int line, int index, int kind, ZELK::ExprNode formula,
        TCTLExpressionHandle compiled);

    void setTraces(ObjectHandle<Trace> first, ObjectHandle<Trace> second) override;
    void setResult(int code) override { result = code; }
    int getResult() const { return result; }
    int getKind() const override { return kind; }
    ZELK::ExprNode getFormula() const override { return formula; }
    const TCTLExpressionHandle& getCompiled() const { return compiled; }
    int getLine() const { return line; }
    int getIndex() const { return index; }
    ObjectHandle<Trace> getFirstTrace() const { return firstTrace; }
    ObjectHandle<Trace> getSecondTrace() const { return secondTrace; }

    // Progress reports: ignored.
    void reportExplored(int /*count*/) override {}
    void reportWaiting(int /*size*/) override {}
    // Copies the System's initial state into the block and gives the
    // temporary back. Failures of the initialiser pass through.
    void getInitialState(GlobalState* state) override;
    void reportError(const char* message) override;

  private:
    SystemHandle system;
    int line;
    int index;
    int kind;
    ZELK::ExprNode formula;
    TCTLExpressionHandle compiled;
    ObjectHandle<Trace> firstTrace;
    ObjectHandle<Trace> secondTrace;
    int result = JOB_NONE;
};

#endif
