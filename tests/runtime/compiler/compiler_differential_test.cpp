// Random closed expressions: printed, read back, compiled and run against the
// model library's constant evaluator.
#include "modellang/constant_evaluator.h"
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "runtime/model/exceptions.h"
#include "tests/support/compiler_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

using ZELK::ExprNode;

// Builds random integer-typed trees from a seeded std::mt19937, so the same seed always yields the
// same sequence of trees.
class ExpressionGenerator {
  public:
    explicit ExpressionGenerator(unsigned seed) : random(seed) {}

    // depth bounds the height of the tree. A leaf constant comes back at depth 0, or with chance 1
    // in 5 at any depth; otherwise each operand is built at depth minus one.
    ExprNode make(int depth) {
        if (depth == 0 || pick(5) == 0) {
            return constant();
        }
        // pick(6) gives 0 to 5, and values 3, 4 and 5 all reach default, so a binary operator from
        // the table is chosen half the time.
        switch (pick(6)) {
        case 0:
            return ExprNode::makeUnary(at, pick(2) == 0 ? ZELK::EXPR_LNOT : ZELK::EXPR_NEGATE,
                                       make(depth - 1), ZELK::BASE_INT);
        case 1:
            return ExprNode::makeTernary(at, ZELK::EXPR_IF, make(depth - 1), make(depth - 1),
                                         make(depth - 1), ZELK::BASE_INT);
        case 2: {
            // Shift counts stay non-negative: the evaluator masks negative
            // counts where the interpreter refuses them.
            const int kind = pick(2) == 0 ? ZELK::EXPR_SHL : ZELK::EXPR_SHR;
            // The count is a literal in [0, 39], so counts of 32 and above are generated too.
            return ExprNode::makeBinary(at, kind, make(depth - 1),
                                        ExprNode::makeConstant(at, pick(40)), ZELK::BASE_INT);
        }
        default: {
            static const int kinds[] = {
                ZELK::EXPR_ADD,        ZELK::EXPR_SUB,     ZELK::EXPR_MUL,     ZELK::EXPR_DIV,
                ZELK::EXPR_REM,        ZELK::EXPR_BITAND,  ZELK::EXPR_BITOR,   ZELK::EXPR_BITXOR,
                ZELK::EXPR_LAND,       ZELK::EXPR_LOR,     ZELK::EXPR_MINIMUM, ZELK::EXPR_MAXIMUM,
                ZELK::EXPR_LESS,       ZELK::EXPR_LESS_EQ, ZELK::EXPR_EQUAL,   ZELK::EXPR_NOT_EQUAL,
                ZELK::EXPR_GREATER_EQ, ZELK::EXPR_GREATER,
            };
            // The index is drawn uniformly over the 18 entries of kinds.
            return ExprNode::makeBinary(at, kinds[pick(std::size(kinds))], make(depth - 1),
                                        make(depth - 1), ZELK::BASE_INT);
        }
        }
    }

  private:
    // Reduces the next draw modulo n to a value in [0, n); n must not be zero.
    unsigned pick(std::size_t n) { return static_cast<unsigned>(random() % n); }

    ExprNode constant() {
        static const int pool[] = {0, 1, 2, 3, 5, 7, 31, 32, 33, 100, 65536, 2147483647};
        const int value = static_cast<int>(pool[pick(std::size(pool))]);
        // One constant in four is negated, so the pool's values also appear with a minus sign, for
        // example -2147483647.
        return ExprNode::makeConstant(at, pick(4) == 0 ? -value : value);
    }

    static constexpr ZELK::SourcePosition at{1, 1, 1, 2};
    std::mt19937 random;
};

