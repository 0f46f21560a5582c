/*
 * A conjunction node that forwards evaluation, restriction, visiting and the convexity and clock
 * tests to both sides, and negates by De Morgan into an OrExpr.
 */
#include "runtime/query/and_expr.h"

#include "runtime/expressions/tctl_visitor.h"
#include "runtime/query/or_expr.h"

#include <utility>

AndExpr::AndExpr(TCTLExpressionHandle leftSide, TCTLExpressionHandle rightSide)
    : left(std::move(leftSide)), right(std::move(rightSide)) {}

void AndExpr::accept(TCTLVisitor& visitor) const {
    left->accept(visitor);
    right->accept(visitor);
    // Visiting is post-order, so visitors that keep a stack, such as the normal-form size counter,
    // find both sides' results there.
    visitor.visitAndExpr(*this);
}

void AndExpr::print(std::ostream& out) const {
    out << "(";
    printSide(out, left);
    out << " and ";
    printSide(out, right);
    out << ")";
}

TCTLExpressionHandle AndExpr::negate() const {
    return TCTLExpressionHandle(new OrExpr(left->negate(), right->negate()));
}

bool AndExpr::evaluate(PublicState* state) const {
    return left->evaluate(state) && right->evaluate(state);
}

void AndExpr::restrictStates(std::list<GlobalState*>& states) const {
    left->restrictStates(states);
    // The right side restricts only the states the left side kept, already narrowed by it.
    right->restrictStates(states);
}

void AndExpr::addToNormalForm(TCTLNormalForm& normalForm) const {
    // For example, if the left side gives {[p],[q]} and the right gives {[r]}, [p,r] then [q,r]
    // are appended. A side with no conjunctions adds nothing, and entries already in normalForm
    // stay.
    TCTLNormalForm a;
    TCTLNormalForm b;
    left->addToNormalForm(a);
    right->addToNormalForm(b);
    for (const auto& x : a) {
        for (const auto& y : b) {
            std::vector<TCTLExpressionHandle> conjunction;
            conjunction.reserve(x.size() + y.size());
            conjunction.insert(conjunction.end(), x.begin(), x.end());
            conjunction.insert(conjunction.end(), y.begin(), y.end());
            normalForm.push_back(std::move(conjunction));
        }
    }
}

bool AndExpr::isClockFree() const {
    return left->isClockFree() && right->isClockFree();
}

bool AndExpr::isConvex() const {
    return left->isConvex() && right->isConvex();
}

TCTLExpressionHandle makeAndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right) {
    return TCTLExpressionHandle(new AndExpr(std::move(left), std::move(right)));
}
