// The stack machine on hand-built code.
#include "runtime/compiler/opcode.h"
#include "runtime/compiler/program.h"
#include "runtime/compiler/variable_table.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/compiler_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test appends hand-built words to parts.program and runs them from a chosen entry index,
// with state as the machine's state.
class InterpreterTest : public ::testing::Test {
  protected:
    // Tests below register clocks and integer variables, so every test starts from
    // clearRuntimeTables.
    void SetUp() override { clearRuntimeTables(); }

    // Appends the words and answers the index of the first.
    int32_t code(std::initializer_list<int32_t> words) {
        // New words go after any words already emitted, so several snippets share one program, and
        // each snippet's entry is the returned index. For example, on an empty program,
        // code({OP_PUSH, 1, OP_HALT}) returns 0 and the next call returns 3.
        const int32_t first = parts.program->size();
        for (int32_t w : words) {
            parts.program->emit(w);
        }
        return first;
    }
    int32_t run(int32_t entry) { return parts.program->run(&state, entry); }
    int32_t run(std::initializer_list<int32_t> words) { return run(code(words)); }
    // The message of the CannotEvaluateExpression the code raises.
    std::string failure(std::initializer_list<int32_t> words) {
        // Only CannotEvaluateExpression is caught here, so a Bug or an UnsupportedError still
        // fails the test. A run that completes returns the marker string instead of a message.
        try {
            run(words);
        } catch (const CannotEvaluateExpression& e) {
            return e.what();
        }
        return "(no failure)";
    }
    // The message of the stack overflow the code raises: a refusal, never an
    // evaluation failure (which would count as false).
    std::string overflow(std::initializer_list<int32_t> words) {
        // Only UnsupportedError is caught here, so an evaluation failure propagates and is never
        // mistaken for an overflow.
        try {
            run(words);
        } catch (const UnsupportedError& e) {
            return e.what();
        }
        return "(no overflow)";
    }

    ProgramParts parts;
    FakeState state;
};

// Each case pushes a and then b, so b is on top and the operator computes a op b. The table pins
// C-style truncation toward zero (-7 / 2 = -3, -7 % 2 = -1) and two's-complement wrapping (INT_MIN
// / -1 = INT_MIN, 65536 * 65536 = 0, INT_MAX + 1 = INT_MIN). Shift counts are taken modulo 32 (1
// << 33 = 2, 1 << 32 = 1), right shifts keep the sign (-8 >> 1 = -4), and logical operators give 0
// or 1 with any nonzero value counting as true (-1 AND 5 = 1).
TEST_F(InterpreterTest, ArithmeticWrapsAndTruncates) {
    struct Case {
        int32_t a, b;
        Opcode op;
        int32_t result;
    };
    const Case cases[] = {
        {-7, 2, OP_DIV, -3},
        {-7, 2, OP_MOD, -1},
        {7, -2, OP_DIV, -3},
        {7, -2, OP_MOD, 1},
        {INT_MIN, -1, OP_DIV, INT_MIN},
        {INT_MIN, -1, OP_MOD, 0},
        {65536, 65536, OP_MULT, 0},
        {INT_MAX, 1, OP_PLUS, INT_MIN},
        {1, 33, OP_BLSH, 2},
        {1, 32, OP_BLSH, 1},
        {-8, 1, OP_BRSH, -4},
        {-8, 33, OP_BRSH, -4},
        {INT_MIN, 31, OP_BRSH, -1},
        {3, 4, OP_LT, 1},
        {4, 4, OP_LE, 1},
        {5, 4, OP_LE, 0},
        {2, 0, OP_AND, 0},
        {-1, 5, OP_AND, 1},
        {3, -9, OP_MIN, -9},
        {3, -9, OP_MAX, 3},
        {12, 10, OP_BAND, 8},
        {12, 10, OP_BOR, 14},
        {12, 10, OP_BXOR, 6},
        {4, 4, OP_EQ, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({OP_PUSH, c.a, OP_PUSH, c.b, c.op, OP_HALT}), c.result)
            << opcodeName(c.op) << " " << c.a << " " << c.b;
    }
    // Unary minus wraps as well: -INT_MIN is INT_MIN.
    EXPECT_EQ(run({OP_PUSH, INT_MIN, OP_UMINUS, OP_HALT}), INT_MIN);
    EXPECT_EQ(run({OP_PUSH, 0, OP_NOT, OP_HALT}), 1);
    EXPECT_EQ(run({OP_PUSH, -3, OP_NOT, OP_HALT}), 0);
    // COPY duplicates the top word, so 5 + 5 = 10.
    EXPECT_EQ(run({OP_PUSH, 5, OP_COPY, OP_PLUS, OP_HALT}), 10);
    // After SWAP, 4 lies below 3, so LT computes 4 < 3 and gives 0.
    EXPECT_EQ(run({OP_PUSH, 3, OP_PUSH, 4, OP_SWAP, OP_LT, OP_HALT}), 0);
    // POP drops the 4 and NOP changes nothing, so HALT shows the 3.
    EXPECT_EQ(run({OP_PUSH, 3, OP_PUSH, 4, OP_POP, OP_NOP, OP_HALT}), 3);
}

