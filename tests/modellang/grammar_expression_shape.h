/*
 * Rebuilds the expression that a recorded builder call sequence describes by replaying the calls
 * on a stack of strings. Push calls add operand text, and apply calls pop their operands and push
 * one parenthesised combination. beginCall notes where a call's arguments start on the stack, and
 * endCall gathers everything pushed since. expressionShape runs a whole recording through one
 * ExpressionShape and returns the single entry left. If a call is not an expression call, or the
 * stack does not end with exactly one entry, it returns a marker text instead.
 */
#ifndef TESTS_MODELLANG_GRAMMAR_EXPRESSION_SHAPE_H
#define TESTS_MODELLANG_GRAMMAR_EXPRESSION_SHAPE_H

#include <map>
#include <string>
#include <vector>

namespace grammar_test {

// Rebuilds the expression that a recorded call sequence describes, as fully
// parenthesised text that the grammar reads back to the same calls.
class ExpressionShape {
  public:
    // Applies one recorded expression call; false for calls of other kinds.
    bool apply(const std::string& call) {
        // The name is everything before "(" and the argument everything between it and the last
        // character, which is taken to be ")": for "applyBinary(22)" the argument starts at 12 and
        // has length 15 - 11 - 2 = 2, giving "22".
        std::string name = call.substr(0, call.find('('));
        std::string argument = call.substr(name.size() + 1, call.size() - name.size() - 2);
        if (name == "pushIdentifier" || name == "pushNumber") {
            stack.push_back(argument);
        } else if (name == "pushTrue" || name == "pushFalse" || name == "pushDeadlock") {
            stack.push_back(name == "pushTrue"    ? "true"
                            : name == "pushFalse" ? "false"
                                                  : "deadlock");
        } else if (name == "applyBinary" || name == "applyAssignment") {
            // The right operand is popped first because it was pushed last.
            std::string right = pop(), left = pop();
            stack.push_back("(" + left + " " + binarySymbol(std::stoi(argument)) + " " + right +
                            ")");
        } else if (name == "applyUnary") {
            std::string operand = pop();
            int kind = std::stoi(argument);
            // Kind 14 prints as a trailing quote; every other kind prints as a prefix symbol.
            stack.push_back(kind == 14 ? "(" + operand + "')"
                                       : "(" + unarySymbol(kind) + operand + ")");
        } else if (name == "applyPostIncrement" || name == "applyPostDecrement") {
            stack.push_back("(" + pop() + (name == "applyPostIncrement" ? "++" : "--") + ")");
        } else if (name == "applyPreIncrement" || name == "applyPreDecrement") {
            stack.push_back(std::string("(") + (name == "applyPreIncrement" ? "++" : "--") + pop() +
                            ")");
        } else if (name == "applyIndex") {
            std::string index = pop(), array = pop();
            stack.push_back(array + "[" + index + "]");
        } else if (name == "applyMemberAccess") {
            // The argument is the member name; the object is the only entry popped.
            stack.push_back("(" + pop() + "." + argument + ")");
        } else if (name == "applyInlineIf") {
            // The condition was pushed first, so it comes off last.
            std::string second = pop(), first = pop(), condition = pop();
            stack.push_back("(" + condition + " ? " + first + " : " + second + ")");
        } else if (name == "applyComma") {
            std::string right = pop(), left = pop();
            // The comma gets no parentheses of its own.
            stack.push_back(left + ", " + right);
        } else if (name == "beginCall") {
            // base is the stack size when the call begins, so endCall takes every entry pushed
            // since as an argument: for f(1, 2) the recording beginCall(f), 1, addCallArgument(0),
            // 2, addCallArgument(1), endCall(2) yields "f(1, 2)". The count passed to endCall is
            // not read.
            calls.push_back(Call{argument, stack.size()});
        } else if (name == "endCall") {
            Call call = calls.back();
            calls.pop_back();
            std::string text = call.name + "(";
            for (std::size_t i = call.base; i < stack.size(); ++i)
                text += (i == call.base ? "" : ", ") + stack[i];
            stack.resize(call.base);
            stack.push_back(text + ")");
        } else if (name != "addCallArgument") {
            return false;
        }
        return true;
    }

    // An empty stack yields "<missing>" instead of failing, so a sequence with too few operands
    // shows up in the resulting text.
    std::string pop() {
        if (stack.empty())
            return "<missing>";
        std::string top = stack.back();
        stack.pop_back();
        return top;
    }

    // Public so that expressionShape can read what is left at the end.
    std::vector<std::string> stack;

  private:
    struct Call {
        std::string name;
        std::size_t base;
    };
    // Nested calls stack up here, the innermost last.
    std::vector<Call> calls;

    static std::string binarySymbol(int kind) {
        static const std::map<int, std::string> symbols = {
            {0, "+"},   {1, "-"},    {2, "*"},    {3, "/"},   {4, "%"},   {5, "&"},   {6, "|"},
            {7, "^"},   {8, "<<"},   {9, ">>"},   {10, "&&"}, {11, "||"}, {12, "<?"}, {13, ">?"},
            {20, "<"},  {21, "<="},  {22, "=="},  {23, "!="}, {24, ">="}, {25, ">"},  {40, "="},
            {41, "+="}, {42, "-="},  {43, "/="},  {44, "%="}, {45, "*="}, {46, "&="}, {47, "|="},
            {48, "^="}, {49, "<<="}, {50, ">>="},
        };
        auto found = symbols.find(kind);
        // Kinds not in the map come out as "<kind N>", so an unexpected kind is visible in the
        // compared text.
        return found == symbols.end() ? "<kind " + std::to_string(kind) + ">" : found->second;
    }

    static std::string unarySymbol(int kind) {
        // Kind 1 prints "-", 0 prints "+" and 30 prints "!"; anything else prints "<unary>".
        return kind == 1 ? "-" : kind == 0 ? "+" : kind == 30 ? "!" : "<unary>";
    }
};

// The shape of the one expression a call sequence builds.
inline std::string expressionShape(const std::vector<std::string>& recorded) {
    ExpressionShape shape;
    for (const std::string& call : recorded)
        if (!shape.apply(call))
            return "<unexpected " + call + ">";
    // A complete expression leaves exactly one entry; any other count is reported as a stack of
    // that size.
    return shape.stack.size() == 1 ? shape.stack.front()
                                   : "<stack of " + std::to_string(shape.stack.size()) + ">";
}

} // namespace grammar_test

#endif
