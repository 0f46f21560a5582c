// Random expressions and declarations: generated with their expected shape,
// parsed, printed back from the recorded calls and parsed again.

#include "grammar_expression_shape.h"
#include "grammar_recording_builder.h"

#include "modellang/grammar/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using grammar_test::Calls;
using grammar_test::ExpressionShape;
using grammar_test::Parsed;
using grammar_test::parseModel;

// A generated text and the shape the grammar must give it.
struct Sample {
    // Source text handed to the parser; every token is separated by spaces so the spacing never
    // depends on how the lexer splits adjacent symbols.
    std::string text;
    // Expected output of the shape printers for the same input: operators keep single spaces, but
    // brackets, calls and unary operators are printed tight, for example "(-x)" or "h(a, b)".
    std::string shape;
};

// Builds random source texts together with their expected printed form, drawing every choice from
// one seeded engine, so a given seed always yields the same sequence of samples and a failing
// round can be reproduced.
class Generator {
  public:
    // The seed alone fixes the whole sequence of samples, because the engine is the only state.
    explicit Generator(unsigned seed) : random(seed) {}

    Sample expression(int depth) {
        // Depth bounds the recursion: at zero or below every call returns an atom, and even above
        // zero one call in four stops early.
        if (depth <= 0 || chance(4))
            return atom();
        // Nine outcomes: 0 and 1 give binary operators (2/9), 2 to 7 give one form each, and 8,
        // the default, gives assignment.
        switch (pick(9)) {
        case 0:
        case 1:
            return binary(depth);
        case 2:
            return unary(depth);
        case 3: {
            Sample operand = expression(depth - 1);
            const char* op = chance(2) ? "++" : "--";
            // Increment and decrement are chosen as postfix or prefix with equal chance; the shape
            // drops the inner spaces, so "( x ++ )" becomes "(x++)".
            if (chance(2))
                return {"( " + operand.text + " " + op + " )", "(" + operand.shape + op + ")"};
            return {"( " + std::string(op) + " " + operand.text + " )",
                    std::string("(") + op + operand.shape + ")"};
        }
        case 4: {
            Sample array = expression(depth - 1), index = expression(depth - 1);
            // The array operand is parenthesised in the text so it stays one unit, while the shape
            // uses the operand's own shape through wrapped.
            return {"( " + array.text + " ) [ " + index.text + " ]",
                    wrapped(array.shape) + "[" + index.shape + "]"};
        }
        case 5: {
            Sample record = expression(depth - 1);
            std::string field = chance(2) ? "f" : "g";
            // One time in three the record operand is followed by a quote mark instead of a field
            // access; both shapes wrap the whole operation in one extra pair of parentheses.
            if (chance(3))
                return {"( " + record.text + " ) '", "(" + wrapped(record.shape) + "')"};
            return {"( " + record.text + " ) . " + field,
                    "(" + wrapped(record.shape) + "." + field + ")"};
        }
        case 6: {
            Sample c = expression(depth - 1), a = expression(depth - 1), b = expression(depth - 1);
            return {"( " + c.text + " ? " + a.text + " : " + b.text + " )",
                    "(" + c.shape + " ? " + a.shape + " : " + b.shape + ")"};
        }
        case 7: {
            Sample call{"h (", "h("};
            // Zero to three arguments; with none the text is "h ( )" and the shape "h()", and
            // later arguments are joined with ", ".
            int count = pick(4);
            for (int i = 0; i < count; ++i) {
                Sample argument = expression(depth - 1);
                call.text += (i == 0 ? " " : " , ") + argument.text;
                call.shape += (i == 0 ? "" : ", ") + argument.shape;
            }
            call.text += " )";
            call.shape += ")";
            return call;
        }
        default:
            return assignment(depth);
        }
    }

