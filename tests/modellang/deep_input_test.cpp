// Trees that nest deeper than the walks over them may recurse are refused
// where they are built, with the error at the source position, and building
// goes on without them; trees within the bounds are kept whole; releasing a
// tree needs no stack in proportion to its depth.
#include "modellang/binding_depth.h"
#include "modellang/error_collector.h"
#include "modellang/expr.h"
#include "modellang/expr_kind.h"
#include "modellang/expression_builder.h"
#include "modellang/grammar/parser.h"
#include "modellang/nesting_limits.h"
#include "modellang/scope_frame.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZELK;

// "1 + 1 + ... + 1" with n terms: the sum nests n levels deep.
std::string sumOf(int n) {
    std::string text = "1";
    for (int k = 1; k < n; ++k) {
        text += " + 1";
    }
    return text;
}

std::string repeated(const std::string& part, int n) {
    std::string text;
    for (int k = 0; k < n; ++k) {
        text += part;
    }
    return text;
}

struct DeclarationCase {
    const char* name;
    std::string text;
    std::vector<ErrorEntry> expected; // message and position of each error
};

std::ostream& operator<<(std::ostream& out, const DeclarationCase& c) {
    return out << c.name;
}

ErrorEntry entry(const char* message, int firstColumn, int lastColumn) {
    return ErrorEntry{SourcePosition{1, firstColumn, 1, lastColumn}, "", message};
}

// Columns of the sum that starts at column 9 ("int j = "): its k-th term
// starts at 9 + 4 (k - 1), and the node of depth d spans the first d terms.
constexpr int SUM_START = 9;
constexpr int sumEnd(int terms) {
    return SUM_START + 4 * (terms - 1) + 1;
}

std::vector<DeclarationCase> declarationCases() {
    const int e = MAX_EXPRESSION_DEPTH;
    const int t = MAX_TYPE_DEPTH;
    // The struct chain s0 = struct { int a; }, sK+1 = struct { sK a; }: sK
    // has K + 2 levels, so s999 is the first one refused; the span is its
    // struct type, from "struct" to "}".
    std::string structs = "typedef struct { int a; } s0; ";
    int structStart = 0;
    int structEnd = 0;
    for (int k = 0; k < t; ++k) {
        const std::string field = "s" + std::to_string(k);
        if (k + 1 == t - 1) {
            structStart = static_cast<int>(structs.size()) + 9;
            structEnd = structStart + static_cast<int>(("struct { " + field + " a; }").size());
        }
        structs += "typedef struct { " + field + " a; } s" + std::to_string(k + 1) + "; ";
    }
    return {
        {"SumAtTheBound", "int j = " + sumOf(e) + ";", {}},
        {"SumOneOver",
         "int j = " + sumOf(e + 1) + ";",
         {entry(EXPRESSION_TOO_DEEP, SUM_START, sumEnd(e + 1))}},
        // Past the bound the sum goes on from a placeholder: one more error
        // per bound's worth of terms.
        {"SumTwiceOver",
         "int j = " + sumOf(2 * e + 2) + ";",
         {entry(EXPRESSION_TOO_DEEP, SUM_START, sumEnd(e + 1)),
          entry(EXPRESSION_TOO_DEEP, SUM_START, sumEnd(2 * e + 1))}},
        // int is one level, each dimension one more.
        {"DimensionsAtTheBound", "int q" + repeated("[1]", t - 1) + ";", {}},
        {"DimensionsOneOver",
         "int q" + repeated("[1]", t) + ";",
         {entry(TYPE_TOO_DEEP, 5, 6 + 3 * t)}},
        {"StructChainOneOver", structs, {entry(TYPE_TOO_DEEP, structStart, structEnd)}},
    };
}

class DeepDeclarations : public testing::TestWithParam<DeclarationCase> {};

