// Bounded fuzzing of the text entry points with random and mutated inputs:
// no crash, no leak, sane results, and the parse state released each time.

#include "grammar_recording_builder.h"

#include "modellang/abstract_builder.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/parser.h"
#include "modellang/not_supported_exception.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using grammar_test::RecordingBuilder;

// Drives parseModelText and parsePropertyText with generated inputs and checks the result codes,
// the reported errors and the shared parse context after each call. Fuzzer draws each input from
// one of three sources: random fragment sequences, mutated seed texts or random bytes. All choices
// come from one std::mt19937 with a fixed seed. The test loop also uses the fuzzer's pick to
// choose the part, the syntax flag and whether the RecordingBuilder raises on pushIdentifier or
// applyBinary. After every parse, whether it returned or threw, the parse context must hold
// neither builder nor collector.
const std::vector<std::string> SEEDS = {
    "int x, y[2][3] = {{1,2,3},{4,5,6}};\nconst int N = 5; int[0,10] v;",
    "typedef struct { int a; bool b[2]; } R; R r = { a: 1, b: { true, false } };",
    "urgent broadcast chan c; meta int m; clock t;",
    "int f(int x, int &y[2]) { int z; z = x + 1; if (z > 2) return z; else { y[0]++; } "
    "while (z < 10) z += 2; do z--; while (z); for (i = 0; i < 3; i++) ; for (k : int[0,3]) "
    "z = k; return; }",
    "process P(int a) { state s0, s1 { x <= 3 }; commit s1; urgent s0; init s0; trans s0 -> s1 "
    "{ guard x > 1; sync c!; assign x = 0; }, -> s0 { }; }\np1 = P(1);\nsystem p1;",
    "chan_priority a == b < c; proc_priority p < q; system p, q; progress { x; y > 0 : z; }",
    "before_update { x = 0, y = 1 } after_update { z = f(1, 2) }",
    "a ? b : c ? d : e imply not f || g && h | i ^ j & k == l < m <? n << o + p * -q[r].s'",
    "E<> p\nA[] q and r\nE[] deadlock\nA<> x --> y\nquit\n",
    "/* comment */ int x; // line\n int y = 007 + 99999999999;",
};

// Tokens and keywords to glue together, plus stray characters and format-like sequences that form
// no token.
const std::vector<std::string> FRAGMENTS = {
    "int",      "x",      "y",      "(",       ")",
    "{",        "}",      "[",      "]",       ";",
    ",",        ":",      "?",      "'",       "=",
    "==",       "->",     "-->",    "+",       "-",
    "*",        "/",      "!",      "&",       "&&",
    "||",       "<",      ">",      "<=",      "=<",
    "++",       "--",     "1",      "process", "state",
    "init",     "trans",  "guard",  "sync",    "assign",
    "commit",   "urgent", "system", "struct",  "typedef",
    "const",    "if",     "else",   "while",   "do",
    "for",      "return", "E<>",    "A[]",     "quit",
    "\n",       " ",      "/*",     "*/",      "//",
    "#",        "\\",     "%s",     "%n",      "chan_priority",
    "progress",
};

// Input generator whose output depends only on its seed and the order of pick calls.
class Fuzzer {
  public:
    explicit Fuzzer(unsigned seed) : random(seed) {}

    // Each of the three kinds has equal chance; a mutated seed is a copy, because mutate takes its
    // text by value.
    std::string input() {
        switch (pick(3)) {
        case 0:
            return randomText();
        case 1:
            return mutate(SEEDS[static_cast<std::size_t>(pick(static_cast<int>(SEEDS.size())))]);
        default:
            return randomBytes();
        }
    }

    // Uniform in [0, n-1]; n must be at least 1, which every caller keeps, mutate by checking for
    // an empty text first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  private:
    // Shared by all draws, including those the tests make, so one extra pick shifts every later
    // input.
    std::mt19937 random;

    std::string fragment() {
        return FRAGMENTS[static_cast<std::size_t>(pick(static_cast<int>(FRAGMENTS.size())))];
    }