    // Declarations with their expected printed form.
    Sample declaration(int depth) {
        // One declaration in four is a typedef; the rest are a type followed by one to three
        // declarators, printed as for example "int v, w[2] = 3;".
        if (chance(4))
            return typeDefinition(depth);
        Sample type = anyType(depth);
        Sample result{type.text + " ", type.shape + " "};
        int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            Sample declarator = variable(depth);
            result.text += (i == 0 ? "" : " , ") + declarator.text;
            result.shape += (i == 0 ? "" : ", ") + declarator.shape;
        }
        result.text += " ;";
        result.shape += ";";
        return result;
    }

  private:
    std::mt19937 random;

    // Uniform over 0 to n - 1 inclusive, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    // True with probability 1/n.
    bool chance(int n) { return pick(n) == 0; }

    // Index and member operands print bare when they are atoms or calls.
    static std::string wrapped(const std::string& shape) { return shape; }

    Sample atom() {
        // Each name is printed exactly as written, so the round trip requires the parser to take
        // every entry, including those with '$' and '#', as one identifier.
        static const char* const names[] = {"a", "b", "x1", "_z", "A", "E", "k$", "n#"};
        // Numbers and booleans each come up one time in five; names take the other three outcomes.
        switch (pick(5)) {
        case 0: {
            std::string value =
                std::to_string(std::uniform_int_distribution<int>(0, 2147483647)(random));
            return {value, value};
        }
        case 1:
            return chance(2) ? Sample{"true", "true"} : Sample{"false", "false"};
        default: {
            std::string name = names[pick(8)];
            return {name, name};
        }
        }
    }

    Sample binary(int depth) {
        struct Op {
            const char* text;
            const char* shape;
        };
        // Twenty-two operators; the keyword forms "and" and "or" have the shapes "&&" and "||", so
        // the printed form differs from the text.
        static const Op ops[] = {
            {"+", "+"},   {"-", "-"},   {"*", "*"},   {"/", "/"},   {"%", "%"},   {"&", "&"},
            {"|", "|"},   {"^", "^"},   {"<<", "<<"}, {">>", ">>"}, {"&&", "&&"}, {"and", "&&"},
            {"||", "||"}, {"or", "||"}, {"<?", "<?"}, {">?", ">?"}, {"<", "<"},   {"<=", "<="},
            {"==", "=="}, {"!=", "!="}, {">=", ">="}, {">", ">"},
        };
        // The operator is drawn before the implication check, so the engine advances the same way
        // whichever form is chosen.
        const Op& op = ops[pick(static_cast<int>(std::size(ops)))];
        Sample left = expression(depth - 1), right = expression(depth - 1);
        // One time in eight the operands are joined by "imply" instead, which is expected to print
        // as a negated disjunction: "( a imply b )" gives "((!a) || b)".
        if (chance(8))
            return {"( " + left.text + " imply " + right.text + " )",
                    "((!" + left.shape + ") || " + right.shape + ")"};
        return {"( " + left.text + " " + op.text + " " + right.text + " )",
                "(" + left.shape + " " + op.shape + " " + right.shape + ")"};
    }

    Sample unary(int depth) {
        // Parallel with shapes: index 3, the keyword "not", prints as "!".
        static const char* const texts[] = {"-", "+", "!", "not"};
        static const char* const shapes[] = {"-", "+", "!", "!"};
        int which = pick(4);
        Sample operand = expression(depth - 1);
        return {std::string("( ") + texts[which] + " " + operand.text + " )",
                std::string("(") + shapes[which] + operand.shape + ")"};
    }

    Sample assignment(int depth) {
        // Twelve entries parallel with shapes; ":=" is the only one whose printed form differs,
        // becoming "=".
        static const char* const texts[] = {
            "=", ":=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        static const char* const shapes[] = {
            "=", "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        int which = pick(12);
        Sample left = expression(depth - 1), right = expression(depth - 1);
        return {"( " + left.text + " " + texts[which] + " " + right.text + " )",
                "(" + left.shape + " " + shapes[which] + " " + right.shape + ")"};
    }

    Sample prefix() {
        // Three of the eight entries are empty, so a type has no prefix three times in eight; each
        // prefix already ends with its separating space.
        static const char* const prefixes[] = {
            "", "", "", "const ", "urgent ", "broadcast ", "urgent broadcast ", "meta "};
        std::string text = prefixes[pick(8)];
        return {text, text};
    }

    Sample anyType(int depth) {
        Sample p = prefix();
        // A struct is only generated while depth remains, so nested field types eventually fall
        // through to named types.
        if (depth > 0 && chance(4)) {
            Sample type{p.text + "struct {", p.shape + "struct {"};
            int groups = 1 + pick(3);
            for (int i = 0; i < groups; ++i) {
                Sample fieldType = anyType(depth - 1);
                type.text += " " + fieldType.text + " ";
                type.shape += " " + fieldType.shape + " ";
                // One or two names per field group, drawn as "p" and then "q"; both names share
                // the group's field type.
                int names = 1 + pick(2);
                for (int n = 0; n < names; ++n) {
                    Sample field = dimensions(std::string(1, static_cast<char>('p' + n)), depth);
                    type.text += (n == 0 ? "" : " , ") + field.text;
                    type.shape += (n == 0 ? "" : ", ") + field.shape;
                }
                type.text += " ;";
                type.shape += ";";
            }
            // The body is closed with a space before "}", so a one-group shape reads "struct { int
            // p; }".
            type.text += " }";
            type.shape += " }";
            return type;
        }
        static const char* const names[] = {"int", "bool", "chan", "clock"};
        std::string name = names[pick(4)];
        Sample type{p.text + name, p.shape + name};
        // 0 gives no range, 1 a single bound "[e]", and 2 a pair "[lo, hi]".
        int range = pick(3);
        if (range > 0) {
            // With depth already at one or below the bound expressions come out as atoms.
            Sample low = expression(depth - 1);
            type.text += " [ " + low.text;
            type.shape += "[" + low.shape;
            if (range == 2) {
                Sample high = expression(depth - 1);
                type.text += " , " + high.text;
                type.shape += ", " + high.shape;
            }
            type.text += " ]";
            type.shape += "]";
        }
        return type;
    }

    Sample dimensions(const std::string& name, int depth) {
        Sample result{name, name};
        // Zero to two dimensions, each appended in order as "[size]".
        for (int n = pick(3); n > 0; --n) {
            Sample size = expression(depth - 1);
            result.text += " [ " + size.text + " ]";
            result.shape += "[" + size.shape + "]";
        }
        return result;
    }

    Sample initialiser(int depth) {
        // At depth zero, and two times in three otherwise, the initialiser is a plain expression.
        if (depth <= 0 || !chance(3))
            return expression(depth);
        // List shapes open with "{ " and close with " }", matching the list that
        // DeclarationPrinter rebuilds.
        Sample list{"{", "{ "};
        int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            Sample item = initialiser(depth - 1);
            // Each entry is named "r", "s" or "t" by position one time in three, and the name
            // prints as "r: item".
            std::string name = chance(3) ? std::string(1, static_cast<char>('r' + i)) : "";
            list.text += (i == 0 ? " " : " , ") + (name.empty() ? "" : name + " : ") + item.text;
            list.shape += (i == 0 ? "" : ", ") + (name.empty() ? "" : name + ": ") + item.shape;
        }
        list.text += " }";
        list.shape += " }";
        return list;
    }

    Sample variable(int depth) {
        // The list includes "int", so the round trip requires a type name to be accepted as a
        // declarator name.
        static const char* const names[] = {"v", "w", "n1", "int"};
        Sample result = dimensions(names[pick(4)], depth);
        if (chance(2)) {
            Sample value = initialiser(depth);
            result.text += " = " + value.text;
            result.shape += " = " + value.shape;
        }
        return result;
    }

    Sample typeDefinition(int depth) {
        Sample type = anyType(depth);
        Sample result{"typedef " + type.text + " ", "typedef " + type.shape + " "};
        int count = 1 + pick(2);
        for (int i = 0; i < count; ++i) {
            // The first name is always "T" and the second "U", each with its own random
            // dimensions.
            Sample name = dimensions(i == 0 ? "T" : "U", depth);
            result.text += (i == 0 ? "" : " , ") + name.text;
            result.shape += (i == 0 ? "" : ", ") + name.shape;
        }
        result.text += " ;";
        result.shape += ";";
        return result;
    }
};

