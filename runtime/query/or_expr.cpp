/*
 * A disjunction node: evaluation stops at the first true side, normal forms are concatenated, and
 * restriction runs each side on its own copy of the states, then merges the two results while
 * dropping covered states.
 */
#include "runtime/query/or_expr.h"

#include "runtime/expressions/tctl_visitor.h"
#include "runtime/query/and_expr.h"
#include "runtime/state/global_state.h"

#include <utility>

OrExpr::OrExpr(TCTLExpressionHandle leftSide, TCTLExpressionHandle rightSide)
    : left(std::move(leftSide)), right(std::move(rightSide)) {}

void OrExpr::accept(TCTLVisitor& visitor) const {
    left->accept(visitor);
    right->accept(visitor);
    visitor.visitOrExpr(*this);
}

void OrExpr::print(std::ostream& out) const {
    out << "(";
    printSide(out, left);
    out << " or ";
    printSide(out, right);
    out << ")";
}

TCTLExpressionHandle OrExpr::negate() const {
    return makeAndExpr(left->negate(), right->negate());
}

bool OrExpr::evaluate(PublicState* state) const {
    return left->evaluate(state) || right->evaluate(state);
}

namespace {

void giveBackAll(std::list<GlobalState*>& states) {
    for (GlobalState* s : states) {
        s->giveBack();
    }
    // The list is cleared after giving back, so the caller's list holds no released pointers.
    states.clear();
}

// Drops from both lists the states that a state of the other list with the
// same trace index covers; c is dropped when some d covers it, every d that c
// covers (or equals) is dropped.
void dropCovered(std::list<GlobalState*>& leftStates, std::list<GlobalState*>& rightStates) {
    for (auto c = rightStates.begin(); c != rightStates.end();) {
        bool covered = false;
        for (auto d = leftStates.begin(); d != leftStates.end();) {
            if ((*d)->traceIndex != (*c)->traceIndex) {
                ++d;
                continue;
            }
            // A result of 1 drops c and ends its scan. A result of 2 or 3 drops d and the scan
            // goes on, so one right state can remove several left states.
            const int code = (*d)->relation(*c);
            if (code == 1) {
                covered = true;
                break;
            }
            if (code == 2 || code == 3) {
                (*d)->giveBack();
                d = leftStates.erase(d);
            } else {
                ++d;
            }
        }
        if (covered) {
            (*c)->giveBack();
            c = rightStates.erase(c);
        } else {
            ++c;
        }
    }
}

} // namespace

void OrExpr::restrictStates(std::list<GlobalState*>& states) const {
    std::list<GlobalState*> clones;
    try {
        for (GlobalState* s : states) {
            // Clones are taken before either side runs, so the right side sees the original,
            // unrestricted states.
            clones.push_back(s->clone());
        }
        left->restrictStates(states);
        right->restrictStates(clones);
    } catch (...) {
        // The original list is not rolled back; it holds whatever the left side left in it.
        giveBackAll(clones);
        throw;
    }
    if (!states.empty() && !clones.empty()) {
        dropCovered(states, clones);
    }
    // splice moves the surviving right states to the end without copying them, leaving clones
    // empty.
    states.splice(states.end(), clones);
}

void OrExpr::addToNormalForm(TCTLNormalForm& normalForm) const {
    left->addToNormalForm(normalForm);
    right->addToNormalForm(normalForm);
}

bool OrExpr::isClockFree() const {
    return left->isClockFree() && right->isClockFree();
}

bool OrExpr::isConvex() const {
    return left->isClockFree() && right->isConvex();
}
