/*
 * Builds expression trees from the parser's callbacks on the operand stack. Leaf callbacks push
 * one node each. Each apply callback takes its operands with popOperand or popOperands, which fill
 * a short stack with constant-0 placeholders, derives the result type, and pushes one node through
 * pushBounded, which replaces a tree that is too deep with a placeholder and reports it. Unknown
 * names push a node before TypeException is thrown, so the stack still holds one entry for each
 * name. Calls span beginCall and endCall, with the callee identifier kept below its arguments on
 * the stack.
 */
#include "modellang/expression_builder.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/nesting_limits.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace ZELK {

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system_)
    : system(system_), scope(system_->globalDeclarations().frame) {
    assert(system_ != nullptr);
}

ExpressionBuilder::~ExpressionBuilder() = default;

// Messages are cut to 255 characters. The text is passed on through "%s", so a percent sign in a
// name is not read again as a format directive.
void ExpressionBuilder::reportError(const char* format, ...) {
    if (errors == nullptr) {
        return;
    }
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    errors->addError("%s", text);
}

TypeRef ExpressionBuilder::typeOf(const ExprNode& expr) {
    return expr.isEmpty() ? TypeRef() : expr.getType();
}

// Answers false when there is no current scope. A null name is looked up as the empty string.
bool ExpressionBuilder::resolveName(const char* name, SymbolRef& result) const {
    return !(scope.isNull()) && scope.resolve(nameText(name), result);
}

ExprNode ExpressionBuilder::makePlaceholder() const {
    return ExprNode::makeConstant(position, 0);
}

// The oversized tree is dropped whole and constant 0 takes its place, so later walks never meet
// more than MAX_EXPRESSION_DEPTH levels.
void ExpressionBuilder::pushBounded(ExprNode node) {
    if (node.getDepth() > MAX_EXPRESSION_DEPTH) {
        reportError("%s", EXPRESSION_TOO_DEEP);
        node = makePlaceholder();
    }
    expressions.push_back(std::move(node));
}

ExprNode ExpressionBuilder::popOperand() {
    if (expressions.empty()) {
        return makePlaceholder();
    }
    ExprNode top = expressions.back();
    expressions.pop_back();
    return top;
}

// Placeholders go first, then the present entries from the stack in order. For example, n = 3 with
// a stack of [x, y] answers [0, x, y] and empties the stack.
std::vector<ExprNode> ExpressionBuilder::popOperands(std::size_t n) {
    std::vector<ExprNode> operands;
    operands.reserve(n);
    const std::size_t present = std::min(n, expressions.size());
    for (std::size_t i = present; i < n; ++i) {
        operands.push_back(makePlaceholder());
    }
    operands.insert(operands.end(), expressions.end() - static_cast<std::ptrdiff_t>(present),
                    expressions.end());
    expressions.drop(present);
    return operands;
}

// A name counts as a type name only when it resolves and its type has the typename base; unknown
// names answer false.
bool ExpressionBuilder::isTypeName(const char* name) {
    SymbolRef symbol;
    return resolveName(name, symbol) && symbol.getType().hasBase(BASE_TYPENAME);
}

bool ExpressionBuilder::isLocationName(const char* name) {
    SymbolRef symbol;
    return resolveName(name, symbol) && symbol.getType() == BASE_LOCATION;
}

// The plain expression builder answers false.
bool ExpressionBuilder::isPropertyBuilder() {
    return false;
}

// Booleans are the constants 0 and 1. These leaves have depth 1, so they are pushed directly,
// without the depth check.
void ExpressionBuilder::pushFalse() {
    expressions.push_back(ExprNode::makeConstant(position, 0));
}

void ExpressionBuilder::pushTrue() {
    expressions.push_back(ExprNode::makeConstant(position, 1));
}

void ExpressionBuilder::pushNumber(int value) {
    expressions.push_back(ExprNode::makeConstant(position, value));
}

void ExpressionBuilder::pushDeadlock() {
    expressions.push_back(ExprNode::makeDeadlock(position));
}

