// The stack the compiler computes for compiled code: enough for every run,
// reached by some run, grown for queries compiled later, and refused beyond
// the program's stack limit.
#include "runtime/compiler/opcode.h"
#include "runtime/compiler/program.h"
#include "runtime/compiler/program_expression.h"
#include "runtime/compiler/variable_kinds.h"
#include "runtime/model/exceptions.h"
#include "tests/support/compiler_fixture.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// int f0() { return 0; } and fk() { return f(k-1)() + 1; } up to fn.
std::string callChain(int n) {
    std::string text = "int f0() { return 0; }\n";
    for (int k = 1; k <= n; ++k) {
        text +=
            "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "() + 1; }\n";
    }
    return text;
}

// Random model text: globals g0..g3, functions f0..f(n-1) where fk may call
// only fj with j < k (the call graph is acyclic), bodies of if, iteration
// and return statements over random integer expressions, and entries. No operator that
// can fail on a state (division, shifts, assignments) is used, so every run
// ends.
class RandomCalls {
  public:
    explicit RandomCalls(std::mt19937& random) : random(random) {}

    static constexpr int GLOBALS = 4;

    std::string model(int functions) {
        parameters.clear();
        std::string text;
        for (int g = 0; g < GLOBALS; ++g) {
            text += "int g" + std::to_string(g) + ";\n";
        }
        for (int k = 0; k < functions; ++k) {
            const int count = pick(3);
            parameters.push_back(count);
            text += "int f" + std::to_string(k) + "(";
            for (int p = 0; p < count; ++p) {
                text += std::string(p > 0 ? ", " : "") + "int a" + std::to_string(p);
            }
            text += ") {\n" + body(k, count) + "}\n";
        }
        return text;
    }

    // An expression in the global scope that may call any function.
    std::string entry() { return expression(static_cast<int>(parameters.size()), 0, 4); }

  private:
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    // Statements that may fall through, then the last one, which returns on
    // every path: the compiler counts code after a return too, and there is
    // none.
    std::string body(int function, int arguments) {
        std::string text;
        const int statements = pick(3);
        for (int s = 0; s < statements; ++s) {
            const std::string condition = expression(function, arguments, 3);
            if (pick(2) == 0) {
                text +=
                    "  if (" + condition + ") return " + expression(function, arguments, 4) + ";\n";
            } else {
                text += "  for (i : int[0, 1]) { if (" + condition + " + i) return " +
                        expression(function, arguments, 4) + "; }\n";
            }
        }
        if (pick(2) == 0) {
            return text + "  if (" + expression(function, arguments, 3) + ") { return " +
                   expression(function, arguments, 4) + "; } else { return " +
                   expression(function, arguments, 3) + "; }\n";
        }
        return text + "  return " + expression(function, arguments, 4) + ";\n";
    }

    // A random expression of at most the depth over the globals and the
    // first arguments parameters, calling only functions below the bound.
    std::string expression(int callable, int arguments, int depth) {
        const int choice = depth <= 0 ? pick(2) : pick(11);
        switch (choice) {
        case 0:
            return std::to_string(pick(7) - 3);
        case 1:
            if (arguments > 0 && pick(2) == 0) {
                return "a" + std::to_string(pick(arguments));
            }
            return "g" + std::to_string(pick(GLOBALS));
        case 2:
        case 3:
        case 4: {
            static const char* const operators[] = {"+",  "-",  "*",  "&",  "|", "^",  "<",
                                                    "<=", "==", "!=", ">=", ">", "&&", "||"};
            const char* op = operators[pick(14)];
            return "(" + expression(callable, arguments, depth - 1) + " " + op + " " +
                   expression(callable, arguments, depth - 1) + ")";
        }
        case 5:
            return std::string(pick(2) == 0 ? "-" : "!") + "(" +
                   expression(callable, arguments, depth - 1) + ")";
        case 6:
            return "(" + expression(callable, arguments, depth - 1) + " ? " +
                   expression(callable, arguments, depth - 1) + " : " +
                   expression(callable, arguments, depth - 1) + ")";
        default: {
            if (callable == 0) {
                return "(1 + " + expression(callable, arguments, depth - 1) + ")";
            }
            const int callee = pick(callable);
            std::string call = "f" + std::to_string(callee) + "(";
            for (int p = 0; p < parameters[static_cast<std::size_t>(callee)]; ++p) {
                call += std::string(p > 0 ? ", " : "") + expression(callable, arguments, depth - 2);
            }
            return call + ")";
        }
        }
    }

    std::mt19937& random;
    std::vector<int> parameters;
};

// The highest stack height over every path through the code, found by
// walking the bytecode itself: both ways at each jmpz, into the callee at
// each call. Along a path the walker keeps the stack's slots, with the values
// it can know (pushed constants and what loadvar reads from constant entries,
// such as a function's entry word), so that a call's target is known. Heights
// count from the entry's start; a call's frame takes the target's slot and
// the two words above it. Each function is walked once; a pc reached at two
// heights fails the test.
class PathWalker {
  public:
    explicit PathWalker(const Program& program) : program(program) {}