// Messages end with the line set by the last OP_LINE, and the line is 0 before any OP_LINE runs.
TEST_F(InterpreterTest, FailuresCarryTheCurrentLine) {
    EXPECT_EQ(failure({OP_PUSH, 7, OP_PUSH, 0, OP_DIV, OP_HALT}), "Division by zero at line 0");
    EXPECT_EQ(failure({OP_PUSH, 7, OP_PUSH, 0, OP_MOD, OP_HALT}), "Division by zero at line 0");
    EXPECT_EQ(failure({OP_LINE, 12, OP_PUSH, 7, OP_PUSH, 0, OP_DIV, OP_HALT}),
              "Division by zero at line 12");
    EXPECT_EQ(failure({OP_LINE, 4, OP_PUSH, 1, OP_PUSH, -1, OP_BLSH, OP_HALT}),
              "Left shift count is negative at line 4");
    EXPECT_EQ(failure({OP_PUSH, 1, OP_PUSH, -1, OP_BRSH, OP_HALT}),
              "Right shift count is negative at line 0");
}

// Jump operands are absolute word indices. The listing comment assumes the first snippet lands at
// index 0.
TEST_F(InterpreterTest, JumpsAreAbsolute) {
    // 0: push 0; 2: jmpz 7; 4: push 1; 6: halt; 7: push 2; 9: halt
    EXPECT_EQ(run({OP_PUSH, 0, OP_JMPZ, 7, OP_PUSH, 1, OP_HALT, OP_PUSH, 2, OP_HALT}), 2);
    // This snippet lands after the first one, so its jump targets are patched afterwards through
    // at(). entry + 6 is its HALT. Push 5 is nonzero, so JMPZ falls through, and JMP reaches HALT
    // with nothing pushed.
    const int32_t entry = code({OP_PUSH, 5, OP_JMPZ, 0, OP_JMP, 0, OP_HALT});
    parts.program->at(entry + 3) = entry + 6;
    parts.program->at(entry + 5) = entry + 6;
    EXPECT_EQ(run(entry), 0) << "jmpz pops its operand, halt shows slot 0";
}

// The cases are opcode 35, opcode -1, execution passing the last word without a HALT, a negative
// OP_DATA operand, and print meeting opcode 35.
TEST_F(InterpreterTest, UnknownOpcodesAreBugs) {
    EXPECT_THROW(run({OP_PUSH, 1, 35}), Bug);
    EXPECT_THROW(run({-1}), Bug);
    code({OP_PUSH, 1});
    // size() - 2 is the index of the OP_PUSH that was just appended, so the run starts there and
    // finds no HALT after it.
    EXPECT_THROW(run(parts.program->size() - 2), Bug) << "running off the end of the code";
    EXPECT_THROW(run({OP_DATA, -1, OP_HALT}), Bug);
    std::ostringstream listing;
    code({35});
    EXPECT_THROW(parts.program->print(listing), Bug);
}