// Prints declarations back from a recorded call sequence.
class DeclarationPrinter {
  public:
    // Each recorded call is offered to the expression printer first; calls it does not take are
    // treated as declaration calls, which pop finished operands from its stack.
    std::string print(const Calls& calls) {
        for (const std::string& call : calls)
            if (!expressions.apply(call))
                declarationCall(call);
        return text;
    }

  private:
    // A type whose declarators are still being collected; the text carries prefix, name and range,
    // and each name already includes its dimensions and initialiser.
    struct PendingType {
        std::string text;
        std::vector<std::string> names;
    };
    // A finished struct field line such as "int p, q;" and the number of names it declares, which
    // pushStructType subtracts from its field count.
    struct FieldGroup {
        std::string text;
        std::size_t count;
    };

    ExpressionShape expressions;
    // Stack, because a struct type is opened while the declarator of an enclosing type may still
    // be pending.
    std::vector<PendingType> types;
    std::vector<FieldGroup> groups;
    std::string text;

    // Takes everything between the first '(' and the final character and splits it on commas:
    // "f(a,b)" gives {"a", "b"}, and "f()" gives one empty string.
    static std::vector<std::string> arguments(const std::string& call) {
        std::size_t open = call.find('(');
        std::string inside = call.substr(open + 1, call.size() - open - 2);
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t comma; (comma = inside.find(',', start)) != std::string::npos;
             start = comma + 1)
            result.push_back(inside.substr(start, comma - start));
        result.push_back(inside.substr(start));
        return result;
    }

    // Codes not listed, including 0, give no prefix.
    static std::string prefixText(int code) {
        switch (code) {
        case 1:
            return "const ";
        case 2:
            return "urgent ";
        case 4:
            return "broadcast ";
        case 6:
            return "urgent broadcast ";
        case 8:
            return "meta ";
        default:
            return "";
        }
    }

    // Sizes were pushed in source order, so they pop last first; inserting each at the front
    // restores the order: with "2" then "3" on the stack, the result is "v[2][3]".
    std::string withDimensions(const std::string& name, int dimensions) {
        std::vector<std::string> sizes;
        for (int i = 0; i < dimensions; ++i)
            sizes.insert(sizes.begin(), expressions.pop());
        std::string result = name;
        for (const std::string& size : sizes)
            result += "[" + size + "]";
        return result;
    }

    std::string declared(const PendingType& type) {
        std::string result = type.text + " ";
        for (std::size_t i = 0; i < type.names.size(); ++i)
            result += (i == 0 ? "" : ", ") + type.names[i];
        return result + ";";
    }

    // Declarations are joined with newlines, matching how the declarations test joins its expected
    // shapes.
    void emit(const std::string& declaration) { text += (text.empty() ? "" : "\n") + declaration; }

    void declarationCall(const std::string& call) {
        std::string name = call.substr(0, call.find('('));
        std::vector<std::string> args = arguments(call);
        if (name == "pushNamedType") {
            // The third argument counts the range bounds; with two, the high bound was pushed last
            // and is popped first.
            int ranges = std::stoi(args[2]);
            std::string range;
            if (ranges == 2) {
                std::string high = expressions.pop(), low = expressions.pop();
                range = "[" + low + ", " + high + "]";
            } else if (ranges == 1) {
                range = "[" + expressions.pop() + "]";
            }
            types.push_back({prefixText(std::stoi(args[0])) + args[1] + range, {}});
        } else if (name == "declareVariable") {
            // The initialiser is popped before the dimension sizes because it was pushed after
            // them; "1" marks an initialiser.
            std::string init = args[2] == "1" ? " = " + expressions.pop() : "";
            types.back().names.push_back(withDimensions(args[0], std::stoi(args[1])) + init);
        } else if (name == "endVariableDeclaration") {
            emit(declared(types.back()));
            types.pop_back();
        } else if (name == "nameFieldInitialiser") {
            // An empty name leaves a positional entry; otherwise the name is prefixed onto the
            // entry on top of the stack.
            if (!args[0].empty())
                expressions.stack.back() = args[0] + ": " + expressions.stack.back();
        } else if (name == "buildInitialiserList") {
            // The top count entries become one list entry, in stack order, so "{ a, b }" replaces
            // the two operands.
            std::size_t count = std::stoul(args[0]);
            std::string list = "{ ";
            std::size_t base = expressions.stack.size() - count;
            for (std::size_t i = base; i < expressions.stack.size(); ++i)
                list += (i == base ? "" : ", ") + expressions.stack[i];
            expressions.stack.resize(base);
            expressions.stack.push_back(list + " }");
        } else if (name == "addStructField" || name == "addTypeDefinition") {
            // Struct field names and typedef names take dimensions but never an initialiser.
            types.back().names.push_back(withDimensions(args[0], std::stoi(args[1])));
        } else if (name == "endStructField") {
            groups.push_back({declared(types.back()), types.back().names.size()});
            types.pop_back();
        } else if (name == "pushStructType") {
            // The second argument counts field names; whole groups are taken from the back until
            // their name counts add up to it, so a count of 3 takes "int p, q;" and "bool p;".
            std::size_t count = std::stoul(args[1]);
            std::vector<std::string> parts;
            while (count > 0 && !groups.empty()) {
                parts.insert(parts.begin(), groups.back().text);
                count -= groups.back().count;
                groups.pop_back();
            }
            std::string body;
            for (const std::string& part : parts)
                body += " " + part;
            // The struct joins the type stack like a named type, so its declarators, or the
            // enclosing field group, are collected the same way.
            types.push_back({prefixText(std::stoi(args[0])) + "struct {" + body + " }", {}});
        } else if (name == "endTypeDefinition") {
            emit("typedef " + declared(types.back()));
            types.pop_back();
        } else {
            // An unknown call is written into the output so the shape comparison fails and shows
            // it.
            emit("<unexpected " + call + ">");
        }
    }
};