    // Up to 39 fragments, each followed by a space only half the time, so "int" then "x" may
    // become "intx"; a draw of 0 gives an empty text.
    std::string randomText() {
        std::string text;
        for (int n = pick(40); n > 0; --n)
            text += fragment() + (pick(2) == 0 ? " " : "");
        return text;
    }

    // Bytes 1 to 255, never 0, because the text reaches the parser through c_str and a 0 would end
    // it early.
    std::string randomBytes() {
        std::string text;
        for (int n = pick(60); n > 0; --n)
            text += static_cast<char>(1 + pick(255));
        return text;
    }

    // One to four edits at random offsets below the current size; the loop stops early if erasing
    // empties the text.
    std::string mutate(std::string text) {
        for (int n = 1 + pick(4); n > 0 && !text.empty(); --n) {
            std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
            switch (pick(4)) {
            case 0:
                // Removes 1 to 6 characters; erase clamps the count at the text's end.
                text.erase(at, static_cast<std::size_t>(1 + pick(6)));
                break;
            case 1:
                text.insert(at, fragment());
                break;
            case 2:
                // Overwrites one character with printable ASCII, 32 to 126.
                text[at] = static_cast<char>(32 + pick(95));
                break;
            default:
                // Up to 299 '(' at once, to drive the parser into deep nesting.
                text.insert(at, std::string(static_cast<std::size_t>(pick(300)), '('));
                break;
            }
        }
        return text;
    }
};

TEST(GrammarFuzz, RandomAndMutatedInputs) {
    Fuzzer fuzzer(777);
    // Tally of outcomes, each required to occur at least once at the end.
    int failed = 0, parsed = 0, raised = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = fuzzer.input();
        RecordingBuilder builder;
        // One round in ten refuses pushIdentifier with a TypeException, one in ten throws
        // logic_error from applyBinary, the rest do not raise.
        int mode = fuzzer.pick(10);
        if (mode == 0)
            builder.raiseTypeExceptionOn = "pushIdentifier";
        else if (mode == 1)
            builder.raiseLogicErrorOn = "applyBinary";
        ZELK::ErrorCollector collector;
        // Values 0 to 11 are passed as the model part; 12 selects the property entry point
        // instead. The new syntax is chosen three times in four.
        int part = fuzzer.pick(13);
        try {
            int result = part == 12 ? ZELK::parsePropertyText(text.c_str(), &builder, &collector)
                                    : ZELK::parseModelText(text.c_str(), &builder, &collector,
                                                           fuzzer.pick(4) != 0, part);
            ASSERT_GE(result, -1) << text;
            // Only the parameter part may return a value above 0.
            if (part != ZELK::PART_PARAMETERS) {
                ASSERT_LE(result, 0) << text;
            }
            // A parse fails only after it has reported why.
            if (result == -1) {
                ASSERT_TRUE(collector.hasErrors()) << "part " << part << ": " << text;
                ++failed;
            } else {
                ++parsed;
            }
        } catch (const std::logic_error&) {
            ++raised;
        }
        // Checked also after an exception left the parse, so the context must be cleared on that
        // path too.
        ASSERT_EQ(ZELK::parseContext().builder, nullptr);
        ASSERT_EQ(ZELK::parseContext().collector, nullptr);
    }
    // Shows that the generator reaches failures, successes and raised errors within 20000 rounds.
    EXPECT_GT(failed, 0);
    EXPECT_GT(parsed, 0);
    EXPECT_GT(raised, 0);
}

TEST(GrammarFuzz, BuilderWithoutOperations) {
    // Every building call raises NotSupportedException; nothing else may escape.
    Fuzzer fuzzer(4242);
    // Every building call of this builder raises NotSupportedException, so this test only checks
    // that parsing fails safely.
    ZELK::AbstractBuilder builder;
    for (int round = 0; round < 1500; ++round) {
        std::string text = fuzzer.input();
        ZELK::ErrorCollector collector;
        try {
            // Only parts 0 to 10; any exception other than NotSupportedException leaves the test
            // and fails it.
            ZELK::parseModelText(text.c_str(), &builder, &collector, true, fuzzer.pick(11));
        } catch (const ZELK::NotSupportedException&) {
        }
        ASSERT_EQ(ZELK::parseContext().builder, nullptr);
    }
}

} // namespace
