/*
 * Works out which table variables an expression tree names, without evaluating it. designate gives
 * the one variable certainly meant, possibleVariables a superset of those that may be meant, and
 * collectWrites the variables assigned on every evaluation. All three share the same three
 * helpers. binding substitutes identifiers bound in the valuation by their bound expression.
 * follow turns a constant reference parameter into the variable whose table index it holds.
 * indexRange takes an index's interval over the valuation from the range calculator.
 */
#include "runtime/builder/access_analysis.h"

#include "runtime/builder/builder_failure.h"

#include <algorithm>
#include <vector>

using ZELK::ExprNode;

namespace {

// The test relies on the assignment kinds lying contiguously in the kind enumeration, from
// EXPR_ASSIGN to EXPR_SHR_ASSIGN.
bool isAssignment(int kind) {
    return kind >= ZELK::EXPR_ASSIGN && kind <= ZELK::EXPR_SHR_ASSIGN;
}

// Kinds that denote their left (or only) operand's storage.
bool denotesLeftOperand(int kind) {
    return isAssignment(kind) || kind == ZELK::EXPR_PRE_INC || kind == ZELK::EXPR_PRE_DEC;
}

} // namespace

VariableAccessCollector::VariableAccessCollector(const ZELK::ConstantEvaluator& constants,
                                                 Variable* from, const VariableTable& entries)
    : evaluator(constants), scope(from), table(entries), ranges(constants.valuation()) {}

// Answers a pointer into the evaluator's valuation, or null when the symbol is not bound there.
const ExprNode* VariableAccessCollector::binding(const ExprNode& identifier) const {
    const auto& valuation = evaluator.valuation();
    auto found = valuation.find(identifier.getSymbol());
    return found == valuation.end() ? nullptr : &found->second;
}

// Only a constant entry of reference type is redirected, because its value is a table index: value
// 7 gives table.at(7), and a negative or too large index gives null. Null variables, variables
// without a symbol and non-reference variables come back unchanged.
Variable* VariableAccessCollector::follow(Variable* variable) const {
    if (variable == nullptr || variable->getSymbol().isNull()) {
        return variable;
    }
    const ZELK::TypeRef type = variable->getSymbol().getType();
    if (type.isNull() || !type.hasAnyPrefix(ZELK::PREFIX_REFERENCE)) {
        return variable;
    }
    if (dynamic_cast<ConstantVariable*>(variable) == nullptr) {
        return variable; // a function's reference parameter: bound at run time
    }
    const int32_t index = variable->getValue(nullptr);
    return index >= 0 && index < table.size() ? table.at(index) : nullptr;
}

ZELK::IntRange VariableAccessCollector::indexRange(const ExprNode& index) const {
    return rangeOrRefuse(ranges, index);
}

// Certainty rules: an index counts only when its interval is a single value, so [3,3] picks child
// 3 while [2,3] gives null. A conditional counts only when both branches denote the same variable.
// A comma denotes its right operand. Assignments and pre-increments or pre-decrements denote their
// left operand; post-increments and post-decrements do not.
Variable* VariableAccessCollector::designate(const ExprNode& e) const {
    if (e.isEmpty()) {
        return nullptr;
    }
    const int kind = e.getKind();
    if (kind == ZELK::EXPR_IDENT) {
        if (const ExprNode* bound = binding(e)) {
            return designate(*bound);
        }
        return follow(scope->lookup(e.getSymbol()));
    }
    if (kind == ZELK::EXPR_INDEX) {
        const ZELK::IntRange r = indexRange(e[1]);
        if (r.lower != r.upper) {
            return nullptr;
        }
        Variable* array = designate(e[0]);
        return array == nullptr ? nullptr : array->getChild(r.lower);
    }
    if (kind == ZELK::EXPR_MEMBER) {
        Variable* record = designate(e[0]);
        return record == nullptr ? nullptr : follow(record->getChild(e.getFieldIndex()));
    }
    if (kind == ZELK::EXPR_IF) {
        Variable* a = designate(e[1]);
        Variable* b = designate(e[2]);
        return a == b ? a : nullptr;
    }
    if (kind == ZELK::EXPR_COMMA) {
        return designate(e[1]);
    }
    if (denotesLeftOperand(kind)) {
        return designate(e[0]);
    }
    return nullptr;
}