// Fixed seed for a reproducible run; the assertion messages stream errors.front() only when the
// assertion fails, that is when errors is non-empty.
TEST(GrammarRoundTrip, RandomExpressions) {
    Generator generator(1234);
    for (int round = 0; round < 1500; ++round) {
        Sample sample = generator.expression(4);
        Parsed first = parseModel(sample.text, ZELK::PART_EXPRESSION);
        ASSERT_EQ(first.result, 0) << sample.text;
        ASSERT_TRUE(first.errors.empty()) << sample.text << ": " << first.errors.front();
        // The printed shape must equal the generated one, and parsing that printed text must yield
        // the same call sequence, so the printed form is itself a valid input with identical
        // meaning.
        std::string printed = grammar_test::expressionShape(first.calls);
        ASSERT_EQ(printed, sample.shape) << sample.text;
        Parsed second = parseModel(printed, ZELK::PART_EXPRESSION);
        ASSERT_EQ(second.calls, first.calls) << printed;
    }
}

TEST(GrammarRoundTrip, RandomDeclarations) {
    Generator generator(5678);
    for (int round = 0; round < 400; ++round) {
        Sample text{"", ""};
        // Rounds cycle through one, two and three declarations per text, so multi-line inputs are
        // always covered.
        for (int n = 1 + round % 3; n > 0; --n) {
            Sample declaration = generator.declaration(3);
            text.text += (text.text.empty() ? "" : "\n") + declaration.text;
            text.shape += (text.shape.empty() ? "" : "\n") + declaration.shape;
        }
        Parsed first = parseModel(text.text, ZELK::PART_DECLARATIONS);
        ASSERT_EQ(first.result, 0) << text.text;
        ASSERT_TRUE(first.errors.empty()) << text.text << ": " << first.errors.front();
        std::string printed = DeclarationPrinter().print(first.calls);
        ASSERT_EQ(printed, text.shape) << text.text;
        Parsed second = parseModel(printed, ZELK::PART_DECLARATIONS);
        ASSERT_EQ(second.calls, first.calls) << printed;
    }
}

} // namespace
