// Variable access analysis against runs of the compiled code: random
// updates over small arrays and records are compiled and run for every
// valuation of the index variables; what the analysis calls certain must be
// written in every run, what it calls possible must cover every run.
#include "runtime/builder/access_analysis.h"
#include "runtime/compiler/compiler.h"
#include "runtime/model/exceptions.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Compiles and runs updates over a model whose three-element arrays and records are indexed by i,
// j, k and c, and checks the sets VariableAccessCollector reports against what actually changed.
// SetUp builds the model, a constant evaluator, a Compiler and the collector in that order, each
// later object taking parts of the earlier ones. runs() executes a compiled update from one shared
// initial state under every index valuation and reports the changed slots. Each test turns a
// collector set into slots through the variable table and compares it with those per-run change
// sets.
const char* const MODEL = "int[0,20] a[3], bb[3], z;\n"
                          "typedef struct { int[0,20] f; int[0,20] g; } R;\n"
                          "R r, rr[2];\n"
                          "int[0,2] i, j; int[-1,5] k; bool c;\n"
                          "process P() { state s; init s; }\n"
                          "system P;\n";

// Each target is written with "= 0" in the first test. The last two conditionals name the same
// variable in both branches, so that variable is fixed although c varies. a[k] can index outside a
// because k ranges over [-1, 5].
const char* const TARGETS[] = {"a[i]",
                               "a[j]",
                               "a[1]",
                               "bb[i]",
                               "z",
                               "r.f",
                               "rr[i].g",
                               "rr[1].f",
                               "a[k]",
                               "(c ? a[i] : bb[j])",
                               "(c ? a[1] : a[1])",
                               "(c ? z : z)"};

class AccessAnalysis : public ::testing::Test {
  protected:
    // Order matters: the compiler and the collector take the evaluator and the builder's root
    // variable and tables, so they must be made after the model and the evaluator, which the
    // fixture keeps in fields for its lifetime.
    void SetUp() override {
        m = RuntimeModel::fromText(MODEL);
        evaluator = std::make_unique<ZELK::ConstantEvaluator>(m->model->constantValuation());
        compiler =
            std::make_unique<Compiler>(m->builder->getProgram(), m->builder->getVariableTable(),
                                       evaluator.get(), m->builder->getRootVariable());
        collector = std::make_unique<VariableAccessCollector>(
            *evaluator, m->builder->getRootVariable(), *m->builder->getVariableTable());
        for (const char* name : {"i", "j", "k", "c"}) {
            indexSlots.insert(integerVariables.find(name));
        }
    }

    // Answers an empty node when the text does not load, so callers test isEmpty() instead of
    // catching anything.
    ZELK::ExprNode parse(const std::string& text) {
        ZELK::ErrorCollector errors;
        ZELK::ExprNode e = ZELK::loadExpressionText(text.c_str(), &errors, m->model.get(), true);
        return errors.hasErrors() ? ZELK::ExprNode() : e;
    }

    // Parts joined by the comma operator, as an update label lists them.
    ZELK::ExprNode parseList(const std::vector<std::string>& parts) {
        ZELK::ExprNode list;
        for (const std::string& text : parts) {
            ZELK::ExprNode e = parse(text);
            // One part that does not load makes the whole list empty, which callers treat as a
            // parse failure.
            if (e.isEmpty()) {
                return e;
            }
            // The first part becomes the list itself, and each later part is joined to the right
            // of the list so far, so "p, q, r" becomes ((p, q), r).
            list = list.isEmpty() ? e
                                  : ZELK::ExprNode::makeBinary(e.getPosition(), ZELK::EXPR_COMMA,
                                                               list, e, e.getType());
        }
        return list;
    }

    // Maps variables, including records and array elements, to the integer slots runs() compares.
    std::set<int32_t> slotsOf(const VariableSet& variables) {
        return m->builder->getVariableTable()->collectIntegers(variables);
    }

