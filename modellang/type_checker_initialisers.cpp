/*
 * Checks and normalises initialisers and checks call arguments against parameter types.
 * checkVariableInitialiser types the expression, rejects reads or changes of persistent variables,
 * then lets checkInitialiser walk the declared type recursively, rebuilding each list as an
 * EXPR_LIST typed with the declared type, so record items end up in field order. Faults inside the
 * walk are thrown as InitialiserException and become one report at the top, though the record walk
 * reports some faults directly and carries on. For arguments, array levels are peeled in step,
 * then integer ranges, record fields and channel classes are compared.
 */
#include "modellang/type_checker.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/int_range.h"

#include <string>
#include <vector>

namespace ZELK {

namespace {

// The field name written before item i of an initialiser list. A list from
// the builder is typed with a record over one symbol per item; a list that
// was already normalised carries the declared type, which has no item
// names. So a name is read only where the type is a record with such a field.
std::string itemName(const ExprNode& list, int i) {
    TypeRef type = list.getType();
    if (!type.hasBase(BASE_RECORD)) {
        return std::string();
    }
    ScopeFrame items = type.getRecordFields();
    // A null frame, or one with no symbol for item i, gives the empty name, meaning the item is
    // unnamed.
    if (items.isNull() || items.symbolCount() <= i) {
        return std::string();
    }
    return items.symbolAt(i).getName();
}

} // namespace

void TypeChecker::checkVariableInitialiser(VariableRecord& variable) {
    ExprNode init = variable.init;
    if (init.isEmpty() || !checkExpression(init)) {
        return;
    }
    // Dependence is tested before side effects, so an initialiser that reads state gets only the
    // constant-expression report.
    if (init.dependsOnAny(persistentVariables.getVariables())) {
        reportError(init, "Constant expression expected");
        return;
    }
    if (!isSideEffectFree(init)) {
        reportError(init, "Initialiser must not have side effects");
        return;
    }
    try {
        // variable.init is replaced only when the whole walk succeeds; after a thrown fault the
        // unnormalised initialiser stays in place.
        variable.init = checkInitialiser(variable.symbol.getType(), init);
    } catch (const InitialiserException& e) {
        reportError(e.expression, e.what());
    }
}

// The size must evaluate to a constant, and the count must match it exactly. For example, with int
// a[3], {1, 2} throws the missing-fields fault only after both items were checked, while {1, 2, 3,
// 4} throws before any item is checked. Named items are rejected, since array elements have no
// names.
ExprNode TypeChecker::checkArrayInitialiser(const TypeRef& type, const ExprNode& init) {
    if (init.getKind() != EXPR_LIST) {
        throw InitialiserException(init, "Invalid array initialiser");
    }
    int size = 0;
    try {
        ConstantEvaluator evaluator(system->constantValuation());
        size = evaluator.evaluate(type.getArraySize());
    } catch (const InterpreterException&) {
        throw InitialiserException(init,
                                   "Arrays with parameterized size cannot have an initialiser");
    }
    int count = init.getSubCount();
    if (size < count) {
        throw InitialiserException(init, "Excess elements in array initialiser");
    }
    std::vector<ExprNode> elements;
    elements.reserve(count);
    for (int i = 0; i < count; ++i) {
        ExprNode item = init.subExpression(i);
        if (!itemName(init, i).empty()) {
            throw InitialiserException(item, "Unknown field specified in initialiser");
        }
        // Each element is checked recursively against the element type, so nested arrays and
        // records are normalised as well.
        elements.push_back(checkInitialiser(type.getSubType(), item));
    }
    if (count < size) {
        throw InitialiserException(init, "Missing fields in initialiser");
    }
    return ExprNode::makeNary(init.getPosition(), EXPR_LIST, elements, type);
}

// A type without a lower bound expression accepts any integer or bool value. For example, a
// declared range of [0, 5] with the initialiser 7 evaluates to a value outside the range and is
// rejected, while a value or range that is not constant passes untested.
ExprNode TypeChecker::checkIntegerInitialiser(const TypeRef& type, const ExprNode& init) {
    if (!hasIntegerType(init)) {
        throw InitialiserException(init, "Invalid initialiser");
    }
    auto bounds = type.getRangeBounds();
    if (bounds.first.isEmpty()) {
        return init;
    }
    bool inRange = true;
    try {
        ConstantEvaluator evaluator(system->constantValuation());
        int value = evaluator.evaluate(init);
        inRange = evaluator.evaluateBounds(bounds).contains(value);
    } catch (const InterpreterException&) {
        // A value or range that is not constant gets no range test.
    }
    if (!inRange) {
        throw InitialiserException(init, "Initialiser is out of range");
    }
    return init;
}

// Items fill slots by position, which advances after each item; a named item moves the position to
// its field, so unnamed items that follow continue after it. For example, with fields a, b and c,
// {b: 1, 2} fills b and c and then throws because a is left empty. A duplicate is reported and the
// first value kept. An unknown name or an excess item ends the loop, after which any slot still
// empty also throws.
ExprNode TypeChecker::checkRecordInitialiser(const TypeRef& type, const ExprNode& init) {
    if (init.getKind() != EXPR_LIST) {
        throw InitialiserException(init, "Invalid initialiser for struct");
    }
    ScopeFrame fields = type.getRecordFields();
    int fieldCount = fields.symbolCount();
    std::vector<ExprNode> slots(fieldCount);
    int position = 0;
    for (int k = 0; k < init.getSubCount(); ++k, ++position) {
        ExprNode item = init.subExpression(k);
        std::string name = itemName(init, k);
        if (!name.empty()) {
            // indexOf answers -1 for a name that is not a field.
            position = fields.indexOf(name);
            if (position == -1) {
                reportError(item, "Unknown field");
                break;
            }
        }
        if (position >= fieldCount) {
            reportError(item, "Excess elements in intialiser");
            break;
        }
        if (slots[position].isEmpty()) {
            slots[position] = checkInitialiser(fields.symbolAt(position).getType(), item);
        } else {
            reportError(item, "Multiple initialisers for field");
        }
    }
    for (const ExprNode& slot : slots) {
        if (slot.isEmpty()) {
            throw InitialiserException(init, "Incomplete initialiser");
        }
    }
    return ExprNode::makeNary(init.getPosition(), EXPR_LIST, slots, type);
}

// An empty initialiser is returned unchanged. Bool accepts any integer or bool value without a
// range test. A record whose initialiser already has the same field frame, such as another
// variable of that type or a list that was already normalised, passes through untouched. Other
// bases, such as clocks, are returned unchecked.
ExprNode TypeChecker::checkInitialiser(const TypeRef& type, const ExprNode& init) {
    if (init.isEmpty()) {
        return init;
    }
    if (type.hasBase(BASE_ARRAY)) {
        return checkArrayInitialiser(type, init);
    }
    if (type.hasBase(BASE_BOOL)) {
        if (!hasIntegerType(init)) {
            throw InitialiserException(init, "Invalid initialiser");
        }
        return init;
    }
    if (type.hasBase(BASE_INT)) {
        return checkIntegerInitialiser(type, init);
    }
    if (type.hasBase(BASE_RECORD)) {
        TypeRef initType = init.getType();
        bool sameRecord =
            initType.hasBase(BASE_RECORD) && initType.getRecordFields() == type.getRecordFields();
        if (!sameRecord) {
            return checkRecordInitialiser(type, init);
        }
    }
    return init;
}

// Urgent is tested first, so an urgent broadcast channel falls in class 0. An argument whose class
// is lower than the parameter's is rejected, so a plain parameter (2) accepts only plain channels,
// while an urgent one (0) accepts any channel.
int TypeChecker::channelClass(const TypeRef& channel) const {
    if (hasPrefix(channel, PREFIX_URGENT)) {
        return 0;
    }
    if (hasPrefix(channel, PREFIX_BROADCAST)) {
        return 1;
    }
    return 2;
}

// For an argument that is not a variable, every value it can take is joined into one range, which
// must lie inside the formal range. For a variable, a non-constant reference needs equal ranges, a
// constant reference needs containment, and a value parameter only needs overlap. For example,
// with formal [0, 10] and a variable of range [5, 20], passing by value overlaps on [5, 10] and
// passes, but passing as a constant reference fails. When the bounds are not constant, references
// fall back to comparing the bound expressions with isEqual.
void TypeChecker::checkIntegerArgument(ConstantEvaluator& evaluator, const TypeRef& parameter,
                                       const TypeRef& argumentType, const ExprNode& argument,
                                       bool isReference, bool isConstant, bool isVariable) {
    auto parameterBounds = parameter.getRangeBounds();
    const char* outside = "Range of argument is outside of the range of the formal parameter";
    const char* mismatch = "Range of argument does not match range of formal parameter";
    if (!isVariable) {
        try {
            IntRange formal = evaluator.evaluateBounds(parameterBounds);
            std::vector<int> values;
            evaluator.evaluateInto(argument, values);
            IntRange actual;
            for (int value : values) {
                actual = actual.joinWith(IntRange(value));
            }
            if (!formal.containsRange(actual)) {
                reportError(argument, outside);
            }
        } catch (const InterpreterException&) {
            // The range or the argument is not constant: nothing to compare.
        }
        return;
    }
    try {
        IntRange formal = evaluator.evaluateBounds(parameterBounds);
        IntRange actual = evaluator.evaluateBounds(argumentType.getRangeBounds());
        if (isReference && !isConstant && actual != formal) {
            reportError(argument, mismatch);
            return;
        }
        if (isReference && isConstant && !formal.containsRange(actual)) {
            reportError(argument, outside);
            return;
        }
        if (formal.intersectWith(actual).isEmpty()) {
            reportError(argument, outside);
        }
    } catch (const InterpreterException&) {
        if (isReference) {
            auto argumentBounds = argumentType.getRangeBounds();
            if (!parameterBounds.first.isEqual(argumentBounds.first) ||
                !parameterBounds.second.isEqual(argumentBounds.second)) {
                reportError(argument, mismatch);
            }
        }
    }
}

void TypeChecker::checkParameterCompatibility(ConstantEvaluator& evaluator, TypeRef parameter,
                                              const ExprNode& argument) {
    TypeRef type = argument.isEmpty() ? TypeRef() : argument.getType();
    bool isReference = hasPrefix(parameter, PREFIX_REFERENCE);
    bool isConstant = hasPrefix(parameter, PREFIX_CONSTANT);
    bool isVariable = isLValue(argument);
    // A constant reference may bind to a value that is not a left value; only a non-constant
    // reference needs a variable.
    if (isReference && !isConstant && !isVariable) {
        reportError(argument, "Reference parameter requires left value argument");
        return;
    }
    if (!isReference) {
        // By value, a bool argument to an int parameter is treated as the constant range [0, 1],
        // and an int argument to a bool parameter as bool; either way it is then range-checked by
        // its values rather than as a variable.
        if (parameter.hasBase(BASE_INT) && type.hasBase(BASE_BOOL)) {
            type = TypeRef::makeInteger(ExprNode::makeConstant(NO_POSITION, 0),
                                        ExprNode::makeConstant(NO_POSITION, 1));
            isVariable = false;
        }
        if (parameter.hasBase(BASE_BOOL) && type.hasBase(BASE_INT)) {
            type = BASE_BOOL;
            isVariable = false;
        }
    }
    // Array levels are peeled in pairs. A size mismatch is reported, but checking goes on through
    // the deeper levels, and sizes that are not constant are skipped.
    while (parameter.hasBase(BASE_ARRAY)) {
        if (!type.hasBase(BASE_ARRAY)) {
            reportError(argument, "Incompatible argument to array parameter");
            return;
        }
        try {
            if (evaluator.evaluate(parameter.getArraySize()) !=
                evaluator.evaluate(type.getArraySize())) {
                reportError(argument, "Parameter array size does not match argument array size");
            }
        } catch (const InterpreterException&) {
            // Sizes that are not constant are not compared.
        }
        parameter = parameter.getSubType();
        type = type.getSubType();
    }
    // After peeling, the bases must match exactly, so by reference a bool argument to an int
    // parameter is incompatible.
    if (parameter.isNull() || type.isNull() || parameter.getBase() != type.getBase()) {
        reportError(argument, "Incompatible argument");
        return;
    }
    if (parameter.hasBase(BASE_INT)) {
        // Ranges are compared only when the parameter has bounds.
        if (!parameter.getRangeBounds().first.isEmpty()) {
            checkIntegerArgument(evaluator, parameter, type, argument, isReference, isConstant,
                                 isVariable);
        }
    } else if (parameter.hasBase(BASE_RECORD)) {
        if (parameter.getRecordFields() != type.getRecordFields()) {
            reportError(argument, "Argument has incompatible type");
        }
    } else if (parameter.hasBase(BASE_CHANNEL)) {
        if (channelClass(type) < channelClass(parameter)) {
            reportError(argument, "Incompatible channel type");
        }
    }
}

} // namespace ZELK
