#ifndef RUNTIME_STATE_INCREMENT_META_H
#define RUNTIME_STATE_INCREMENT_META_H

#include "runtime/expressions/expression.h"

// Adds 1 to a meta variable of a GlobalState and answers 0; visits nothing.
class IncrementMeta : public Expression {
  public:
    explicit IncrementMeta(int metaIndex);
    void accept(ExpressionVisitor& visitor) const override;
    // The state must be a GlobalState (Bug otherwise).
    int32_t evaluate(PublicState* state) const override;
    int getMetaIndex() const { return metaIndex; }

  private:
    int metaIndex;
};

#endif
