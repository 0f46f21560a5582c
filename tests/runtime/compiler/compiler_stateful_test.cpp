// Random updates over integers, booleans, arrays and records, compiled and
// run, against a tree-walking evaluator written here from the meaning of the
// operators: same values after every update, same failure messages.
#include "modellang/expr_kind.h"
#include "modellang/wrapping_arithmetic.h"
#include "runtime/model/exceptions.h"
#include "tests/support/compiler_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using ZELK::ExprNode;

const char* const declarations = "int[-50,50] i; int[-50,50] j; bool b; int[0,3] k;\n"
                                 "int[-20,20] a[4];\n"
                                 "struct { int[-9,9] p; bool q; } s;\n"
                                 "int bump(int &r, int d) {\n"
                                 "  r += d;\n"
                                 "  return r;\n"
                                 "}\n"
                                 "int pick(int v) { return v * 2 - 1; }\n";
// This line number appears in the expected message when bump's increment is refused.
const int bumpLine = 5; // the line of "r += d"

// Oracle failures use their own type, so the test can catch the oracle and the compiled code
// separately.
struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) {
    throw Failure{message};
}

// The oracle: named cells with ranges, and the expressions' meaning.
class Oracle {
  public:
    struct Cell {
        int min, max;
        int value = 0;
    };

    // Cells are named as the test looks them up with m.integer. Each range copies its declaration,
    // with booleans as 0..1.
    Oracle() {
        cells["i"] = {-50, 50};
        cells["j"] = {-50, 50};
        cells["b"] = {0, 1};
        cells["k"] = {0, 3};
        for (int n = 0; n < 4; ++n) {
            cells["a[" + std::to_string(n) + "]"] = {-20, 20};
        }
        cells["s.p"] = {-9, 9};
        cells["s.q"] = {0, 1};
    }

    // The cell name an assignable expression designates.
    std::string place(const ExprNode& e) {
        switch (e.getKind()) {
        case ZELK::EXPR_IDENT:
            return e.getSymbol().getName();
        case ZELK::EXPR_INDEX: {
            // The array's place is found before its subscript runs. The bound 4 fits because a is
            // the only array and it has 4 elements.
            const std::string array = place(e[0]);
            const int index = value(e[1]);
            if (index < 0) {
                fail("Negative array index at line 1");
            }
            if (index >= 4) {
                fail("Array index out of range at line 1");
            }
            return array + "[" + std::to_string(index) + "]";
        }
        case ZELK::EXPR_MEMBER:
            return place(e[0]) + (e.getFieldIndex() == 0 ? ".p" : ".q");
        case ZELK::EXPR_IF:
            // Only the chosen branch is resolved, so a bad subscript in the other branch never
            // fails.
            return value(e[0]) != 0 ? place(e[1]) : place(e[2]);
        default:
            ADD_FAILURE() << "no place: " << e.toString();
            return "";
        }
    }

    // store reports "<what> on variable <name>", while assign reports "Assignment to variable
    // <name>". Both leave the cell unchanged on refusal.
    void store(const std::string& name, int v, const char* what, int line) {
        Cell& cell = cells.at(name);
        if (v < cell.min || v > cell.max) {
            fail(std::string(what) + " on variable " + name + " at line " + std::to_string(line) +
                 " is out of range");
        }
        cell.value = v;
    }
    void assign(const std::string& name, int v, int line = 1) {
        Cell& cell = cells.at(name);
        if (v < cell.min || v > cell.max) {
            fail("Assignment to variable " + name + " at line " + std::to_string(line) +
                 " is out of range");
        }
        cell.value = v;
    }

    // Compound kinds share the plain operators. Division and remainder check for zero before
    // wrapping, and both shifts refuse negative counts before shifting.
    static int apply(int kind, int x, int y) {
        switch (kind) {
        case ZELK::EXPR_ADD:
        case ZELK::EXPR_ADD_ASSIGN:
            return ZELK::wrapAdd(x, y);
        case ZELK::EXPR_SUB:
        case ZELK::EXPR_SUB_ASSIGN:
            return ZELK::wrapSub(x, y);
        case ZELK::EXPR_MUL:
        case ZELK::EXPR_MUL_ASSIGN:
            return ZELK::wrapMul(x, y);
        case ZELK::EXPR_DIV:
        case ZELK::EXPR_DIV_ASSIGN:
            if (y == 0) {
                fail("Division by zero at line 1");
            }
            return ZELK::wrapDiv(x, y);
        case ZELK::EXPR_REM:
        case ZELK::EXPR_REM_ASSIGN:
            if (y == 0) {
                fail("Division by zero at line 1");
            }
            return ZELK::wrapRem(x, y);
        case ZELK::EXPR_AND_ASSIGN:
            return x & y;
        case ZELK::EXPR_OR_ASSIGN:
            return x | y;
        case ZELK::EXPR_XOR_ASSIGN:
            return x ^ y;
        case ZELK::EXPR_SHL_ASSIGN:
            if (y < 0) {
                fail("Left shift count is negative at line 1");
            }
            return ZELK::shiftLeft(x, y);
        case ZELK::EXPR_SHR_ASSIGN:
            if (y < 0) {
                fail("Right shift count is negative at line 1");
            }
            return ZELK::shiftRight(x, y);
        case ZELK::EXPR_LESS:
            return x < y;
        case ZELK::EXPR_EQUAL:
            return x == y;
        default:
            ADD_FAILURE() << "no operator " << kind;
            return 0;
        }
    }

