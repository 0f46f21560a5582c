/*
 * Decides a leads-to property with two searches. A reachability driver looks for the left side,
 * and each state it emits passes through a gate to an inner liveness checker, which looks for a
 * run that stays in the negated right side. A STOP setting closes the gate and is also forwarded
 * to both searches.
 */
#include "engine/liveness/leads_to_checker.h"

#include "engine/liveness/liveness_checker.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/or_expr.h"

LeadsToChecker::LeadsToChecker(Driver* reachability, FilterConfiguration& configuration)
    : reachability(reachability), liveness(makeLivenessChecker(&configuration)), gate(this) {
    members.add(liveness);
}

LeadsToChecker::~LeadsToChecker() {
    // The gate lives inside this object, so the driver must not keep it as its sink after
    // destruction.
    reachability->setSink(nullptr);
}

LeadsToChecker* makeLeadsToChecker(pipeline::Filter<GlobalState, GlobalState>* reachability,
                                   FilterConfiguration* configuration) {
    return new LeadsToChecker(reachability, *configuration);
}

void LeadsToChecker::setProperty(const char* key, void* value) {
    if (key == settings::EXPRESSION) {
        auto* sides = dynamic_cast<OrExpr*>(settings::EXPRESSION.read(value));
        if (sides == nullptr) {
            throw Bug("A leads-to property needs both of its sides");
        }
        settings::send(*reachability, settings::EXPRESSION, sides->getLeft().get());
        TCTLExpressionHandle notQ = sides->getRight()->negate();
        settings::sendAll(members, settings::EXPRESSION, notQ.get());
        return;
    }
    if (key == settings::STOP) {
        stop = true;
    }
    reachability->setProperty(key, value);
    members.setPropertyAll(key, value);
}

void LeadsToChecker::activate() {
    reachability->setSink(&gate);
    liveness->setSink(next);
    reachability->activate();
    members.activateAll();
}

void LeadsToChecker::deactivate() {
    reachability->deactivate();
    members.deactivateAll();
}

bool LeadsToChecker::put(GlobalState* state) {
    liveness->checkPropertySupported();
    // Reset on each put, so that a STOP from an earlier query does not keep this query's gate
    // closed.
    stop = false;
    return reachability->put(state);
}

bool LeadsToChecker::InnerSearchGate::put(GlobalState* state) {
    // Once stopped, further p states are accepted without starting an inner search.
    if (owner->stop) {
        return true;
    }
    return owner->liveness->put(state);
}
