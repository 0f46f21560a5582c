/*
 * Randomised tests of the type checker. `RandomModel` declares a fixed set of globals and
 * functions and draws expression trees from a seeded `mt19937`, so each seed reproduces the same
 * model. The first test fills templates, functions, an instance, an update and properties with
 * arbitrary, often ill-typed trees. It requires that checking throws nothing, that every warning
 * is the no-effect kind, and that a good share of the labels are refused. The other two build
 * trees of a known shape and check that integer expressions are accepted as integers, and that a
 * conjunction's class is the strongest class among its atoms.
 */
#include "type_checker_fixture.h"

#include "modellang/statement.h"
#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ZELK::test {
namespace {

// Random labels over a fixed set of declarations. The generator knows the
// operand counts of the kinds and gives nodes the builder's provisional
// types; it makes no effort to be well typed.
class RandomModel : public ModelBuilder {
  public:
    // Seeded per test case; failures print the seed, so a failing case can be rebuilt.
    std::mt19937 random;
    // Pool of symbols that leaves may name; the functions are kept out of it.
    std::vector<SymbolRef> symbols;
    SymbolRef x, y, i, j, b, c, a, r, ch, bc, f2, g, vf;

    explicit RandomModel(unsigned seed) : random(seed) {
        x = global("x", BASE_CLOCK);
        y = global("y", BASE_CLOCK);
        i = global("i", range(0, 10));
        j = global("j", range(-5, 5));
        b = global("b", BASE_BOOL);
        c = global("c", prefixed(range(0, 10), PREFIX_CONSTANT), num(2));
        a = global("a", arrayOf(3, range(0, 7)));
        r = global("r", record({{"p", plainInt()}, {"q", BASE_BOOL}}));
        ch = global("ch", BASE_CHANNEL);
        bc = global("bc", prefixed(BASE_CHANNEL, PREFIX_BROADCAST));
        // `f2` returns its first parameter. `g` assigns `i` to its reference parameter, and `vf`
        // has an empty body.
        FunctionRecord* two = function("f2", {{"p", range(0, 5)}, {"q", plainInt()}}, plainInt());
        append(two, new ReturnStatement(id(parameter(two, 0))));
        f2 = two->symbol;
        FunctionRecord* ref =
            function("g", {{"v", prefixed(range(0, 10), PREFIX_REFERENCE)}}, BASE_VOID);
        append(ref, new ExprStatement(assign(id(parameter(ref, 0)), id(i))));
        g = ref->symbol;
        vf = function("vf", {}, BASE_VOID)->symbol;
        symbols = {x, y, i, j, b, c, a, r, ch, bc};
    }

    // Uniform draw in `[0, n - 1]`; `n` must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // A quarter of leaves are a number in `[-3, 5]`, a quarter a deadlock, and half a symbol from
    // the pool.
    ExprNode leaf() {
        switch (pick(4)) {
        case 0:
            return num(pick(9) - 3);
        case 1:
            return ExprNode::makeDeadlock(at());
        default:
            return id(symbols[pick(static_cast<int>(symbols.size()))]);
        }
    }