    // The left operand runs before the right, so side effects such as bump happen in source order.
    int value(const ExprNode& e) {
        switch (e.getKind()) {
        case ZELK::EXPR_CONST:
            return e.getValue();
        case ZELK::EXPR_IDENT:
        case ZELK::EXPR_INDEX:
        case ZELK::EXPR_MEMBER:
            return cells.at(place(e)).value;
        case ZELK::EXPR_NEGATE:
            return ZELK::wrapNeg(value(e[0]));
        case ZELK::EXPR_LAND:
            // && and || skip the right operand, so its side effects and failures never happen when
            // it is not needed.
            return value(e[0]) != 0 && value(e[1]) != 0;
        case ZELK::EXPR_LOR:
            return value(e[0]) != 0 || value(e[1]) != 0;
        case ZELK::EXPR_IF: {
            const int condition = value(e[0]);
            return condition != 0 ? value(e[1]) : value(e[2]);
        }
        case ZELK::EXPR_CALL:
            return call(e);
        default: {
            const int x = value(e[0]);
            const int y = value(e[1]);
            return apply(e.getKind(), x, y);
        }
        }
    }

    // bump(r, d): r is bound before d runs; d is stored into the parameter
    // (range of an int without bounds) after every argument ran.
    int call(const ExprNode& e) {
        // pick checks v against the parameter range and then computes 2v - 1 with wrapping, so
        // pick(3) is 5. bump resolves r, runs d, checks d, and then increments r with bumpLine in
        // the message.
        const std::string function = e[0].getSymbol().getName();
        if (function == "pick") {
            const int v = value(e[1]);
            parameter(v, "v");
            return ZELK::wrapSub(ZELK::wrapMul(v, 2), 1);
        }
        const std::string r = place(e[1]);
        const int d = value(e[2]);
        parameter(d, "d");
        store(r, ZELK::wrapAdd(cells.at(r).value, d), "Increment", bumpLine);
        return cells.at(r).value;
    }
    void parameter(int v, const char* name) {
        if (v < -32767 || v > 32767) {
            fail(std::string("Assignment to variable ") + name + " at line 1 is out of range");
        }
    }

    void update(const ExprNode& e) {
        const int kind = e.getKind();
        // Boolean targets store any nonzero result as 1.
        const bool boolean = e[0].getType().hasBase(ZELK::BASE_BOOL);
        const std::string target = place(e[0]);
        if (kind == ZELK::EXPR_PRE_INC || kind == ZELK::EXPR_POST_INC ||
            kind == ZELK::EXPR_PRE_DEC || kind == ZELK::EXPR_POST_DEC) {
            // ++ and -- are reported as assignments, not increments.
            const int step = kind == ZELK::EXPR_PRE_INC || kind == ZELK::EXPR_POST_INC ? 1 : -1;
            assign(target, ZELK::wrapAdd(cells.at(target).value, step));
            return;
        }
        if (kind == ZELK::EXPR_ASSIGN) {
            const int v = value(e[1]);
            assign(target, boolean ? v != 0 : v);
            return;
        }
        // The operand runs first and may change the target. For example, with i = 5, "i += bump(i,
        // 1)" stores 6 + 6 = 12.
        if ((kind == ZELK::EXPR_ADD_ASSIGN || kind == ZELK::EXPR_SUB_ASSIGN) && !boolean) {
            // One increment, reading the target after the operand ran.
            const int v = value(e[1]);
            store(target, apply(kind, cells.at(target).value, v), "Increment", 1);
            return;
        }
        // Other compound operators read the target before the operand runs. For example, with i =
        // 5, "i *= bump(i, 1)" assigns 5 * 6 = 30, which is then refused against [-50, 50].
        const int old = cells.at(target).value; // read before the operand runs
        const int v = apply(kind, old, value(e[1]));
        assign(target, boolean ? v != 0 : v);
    }

    std::map<std::string, Cell> cells;
};

class UpdateGenerator {
  public:
    explicit UpdateGenerator(unsigned seed) : random(seed) {}