    // Runs the update for every valuation of i, j, k and c; answers, per run
    // that did not fail, the set of slots whose value changed.
    std::vector<std::set<int32_t>> runs(const ExpressionHandle& update) {
        std::vector<std::set<int32_t>> result;
        GlobalState* s = m->system->getInitialState();
        const int n = integerVariables.size();
        // 3 × 3 × 7 × 2 = 126 valuations. Runs that throw are dropped, so a[k] contributes only
        // the valuations with k in 0..2.
        for (int vi = 0; vi <= 2; ++vi) {
            for (int vj = 0; vj <= 2; ++vj) {
                for (int vk = -1; vk <= 5; ++vk) {
                    for (int vc = 0; vc <= 1; ++vc) {
                        int32_t* v = s->getIntegers();
                        for (int slot = 0; slot < n; ++slot) {
                            // Every slot starts at 9, which no update in these tests writes back:
                            // an assignment of 0 to 3, or an increment from 9, always changes it,
                            // so a changed slot means a written one.
                            v[slot] = 9;
                        }
                        v[integerVariables.find("i")] = vi;
                        v[integerVariables.find("j")] = vj;
                        v[integerVariables.find("k")] = vk;
                        v[integerVariables.find("c")] = vc;
                        // The snapshot is taken after the valuation is stored, so setting i, j, k
                        // and c never counts as a change.
                        std::vector<int32_t> before(v, v + n);
                        try {
                            // The update changes s in place. The next iteration refills every
                            // slot, so nothing carries over between valuations.
                            update->evaluate(s);
                        } catch (const CannotEvaluateExpression&) {
                            // An index outside its array, such as a[k] with k = 3, throws here,
                            // and that valuation then yields no entry.
                            continue;
                        }
                        std::set<int32_t> changed;
                        for (int slot = 0; slot < n; ++slot) {
                            if (v[slot] != before[static_cast<std::size_t>(slot)]) {
                                changed.insert(slot);
                            }
                        }
                        result.push_back(changed);
                    }
                }
            }
        }
        s->giveBack();
        return result;
    }

    std::unique_ptr<RuntimeModel> m;
    std::unique_ptr<ZELK::ConstantEvaluator> evaluator;
    std::unique_ptr<Compiler> compiler;
    std::unique_ptr<VariableAccessCollector> collector;
    std::set<int32_t> indexSlots;
};

TEST_F(AccessAnalysis, PossibleVariablesCoverEveryRunAndDesignateIsExact) {
    int designated = 0;
    for (const char* target : TARGETS) {
        const ZELK::ExprNode update = parse(std::string(target) + " = 0");
        ASSERT_FALSE(update.isEmpty()) << target;
        VariableSet possible;
        collector->possibleVariables(update, possible);
        const std::set<int32_t> possibleSlots = slotsOf(possible);
        // designate answers one variable when the target is the same in every valuation, and
        // nullptr otherwise.
        Variable* one = collector->designate(update);
        const auto allRuns = runs(compiler->compileUpdate(update));
        ASSERT_FALSE(allRuns.empty()) << target;
        for (const std::set<int32_t>& written : allRuns) {
            // Assigning 0 over the fill of 9 must change exactly one slot, and that slot must lie
            // within the possible set.
            ASSERT_EQ(written.size(), 1u) << target;
            EXPECT_EQ(possibleSlots.count(*written.begin()), 1u) << target;
            if (one != nullptr) {
                VariableSet just{one};
                // A designated variable must be exactly the slot written in every run.
                EXPECT_EQ(slotsOf(just), written) << target;
            }
        }
        designated += one != nullptr ? 1 : 0;
    }
    EXPECT_EQ(designated, 6); // a[1], z, r.f, rr[1].f, c ? a[1] : a[1], c ? z : z
}

TEST_F(AccessAnalysis, ClippedIndexRange) {
    VariableSet possible;
    collector->possibleVariables(parse("a[k] = 0"), possible);
    EXPECT_EQ(possible.size(), 3u); // k over [-1, 5], a of 3
}