TEST_F(InterpreterTest, StackHoldsOneThousandTwentyThreeWords) {
    // Slot 0 is below the first push: 1023 pushes fit, the 1024th overflows.
    std::vector<int32_t> words;
    // Each word pushes its own counter, so the top after 1023 pushes is 1022.
    for (int i = 0; i < 1023; ++i) {
        words.insert(words.end(), {OP_PUSH, i});
    }
    words.push_back(OP_HALT);
    const int32_t full = parts.program->size();
    for (int32_t w : words) {
        parts.program->emit(w);
    }
    EXPECT_EQ(run(full), 1022);
    words.back() = OP_COPY;
    words.push_back(OP_HALT);
    const int32_t over = parts.program->size();
    parts.program->emit(OP_LINE);
    parts.program->emit(9);
    for (int32_t w : words) {
        parts.program->emit(w);
    }
    try {
        run(over);
        ADD_FAILURE() << "no overflow";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Stack overflow at line 9");
    }
    // OP_DATA meets the same limit as pushes: 1023 words fit and 1024 overflow. 1022 words plus
    // one push fit, but the CALL that follows finds no room left.
    EXPECT_EQ(overflow({OP_DATA, 1023, OP_HALT}), "(no overflow)");
    EXPECT_EQ(overflow({OP_DATA, 1024, OP_HALT}), "Stack overflow at line 0");
    EXPECT_EQ(overflow({OP_DATA, 1022, OP_PUSH, 0, OP_HALT}), "(no overflow)");
    EXPECT_EQ(overflow({OP_DATA, 1022, OP_PUSH, 0, OP_CALL}), "Stack overflow at line 0");
}

// reserveStack only grows the size, while setStackSize sets it exactly, including shrinking it to
// 3.
TEST_F(InterpreterTest, TheStackHasTheSizeSet) {
    EXPECT_EQ(parts.program->getStackSize(), Program::INITIAL_STACK_SIZE);
    parts.program->reserveStack(100);
    EXPECT_EQ(parts.program->getStackSize(), Program::INITIAL_STACK_SIZE)
        << "reserve never shrinks";
    parts.program->reserveStack(5000);
    EXPECT_EQ(parts.program->getStackSize(), 5000);
    // The usable count is again one less than the size: 4999 fits and 5000 overflows.
    EXPECT_EQ(overflow({OP_DATA, 4999, OP_HALT}), "(no overflow)");
    EXPECT_EQ(overflow({OP_DATA, 5000, OP_HALT}), "Stack overflow at line 0");
    parts.program->setStackSize(3);
    // With size 3, slot 0 and two pushes fill the stack and PLUS reduces it, but COPY needs a
    // fourth slot.
    EXPECT_EQ(overflow({OP_PUSH, 1, OP_PUSH, 2, OP_PLUS, OP_HALT}), "(no overflow)");
    EXPECT_EQ(overflow({OP_LINE, 4, OP_PUSH, 1, OP_PUSH, 2, OP_COPY, OP_HALT}),
              "Stack overflow at line 4");
}

TEST_F(InterpreterTest, CallsRestoreTheCallersFrameAndLine) {
    // The function: line 9; push 40; push 2; plus; return.
    const int32_t function = code({OP_LINE, 9, OP_PUSH, 40, OP_PUSH, 2, OP_PLUS, OP_RETURN});
    // The function's entry index is stored as a constant, so LOADVAR on f pushes the call target.
    Variable* f = parts.table->addConstant(parts.root, ZELK::SymbolRef(), function);
    // line 5; push 100; push f; loadvar; call; plus; push 0; div (fails).
    const int32_t caller = code(
        {OP_LINE, 5, OP_PUSH, 100, OP_PUSH, f->getIndex(), OP_LOADVAR, OP_CALL, OP_PLUS, OP_HALT});
    // The function returns 42 onto the caller's 100, and PLUS gives 142.
    EXPECT_EQ(run(caller), 142);
    EXPECT_EQ(failure({OP_LINE, 5, OP_PUSH, f->getIndex(), OP_LOADVAR, OP_CALL, OP_PUSH, 0, OP_DIV,
                       OP_HALT}),
              "Division by zero at line 5");
    EXPECT_THROW(run({OP_PUSH, 1, OP_RETURN}), Bug) << "return outside a call";
}

