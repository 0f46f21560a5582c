/*
 * Answers whether the formula contains a deadlock atom or a negated one, using a visitor that
 * raises a flag when it meets either node.
 */
#include "engine/liveness/deadlock_mention.h"

#include "runtime/expressions/tctl_expression.h"
#include "runtime/expressions/tctl_visitor.h"

namespace {

class DeadlockFinder : public TCTLVisitor {
  public:
    void visitCDDDeadlockExpr(const CDDDeadlockExpr& /*formula*/) override { found = true; }
    void visitNotDeadlockExpr(const NotDeadlockExpr& /*formula*/) override { found = true; }

    // Stays false unless one of the two deadlock nodes is visited.
    bool found = false;
};

} // namespace

bool mentionsDeadlock(const TCTLExpression& formula) {
    DeadlockFinder finder;
    formula.accept(finder);
    return finder.found;
}