TEST_F(AccessAnalysis, CertainWritesAreWrittenInEveryRun) {
    // A fixed seed makes the 200 rounds identical on every run, so a failure can be replayed.
    std::mt19937 random(3);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // The bounds of pick are inclusive, so 0..11 covers all twelve targets.
    auto target = [&] { return std::string(TARGETS[pick(0, 11)]); };
    auto part = [&]() -> std::string {
        switch (pick(0, 5)) {
        case 0:
            return target() + " = " + std::to_string(pick(0, 3));
        case 1:
            return target() + " += 1";
        case 2:
            return target() + "++";
        case 3:
            return "++" + target();
        case 4:
            // Both branches write, possibly to different targets. Only a variable written on both
            // sides can be certain.
            return "c ? (" + target() + " = 1) : (" + target() + " = 2)";
        default:
            // The short-circuit forms: "c && (t = 3)" may skip the write, while "(t = 3)" alone or
            // followed by "&& c" always performs it.
            return (pick(0, 1) == 0 ? "c && (" : "(") + target() + " = 3)" +
                   (pick(0, 1) == 0 ? "" : " && c");
        }
    };
    int loaded = 0;
    int certain = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> parts{part()};
        std::string text = parts.front();
        // Each update has one to three parts. They are joined with ", " in text for failure
        // messages and by parseList for the node.
        for (int more = pick(0, 2); more > 0; --more) {
            parts.push_back(part());
            text += ", " + parts.back();
        }
        const ZELK::ExprNode update = parseList(parts);
        if (update.isEmpty()) {
            // A part that does not load is reported, and the round is skipped.
            ADD_FAILURE() << text;
            continue;
        }
        ++loaded;
        VariableSet writes;
        collector->collectWrites(update, writes);
        const std::set<int32_t> slots = slotsOf(writes);
        // Counts the rounds with at least one certain write, so the final threshold shows the
        // analysis does not pass by answering nothing.
        certain += slots.empty() ? 0 : 1;
        for (const std::set<int32_t>& written : runs(compiler->compileUpdate(update))) {
            for (int32_t slot : slots) {
                // Only soundness is checked: a run may write more than the certain set, but never
                // less.
                EXPECT_EQ(written.count(slot), 1u) << text << " slot " << slot;
            }
        }
    }
    // Most rounds must load, and a good share must have certain writes, for the check to mean
    // something.
    EXPECT_GT(loaded, 150);
    EXPECT_GT(certain, 60);
}

TEST_F(AccessAnalysis, TheCasesOfTheRules) {
    auto writes = [&](const std::vector<std::string>& parts) {
        VariableSet out;
        collector->collectWrites(parseList(parts), out);
        std::set<std::string> names;
        for (Variable* v : out) {
            names.insert(v->getName());
        }
        return names;
    };
    using Names = std::set<std::string>;
    // a[i] depends on i, so no single variable is certain.
    EXPECT_EQ(writes({"a[i] = 1"}), Names{});
    EXPECT_EQ(writes({"z = (c ? a[1] = 1 : a[1] = 2)"}), (Names{"z", "a[1]"}));
    // The branches write different elements, so only the outer assignment to z is certain.
    EXPECT_EQ(writes({"z = (c ? a[1] = 1 : a[2] = 2)"}), Names{"z"});
    // c may be false and skip the assignment, unlike the next case, where the left operand always
    // runs.
    EXPECT_EQ(writes({"c && (z = 1)"}), Names{});
    EXPECT_EQ(writes({"(z = 1) && c"}), Names{"z"});
    // A record assignment counts the record and each of its fields.
    EXPECT_EQ(writes({"r = rr[0]"}), (Names{"r", "r.f", "r.g"}));
    EXPECT_EQ(writes({"r.f++"}), Names{"r.f"});
    // The writes of the parts of a comma list add up.
    EXPECT_EQ(writes({"a[1]--", "a[2] -= 1"}), (Names{"a[1]", "a[2]"}));
}

} // namespace