TEST_F(InterpreterTest, AssignmentsAndIndices) {
    // The three names and ranges are registered first, and state is rebuilt after them. Below,
    // state.integers[0] is read as x and state.integers[2] as a[1].
    integerVariables.add("x", 0, 10, 0);
    integerVariables.add("a[0]", 0, 10, 0);
    integerVariables.add("a[1]", 0, 10, 0);
    state = FakeState();
    Variable* x = parts.table->addInteger(parts.root, ZELK::SymbolRef(), 0);
    Variable* a = parts.table->addStatic(parts.root, ZELK::SymbolRef(), "a", 0, 0);
    parts.table->addInteger(a, ZELK::SymbolRef(), 1);
    parts.table->addInteger(a, ZELK::SymbolRef(), 2);
    const int32_t xi = x->getIndex(), ai = a->getIndex();

    // ASSIGN leaves the target's index on the stack, not the stored value.
    EXPECT_EQ(run({OP_PUSH, xi, OP_PUSH, 10, OP_ASSIGN, OP_HALT}), xi) << "assign leaves a";
    EXPECT_EQ(state.integers[0], 10);
    EXPECT_EQ(failure({OP_LINE, 3, OP_PUSH, xi, OP_PUSH, 11, OP_ASSIGN, OP_HALT}),
              "Assignment to variable x at line 3 is out of range");
    // The refused increment (10 + 1 > 10) leaves x at 10.
    EXPECT_EQ(failure({OP_PUSH, xi, OP_PUSH, 1, OP_INCREMENT, OP_HALT}),
              "Increment on variable x at line 0 is out of range");
    EXPECT_EQ(state.integers[0], 10);
    run({OP_PUSH, xi, OP_PUSH, -10, OP_INCREMENT, OP_HALT});
    EXPECT_EQ(state.integers[0], 0);

    // ARRAY turns (a, 1) into a reference to a[1]. COPY keeps a second reference, ASSIGN leaves
    // one reference, POP drops it, and LOADVAR reads 7 through the copy.
    EXPECT_EQ(run({OP_PUSH, ai, OP_PUSH, 1, OP_ARRAY, OP_COPY, OP_PUSH, 7, OP_ASSIGN, OP_POP,
                   OP_LOADVAR, OP_HALT}),
              7);
    EXPECT_EQ(state.integers[2], 7);
    EXPECT_EQ(failure({OP_LINE, 2, OP_PUSH, ai, OP_PUSH, -1, OP_ARRAY, OP_HALT}),
              "Negative array index at line 2");
    // a has two elements, so index 2 is already out of range.
    EXPECT_EQ(failure({OP_PUSH, ai, OP_PUSH, 2, OP_ARRAY, OP_HALT}),
              "Array index out of range at line 0");
    // An index equal to the table size is one past the last variable. Index 0 is the root, which
    // has no storage.
    EXPECT_THROW(run({OP_PUSH, parts.table->size(), OP_LOADVAR, OP_HALT}), Bug);
    EXPECT_THROW(run({OP_PUSH, 0, OP_PUSH, 1, OP_ASSIGN, OP_HALT}), Bug)
        << "the root has no storage";
}

// Leaves are copied in order, p first and then q. In the second run p takes 31 before q's 6 is
// refused against [0, 5].
TEST_F(InterpreterTest, AssignNCopiesLeafByLeafAndStopsAtARefusal) {
    // Two records {p, q}: the target's second leaf accepts only [0, 5].
    Variable* target = parts.table->addConstant(parts.root, ZELK::SymbolRef(), 0);
    Variable* tp = parts.table->addStatic(target, ZELK::SymbolRef(), "t.p", 0, 100);
    Variable* tq = parts.table->addStatic(target, ZELK::SymbolRef(), "t.q", 0, 5);
    Variable* source = parts.table->addConstant(parts.root, ZELK::SymbolRef(), 0);
    Variable* sp = parts.table->addStatic(source, ZELK::SymbolRef(), "s.p", 0, 100);
    Variable* sq = parts.table->addStatic(source, ZELK::SymbolRef(), "s.q", 0, 100);
    sp->setValue(nullptr, 30);
    sq->setValue(nullptr, 4);
    run({OP_PUSH, target->getIndex(), OP_PUSH, source->getIndex(), OP_ASSIGNN, OP_HALT});
    EXPECT_EQ(tp->getValue(nullptr), 30);
    EXPECT_EQ(tq->getValue(nullptr), 4);
    sp->setValue(nullptr, 31);
    sq->setValue(nullptr, 6);
    EXPECT_EQ(
        failure({OP_PUSH, target->getIndex(), OP_PUSH, source->getIndex(), OP_ASSIGNN, OP_HALT}),
        "Assignment to variable  at line 0 is out of range")
        << "names the (anonymous) target, not the leaf";
    EXPECT_EQ(tp->getValue(nullptr), 31) << "leaves before the refusal keep their values";
    EXPECT_EQ(tq->getValue(nullptr), 4);
}

