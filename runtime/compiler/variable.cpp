/*
 * Base of the variable tree: each variable keeps its parent, ordered children linked as siblings
 * in insertion order, and a map from symbol serial to child. The base getValue and setValue throw
 * Bug, so only overriding subclasses can be read or written.
 */
#include "runtime/compiler/variable.h"

#include "modellang/wrapping_arithmetic.h"
#include "runtime/model/exceptions.h"

#include <ostream>

Variable::Variable(ZELK::SymbolRef variableSymbol) : symbol(std::move(variableSymbol)) {}

Variable::~Variable() = default;

int32_t Variable::getValue(PublicState*) const {
    throw Bug("Variable::getValue() should never be called.");
}

bool Variable::setValue(PublicState*, int32_t) {
    throw Bug("Variable::setValue() should never be called.");
}

// An overflowing delta wraps; setValue decides whether the sum is kept, and the interpreter
// reports its false as an out-of-range increment.
bool Variable::increment(PublicState* state, int32_t delta) {
    return setValue(state, ZELK::wrapAdd(getValue(state), delta));
}

std::string Variable::getName() const {
    return symbol.isNull() ? std::string() : symbol.getName();
}

void Variable::print(std::ostream& out) const {
    out << index << ": " << getName();
}

// A child without a symbol is reachable only by position or sibling links; for a repeated serial,
// try_emplace keeps the first child.
void Variable::addChild(Variable* child) {
    if (!children.empty()) {
        children.back()->nextSibling = child;
    }
    child->parent = this;
    child->nextSibling = nullptr;
    children.push_back(child);
    if (!child->symbol.isNull()) {
        childBySymbol.try_emplace(child->symbol.serial(), child);
    }
}

Variable* Variable::findChild(const ZELK::SymbolRef& wanted) const {
    if (wanted.isNull()) {
        return nullptr;
    }
    auto found = childBySymbol.find(wanted.serial());
    return found == childBySymbol.end() ? nullptr : found->second;
}

// Searches this variable's children first, then each ancestor's, so the nearest match wins.
Variable* Variable::lookup(const ZELK::SymbolRef& wanted) const {
    for (const Variable* scope = this; scope != nullptr; scope = scope->parent) {
        if (Variable* found = scope->findChild(wanted)) {
            return found;
        }
    }
    return nullptr;
}
