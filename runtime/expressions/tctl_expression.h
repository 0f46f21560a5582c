#ifndef RUNTIME_EXPRESSIONS_TCTL_EXPRESSION_H
#define RUNTIME_EXPRESSIONS_TCTL_EXPRESSION_H

#include "foundation/object.h"

#include <list>
#include <ostream>
#include <vector>

class GlobalState;
class PublicState;
class TCTLVisitor;
class TCTLExpression;

using TCTLExpressionHandle = ObjectHandle<TCTLExpression>;
// A disjunction of conjunctions of formulas.
using TCTLNormalForm = std::vector<std::vector<TCTLExpressionHandle>>;

// A state formula: a clock guard, an invariant or the state part of a query.
// Evaluating it on a state narrows the state's zone; it holds when the zone
// stays non-empty. Counted, never changed after construction. A
// CannotEvaluateExpression raised by a leaf passes through every operation.
class TCTLExpression : public base::Object {
  public:
    virtual void accept(TCTLVisitor& visitor) const = 0;
    virtual void print(std::ostream& out) const = 0;
    // A new formula that holds exactly where this one does not.
    virtual TCTLExpressionHandle negate() const = 0;
    virtual bool evaluate(PublicState* state) const = 0;
    // Cuts the list down to the parts of its states where the formula holds;
    // states that drop out are given back.
    virtual void restrictStates(std::list<GlobalState*>& states) const = 0;
    // Appends the formula's disjunctive normal form.
    virtual void addToNormalForm(TCTLNormalForm& normalForm) const = 0;
    virtual bool isClockFree() const = 0;
    virtual bool isConvex() const = 0;
};

inline std::ostream& operator<<(std::ostream& out, const TCTLExpression& formula) {
    formula.print(out);
    return out;
}

#endif
