#ifndef RUNTIME_QUERY_ABSTRACT_TCTL_EXPRESSION_H
#define RUNTIME_QUERY_ABSTRACT_TCTL_EXPRESSION_H

#include "runtime/expressions/tctl_expression.h"

// Base of every formula kind, with the defaults of the two list operations.
class AbstractTCTLExpression : public TCTLExpression {
  public:
    // Evaluates the formula on each state in order: a state where it holds
    // stays (its zone narrowed), one where it fails is given back and removed.
    // A CannotEvaluateExpression leaves the states handled so far as they are.
    void restrictStates(std::list<GlobalState*>& states) const override;
    // Appends one conjunction that holds just this formula.
    void addToNormalForm(TCTLNormalForm& normalForm) const override;

  protected:
    // A counted handle to this formula (formulas are shared, never changed).
    TCTLExpressionHandle self() const {
        return TCTLExpressionHandle(const_cast<AbstractTCTLExpression*>(this));
    }
};

#endif
