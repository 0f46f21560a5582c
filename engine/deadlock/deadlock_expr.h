#ifndef ENGINE_DEADLOCK_DEADLOCK_EXPR_H
#define ENGINE_DEADLOCK_DEADLOCK_EXPR_H

#include "engine/deadlock/deadlock_helper.h"
#include "runtime/query/abstract_tctl_expression.h"

class System;

// The query atom "deadlock": holds on a state whose zone has a deadlocked
// valuation. evaluate does not narrow the zone (the deadlocked part is not
// convex); restrictStates replaces each state by states covering exactly its
// deadlocked part. Neither clock-free nor convex.
class CDDDeadlockExpr : public AbstractTCTLExpression {
  public:
    // A new helper over the system, configured and activated.
    explicit CDDDeadlockExpr(System& system);
    // Shares the helper (negation).
    explicit CDDDeadlockExpr(DeadlockHelperHandle helper);

    void accept(TCTLVisitor& visitor) const override;
    // Writes "deadlock".
    void print(std::ostream& out) const override;
    TCTLExpressionHandle negate() const override;
    // The state must be a GlobalState.
    bool evaluate(PublicState* state) const override;
    void restrictStates(std::list<GlobalState*>& states) const override;
    bool isClockFree() const override { return false; }
    bool isConvex() const override { return false; }

    const DeadlockHelperHandle& getHelper() const { return helper; }

  private:
    DeadlockHelperHandle helper;
};

// Its negation, "not deadlock": holds on a state whose zone has a valuation
// that is not deadlocked; restrictStates keeps exactly those valuations.
class NotDeadlockExpr : public AbstractTCTLExpression {
  public:
    explicit NotDeadlockExpr(DeadlockHelperHandle helper);

    void accept(TCTLVisitor& visitor) const override;
    // Writes "not deadlock".
    void print(std::ostream& out) const override;
    TCTLExpressionHandle negate() const override;
    bool evaluate(PublicState* state) const override;
    void restrictStates(std::list<GlobalState*>& states) const override;
    bool isClockFree() const override { return false; }
    bool isConvex() const override { return false; }

  private:
    DeadlockHelperHandle helper;
};

// The factory of the atom "deadlock" that model activation installs
// (setDeadlockFormulaFactory): a new CDDDeadlockExpr over the system.
TCTLExpressionHandle makeDeadlockFormula(System& system);

#endif