    // The words a run from the entry can need: its highest height plus slot 0.
    int32_t entryNeed(int32_t entry) { return walk(entry, false) + 1; }

  private:
    static constexpr int64_t UNKNOWN = INT64_MIN;
    using Slots = std::vector<int64_t>; // above slot 0

    struct Path {
        int32_t pc;
        Slots slots;
    };

    // Highest height above the start reached by a path from start to halt
    // (or to return, for a function body).
    int32_t walk(int32_t start, bool function) {
        std::map<int32_t, std::size_t> heights; // pc -> height on arrival
        std::vector<Path> work{{start, {}}};
        std::size_t highest = 0;
        while (!work.empty()) {
            Path path = std::move(work.back());
            work.pop_back();
            const auto [seen, fresh] = heights.emplace(path.pc, path.slots.size());
            if (!fresh) {
                EXPECT_EQ(seen->second, path.slots.size())
                    << "pc " << path.pc << " reached at two heights";
                continue;
            }
            const int32_t pc = path.pc;
            Slots& slots = path.slots;
            const auto op = static_cast<Opcode>(program.at(pc));
            path.pc = pc + 1 + opcodeOperandCount(op);
            switch (op) {
            case OP_HALT:
                EXPECT_FALSE(function) << "halt inside a function";
                continue;
            case OP_RETURN:
                EXPECT_TRUE(function) << "return outside a function";
                continue;
            case OP_JMP:
                path.pc = program.at(pc + 1);
                break;
            case OP_JMPZ:
                slots.pop_back();
                work.push_back({program.at(pc + 1), slots});
                break;
            case OP_CALL:
                highest = std::max(highest, slots.size() + 2 + calleeHighest(slots.back()));
                slots.back() = UNKNOWN;
                break;
            case OP_DATA:
                slots.resize(slots.size() + static_cast<std::size_t>(program.at(pc + 1)), UNKNOWN);
                break;
            case OP_PUSH:
                slots.push_back(program.at(pc + 1));
                break;
            case OP_COPY:
                slots.push_back(slots.back());
                break;
            case OP_LOADVAR:
                slots.back() = constantAt(slots.back());
                break;
            case OP_SWAP:
                std::swap(slots[slots.size() - 1], slots[slots.size() - 2]);
                break;
            case OP_UMINUS:
            case OP_NOT:
                slots.back() = UNKNOWN;
                break;
            case OP_LINE:
            case OP_NOP:
                break;
            case OP_CEXPR:
                slots.resize(slots.size() - 3);
                slots.back() = UNKNOWN;
                break;
            case OP_ASSIGN:
            case OP_ASSIGNN:
            case OP_INCREMENT:
                slots.pop_back(); // the target's index stays
                break;
            default: // the binary operators, pop and array
                slots.pop_back();
                if (op != OP_POP) {
                    slots.back() = UNKNOWN;
                }
                break;
            }
            highest = std::max(highest, slots.size());
            work.push_back(std::move(path));
        }
        return static_cast<int32_t>(highest);
    }

    // The value loadvar reads from the entry when it is a constant.
    int64_t constantAt(int64_t index) const {
        if (index == UNKNOWN || index < 0 || index >= program.getVariables()->size()) {
            return UNKNOWN;
        }
        const Variable* entry = program.getVariables()->at(static_cast<int32_t>(index));
        return dynamic_cast<const ConstantVariable*>(entry) != nullptr ? entry->getValue(nullptr)
                                                                       : UNKNOWN;
    }

    std::size_t calleeHighest(int64_t target) {
        if (target == UNKNOWN) {
            ADD_FAILURE() << "a call whose target is not a known entry";
            return 0;
        }
        const auto entry = static_cast<int32_t>(target);
        const auto known = functions.find(entry);
        if (known != functions.end()) {
            return known->second;
        }
        const auto highest = static_cast<std::size_t>(walk(entry, true));
        functions.emplace(entry, highest);
        return highest;
    }

    const Program& program;
    std::map<int32_t, std::size_t> functions; // entry -> highest height of its body
};

// Whether the run of the entry on the model's state runs out of stack.
bool overflows(CompilerModel& m, const ProgramExpressionHandle& entry) {
    try {
        entry->evaluate(m.state.get());
    } catch (const UnsupportedError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Stack overflow at line ", 0), 0u) << e.what();
        return true;
    }
    return false;
}

