/*
 * Counts normal-form conjunctions with a post-order visitor that pushes one count per atom and
 * folds the top two counts at each And or Or node.
 */
#include "runtime/query/normal_form_size.h"

#include "runtime/expressions/tctl_expression.h"
#include "runtime/expressions/tctl_visitor.h"
#include "runtime/query/clock_expr.h"

#include <limits>
#include <vector>

namespace {

constexpr uint64_t saturated = std::numeric_limits<uint64_t>::max();

uint64_t add(uint64_t a, uint64_t b) {
    // Comparing against the maximum minus b keeps the sum itself from overflowing.
    return a > saturated - b ? saturated : a + b;
}

uint64_t multiply(uint64_t a, uint64_t b) {
    // When a is 0 the division is skipped; the product saturates when b exceeds the maximum
    // divided by a.
    return a != 0 && b > saturated / a ? saturated : a * b;
}

// The formula's accept walks left, right, then the node: the sizes of the
// operands are on the stack when a node is visited.
class SizeCounter : public TCTLVisitor {
  public:
    explicit SizeCounter(bool negated) : negated(negated) {}

    void visitCDDDeadlockExpr(const CDDDeadlockExpr& /*formula*/) override { sizes.push_back(1); }
    void visitNotDeadlockExpr(const NotDeadlockExpr& /*formula*/) override { sizes.push_back(1); }
    void visitTCTLExpressionAdaptor(const TCTLExpressionAdaptor& /*formula*/) override {
        sizes.push_back(1);
    }
    void visitClockExpr(const ClockExpr& formula) override {
        sizes.push_back(negated ? formula.getConstraints().size() : 1);
    }
    void visitAndExpr(const AndExpr& /*formula*/) override { combine(!negated); }
    void visitOrExpr(const OrExpr& /*formula*/) override { combine(negated); }

    // If nothing was visited, the stack is empty and the result is 0.
    uint64_t result() const { return sizes.empty() ? 0 : sizes.back(); }

  private:
    // For example, (p or q) and r counts (1+1)*1 = 2. Negated, it is (not p and not q) or not r,
    // which counts 1*1 + 1 = 2.
    void combine(bool product) {
        if (sizes.size() < 2) {
            return; // not reached for well-formed formulas
        }
        uint64_t right = sizes.back();
        sizes.pop_back();
        uint64_t left = sizes.back();
        // The folded count replaces the left operand's entry, leaving one entry per finished
        // subformula.
        sizes.back() = product ? multiply(left, right) : add(left, right);
    }

    bool negated;
    std::vector<uint64_t> sizes;
};

} // namespace

uint64_t normalFormSize(const TCTLExpression& formula, bool negated) {
    SizeCounter counter(negated);
    formula.accept(counter);
    return counter.result();
}