    // One target in five is boolean, and boolean targets get only = or a compound operator, never
    // ++ or --. Compound operands are small constants from -2 to 6 two times in three, which makes
    // division by zero and negative shift counts frequent.
    std::string update() {
        static const char* const compound[] = {
            "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        const bool boolean = pick(5) == 0;
        const std::string target = boolean ? booleanTarget() : integerTarget();
        switch (pick(boolean ? 2 : 3)) {
        case 0:
            return target + " = " + value(3);
        case 1:
            return target + " " + compound[pick(std::size(compound))] + " " +
                   (pick(3) == 0 ? value(2) : std::to_string(static_cast<int>(pick(9)) - 2));
        default:
            static const char* const steps[] = {"++", "--"};
            return pick(2) == 0 ? std::string(steps[pick(2)]) + target : target + steps[pick(2)];
        }
    }

  private:
    unsigned pick(std::size_t n) { return static_cast<unsigned>(random() % n); }

    // Constant subscripts stay in range (the checker refuses others).
    std::string index() {
        static const char* const subscripts[] = {"0", "1", "2",       "3",       "k",
                                                 "i", "j", "(k + 1)", "(i / 10)"};
        return subscripts[pick(std::size(subscripts))];
    }
    std::string integerTarget() {
        switch (pick(5)) {
        case 0:
            return pick(2) == 0 ? "i" : "j";
        case 1:
            return "k";
        case 2:
            return "a[" + index() + "]";
        case 3:
            return "s.p";
        default:
            // The alternatives of an assignable conditional share their range.
            return pick(2) == 0 ? "(" + value(1) + " ? i : j)"
                                : "(" + value(1) + " ? a[" + index() + "] : a[" + index() + "])";
        }
    }
    std::string booleanTarget() { return pick(2) == 0 ? "b" : "s.q"; }

    std::string value(int depth) {
        // depth limits nesting, and one call in three also stops early with a leaf, either a
        // constant from -60 to 60 or a variable.
        if (depth == 0 || pick(3) == 0) {
            switch (pick(5)) {
            case 0:
                return std::to_string(static_cast<int>(pick(121)) - 60);
            case 1:
                return "i";
            case 2:
                return "k";
            case 3:
                return "a[" + index() + "]";
            default:
                return pick(2) == 0 ? "s.p" : "b";
            }
        }
        switch (pick(8)) {
        case 0:
            return "bump(" + integerTarget() + ", " + value(depth - 1) + ")";
        case 1:
            return "pick(" + value(depth - 1) + ")";
        case 2:
            return "(" + value(depth - 1) + " ? " + value(depth - 1) + " : " + value(depth - 1) +
                   ")";
        case 3:
            return "(" + value(depth - 1) + (pick(2) == 0 ? " && " : " || ") + value(depth - 1) +
                   ")";
        case 4:
            return "-(" + value(depth - 1) + ")";
        default: {
            static const char* const operators[] = {" + ", " - ", " * ", " / ",
                                                    " % ", " < ", " == "};
            return "(" + value(depth - 1) + operators[pick(std::size(operators))] +
                   value(depth - 1) + ")";
        }
        }
    }

    std::mt19937 random;
};

// The fixed seed makes the 4000 updates repeatable. After each one the messages must match (both
// empty on success), and every cell must match even after a failure, so partial side effects
// before a refusal must agree.
TEST(CompilerStateful, UpdatesAgreeWithTheOracle) {
    CompilerModel m(declarations);
    m.initialise();
    Oracle oracle;
    UpdateGenerator generate(2026);
    int succeeded = 0, failed = 0;
    std::map<std::string, int> messages;
    for (int round = 0; round < 4000; ++round) {
        const std::string text = generate.update();
        const ExprNode e = m.parse(text);
        std::string expected, actual;
        try {
            oracle.update(e);
        } catch (const Failure& f) {
            expected = f.message;
        }
        try {
            m.compiler->compileUpdate(e)->evaluate(m.state.get());
        } catch (const CannotEvaluateExpression& f) {
            actual = f.what();
        }
        ASSERT_EQ(actual, expected) << text;
        for (const auto& [name, cell] : oracle.cells) {
            ASSERT_EQ(m.integer(name), cell.value) << name << " after " << text;
        }
        if (expected.empty()) {
            ++succeeded;
        } else {
            ++failed;
            ++messages[expected.substr(0, expected.find(" at line") == std::string::npos
                                              ? expected.size()
                                              : expected.find(" on variable"))];
        }
    }
    // Both outcomes must be common, so neither path passes by being rare.
    EXPECT_GT(succeeded, 1000);
    EXPECT_GT(failed, 300);
    // Each failure kind must be seen at least once, matched by prefix against the grouped keys.
    for (const char* kind :
         {"Assignment to variable", "Increment", "Division by zero at line 1",
          "Array index out of range at line 1", "Negative array index at line 1"}) {
        bool seen = false;
        for (const auto& [message, count] : messages) {
            seen = seen || message.rfind(kind, 0) == 0;
        }
        EXPECT_TRUE(seen) << "no failure of the kind " << kind;
    }
}

} // namespace