// Over-approximates instead of giving up: both branches of a conditional count, and an index adds
// every element its interval can reach in each possible array.
void VariableAccessCollector::possibleVariables(const ExprNode& e, VariableSet& out) const {
    if (e.isEmpty()) {
        return;
    }
    const int kind = e.getKind();
    if (kind == ZELK::EXPR_IDENT) {
        if (const ExprNode* bound = binding(e)) {
            possibleVariables(*bound, out);
        } else if (Variable* v = follow(scope->lookup(e.getSymbol()))) {
            out.insert(v);
        }
    } else if (kind == ZELK::EXPR_INDEX) {
        const ZELK::IntRange r = indexRange(e[1]);
        VariableSet arrays;
        possibleVariables(e[0], arrays);
        for (Variable* array : arrays) {
            // The interval is clipped to the array's children, so [-2,5] over an array of 3
            // children adds children 0, 1 and 2; an empty array adds nothing.
            const int32_t first = std::max(r.lower, 0);
            const int32_t last = std::min(r.upper, array->getChildCount() - 1);
            for (int32_t k = first; k <= last; ++k) {
                out.insert(array->getChild(k));
            }
        }
    } else if (kind == ZELK::EXPR_MEMBER) {
        VariableSet records;
        possibleVariables(e[0], records);
        for (Variable* record : records) {
            if (Variable* field = follow(record->getChild(e.getFieldIndex()))) {
                out.insert(field);
            }
        }
    } else if (kind == ZELK::EXPR_IF) {
        possibleVariables(e[1], out);
        possibleVariables(e[2], out);
    } else if (kind == ZELK::EXPR_COMMA) {
        possibleVariables(e[1], out);
    } else if (denotesLeftOperand(kind)) {
        possibleVariables(e[0], out);
    }
}

// Only writes made on every evaluation are kept. For && and || only the left operand counts, since
// the right one may be skipped. For a conditional the condition counts, plus the writes common to
// both branches. An assignment adds its target together with all its descendants, because
// assigning an array or record writes every element. An increment or decrement adds only the
// designated variable. Calls and unlisted kinds add nothing.
void VariableAccessCollector::collectWrites(const ExprNode& e, VariableSet& out) const {
    if (e.isEmpty()) {
        return;
    }
    const int kind = e.getKind();
    switch (kind) {
    case ZELK::EXPR_LAND:
    case ZELK::EXPR_LOR:
        collectWrites(e[0], out);
        return;
    case ZELK::EXPR_RATE:
    case ZELK::EXPR_LNOT:
    case ZELK::EXPR_NEGATE:
    case ZELK::EXPR_MEMBER:
        collectWrites(e[0], out);
        return;
    case ZELK::EXPR_IF: {
        collectWrites(e[0], out);
        VariableSet a;
        VariableSet b;
        collectWrites(e[1], a);
        collectWrites(e[2], b);
        for (Variable* v : a) {
            if (b.count(v) != 0) {
                out.insert(v);
            }
        }
        return;
    }
    case ZELK::EXPR_POST_INC:
    case ZELK::EXPR_PRE_INC:
    case ZELK::EXPR_POST_DEC:
    case ZELK::EXPR_PRE_DEC:
        collectWrites(e[0], out);
        if (Variable* v = designate(e[0])) {
            out.insert(v);
        }
        return;
    default:
        break;
    }
    if (isAssignment(kind)) {
        collectWrites(e[0], out);
        collectWrites(e[1], out);
        if (Variable* v = designate(e[0])) {
            addWithDescendants(v, out);
        }
        return;
    }
    // Like isAssignment, this relies on each listed range of kinds being contiguous in the
    // enumeration.
    const bool binaryOperator = (kind >= ZELK::EXPR_ADD && kind <= ZELK::EXPR_SHR) ||
                                kind == ZELK::EXPR_MINIMUM || kind == ZELK::EXPR_MAXIMUM ||
                                (kind >= ZELK::EXPR_LESS && kind <= ZELK::EXPR_GREATER) ||
                                kind == ZELK::EXPR_INDEX || kind == ZELK::EXPR_COMMA;
    if (binaryOperator) {
        collectWrites(e[0], out);
        collectWrites(e[1], out);
    }
}

// Walks depth first with an explicit stack instead of recursion. Children are pushed in reverse so
// that they are taken in index order. The set absorbs any repeats.
void addWithDescendants(Variable* variable, VariableSet& variables) {
    std::vector<Variable*> pending{variable};
    while (!pending.empty()) {
        Variable* v = pending.back();
        pending.pop_back();
        variables.insert(v);
        for (int32_t k = v->getChildCount() - 1; k >= 0; --k) {
            pending.push_back(v->getChild(k));
        }
    }
}
