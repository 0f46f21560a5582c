// Interpreter variables and their table.
#include "runtime/compiler/variable_table.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"
#include "tests/support/compiler_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class VariablesTest : public ::testing::Test {
  protected:
    // The integer, meta and clock tables are shared runtime state, so they are cleared before each
    // test for indexes to start at 0.
    void SetUp() override { clearRuntimeTables(); }

    ProgramParts parts;
};

TEST_F(VariablesTest, IntegersKeepTheirTableRange) {
    // The entry gives x its name and its range [0, 10]. The variable at index 0 checks every set
    // and increment against that range and stores into the state's integer 0.
    integerVariables.add("x", 0, 10, 0);
    FakeState state;
    Variable* x = parts.table->addInteger(parts.root, ZELK::SymbolRef(), 0);
    EXPECT_TRUE(x->setValue(&state, 10));
    EXPECT_FALSE(x->setValue(&state, 11));
    // 10 + 1 would leave the range, so the increment is refused and the value stays 10, as the
    // next check shows.
    EXPECT_FALSE(x->increment(&state, 1));
    EXPECT_EQ(x->getValue(&state), 10);
    EXPECT_TRUE(x->increment(&state, -10));
    EXPECT_EQ(state.integers[0], 0);
    EXPECT_EQ(x->getName(), "x");

    // Meta variables follow the same rules but read their range from the meta table and store into
    // the state's metas.
    metaVariables.add("m", -1, 1, 0);
    FakeState withMeta;
    Variable* m = parts.table->addMeta(parts.root, ZELK::SymbolRef(), 0);
    EXPECT_FALSE(m->setValue(&withMeta, 2));
    EXPECT_TRUE(m->setValue(&withMeta, -1));
    EXPECT_EQ(withMeta.metas[0], -1);
    EXPECT_EQ(m->getName(), "m");
}

TEST_F(VariablesTest, StaticVariablesHoldTheirOwnValue) {
    StaticVariable* s = parts.table->addStatic(nullptr, ZELK::SymbolRef(), "s", -5, 5);
    // A static variable keeps its value in itself, so reads and writes work with a null state.
    EXPECT_EQ(s->getValue(nullptr), 0) << "0 before the first assignment when in range";
    EXPECT_FALSE(s->setValue(nullptr, -6));
    EXPECT_FALSE(s->setValue(nullptr, 6));
    EXPECT_TRUE(s->setValue(nullptr, -5));
    EXPECT_TRUE(s->setValue(nullptr, 5));
    EXPECT_EQ(s->getValue(nullptr), 5);
    // For the range [3, 9] the first value is 3.
    EXPECT_EQ(parts.table->addStatic(nullptr, ZELK::SymbolRef(), "", 3, 9)->getValue(nullptr), 3)
        << "the minimum when 0 is out of range";
    EXPECT_EQ(parts.table->addStatic(nullptr, ZELK::SymbolRef(), "", 0, 1)->getName(), "");
    StaticVariable* wide = parts.table->addStatic(nullptr, ZELK::SymbolRef(), "", INT_MIN, INT_MAX);
    ASSERT_TRUE(wide->setValue(nullptr, INT_MAX));
    // The range INT_MIN..INT_MAX admits every result, so INT_MAX + 1 wraps to INT_MIN and is
    // accepted.
    EXPECT_TRUE(wide->increment(nullptr, 1)) << "the increment wraps";
    EXPECT_EQ(wide->getValue(nullptr), INT_MIN);
}

TEST_F(VariablesTest, ClocksRefuseNegativeAndTooLargeValues) {
    // The clock added first takes index 0, so x's clock is index 1, and the value read without a
    // state is 1.
    ClockInfo::addClock("t(0)");
    ClockVariable* x =
        parts.table->addClock(parts.root, ZELK::SymbolRef(), ClockInfo::addClock("x"));
    FakeState state;
    EXPECT_EQ(x->getValue(nullptr), 1);
    EXPECT_FALSE(x->setValue(&state, -1));
    EXPECT_TRUE(x->setValue(&state, 0));
    // A clock accepts 0 through MAX_CLOCK_CONSTANT, and the state records each accepted value as a
    // reset pair of clock index and value.
    EXPECT_TRUE(x->setValue(&state, MAX_CLOCK_CONSTANT));
    EXPECT_FALSE(x->setValue(&state, MAX_CLOCK_CONSTANT + 1));
    EXPECT_FALSE(x->setValue(&state, 2000000000));
    ASSERT_EQ(state.resets.size(), 2u) << "refused values reset nothing";
    // The second reset is the MAX_CLOCK_CONSTANT one; -1, MAX_CLOCK_CONSTANT + 1 and 2000000000
    // added none.
    EXPECT_EQ(state.resets[1], std::make_pair(1u, MAX_CLOCK_CONSTANT));
    EXPECT_EQ(x->getName(), "x");
}

