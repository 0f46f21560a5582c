#ifndef SERVER_CHECKER_JOB_H
#define SERVER_CHECKER_JOB_H

#include "engine/trace/trace.h"
#include "foundation/object.h"
#include "modellang/expr.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/state/system.h"
#include "server/protocol/query_kind.h"

class GlobalState;

// The outcome of a job: none yet, running, then "T", "F" or "M".
enum class JobResult : int {
    None = 0,
    Running = 1,
    Satisfied = 2,
    NotSatisfied = 3,
    Maybe = 4,
};

// What a search sees of the query it runs for: its kind, its formula, where
// its verdict and traces go, and where progress and refusals are reported.
class AbstractJob : public base::Object {
  public:
    // Replaces both traces (either may be null).
    virtual void setTraces(ObjectHandle<Trace> first, ObjectHandle<Trace> second) = 0;
    virtual void setResult(JobResult result) = 0;
    virtual QueryKind getKind() const = 0;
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
    // sides). No traces; result None.
    Job(System* system, int line, int index, QueryKind kind, ZELK::ExprNode formula,
        TCTLExpressionHandle compiled);

    void setTraces(ObjectHandle<Trace> first, ObjectHandle<Trace> second) override;
    void setResult(JobResult code) override { result = code; }
    JobResult getResult() const { return result; }
    QueryKind getKind() const override { return kind; }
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
    QueryKind kind;
    ZELK::ExprNode formula;
    TCTLExpressionHandle compiled;
    ObjectHandle<Trace> firstTrace;
    ObjectHandle<Trace> secondTrace;
    JobResult result = JobResult::None;
};

#endif
