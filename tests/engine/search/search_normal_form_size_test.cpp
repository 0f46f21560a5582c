/*
 * Checks normalFormSize against the size of the TCTLNormalForm that addToNormalForm actually
 * builds, with the boolean argument selecting the formula itself (false) or its negation (true).
 * The fixture model declares two clocks, two integers and a process with location s so that every
 * atom used in the queries resolves. Random formulas cover agreement in general, and long products
 * check that the count saturates at the maximum uint64_t instead of wrapping.
 */
#include "runtime/query/normal_form_size.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

class NormalFormSizeTest : public testing::Test {
  protected:
    void SetUp() override {
        model = RuntimeModel::fromText("clock x, y; int i, j;\n"
                                       "process P() { state s; init s; }\nsystem P;\n");
    }
    std::unique_ptr<RuntimeModel> model;
};

// Random formulas: the count against the normal form actually built, of the
// formula and of its negation.
TEST_F(NormalFormSizeTest, AgreesWithTheBuiltNormalForm) {
    // A fixed seed makes the 300 formulas the same on every run.
    std::mt19937 random(5112);
    const char* atoms[] = {"x < 2", "y >= 1", "i == 1", "j != 2", "x - y <= 1", "P.s"};
    std::function<std::string(int)> make = [&](int depth) -> std::string {
        // An atom is chosen at depth 0, or with one chance in three at any depth; otherwise two
        // subformulas are joined with && or ||. Depth 4 limits a formula to at most 16 atoms.
        if (depth == 0 || random() % 3 == 0) {
            return atoms[random() % 6];
        }
        const char* op = random() % 2 == 0 ? " && " : " || ";
        return "(" + make(depth - 1) + op + make(depth - 1) + ")";
    };
    for (int round = 0; round < 300; ++round) {
        std::string text = make(4);
        TCTLExpressionHandle formula = model->query(text);
        TCTLNormalForm form;
        formula->addToNormalForm(form);
        EXPECT_EQ(normalFormSize(*formula, false), form.size()) << text;
        TCTLNormalForm negated;
        formula->negate()->addToNormalForm(negated);
        EXPECT_EQ(normalFormSize(*formula, true), negated.size()) << text;
    }
}

TEST_F(NormalFormSizeTest, ClockConjunctionsUnderNegation) {
    TCTLExpressionHandle formula = model->query("x < 2 && y > 1 && x - y <= 3");
    TCTLNormalForm negated;
    formula->negate()->addToNormalForm(negated);
    EXPECT_EQ(normalFormSize(*formula, true), negated.size());
    // A conjunction of clock atoms builds a single conjunction when it is not negated.
    EXPECT_EQ(normalFormSize(*formula, false), 1u);
}

TEST_F(NormalFormSizeTest, ProductsSaturate) {
    // (x < 1 || y < 1) && ... : 2^k conjunctions; 2^80 saturates. (Integer
    // conditions compile into one atom, so the factors compare clocks.)
    const std::string factor = "(x < 1 || y < 1)";
    std::string text = factor;
    for (int k = 1; k < 80; ++k) {
        text += " && " + factor;
        // k + 1 is the number of factors in the text after this append; at 20 the exact value 1 <<
        // 20 is checked.
        if (k + 1 == 20) {
            EXPECT_EQ(normalFormSize(*model->query(text), false), uint64_t{1} << 20);
        }
    }
    TCTLExpressionHandle formula = model->query(text);
    EXPECT_EQ(normalFormSize(*formula, false), std::numeric_limits<uint64_t>::max());
    TCTLNormalForm negated;
    formula->negate()->addToNormalForm(negated);
    EXPECT_EQ(normalFormSize(*formula, true), negated.size());
    // Negating the product gives one disjunct per factor, 80 in all, so the negated count stays
    // small while the plain count saturates.
    EXPECT_EQ(negated.size(), 80u);
}

} // namespace