// The expression with && and || replaced by conditionals, which the
// evaluator evaluates lazily: the same values with short circuits.
ExprNode lazy(const ExprNode& e) {
    // Leaves come back unchanged.
    if (e.getSubCount() == 0) {
        return e;
    }
    // Operands are rewritten first, so && and || nested anywhere in the tree are replaced too.
    std::vector<ExprNode> operands;
    for (int i = 0; i < e.getSubCount(); ++i) {
        operands.push_back(lazy(e[i]));
    }
    const ZELK::SourcePosition& at = e.getPosition();
    // truth(x) builds x != 0, which turns the right operand into 0 or 1 in the same way that &&
    // and || do.
    auto truth = [&](const ExprNode& x) {
        return ExprNode::makeBinary(at, ZELK::EXPR_NOT_EQUAL, x, ExprNode::makeConstant(at, 0),
                                    ZELK::BASE_INT);
    };
    switch (e.getKind()) {
    // a && b becomes a ? (b != 0) : 0, so b is evaluated only when a is non-zero.
    case ZELK::EXPR_LAND:
        return ExprNode::makeTernary(at, ZELK::EXPR_IF, operands[0], truth(operands[1]),
                                     ExprNode::makeConstant(at, 0), ZELK::BASE_INT);
    // a || b becomes a ? 1 : (b != 0), so b is evaluated only when a is zero.
    case ZELK::EXPR_LOR:
        return ExprNode::makeTernary(at, ZELK::EXPR_IF, operands[0], ExprNode::makeConstant(at, 1),
                                     truth(operands[1]), ZELK::BASE_INT);
    case ZELK::EXPR_LNOT:
    case ZELK::EXPR_NEGATE:
        return ExprNode::makeUnary(at, e.getKind(), operands[0], e.getType());
    case ZELK::EXPR_IF:
        return ExprNode::makeTernary(at, ZELK::EXPR_IF, operands[0], operands[1], operands[2],
                                     e.getType());
    // Every remaining kind is rebuilt as a binary node from its first two operands.
    default:
        return ExprNode::makeBinary(at, e.getKind(), operands[0], operands[1], e.getType());
    }
}

// Each of 6000 rounds prints a depth-5 tree, parses the text back in an empty model, and compares
// the compiled result with the constant evaluator.
TEST(CompilerDifferential, ClosedExpressionsAgreeWithTheConstantEvaluator) {
    CompilerModel m("");
    ZELK::ConstantEvaluator evaluator(m.model.constantValuation());
    // The fixed seed makes every run see the same 6000 expressions.
    ExpressionGenerator generate(1414);
    int bothValue = 0, bothFail = 0, shortCircuit = 0;
    for (int round = 0; round < 6000; ++round) {
        const std::string text = generate.make(5).toString();
        const ExprNode e = m.parse(text);
        int32_t compiled = 0;
        bool compiledFails = false;
        try {
            // Division by zero is the only failure the compiled code may raise.
            compiled = m.compiler->compileValue(e)->evaluate(m.state.get());
        } catch (const CannotEvaluateExpression& failure) {
            compiledFails = true;
            EXPECT_EQ(std::string(failure.what()), "Division by zero at line 1") << text;
        }
        int32_t expected = 0;
        bool expectedFails = false;
        try {
            expected = evaluator.evaluate(e);
        } catch (const ZELK::InterpreterException&) {
            expectedFails = true;
        }
        // Three outcomes are counted: both give a value, and the values must match; both fail; or
        // only one fails.
        if (!compiledFails && !expectedFails) {
            ASSERT_EQ(compiled, expected) << text;
            ++bothValue;
        } else if (compiledFails && expectedFails) {
            ++bothFail;
        } else {
            // The compiled code must never fail where the evaluator gives a value. When only the
            // evaluator fails, the lazy rewrite has to evaluate without throwing and give the
            // compiled value, which shows the failing operand sat behind a short circuit.
            ASSERT_FALSE(compiledFails) << "only the evaluator may fail alone: " << text;
            // A short circuit skipped the failing operand.
            int32_t lazyValue = 0;
            ASSERT_NO_THROW(lazyValue = evaluator.evaluate(lazy(e))) << text;
            ASSERT_EQ(compiled, lazyValue) << text;
            ++shortCircuit;
        }
    }
    // The minimum counts show the generator really reaches each of the three outcomes.
    EXPECT_GT(bothValue, 2000);
    EXPECT_GT(bothFail, 20);
    EXPECT_GT(shortCircuit, 15);
}

} // namespace