// Operands are pushed in order i, j, c, strict. FakeState has no zone, so CEXPR answers 1 even for
// an impossible bound.
TEST_F(InterpreterTest, ClockTestsWithoutAZoneHold) {
    ClockInfo::addClock("t(0)");
    Variable* x = parts.table->addClock(parts.root, ZELK::SymbolRef(), ClockInfo::addClock("x"));
    // 0 - x < -1000000: no zone, so it holds.
    EXPECT_EQ(
        run({OP_PUSH, 0, OP_PUSH, x->getIndex(), OP_PUSH, -1000000, OP_PUSH, 1, OP_CEXPR, OP_HALT}),
        1);
}

// cexpr on a real state against a brute-force search for a common point.
class ClockTestOnZones : public InterpreterTest {
  protected:
    // clocks[0] is the root and plays the reference clock, row and column 0 of the zone. x and y
    // follow it.
    void SetUp() override {
        InterpreterTest::SetUp();
        ClockInfo::addClock("t(0)");
        clocks.push_back(parts.root);
        for (const char* name : {"x", "y"}) {
            clocks.push_back(
                parts.table->addClock(parts.root, ZELK::SymbolRef(), ClockInfo::addClock(name)));
        }
        system = new System(0, 0);
        global = system->newState();
    }
    void TearDown() override { global->giveBack(); }

    // Whether a grid point lies in the zone and satisfies x_i - x_j < c
    // (strict) or <= c. Coordinates are thirds: a zone over two clocks with
    // integer bounds that has a point has one on that grid.
    bool bruteForce(int i, int j, int32_t c, bool strict) {
        // The range 0..33 thirds covers 0..11 time units, which is wide enough for zones bounded
        // by 10. v[0] = 0 is the reference clock, and zone->at(a, b) bounds v[a] - v[b]. For
        // example, a non-strict bound 4 on (1, 0) allows thirdsX <= 12.
        for (int thirdsX = 0; thirdsX <= 33; ++thirdsX) {
            for (int thirdsY = 0; thirdsY <= 33; ++thirdsY) {
                const int v[3] = {0, thirdsX, thirdsY};
                bool inside = true;
                for (uint32_t a = 0; a < 3 && inside; ++a) {
                    for (uint32_t b = 0; b < 3 && inside; ++b) {
                        const RawBound bound = global->zone->at(a, b);
                        if (bound == BOUND_INFINITY) {
                            continue;
                        }
                        const int d = v[a] - v[b]; // three times the difference
                        inside = boundIsStrict(bound) ? d < 3 * boundConstant(bound)
                                                      : d <= 3 * boundConstant(bound);
                    }
                }
                const int d = v[i] - v[j];
                if (inside && (strict ? d < 3 * c : d <= 3 * c)) {
                    return true;
                }
            }
        }
        return false;
    }

    // CEXPR answers 1 when some point of the zone satisfies x_i - x_j < c (or <= c when strict is
    // 0), and 0 otherwise.
    int32_t test(int i, int j, int32_t c, bool strict) {
        return runOnZone({OP_PUSH, clocks[i]->getIndex(), OP_PUSH, clocks[j]->getIndex(), OP_PUSH,
                          c, OP_PUSH, strict ? 1 : 0, OP_CEXPR, OP_HALT});
    }

    int32_t runOnZone(std::initializer_list<int32_t> words) {
        return parts.program->run(global, code(words));
    }