// Only values can be referenced by name: templates, instances, functions,
// type names, locations and the constraint types are refused.
static bool isReferenceableBase(const TypeRef& base) {
    return base == BASE_INT || base == BASE_BOOL || base == BASE_ARRAY || base == BASE_CLOCK ||
           base == BASE_CHANNEL || base == BASE_RECORD || base == BASE_PROCESS || base == BASE_VOID;
}

// On an unknown name, false is pushed before the throw, and on a known name of a type that cannot
// be referenced, the identifier is already on the stack. Either way the stack keeps one entry for
// the name.
void ExpressionBuilder::pushIdentifier(const char* name) {
    SymbolRef symbol;
    if (!resolveName(name, symbol)) {
        pushFalse();
        throw TypeException("Unknown identifier: %s", nameText(name).c_str());
    }
    expressions.push_back(ExprNode::makeIdentifier(position, symbol));
    const TypeRef type = symbol.getType();
    if (type.isNull() || !isReferenceableBase(type.getBase())) {
        throw TypeException("Identifier of this type cannot be referenced in an expression");
    }
}

// An unknown callee is still pushed, with a null symbol; endCall recognises that and turns the
// whole call into false.
void ExpressionBuilder::beginCall(const char* name) {
    SymbolRef symbol;
    const bool found = resolveName(name, symbol);
    expressions.push_back(ExprNode::makeIdentifier(position, found ? symbol : SymbolRef()));
    if (!found) {
        throw TypeException("Unknown identifier: %s", nameText(name).c_str());
    }
}

// Arguments already arrive on the stack as ordinary expressions, so no work is needed for each
// argument.
void ExpressionBuilder::addCallArgument(unsigned) {}

// n counts the callee as well. For f(a, b) the stack ends [..., f, a, b], n is 3, and f sits at
// size() - 3. Widening to size_t before adding 1 keeps the largest unsigned count from wrapping to
// 0.
void ExpressionBuilder::endCall(unsigned argumentCount) {
    const std::size_t n = std::size_t{argumentCount} + 1;
    SymbolRef function;
    // If the stack is shorter than n, function stays null, and the call collapses to false after
    // dropping whatever entries are there.
    if (expressions.size() >= n) {
        function = expressions[expressions.size() - n].getReferencedSymbol();
    }
    if (function.isNull()) {
        // The name was unknown: its error was reported by beginCall.
        expressions.drop(n);
        pushFalse();
        return;
    }
    // A callee whose type is not a function yields a void call.
    TypeRef result = BASE_VOID;
    const TypeRef type = function.getType();
    if (type.hasBase(BASE_FUNCTION)) {
        result = type.getReturnType();
    }
    std::vector<ExprNode> operands = popOperands(n);
    pushBounded(ExprNode::makeNary(position, EXPR_CALL, operands, result));
}

void ExpressionBuilder::applyIndex() {
    std::vector<ExprNode> operands = popOperands(2);
    const TypeRef arrayType = typeOf(operands[0]);
    // Indexing something that is not an array gives an element type of BASE_UNKNOWN instead of
    // failing here.
    const TypeRef element = arrayType.hasBase(BASE_ARRAY) ? arrayType.getSubType() : BASE_UNKNOWN;
    pushBounded(ExprNode::makeBinary(position, EXPR_INDEX, operands[0], operands[1], element));
}

// With keepType, as the increments and decrements use it, the result takes the operand's type;
// otherwise it is BASE_UNKNOWN.
void ExpressionBuilder::replaceTopByUnary(int kind, bool keepType) {
    const ExprNode operand = popOperand();
    const TypeRef type = keepType ? typeOf(operand) : TypeRef(BASE_UNKNOWN);
    pushBounded(ExprNode::makeUnary(position, kind, operand, type));
}

void ExpressionBuilder::applyPostIncrement() {
    replaceTopByUnary(EXPR_POST_INC, true);
}

void ExpressionBuilder::applyPreIncrement() {
    replaceTopByUnary(EXPR_PRE_INC, true);
}

void ExpressionBuilder::applyPostDecrement() {
    replaceTopByUnary(EXPR_POST_DEC, true);
}