TEST_F(VariablesTest, EntriesWithoutStorageAreBugs) {
    FakeState state;
    ConstantVariable* c = parts.table->addConstant(parts.root, ZELK::SymbolRef(), 7);
    EXPECT_EQ(c->getValue(nullptr), 7);
    // A constant can be read but writing it throws Bug, and a plain Variable throws Bug on both
    // read and write.
    EXPECT_THROW(c->setValue(&state, 1), Bug);
    Variable* plain =
        parts.table->addVariable(nullptr, std::make_unique<Variable>(ZELK::SymbolRef()));
    EXPECT_THROW(plain->getValue(&state), Bug);
    try {
        plain->setValue(&state, 0);
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Variable::setValue() should never be called.");
    }
}

TEST_F(VariablesTest, TheTreeIsIndexedByPositionAndSymbol) {
    ZELK::ScopeFrame frame = ZELK::ScopeFrame::createRoot();
    const ZELK::SymbolRef g = frame.addSymbol("g", ZELK::BASE_INT);
    const ZELK::SymbolRef h = frame.addSymbol("h", ZELK::BASE_INT);
    Variable* global = parts.table->addStatic(parts.root, g, "g", 0, 9);
    Variable* function = parts.table->addConstant(parts.root, h, 0);
    Variable* local = parts.table->addStatic(function, ZELK::SymbolRef(), "", 0, 0);
    EXPECT_EQ(local->getChild(0), nullptr);
    // lookup searches the entry's own children and then each ancestor's in turn, so g is found on
    // the root two levels up.
    EXPECT_EQ(local->lookup(g), global) << "walks up to the root";
    Variable* shadow = parts.table->addStatic(function, g, "g", 0, 0);
    // A child of the function with the same symbol is found before the root's, shadowing the
    // global g.
    EXPECT_EQ(local->lookup(g), shadow);
    EXPECT_EQ(function->findChild(h), nullptr) << "direct children only";
    EXPECT_EQ(parts.root->findChild(h), function);

    // A constant entry serves as the parent of the three element entries. Children are numbered
    // from 0, and indexes outside 0..2 give nullptr.
    Variable* array = parts.table->addConstant(parts.root, ZELK::SymbolRef(), 0);
    for (int i = 0; i < 3; ++i) {
        parts.table->addStatic(array, ZELK::SymbolRef(), "a[" + std::to_string(i) + "]", 0, 1);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(array->getChild(i)->getName(), "a[" + std::to_string(i) + "]");
        EXPECT_EQ(array->getChild(i)->getParent(), array);
    }
    EXPECT_EQ(array->getChild(3), nullptr);
    EXPECT_EQ(array->getChild(-1), nullptr);
    // Siblings are chained in insertion order and the last child's next sibling is nullptr.
    EXPECT_EQ(array->getFirstChild()->getNextSibling(), array->getChild(1));
    EXPECT_EQ(array->getChild(2)->getNextSibling(), nullptr);
}

TEST_F(VariablesTest, CollectsExactlyClocksAndIntegers) {
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    integerVariables.add("i", 0, 1, 0);
    // The third clock added, y, has index 2.
    Variable* clock = parts.table->addClock(parts.root, ZELK::SymbolRef(), 2);
    Variable* integer = parts.table->addInteger(parts.root, ZELK::SymbolRef(), 0);
    Variable* fixed = parts.table->addStatic(parts.root, ZELK::SymbolRef(), "s", 0, 0);
    const VariableSet set{clock, integer, parts.root, fixed};
    // Only entries made by addClock count as clocks and only addInteger ones as integers; the root
    // and the static s are left out.
    EXPECT_EQ(parts.table->collectClocks(set), std::set<int32_t>{2})
        << "the root is a constant 0, not a clock";
    EXPECT_EQ(parts.table->collectIntegers(set), std::set<int32_t>{0});
    std::vector<int32_t> order;
    for (Variable* v : set) {
        order.push_back(v->getIndex());
    }
    // The root was made first and has index 0, so the set orders by table index, not by the order
    // of the initialiser list.
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3})) << "sets are in table order";
}

TEST_F(VariablesTest, ListingOfTheTable) {
    ZELK::ScopeFrame frame = ZELK::ScopeFrame::createRoot();
    parts.table->addConstant(parts.root, frame.addSymbol("f", ZELK::BASE_INT), 12);
    parts.table->addStatic(parts.root, frame.addSymbol("n", ZELK::BASE_INT), "n", 0, 3);
    std::ostringstream out;
    parts.table->print(out);
    // The root prints as a constant with an empty name and value 0, the constant f with its value,
    // and the static n by name only.
    EXPECT_EQ(out.str(), "0: const  = 0\n1: const f = 12\n2: n\n");
    parts.table->clear();
    // clear removes the root too, leaving no entries.
    EXPECT_EQ(parts.table->size(), 0);
}

} // namespace