    std::vector<Variable*> clocks;
    SystemHandle system;
    GlobalState* global = nullptr;
};

// x < 3 is met at x = 2.5. x < 2 is never met because x >= 2. x <= 2 is met at exactly x = 2.
TEST_F(ClockTestOnZones, TheEdgeCasesOfOneClock) {
    // 2 <= x <= 4 (y free): x < 3 meets it, x < 2 does not, x <= 2 does.
    region* zone = global->zone;
    dbmInitUniverse(zone->matrix(), zone->dim);
    ASSERT_TRUE(region::constrain(
        zone,
        std::vector<Constraint>{{1, 0, makeRawBound(4, false)}, {0, 1, makeRawBound(-2, false)}}
            .data(),
        2));
    EXPECT_EQ(test(1, 0, 3, true), 1);
    EXPECT_EQ(test(1, 0, 2, true), 0);
    EXPECT_EQ(test(1, 0, 2, false), 1);
    Variable* five = parts.table->addConstant(parts.root, ZELK::SymbolRef(), 5);
    // The constant's variable index is pushed where a clock index is expected.
    EXPECT_THROW(runOnZone({OP_PUSH, five->getIndex(), OP_PUSH, 0, OP_PUSH, 0, OP_PUSH, 0, OP_CEXPR,
                            OP_HALT}),
                 Bug)
        << "a constant 5 is no clock of a zone of dimension 3";
}

TEST_F(ClockTestOnZones, AgreesWithBruteForceIntersection) {
    // The seed is fixed so any failing round reproduces.
    std::mt19937 random(14);
    int meets = 0, misses = 0;
    for (int round = 0; round < 300; ++round) {
        region* zone = global->zone;
        dbmInitUniverse(zone->matrix(), zone->dim);
        // Bounded, so that the grid covers every zone.
        std::vector<Constraint> constraints{{1, 0, makeRawBound(10, false)},
                                            {2, 0, makeRawBound(10, false)}};
        for (int k = 0; k < 3; ++k) {
            const int32_t i = static_cast<int32_t>(random() % 3);
            // Adding 1 or 2 modulo 3 makes j differ from i, so each random constraint relates two
            // distinct clocks, with constants from -6 to 6.
            const int32_t j = static_cast<int32_t>((i + 1 + random() % 2) % 3);
            constraints.push_back(
                {i, j, makeRawBound(static_cast<int32_t>(random() % 13) - 6, random() % 2 == 0)});
        }
        if (!region::constrain(zone, constraints.data(),
                               static_cast<uint32_t>(constraints.size()))) {
            // Constraints that leave the zone empty are skipped without queries.
            continue;
        }
        for (int k = 0; k < 10; ++k) {
            // i may equal j here, which makes the tested difference 0 against c in -12..12.
            const int i = static_cast<int>(random() % 3);
            const int j = static_cast<int>(random() % 3);
            const auto c = static_cast<int32_t>(random() % 25) - 12;
            const bool strict = random() % 2 == 0;
            const bool expected = bruteForce(i, j, c, strict);
            ASSERT_EQ(test(i, j, c, strict), expected ? 1 : 0)
                << "x" << i << " - x" << j << (strict ? " < " : " <= ") << c;
            (expected ? meets : misses) += 1;
        }
    }
    // Both counts must exceed 100, so neither answer can pass trivially.
    EXPECT_GT(meets, 100);
    EXPECT_GT(misses, 100);
}

// In the unconstrained zone, the bound must be combined with INT_MAX and INT_MIN without wrapping.
// x - 0 <= INT_MAX holds, 0 - x < INT_MIN holds because x grows without limit, and x < INT_MIN
// fails because x >= 0.
TEST_F(ClockTestOnZones, HugeBoundsDoNotWrap) {
    region* zone = global->zone;
    dbmInitUniverse(zone->matrix(), zone->dim);
    EXPECT_EQ(test(1, 0, INT_MAX, false), 1);
    EXPECT_EQ(test(0, 1, INT_MIN, true), 1) << "x is unbounded above";
    EXPECT_EQ(test(1, 0, INT_MIN, true), 0) << "x is never below 0";
}

} // namespace
