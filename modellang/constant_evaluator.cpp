/*
 * Evaluates constant expressions to integers. Every evaluation appends to one shared vector: a
 * scalar appends one value, while an array, record or list appends all its scalars in order.
 * Indexing and member access then cut the vector down to the chosen part. Names evaluate through
 * their binding's expression, so a binding is evaluated again at each use. Unknown forms, division
 * by zero, a bad index or a size mismatch throw InterpreterException.
 */
#include "modellang/constant_evaluator.h"

#include "modellang/exceptions.h"
#include "modellang/scope_frame.h"
#include "modellang/wrapping_arithmetic.h"

#include <algorithm>

namespace ZELK {

namespace {

// Relies on the kind numbering: EXPR_ADD to EXPR_MAXIMUM and EXPR_LESS to EXPR_GREATER must be
// contiguous runs of binary kinds. A new kind placed inside either run is treated as binary and
// reaches the default of applyBinary.
bool isBinaryKind(int kind) {
    return (kind >= EXPR_ADD && kind <= EXPR_MAXIMUM) ||
           (kind >= EXPR_LESS && kind <= EXPR_GREATER);
}

} // namespace

void ConstantEvaluator::extendValuation(const Valuation& other) {
    // On a duplicate symbol the binding already held is kept and the other one is ignored.
    bindings.insert(other.begin(), other.end()); // keeps existing bindings
}

// For a composite or a list only the first scalar is answered; an expression that appends nothing,
// such as an empty list, throws.
int ConstantEvaluator::evaluate(const ExprNode& expr) const {
    std::vector<int> values;
    evaluateInto(expr, values);
    if (values.empty())
        throw InterpreterException();
    return values.front();
}

IntRange ConstantEvaluator::evaluateBounds(const std::pair<ExprNode, ExprNode>& bounds) const {
    // Either bound failing throws; no check is made here that lower is at most upper.
    int upper = evaluate(bounds.second);
    int lower = evaluate(bounds.first);
    return IntRange(lower, upper);
}

// Evaluates an operand that must give exactly one value and takes it off.
int ConstantEvaluator::evaluateSingle(const ExprNode& expr, std::vector<int>& values) const {
    // Example: with 4 values already on the vector, the operand must leave exactly 5; an array
    // operand that leaves more throws.
    std::size_t before = values.size();
    evaluateInto(expr, values);
    if (values.size() != before + 1)
        throw InterpreterException();
    int value = values.back();
    values.pop_back();
    return value;
}

void ConstantEvaluator::evaluateInto(const ExprNode& expr, std::vector<int>& values) const {
    if (expr.isEmpty())
        throw InterpreterException();
    const int kind = expr.getKind();
    // Both operands are evaluated before the operator applies, so && and || do not short-circuit:
    // 0 && (1 / 0) throws.
    if (isBinaryKind(kind)) {
        int left = evaluateSingle(expr[0], values);
        int right = evaluateSingle(expr[1], values);
        values.push_back(applyBinary(left, kind, right));
        return;
    }
    switch (kind) {
    case EXPR_IDENT: {
        auto it = bindings.find(expr.getSymbol());
        // Null symbols and unbound names throw; a bound name is replaced by the values of its
        // expression.
        if (expr.getSymbol().isNull() || it == bindings.end())
            throw InterpreterException();
        evaluateInto(it->second, values);
        return;
    }
    case EXPR_CONST:
        values.push_back(expr.getValue());
        return;
    case EXPR_LNOT:
        values.push_back(evaluateSingle(expr[0], values) == 0 ? 1 : 0);
        return;
    case EXPR_NEGATE:
        values.push_back(wrapNeg(evaluateSingle(expr[0], values)));
        return;
    case EXPR_INDEX:
        evaluateIndex(expr, values);
        return;
    // Concatenates the scalars of each element, so nested lists flatten.
    case EXPR_LIST:
        for (int i = 0; i < expr.getSubCount(); ++i)
            evaluateInto(expr[i], values);
        return;
    case EXPR_MEMBER:
        evaluateMember(expr, values);
        return;
    case EXPR_IF:
        // Only the chosen branch is evaluated, so a failing branch that is not chosen does not
        // throw.
        evaluateInto(evaluateSingle(expr[0], values) != 0 ? expr[1] : expr[2], values);
        return;
    default:
        throw InterpreterException();
    }
}

// Keeps the values of element i of the array that operand 0 gives.
void ConstantEvaluator::evaluateIndex(const ExprNode& expr, std::vector<int>& values) const {
    // Example: for int a[3][2] indexed by 1, n = 3 and w = 2, the array appends 6 values, and the
    // slice kept is positions 2 and 3 after start.
    const ExprNode& array = expr[0];
    TypeRef type = array.isEmpty() ? TypeRef() : array.getType();
    if (type.isNull() || !type.hasBase(BASE_ARRAY))
        throw InterpreterException();
    long long n = evaluate(type.getArraySize());
    long long w = countScalars(type.getSubType());
    std::size_t start = values.size();
    evaluateInto(array, values);
    if (n < 0 || static_cast<long long>(values.size() - start) != n * w)
        throw InterpreterException();
    long long i = evaluateSingle(expr[1], values);
    if (i < 0 || i >= n)
        throw InterpreterException();
    auto first = values.begin() + static_cast<std::ptrdiff_t>(start);
    auto element = first + static_cast<std::ptrdiff_t>(i * w);
    // The tail is erased before the head so that first and element, which lie before the tail,
    // stay valid.
    values.erase(element + static_cast<std::ptrdiff_t>(w), values.end());
    values.erase(first, element);
}

// Keeps the values of the field that the member access names.
void ConstantEvaluator::evaluateMember(const ExprNode& expr, std::vector<int>& values) const {
    const ExprNode& record = expr[0];
    TypeRef type = record.isEmpty() ? TypeRef() : record.getType();
    if (type.isNull() || !(type.hasBase(BASE_RECORD) || type.hasBase(BASE_PROCESS)))
        throw InterpreterException();
    ScopeFrame fields = type.getRecordFields();
    if (fields.isNull())
        throw InterpreterException();
    std::size_t start = values.size();
    evaluateInto(record, values);
    if (static_cast<long long>(values.size() - start) != countScalars(type))
        throw InterpreterException();
    // Example: for a record {int a[2]; int b;} and field b, before = 2 and width = 1, so only the
    // third scalar of the record is kept.
    int field = expr.getFieldIndex();
    if (field < 0 || field >= fields.symbolCount())
        throw InterpreterException();
    long long before = 0;
    for (int i = 0; i < field; ++i)
        before += countScalars(fields.symbolAt(i).getType());
    long long width = countScalars(fields.symbolAt(field).getType());
    auto first = values.begin() + static_cast<std::ptrdiff_t>(start);
    auto kept = first + static_cast<std::ptrdiff_t>(before);
    values.erase(kept + static_cast<std::ptrdiff_t>(width), values.end());
    values.erase(first, kept);
}

// A null type counts 0 scalars, as does any base not listed. An array whose size is below 1, or a
// total above INT_MAX, throws.
int ConstantEvaluator::countScalars(const TypeRef& type) const {
    if (type.isNull())
        return 0;
    if (type.hasBase(BASE_CHANNEL) || type.hasBase(BASE_CLOCK) || type.hasBase(BASE_INT) ||
        type.hasBase(BASE_BOOL) || type.hasBase(BASE_LOCATION))
        return 1;
    if (type.hasBase(BASE_ARRAY)) {
        int n = evaluate(type.getArraySize());
        if (n < 1)
            throw InterpreterException();
        long long total = static_cast<long long>(n) * countScalars(type.getSubType());
        if (total > INT_MAX)
            throw InterpreterException();
        return static_cast<int>(total);
    }
    if (type.hasBase(BASE_RECORD) || type.hasBase(BASE_PROCESS)) {
        ScopeFrame fields = type.getRecordFields();
        long long total = 0;
        // A record or process whose field frame is null counts 0 scalars.
        for (int i = 0; !fields.isNull() && i < fields.symbolCount(); ++i)
            total += countScalars(fields.symbolAt(i).getType());
        if (total > INT_MAX)
            throw InterpreterException();
        return static_cast<int>(total);
    }
    return 0;
}

// Comparisons and logical operators answer 1 or 0. Division and remainder by zero throw before the
// helpers run, and kinds without a case throw.
int ConstantEvaluator::applyBinary(int left, int kind, int right) {
    switch (kind) {
    case EXPR_ADD:
        return wrapAdd(left, right);
    case EXPR_SUB:
        return wrapSub(left, right);
    case EXPR_MUL:
        return wrapMul(left, right);
    case EXPR_DIV:
        if (right == 0)
            throw InterpreterException();
        return wrapDiv(left, right);
    case EXPR_REM:
        if (right == 0)
            throw InterpreterException();
        return wrapRem(left, right);
    case EXPR_BITAND:
        return left & right;
    case EXPR_BITOR:
        return left | right;
    case EXPR_BITXOR:
        return left ^ right;
    case EXPR_SHL:
        return shiftLeft(left, right);
    case EXPR_SHR:
        return shiftRight(left, right);
    case EXPR_LAND:
        return left != 0 && right != 0 ? 1 : 0;
    case EXPR_LOR:
        return left != 0 || right != 0 ? 1 : 0;
    case EXPR_MINIMUM:
        return std::min(left, right);
    case EXPR_MAXIMUM:
        return std::max(left, right);
    case EXPR_LESS:
        return left < right ? 1 : 0;
    case EXPR_LESS_EQ:
        return left <= right ? 1 : 0;
    case EXPR_EQUAL:
        return left == right ? 1 : 0;
    case EXPR_NOT_EQUAL:
        return left != right ? 1 : 0;
    case EXPR_GREATER_EQ:
        return left >= right ? 1 : 0;
    case EXPR_GREATER:
        return left > right ? 1 : 0;
    default:
        throw InterpreterException();
    }
}

} // namespace ZELK