TEST_P(DeepDeclarations, AreRefusedAtTheirPositionPastTheBound) {
    const DeclarationCase& c = GetParam();
    TimedAutomataSystem system;
    ErrorCollector errors;
    {
        SystemBuilder builder(&system);
        parseModelText(c.text.c_str(), &builder, &errors, true, PART_DECLARATIONS);
    }
    const std::vector<ErrorEntry>& found = errors.errorList();
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].message, c.expected[i].message) << i;
        EXPECT_EQ(found[i].position, c.expected[i].position) << i;
    }
    for (const VariableRecord& variable : system.globalDeclarations().variables) {
        EXPECT_LE(variable.init.getDepth(), MAX_EXPRESSION_DEPTH);
        EXPECT_LE(variable.symbol.getType().getDepth(), MAX_TYPE_DEPTH);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepDeclarations, testing::ValuesIn(declarationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The expression grammar (the path of guards and queries) keeps a sum at
// the bound whole and refuses one level more.
TEST(DeepExpressionText, IsKeptAtTheBoundAndRefusedOneLevelOver) {
    // A sum of n terms compared with 0 nests n + 1 levels deep.
    for (int terms : {MAX_EXPRESSION_DEPTH - 1, MAX_EXPRESSION_DEPTH}) {
        TimedAutomataSystem system;
        ErrorCollector errors;
        ExpressionBuilder builder(&system);
        const std::string text = sumOf(terms) + " == 0";
        parseModelText(text.c_str(), &builder, &errors, true, PART_EXPRESSION);
        ASSERT_EQ(builder.getExpressions().size(), 1u);
        const ExprNode& built = builder.getExpressions().back();
        if (terms < MAX_EXPRESSION_DEPTH) {
            EXPECT_FALSE(errors.hasErrors());
            EXPECT_EQ(built.getDepth(), MAX_EXPRESSION_DEPTH);
            EXPECT_EQ(built.getKind(), EXPR_EQUAL);
        } else {
            ASSERT_EQ(errors.errorList().size(), 1u);
            EXPECT_EQ(errors.errorList()[0].message, EXPRESSION_TOO_DEEP);
            const int end = static_cast<int>(text.size()) + 1;
            EXPECT_EQ(errors.errorList()[0].position, (SourcePosition{1, 1, 1, end}));
            EXPECT_LE(built.getDepth(), MAX_EXPRESSION_DEPTH);
        }
    }
}

TEST(DeepTreeDepth, CountsLevelsAsMade) {
    const SourcePosition at{1, 1, 1, 2};
    ExprNode leaf = ExprNode::makeConstant(at, 1);
    ExprNode sum = ExprNode::makeBinary(at, EXPR_ADD, leaf, leaf, BASE_INT);
    ExprNode negated = ExprNode::makeUnary(at, EXPR_NEGATE, sum, BASE_INT);
    ExprNode choice = ExprNode::makeTernary(at, EXPR_IF, leaf, negated, sum, BASE_INT);
    ExprNode list = ExprNode::makeNary(at, EXPR_LIST, {leaf, choice, sum}, BASE_INT);
    EXPECT_EQ(ExprNode().getDepth(), 0);
    EXPECT_EQ(leaf.getDepth(), 1);
    EXPECT_EQ(sum.getDepth(), 2);
    EXPECT_EQ(negated.getDepth(), 3);
    EXPECT_EQ(choice.getDepth(), 4);
    EXPECT_EQ(list.getDepth(), 5);

    TypeRef array = TypeRef::makeArray(leaf, TypeRef::makeArray(leaf, BASE_INT));
    EXPECT_EQ(TypeRef().getDepth(), 0);
    EXPECT_EQ(TypeRef(BASE_INT).getDepth(), 1);
    EXPECT_EQ(array.getDepth(), 3);
    EXPECT_EQ(TypeRef::makeTypeName(array).getDepth(), 3);
    EXPECT_EQ(array.withPrefix(true, PREFIX_CONSTANT).getDepth(), 3);
    ScopeFrame fields = ScopeFrame::createRoot();
    fields.addSymbol("a", BASE_INT, nullptr);
    fields.addSymbol("b", array, nullptr);
    TypeRef record = TypeRef::makeRecord(fields);
    EXPECT_EQ(record.getDepth(), 4);
    EXPECT_EQ(TypeRef::makeFunction(fields, BASE_INT).getDepth(), 4);
}

// A chain of constants counts as deep as the walk through its bindings.
TEST(DeepTreeDepth, ExpandsBoundConstants) {
    const SourcePosition at{1, 1, 1, 2};
    ScopeFrame frame = ScopeFrame::createRoot();
    BindingDepths depths;
    ExprNode one = ExprNode::makeConstant(at, 1);
    EXPECT_EQ(expandedDepth(ExprNode(), depths), 0);
    EXPECT_EQ(expandedDepth(one, depths), 1);
    // c0 = 1, c1 = c0 + 1, c2 = c1 + 1, ...: ck expands to 2 k + 1 levels,
    // as the sum and the name each add one above the binding of c(k-1).
    std::vector<SymbolRef> constants;
    ExprNode init = one;
    for (int k = 0; k < 50; ++k) {
        SymbolRef c = frame.addSymbol("c" + std::to_string(k), BASE_INT, nullptr);
        const int depth = expandedDepth(init, depths);
        EXPECT_EQ(depth, 2 * k + 1) << k;
        depths[c] = depth;
        init = ExprNode::makeBinary(at, EXPR_ADD, ExprNode::makeIdentifier(at, c), one, BASE_INT);
    }
    // An unbound name counts as a leaf; a bound one deep in a tree adds its
    // level above it.
    SymbolRef free = frame.addSymbol("free", BASE_INT, nullptr);
    ExprNode deep = ExprNode::makeUnary(
        at, EXPR_NEGATE,
        ExprNode::makeBinary(at, EXPR_ADD, ExprNode::makeIdentifier(at, free),
                             ExprNode::makeIdentifier(at, frame.symbolAt(9)), BASE_INT),
        BASE_INT);
    EXPECT_EQ(expandedDepth(deep, depths), 3 + 19);
}

// Far deeper than any bound: made with the factories, which do not refuse,
// and released on the test's own stack.
TEST(DeepTreeRelease, NeedsNoDeepStack) {
    constexpr int LEVELS = 300000;
    const SourcePosition at{1, 1, 1, 2};
    {
        ExprNode chain = ExprNode::makeConstant(at, 0);
        for (int k = 0; k < LEVELS; ++k) {
            chain =
                ExprNode::makeBinary(at, EXPR_ADD, chain, ExprNode::makeConstant(at, 1), BASE_INT);
        }
        EXPECT_EQ(chain.getDepth(), LEVELS + 1);
        // A shared subtree outlives the release of the tree around it.
        ExprNode inner = chain[0][0];
        chain = ExprNode();
        EXPECT_EQ(inner.getDepth(), LEVELS - 1);
        EXPECT_EQ(inner[1].getValue(), 1);
    }
    {
        TypeRef chain = BASE_INT;
        for (int k = 0; k < LEVELS; ++k) {
            chain = TypeRef::makeArray(ExprNode::makeConstant(at, 1), chain);
        }
        EXPECT_EQ(chain.getDepth(), LEVELS + 1);
    }
}

} // namespace
