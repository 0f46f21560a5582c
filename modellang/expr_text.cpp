/*
 * Turns expression trees back into source text, and types into readable descriptions. toString
 * starts appendText on an empty string; appendText picks the layout by kind, recurses into
 * operands through appendOperand, and wraps an operand in parentheses when its precedence says the
 * text would otherwise read back differently. precedence ranks kinds from 110 for atoms down to 5
 * for the comma, and an empty operand counts as 110, so it is never parenthesised.
 * TypeRef::describe prints array sizes through toString, and both stream operators use the new
 * syntax.
 */
#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/type.h"

#include <cstdio>
#include <ostream>

namespace ZELK {

namespace {

// Answers the infix text, spaces included, for the kinds drawn between two operands; nullptr for
// any other kind, which appendText takes as the cue to use its switch. Only the plain assignment
// depends on oldSyntax.
const char* binaryOperatorText(int kind, bool oldSyntax) {
    switch (kind) {
    case EXPR_ADD:
        return " + ";
    case EXPR_SUB:
        return " - ";
    case EXPR_MUL:
        return " * ";
    case EXPR_DIV:
        return " / ";
    case EXPR_REM:
        return " % ";
    case EXPR_BITAND:
        return " & ";
    case EXPR_BITOR:
        return " | ";
    case EXPR_BITXOR:
        return " ^ ";
    case EXPR_SHL:
        return " << ";
    case EXPR_SHR:
        return " >> ";
    case EXPR_LAND:
        return " && ";
    case EXPR_LOR:
        return " || ";
    case EXPR_MINIMUM:
        return " <? ";
    case EXPR_MAXIMUM:
        return " >? ";
    case EXPR_LESS:
        return " < ";
    case EXPR_LESS_EQ:
        return " <= ";
    case EXPR_EQUAL:
        return " == ";
    case EXPR_NOT_EQUAL:
        return " != ";
    case EXPR_GREATER_EQ:
        return " >= ";
    case EXPR_GREATER:
        return " > ";
    case EXPR_ASSIGN:
        return oldSyntax ? " := " : " = ";
    case EXPR_ADD_ASSIGN:
        return " += ";
    case EXPR_SUB_ASSIGN:
        return " -= ";
    case EXPR_DIV_ASSIGN:
        return " /= ";
    case EXPR_REM_ASSIGN:
        return " %= ";
    case EXPR_MUL_ASSIGN:
        return " *= ";
    case EXPR_AND_ASSIGN:
        return " &= ";
    case EXPR_OR_ASSIGN:
        return " |= ";
    case EXPR_XOR_ASSIGN:
        return " ^= ";
    case EXPR_SHL_ASSIGN:
        return " <<= ";
    case EXPR_SHR_ASSIGN:
        return " >>= ";
    default:
        return nullptr;
    }
}

// Relies on the eleven assignment codes being contiguous in ExprKind, from EXPR_ASSIGN (40) to
// EXPR_SHR_ASSIGN (50).
bool isAssignmentKind(int kind) {
    return kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN;
}

bool isPrefixStep(const ExprNode& e) {
    return !e.isEmpty() && (e.getKind() == EXPR_PRE_INC || e.getKind() == EXPR_PRE_DEC);
}

bool isComma(const ExprNode& e) {
    return !e.isEmpty() && e.getKind() == EXPR_COMMA;
}

// Gives an empty operand the precedence of an atom, so the comparisons in appendText never put
// parentheses around nothing.
int precedenceOf(const ExprNode& e) {
    return e.isEmpty() ? 110 : e.precedence();
}

} // namespace

// A higher number binds tighter. The query quantifiers and lists answer -1 and kinds not listed
// answer 0, so an operand of these kinds is parenthesised under any operator with a positive
// precedence.
int ExprNode::precedence() const {
    switch (getKind()) {
    case EXPR_IDENT:
    case EXPR_CONST:
    case EXPR_DEADLOCK:
    case EXPR_CALL:
        return 110;
    case EXPR_RATE:
    case EXPR_INDEX:
    case EXPR_POST_INC:
    case EXPR_PRE_INC:
    case EXPR_POST_DEC:
    case EXPR_PRE_DEC:
    case EXPR_MEMBER:
        return 100;
    case EXPR_LNOT:
    case EXPR_NEGATE:
        return 90;
    case EXPR_MUL:
    case EXPR_DIV:
    case EXPR_REM:
        return 80;
    case EXPR_ADD:
    case EXPR_SUB:
        return 70;
    case EXPR_SHL:
    case EXPR_SHR:
        return 60;
    case EXPR_MINIMUM:
    case EXPR_MAXIMUM:
        return 55;
    case EXPR_LESS:
    case EXPR_LESS_EQ:
    case EXPR_GREATER_EQ:
    case EXPR_GREATER:
        return 50;
    case EXPR_EQUAL:
    case EXPR_NOT_EQUAL:
        return 40;
    case EXPR_BITAND:
        return 37;
    case EXPR_BITXOR:
        return 35;
    case EXPR_BITOR:
        return 30;
    case EXPR_LAND:
        return 25;
    case EXPR_LOR:
        return 20;
    case EXPR_IF:
        return 15;
    case EXPR_COMMA:
        return 5;
    case EXPR_LIST:
        return -1;
    default:
        // Assignments rank 10, above the comma (5) and below ?: (15), so "a = b, c" assigns before
        // the comma.
        if (isAssignmentKind(getKind()))
            return 10;
        if (getKind() >= EXPR_EXISTS_EVENTUALLY && getKind() <= EXPR_LEADS_TO)
            return -1;
        return 0;
    }
}

std::string ExprNode::toString(bool oldSyntax) const {
    std::string text;
    appendText(text, oldSyntax);
    return text;
}

void ExprNode::appendOperand(std::string& out, int i, bool parenthesise, bool oldSyntax) const {
    if (parenthesise)
        out += '(';
    (*this)[i].appendText(out, oldSyntax);
    if (parenthesise)
        out += ')';
}

// Prints nothing for the empty expression. The kinds with infix text are handled first; the switch
// lays out the others, and a kind it does not list adds nothing.
void ExprNode::appendText(std::string& out, bool oldSyntax) const {
    if (isEmpty())
        return;
    const int kind = getKind();
    const int own = precedence();
    // lower parenthesises only strictly looser operands; notHigher also parenthesises operands of
    // equal rank, which keeps the grouping of a right operand. For example, a - (b - c) has a
    // right operand of 70 against 70 and prints as "a - (b - c)", while (a - b) - c prints as "a -
    // b - c".
    auto lower = [&](int i) { return precedenceOf((*this)[i]) < own; };
    auto notHigher = [&](int i) { return precedenceOf((*this)[i]) <= own; };
    // A prefix ++ or -- binds looser than the postfix forms when read back.
    auto postfixOperand = [&](int i) { return lower(i) || isPrefixStep((*this)[i]); };

    // For an assignment, (a = b) = c prints as "(a = b) = c", and a = (b = c) also keeps its
    // parentheses, because the right operand uses notHigher too.
    if (const char* op = binaryOperatorText(kind, oldSyntax)) {
        // Assignments group to the right: a nested one on the left needs
        // parentheses as well.
        appendOperand(out, 0, isAssignmentKind(kind) ? notHigher(0) : lower(0), oldSyntax);
        out += op;
        appendOperand(out, 1, notHigher(1), oldSyntax);
        return;
    }
    switch (kind) {
    case EXPR_INDEX:
        // The subscript is never parenthesised, because the brackets already delimit it.
        appendOperand(out, 0, postfixOperand(0), oldSyntax);
        out += '[';
        appendOperand(out, 1, false, oldSyntax);
        out += ']';
        return;
    case EXPR_POST_INC:
    case EXPR_POST_DEC:
        appendOperand(out, 0, postfixOperand(0), oldSyntax);
        out += kind == EXPR_POST_INC ? "++" : "--";
        return;
    case EXPR_PRE_INC:
    case EXPR_PRE_DEC:
        out += kind == EXPR_PRE_INC ? "++" : "--";
        // A prefix step parenthesises its operand only when that operand binds more loosely; for
        // example, ++(a + b) keeps its parentheses.
        appendOperand(out, 0, lower(0), oldSyntax);
        return;
    case EXPR_NEGATE: {
        // "-" before a text that starts with "-" would read as "--".
        std::string operand = (*this)[0].toString(oldSyntax);
        // For example, negating the constant -5 gives the operand text "-5" and prints "-(-5)";
        // negating a negation of x prints "-(-x)".
        bool parenthesise = lower(0) || (!operand.empty() && operand[0] == '-');
        out += parenthesise ? "-(" : "-";
        out += operand;
        if (parenthesise)
            out += ')';
        return;
    }
    case EXPR_LNOT:
        out += '!';
        appendOperand(out, 0, lower(0), oldSyntax);
        return;
    case EXPR_RATE:
        appendOperand(out, 0, postfixOperand(0), oldSyntax);
        out += '\'';
        return;
    // A list ranks -1, so the usual rule would never fire; instead an entry is parenthesised only
    // when it is a comma expression, so that the ", " separators stay unambiguous.
    case EXPR_LIST:
        out += "{ ";
        for (int i = 0; i < getSubCount(); ++i) {
            if (i > 0)
                out += ", ";
            appendOperand(out, i, isComma((*this)[i]), oldSyntax);
        }
        out += " }";
        return;
    case EXPR_MEMBER: {
        TypeRef type = (*this)[0].isEmpty() ? TypeRef() : (*this)[0].getType();
        // Nothing at all is printed unless the operand's type is a record or a process; the field
        // name is left out when fieldSymbol is null.
        if (type.isNull() || !(type.hasBase(BASE_RECORD) || type.hasBase(BASE_PROCESS)))
            return;
        appendOperand(out, 0, postfixOperand(0), oldSyntax);
        out += '.';
        SymbolRef field = fieldSymbol();
        if (!field.isNull())
            out += field.getName();
        return;
    }
    case EXPR_IF:
        // Every operand uses notHigher, so a nested ?: in any position keeps its parentheses: a ?
        // b : (c ? d : e) has a third operand of 15 against 15.
        for (int i = 0; i < 3; ++i) {
            if (i == 1)
                out += " ? ";
            if (i == 2)
                out += " : ";
            appendOperand(out, i, notHigher(i), oldSyntax);
        }
        return;
    case EXPR_COMMA:
        // The left operand is never wrapped; the right is wrapped only when it is itself a comma.
        // So a left-nested chain prints as "a, b, c", and a right-nested one as "a, (b, c)".
        appendOperand(out, 0, false, oldSyntax);
        out += ", ";
        appendOperand(out, 1, isComma((*this)[1]), oldSyntax);
        return;
    case EXPR_SYNC:
        appendOperand(out, 0, false, oldSyntax);
        // A value of 1 prints "!"; any other value prints "?".
        out += getValue() == 1 ? "!" : "?";
        return;
    case EXPR_DEADLOCK:
        out += "deadlock";
        return;
    // Operand 0 is the callee and is printed only by name; the arguments start at index 1. A call
    // without operands prints nothing.
    case EXPR_CALL: {
        if (getSubCount() == 0)
            return;
        SymbolRef called = (*this)[0].getReferencedSymbol();
        if (!called.isNull())
            out += called.getName();
        out += '(';
        for (int i = 1; i < getSubCount(); ++i) {
            if (i > 1)
                out += ", ";
            appendOperand(out, i, isComma((*this)[i]), oldSyntax);
        }
        out += ')';
        return;
    }
    case EXPR_IDENT:
        if (!getSymbol().isNull())
            out += getSymbol().getName();
        return;
    case EXPR_CONST: {
        // Sixteen bytes hold any 32-bit int in decimal: "-2147483648" is 11 characters plus the
        // terminator.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", getValue());
        out += digits;
        return;
    }
    default:
        return;
    }
}

std::ostream& operator<<(std::ostream& out, const ExprNode& expr) {
    return out << expr.toString(false);
}

// Peels the array layers from the outside in and appends one "[size]" per layer. An array of 3
// arrays of 4 ints gives "int[3][4]". A null type gives "null", and a base not listed here gives
// "unknown".
std::string TypeRef::describe() const {
    if (isNull())
        return "null";
    std::string suffix;
    TypeRef type = *this;
    while (!type.isNull() && type.hasBase(BASE_ARRAY)) {
        suffix += '[';
        suffix += type.getArraySize().toString(false);
        suffix += ']';
        type = type.getSubType();
    }
    if (type.isNull())
        return "null" + suffix;
    std::string name = "unknown";
    if (type.hasBase(BASE_INT))
        name = "int";
    else if (type.hasBase(BASE_BOOL))
        name = "bool";
    else if (type.hasBase(BASE_CLOCK))
        name = "clock";
    else if (type.hasBase(BASE_CHANNEL))
        name = "channel";
    else if (type.hasBase(BASE_INVARIANT))
        name = "invariant";
    else if (type.hasBase(BASE_GUARD))
        name = "guard";
    else if (type.hasBase(BASE_DIFF))
        name = "diff";
    else if (type.hasBase(BASE_CONSTRAINT))
        name = "constraint";
    else if (type.hasBase(BASE_RECORD)) {
        // Each field is described recursively through its own type, so nested records and array
        // fields print in full.
        name = "struct { ";
        ScopeFrame fields = type.getRecordFields();
        for (int i = 0; !fields.isNull() && i < fields.symbolCount(); ++i) {
            SymbolRef field = fields.symbolAt(i);
            name += field.getType().describe() + " " + field.getName() + "; ";
        }
        name += "}";
    }
    return name + suffix;
}

std::ostream& operator<<(std::ostream& out, const TypeRef& type) {
    return out << type.describe();
}

} // namespace ZELK