    // `depth` bounds the tree height: at 0, or with probability 1/4, a leaf is returned.
    ExprNode any(int depth) {
        if (depth == 0 || pick(4) == 0) {
            return leaf();
        }
        static const int kinds[] = {0,   1,   2,   3,   4,   5,   8,   10,  11,  12,  14,  20,  21,
                                    22,  23,  24,  25,  30,  40,  41,  45,  50,  60,  64,  514, 515,
                                    516, 517, 518, 519, 520, 521, 522, 523, 524, 525, 527, 700, -3};
        // The kind is drawn uniformly from the table. Kinds not handled by name below go to the
        // generic unary or binary construction.
        int kind = kinds[pick(static_cast<int>(sizeof(kinds) / sizeof(kinds[0])))];
        // With probability 1/12 the node is left without operands, so the checker must cope with
        // missing children.
        if (pick(12) == 0) {
            // A node whose operands were never filled in.
            return ExprNode(kind, at());
        }
        switch (kind) {
        case EXPR_LIST: {
            Items named;
            int n = pick(4);
            for (int k = 0; k < n; ++k) {
                // About a third of the items are named `p`, giving a mix of named and positional
                // items.
                named.push_back({pick(3) == 0 ? "p" : "", any(depth - 1)});
            }
            return list(named);
        }
        case EXPR_MEMBER: {
            ExprNode structure = id(r);
            return member(structure, pick(2) == 0 ? "p" : "q");
        }
        case EXPR_IF:
            return inlineIf(any(depth - 1), any(depth - 1), any(depth - 1));
        case EXPR_SYNC:
            return sync(any(depth - 1), pick(2));
        case EXPR_CALL: {
            // One call in four targets a non-function (one of `x`, `y`, `i`, `j`); the rest call
            // `f2` or `g`. The 0 to 3 arguments ignore the callee's arity.
            SymbolRef called = pick(4) == 0 ? symbols[pick(4)] : (pick(2) == 0 ? f2 : g);
            std::vector<ExprNode> arguments;
            int n = pick(4);
            for (int k = 0; k < n; ++k) {
                arguments.push_back(any(depth - 1));
            }
            return call(called, arguments);
        }
        case 60:
        case 524:
        case 700:
        case -3:
            // These kinds become n-ary nodes with no operands and an unknown type.
            return ExprNode::makeNary(at(), kind, {}, BASE_UNKNOWN);
        default:
            break;
        }
        // An operand count of 1 gives a unary node; any other count gets two operands.
        int count = exprKindOperandCount(kind);
        if (count == 1) {
            return unary(kind, any(depth - 1));
        }
        return binary(kind, any(depth - 1), any(depth - 1));
    }
};

TEST(TypeCheckerRandom, CheckingNeverThrowsOrCrashes) {
    std::size_t faults = 0;
    // Each seed adds a template with a value and a reference parameter, plus three variables,
    // locations and edges. The sync slot of an edge gets a sync node or an arbitrary expression,
    // each half the time.
    for (unsigned seed = 0; seed < 150; ++seed) {
        RandomModel m(seed);
        TemplateRecord* t =
            m.templ("P", {{"n", m.range(0, 3)},
                          {"rv", ModelBuilder::prefixed(m.range(0, 10), PREFIX_REFERENCE)}});
        for (int k = 0; k < 3; ++k) {
            m.variable(*t, "v" + std::to_string(k),
                       m.pick(2) == 0 ? m.arrayOf(2, m.plainInt())
                                      : ModelBuilder::record({{"p", m.plainInt()}}),
                       m.any(3));
            ModelBuilder::location(t, "l" + std::to_string(k), m.any(3));
            m.edge(t, m.any(3), m.pick(2) == 0 ? m.sync(m.any(2), m.pick(2)) : m.any(2), m.any(3));
        }
        FunctionRecord* body = m.function("h" + std::to_string(seed), {}, BASE_VOID);
        m.local(body, "lv", m.arrayOf(2, m.plainInt()), m.any(2));
        ModelBuilder::append(body, new ExprStatement(m.any(4)));
        ModelBuilder::append(body, new ForStatement(m.any(2), m.any(2), m.any(2),
                                                    std::make_unique<ExprStatement>(m.any(3))));
        ModelBuilder::append(
            body, new IfStatement(m.any(3), std::make_unique<ReturnStatement>(m.any(2))));
        m.instance("I", t, {m.any(2), m.any(2)});
        m.system.assignBeforeUpdate(m.any(3));
        // Construction is inside the block because it already checks the before-update expression.
        EXPECT_NO_THROW({
            TypeChecker checker(&m.system, &m.errors);
            m.system.accept(checker);
            for (int k = 0; k < 5; ++k) {
                checker.checkPropertyExpression(m.any(4));
            }
            checker.checkPropertyExpression(m.binary(EXPR_LEADS_TO, m.any(3), m.any(3)));
        }) << "seed "
           << seed;
        for (const Report& warning : m.warnings()) {
            EXPECT_EQ(warning.message, "Expression does not have any effect");
        }
        // The faults from all seeds are summed, and the final check asks for more than five per
        // seed on average.
        faults += m.reports().size();
    }
    // The labels are random enough to be refused often.
    EXPECT_GT(faults, 150u * 5);
}

// Integer-only trees are always accepted and typed as integers.
TEST(TypeCheckerRandom, WellTypedIntegerExpressionsAreAccepted) {
    // Each seed builds a fresh model and checks one tree with `checkExpression`, without visiting
    // the system.
    for (unsigned seed = 0; seed < 200; ++seed) {
        RandomModel m(seed);
        // Leaves are numbers in `[-10, 9]`, the bool `b`, the element `a[i]`, or `i`/`j`. The test
        // expects all of them to be taken as integers.
        std::function<ExprNode(int)> integer = [&](int depth) -> ExprNode {
            if (depth == 0 || m.pick(3) == 0) {
                switch (m.pick(4)) {
                case 0:
                    return m.num(m.pick(20) - 10);
                case 1:
                    return m.id(m.b);
                case 2:
                    return m.index(m.id(m.a), m.id(m.i));
                default:
                    return m.id(m.pick(2) == 0 ? m.i : m.j);
                }
            }
            static const int kinds[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                        10, 11, 12, 13, 20, 21, 22, 23, 24, 25};
            // One draw in five gives a negation or logical not, one an inline if, and three a
            // binary node from the table.
            switch (m.pick(5)) {
            case 0:
                return m.unary(m.pick(2) == 0 ? EXPR_NEGATE : EXPR_LNOT, integer(depth - 1));
            case 1:
                return m.inlineIf(integer(depth - 1), integer(depth - 1), integer(depth - 1));
            default:
                return m.binary(kinds[m.pick(20)], integer(depth - 1), integer(depth - 1));
            }
        };
        ExprNode e = integer(5);
        TypeChecker checker(&m.system, &m.errors);
        EXPECT_TRUE(checker.checkExpression(e)) << e.toString();
        EXPECT_TRUE(checker.hasIntegerType(e)) << e.toString();
        EXPECT_TRUE(m.reports().empty()) << e.toString();
    }
}

// The class of a conjunction of clock atoms is the strongest class among
// its atoms (integers counting as invariants), and integer when all are.
TEST(TypeCheckerRandom, ConjunctionsOfClockAtomsHaveTheStrongestAtomClass) {
    // The order of the enumerators is the strength order, so `std::max` keeps the strongest level
    // seen.
    enum Level { INTEGER, INVARIANT, GUARD, CONSTRAINT };
    for (unsigned seed = 0; seed < 200; ++seed) {
        RandomModel m(seed);
        int atoms = 1 + m.pick(5);
        ExprNode conjunction;
        Level level = INTEGER;
        for (int k = 0; k < atoms; ++k) {
            ExprNode atom;
            Level atomLevel = INTEGER;
            // Choices 0 to 2 give invariant atoms, 3 to 5 guard atoms, 6 and 7 constraint atoms,
            // and 8 an integer comparison.
            switch (m.pick(9)) {
            case 0:
                atom = m.binary(EXPR_LESS, m.id(m.x), m.num(3)), atomLevel = INVARIANT;
                break;
            case 1:
                atom = m.binary(EXPR_GREATER_EQ, m.num(3), m.id(m.y)), atomLevel = INVARIANT;
                break;
            case 2:
                atom = m.binary(EXPR_LESS_EQ, m.binary(EXPR_SUB, m.id(m.x), m.id(m.y)), m.num(1)),
                atomLevel = INVARIANT;
                break;
            case 3:
                atom = m.binary(EXPR_LESS, m.num(3), m.id(m.x)), atomLevel = GUARD;
                break;
            case 4:
                atom = m.binary(EXPR_GREATER, m.id(m.y), m.id(m.c)), atomLevel = GUARD;
                break;
            case 5:
                atom = m.binary(EXPR_EQUAL, m.id(m.x), m.num(2)), atomLevel = GUARD;
                break;
            case 6:
                atom = m.binary(EXPR_NOT_EQUAL, m.id(m.x), m.num(2)), atomLevel = CONSTRAINT;
                break;
            case 7:
                atom = m.unary(EXPR_LNOT, m.binary(EXPR_LESS, m.id(m.x), m.num(1))),
                atomLevel = CONSTRAINT;
                break;
            default:
                atom = m.binary(EXPR_LESS, m.id(m.i), m.num(4)), atomLevel = INTEGER;
                break;
            }
            // The first atom stands alone, and each later one is joined on the right by a
            // left-nested `&&`.
            conjunction = conjunction.isEmpty() ? atom : m.binary(EXPR_LAND, conjunction, atom);
            level = std::max(level, atomLevel);
        }
        TypeChecker checker(&m.system, &m.errors);
        ASSERT_TRUE(checker.checkExpression(conjunction)) << conjunction.toString();
        // The expected base type is indexed by `Level`, so the array order must match the enum's.
        static const BaseType expected[] = {BASE_INT, BASE_INVARIANT, BASE_GUARD, BASE_CONSTRAINT};
        EXPECT_TRUE(conjunction.getType().hasBase(expected[level]))
            << conjunction.toString() << " has " << conjunction.getType();
        // The expression is an invariant only when no atom is stronger than an invariant, and a
        // guard only when no atom is a constraint. It is always a constraint.
        EXPECT_EQ(checker.isInvariantExpression(conjunction), level <= INVARIANT);
        EXPECT_EQ(checker.isGuardExpression(conjunction), level <= GUARD);
        EXPECT_TRUE(checker.isConstraintExpression(conjunction));
    }
}

} // namespace
} // namespace ZELK::test