// For random acyclic call graphs and random entries, the computed need is a
// bound on every run (no run overflows a stack of exactly that size), equals
// the highest height over all paths of the code (paths that no state takes
// included), and is reached by real runs: on half the graphs or more some run overflows a
// stack one word smaller. (The random conditions make many deep paths
// infeasible, hence not on all.)
TEST(CallStackNeed, BoundsEveryRunAndIsReachedOnSomePath) {
    std::mt19937 random(25);
    RandomCalls generator(random);
    int graphs = 0, reached = 0, deep = 0, runs = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string text = generator.model(1 + round % 7);
        CompilerModel m(text);
        // The fixture compiled only functions; the entry alone sizes the stack.
        m.parts.program->setStackSize(1);
        const std::string entryText = generator.entry();
        const ProgramExpressionHandle entry = m.compiler->compileValue(m.parse(entryText));
        const int32_t need = m.parts.program->getStackSize();
        ASSERT_GE(need, 2) << entryText;
        ASSERT_EQ(need, PathWalker(*m.parts.program).entryNeed(entry->getEntry()))
            << text << "entry: " << entryText;
        bool someRunReaches = false;
        for (int state = 0; state < 40; ++state) {
            for (int g = 0; g < RandomCalls::GLOBALS; ++g) {
                m.integer("g" + std::to_string(g)) = static_cast<int32_t>(random() % 7) - 3;
            }
            m.parts.program->setStackSize(need);
            ASSERT_FALSE(overflows(m, entry)) << "need " << need << "\n"
                                              << text << "entry: " << entryText;
            m.parts.program->setStackSize(need - 1);
            someRunReaches = overflows(m, entry) || someRunReaches;
            ++runs;
        }
        ++graphs;
        reached += someRunReaches ? 1 : 0;
        deep += need > 20 ? 1 : 0;
    }
    EXPECT_EQ(runs, 400 * 40);
    EXPECT_GE(reached * 2, graphs) << reached << " of " << graphs << " reached";
    EXPECT_GE(deep, 60) << "entries whose calls nest";
}

// A chain of 400 calls: every step adds the same words, f400 runs, and a
// guard of each depth is compiled with the stack it needs.
TEST(CallStackNeed, CallChainsAddTheSameWordsPerCall) {
    CompilerModel m(callChain(400));
    std::vector<int32_t> needs;
    for (int depth : {0, 1, 2, 339, 340, 400}) {
        m.parts.program->setStackSize(1);
        const ProgramExpressionHandle entry =
            m.compiler->compileValue(m.parse("f" + std::to_string(depth) + "() == 1"));
        needs.push_back(m.parts.program->getStackSize());
        EXPECT_EQ(entry->evaluate(m.state.get()), depth == 1 ? 1 : 0);
    }
    const int32_t step = needs[2] - needs[1];
    EXPECT_GT(step, 0);
    EXPECT_EQ(needs[1] - needs[0], step);
    EXPECT_EQ(needs[4] - needs[3], step);
    EXPECT_EQ(needs[5] - needs[4], 60 * step);
    EXPECT_GT(needs[5], 1024) << "more than the interpreter's former fixed stack";
}

TEST(CallStackNeed, EntriesBeyondTheLimitAreRefusedWithTheirLine) {
    CompilerModel m(callChain(60));
    m.parts.program->setStackLimit(100);
    EXPECT_EQ(m.evaluate("f10()"), 10);
    // A guard on line 3 of its text calls deeper than 100 words allow.
    try {
        m.compiler->compileValue(m.parse("\n\n1 + f60()"));
        ADD_FAILURE() << "no refusal";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Not supported: calls and expressions nested too deeply (a stack "
                               "of more than 100 words) at line 3");
    }
    EXPECT_THROW(m.compiler->compileUpdate(m.parse("f60()")), UnsupportedError);
    EXPECT_LE(m.parts.program->getStackSize(), Program::INITIAL_STACK_SIZE)
        << "a refused entry does not grow the stack";
    EXPECT_EQ(m.evaluate("f10()"), 10);
}

// A query compiled after the build grows the program's stack; beyond the
// limit it is refused.
TEST(CallStackNeed, QueriesCompiledLaterGrowTheStack) {
    auto m = RuntimeModel::fromText(callChain(400) + "process P() { state A, B; init A;\n"
                                                     "  trans A -> B { guard f360() == 360; }; }\n"
                                                     "system P;\n");
    const ProgramHandle& program = m->builder->getProgram();
    const int32_t built = program->getStackSize();
    EXPECT_GT(built, Program::INITIAL_STACK_SIZE) << "the guard's calls need more";
    const TCTLExpressionHandle holds = m->query("f400() == 400");
    const TCTLExpressionHandle fails = m->query("f400() == 0");
    const int32_t grown = program->getStackSize();
    EXPECT_GT(grown, built);
    GlobalState* initial = m->system->getInitialState();
    EXPECT_TRUE(holds->evaluate(initial));
    EXPECT_FALSE(fails->evaluate(initial));
    initial->giveBack();
    program->setStackLimit(grown);
    EXPECT_NO_THROW(m->query("f400() != 0"));
    try {
        m->query("f400() + (1 + (2 + (3 + f400()))) != 0");
        ADD_FAILURE() << "no refusal";
    } catch (const UnsupportedError& e) {
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).substr(std::string(e.what()).size() - 10), " at line 1")
            << e.what();
    }
    EXPECT_EQ(program->getStackSize(), grown);
}

} // namespace