void ExpressionBuilder::applyPreDecrement() {
    replaceTopByUnary(EXPR_PRE_DEC, true);
}

void ExpressionBuilder::applyAssignment(int kind) {
    assert(kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN);
    std::vector<ExprNode> operands = popOperands(2);
    // An assignment takes the type of its left operand.
    const TypeRef type = typeOf(operands[0]);
    pushBounded(ExprNode::makeBinary(position, kind, operands[0], operands[1], type));
}

void ExpressionBuilder::applyUnary(int kind) {
    if (kind == EXPR_ADD) {
        // Unary plus builds nothing, but the operand must be there.
        if (expressions.empty()) {
            expressions.push_back(makePlaceholder());
        }
        return;
    }
    // A binary minus code given in unary position means negation.
    if (kind == EXPR_SUB) {
        kind = EXPR_NEGATE;
    }
    // Only kinds of one operand may be built over one operand.
    assert(kind == EXPR_NEGATE || kind == EXPR_LNOT || kind == EXPR_RATE ||
           (kind >= EXPR_POST_INC && kind <= EXPR_PRE_DEC));
    replaceTopByUnary(kind, false);
}

void ExpressionBuilder::applyBinary(int kind) {
    assert((kind >= EXPR_ADD && kind <= EXPR_MAXIMUM) ||
           (kind >= EXPR_LESS && kind <= EXPR_GREATER) ||
           (kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN) || kind == EXPR_LEADS_TO ||
           kind == EXPR_INDEX || kind == EXPR_COMMA);
    std::vector<ExprNode> operands = popOperands(2);
    // The node is built with type BASE_UNKNOWN whatever the operator.
    pushBounded(ExprNode::makeBinary(position, kind, operands[0], operands[1], BASE_UNKNOWN));
}

void ExpressionBuilder::applyInlineIf() {
    std::vector<ExprNode> operands = popOperands(3);
    // The result takes the type of the true branch, operand 1; the condition and the false branch
    // do not affect it.
    const TypeRef type = typeOf(operands[1]);
    pushBounded(
        ExprNode::makeTernary(position, EXPR_IF, operands[0], operands[1], operands[2], type));
}

void ExpressionBuilder::applyComma() {
    std::vector<ExprNode> operands = popOperands(2);
    // A comma expression takes the type of its right operand, the value it yields.
    const TypeRef type = typeOf(operands[1]);
    pushBounded(ExprNode::makeBinary(position, EXPR_COMMA, operands[0], operands[1], type));
}

// Finds the field of a record or process operand; reports and answers false
// when there is none.
bool ExpressionBuilder::memberType(const ExprNode& operand, const char* name, int& field,
                                   TypeRef& type) {
    const TypeRef operandType = typeOf(operand);
    if (!operandType.hasBase(BASE_RECORD) && !operandType.hasBase(BASE_PROCESS)) {
        reportError("This is not a structure");
        return false;
    }
    const ScopeFrame frame = operandType.getScope();
    // The index is -1 both when the record has no scope and when the name is absent from it.
    field = frame.isNull() ? -1 : frame.indexOf(nameText(name));
    if (field < 0) {
        // The operand is quoted in the old syntax.
        reportError("%s has no member named %s", operand.toString(true).c_str(),
                    nameText(name).c_str());
        return false;
    }
    const SymbolRef member = frame.symbolAt(field);
    type = member.getType();
    // Members of location type read as int.
    if (type.hasBase(BASE_LOCATION)) {
        type = BASE_INT;
    }
    return true;
}

void ExpressionBuilder::applyMemberAccess(const char* name) {
    const ExprNode operand = popOperand();
    int field = -1;
    TypeRef type;
    // On failure the operand is still wrapped, so the stack keeps one entry and the operand stays
    // in the tree.
    if (!memberType(operand, name, field, type)) {
        // A placeholder: its field -1 names no symbol for any consumer.
        field = -1;
        type = BASE_UNKNOWN;
    }
    pushBounded(ExprNode::makeMemberAccess(position, operand, field, type));
}

} // namespace ZELK
