// E[], A<> and --> on random models in which time cannot pass (every location
// urgent), against an explicit-state search written here: E[] phi holds when
// a phi-path from the start reaches a phi-cycle or a phi-state without
// successors; A<> psi is not E[] not psi; p --> q fails when a reachable
// p-state satisfies E[] not q. The formulas are also given in random
// equivalent writings, which must not change a verdict.
#include "tests/support/explicit_liveness.h"
#include "tests/support/formula_rewriting.h"
#include "tests/support/liveness_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace liveness_harness;

namespace {

// Variables range over 0..3, so the modulo update in both the model text and successors wraps at
// this bound; the two must stay equal or the checker and the oracle see different models.
constexpr int VALUES = 4; // variables range over [0, VALUES - 1]

// A discrete state of the all-urgent model: one location index per process and one value per
// variable. The clock is not stored because time never passes, so x stays 0. operator< compares
// locations first, then values, which gives a strict ordering for ordered containers.
struct DiscreteState {
    std::vector<int> locations;
    std::vector<int> values;
    bool operator<(const DiscreteState& o) const {
        return locations != o.locations ? locations < o.locations : values < o.values;
    }
};

// guardVar of -1 means no guard and updateVar of -1 means no update. For an update, updateKind 0
// means add the constant modulo VALUES; any other kind assigns the constant.
struct RandomEdge {
    int source, target;
    int guardVar = -1, guardConstant = 0;                   // guard v < c when guardVar >= 0
    int updateVar = -1, updateKind = 0, updateConstant = 0; // v = (v + c) % 4 or v = c
};

// text and successors both read edges, so the checker and the explicit oracle explore the same
// transition system.
struct RandomModel {
    int processes = 1;
    int locations = 2;
    int variables = 1;
    std::vector<std::vector<RandomEdge>> edges; // per process

    // Every location is listed as urgent and x is declared but never guarded or reset. For
    // example, one edge L0 -> L1 with guard v0 < 2 and an additive update by 1 is written as "L0
    // -> L1 { guard v0 < 2; assign v0 = (v0 + 1) % 4; }".
    std::string text() const {
        std::ostringstream out;
        out << "clock x;\n";
        for (int v = 0; v < variables; ++v) {
            out << "int[0," << VALUES - 1 << "] v" << v << ";\n";
        }
        for (int p = 0; p < processes; ++p) {
            out << "process P" << p << "() { state ";
            for (int l = 0; l < locations; ++l) {
                out << (l > 0 ? ", " : "") << "L" << l;
            }
            out << "; urgent ";
            for (int l = 0; l < locations; ++l) {
                out << (l > 0 ? ", " : "") << "L" << l;
            }
            out << "; init L0;";
            const auto& list = edges[p];
            // A process with no edges gets no trans clause, only its states and init.
            if (!list.empty()) {
                out << "\n  trans ";
                for (size_t k = 0; k < list.size(); ++k) {
                    const RandomEdge& e = list[k];
                    out << (k > 0 ? ", " : "") << "L" << e.source << " -> L" << e.target << " { ";
                    if (e.guardVar >= 0) {
                        out << "guard v" << e.guardVar << " < " << e.guardConstant << "; ";
                    }
                    if (e.updateVar >= 0) {
                        out << "assign v" << e.updateVar << " = ";
                        if (e.updateKind == 0) {
                            out << "(v" << e.updateVar << " + " << e.updateConstant << ") % "
                                << VALUES;
                        } else {
                            out << e.updateConstant;
                        }
                        out << "; ";
                    }
                    out << "}";
                }
                out << ";";
            }
            out << " }\n";
        }
        out << "system ";
        for (int p = 0; p < processes; ++p) {
            out << (p > 0 ? ", " : "") << "P" << p;
        }
        out << ";\n";
        return out.str();
    }

    // Edges interleave: each enabled edge of each process gives its own successor, with no
    // synchronisation. A guard v < c fails when the value is >= c. Two edges may give equal
    // successors. An empty result marks a state with no successors, where a maximal path ends.
    std::vector<DiscreteState> successors(const DiscreteState& s) const {
        std::vector<DiscreteState> result;
        for (int p = 0; p < processes; ++p) {
            for (const RandomEdge& e : edges[p]) {
                if (e.source != s.locations[p] ||
                    (e.guardVar >= 0 && s.values[e.guardVar] >= e.guardConstant)) {
                    continue;
                }
                DiscreteState t = s;
                t.locations[p] = e.target;
                if (e.updateVar >= 0) {
                    int& v = t.values[e.updateVar];
                    // For example, v = 3 with an additive constant 2 becomes (3 + 2) % 4 = 1,
                    // while kind 1 with constant 2 sets v to 2.
                    v = e.updateKind == 0 ? (v + e.updateConstant) % VALUES : e.updateConstant;
                }
                result.push_back(t);
            }
        }
        return result;
    }
};

// A formula as text for the checker and as a predicate for the oracle.
using Formula = explicit_liveness::Predicate<DiscreteState>;

// All five draws happen on every call, whichever kind is chosen, so the random sequence does not
// depend on the kind.
Formula randomAtom(std::mt19937& rng, const RandomModel& m) {
    std::uniform_int_distribution<int> pick(0, 5);
    const int kind = pick(rng);
    const int p = std::uniform_int_distribution<int>(0, m.processes - 1)(rng);
    const int l = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
    const int v = std::uniform_int_distribution<int>(0, m.variables - 1)(rng);
    const int c = std::uniform_int_distribution<int>(0, VALUES - 1)(rng);
    const std::string loc = "P" + std::to_string(p) + ".L" + std::to_string(l);
    const std::string var = "v" + std::to_string(v);
    switch (kind) {
    case 0:
        return {loc, [p, l](const DiscreteState& s) { return s.locations[p] == l; }};
    case 1:
        return {"!" + loc, [p, l](const DiscreteState& s) { return s.locations[p] != l; }};
    case 2:
        return {var + " == " + std::to_string(c),
                [v, c](const DiscreteState& s) { return s.values[v] == c; }};
    case 3:
        return {var + " != " + std::to_string(c),
                [v, c](const DiscreteState& s) { return s.values[v] != c; }};
    // c is in 0..3, so x <= c holds at x = 0 and x > c never does. The oracle's predicates are
    // constants while the checker still sees clock atoms.
    case 4: // x stays 0: always true, but a clock atom (not clock-free)
        return {"x <= " + std::to_string(c), [](const DiscreteState&) { return true; }};
    default:
        return {"x > " + std::to_string(c), [](const DiscreteState&) { return false; }};
    }
}

// A disjunction of conjunctions of atoms.
Formula randomFormula(std::mt19937& rng, const RandomModel& m) {
    return explicit_liveness::randomDisjunction<DiscreteState>(
        rng, 3, [&m](std::mt19937& r) { return randomAtom(r, m); });
}

// A model has 1 to 3 processes, 2 or 3 locations, 1 or 2 variables and 0 to 3 edges per process.
// Each edge is guarded with probability one half and updated with probability two thirds.
RandomModel randomModel(std::mt19937& rng) {
    RandomModel m;
    m.processes = std::uniform_int_distribution<int>(1, 3)(rng);
    m.locations = std::uniform_int_distribution<int>(2, 3)(rng);
    m.variables = std::uniform_int_distribution<int>(1, 2)(rng);
    m.edges.resize(m.processes);
    for (auto& list : m.edges) {
        const int count = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int k = 0; k < count; ++k) {
            RandomEdge e;
            e.source = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
            e.target = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
            if (rng() % 2 == 0) {
                e.guardVar = std::uniform_int_distribution<int>(0, m.variables - 1)(rng);
                // Guard constants lie in 1..VALUES. A constant of 4 always holds because values
                // are at most 3, and a constant of 1 allows only 0.
                e.guardConstant = std::uniform_int_distribution<int>(1, VALUES)(rng);
            }
            if (rng() % 3 != 0) {
                e.updateVar = std::uniform_int_distribution<int>(0, m.variables - 1)(rng);
                e.updateKind = static_cast<int>(rng() % 2);
                // An additive constant starts at 1, so an add update always changes the value; an
                // assignment may choose 0.
                e.updateConstant =
                    std::uniform_int_distribution<int>(e.updateKind == 0 ? 1 : 0, VALUES - 1)(rng);
            }
            list.push_back(e);
        }
    }
    return m;
}

// Every process starts at L0, matching "init L0". Every variable starts at 0, which is the start
// value the oracle assumes.
DiscreteState initialState(const RandomModel& m) {
    return DiscreteState{std::vector<int>(m.processes, 0), std::vector<int>(m.variables, 0)};
}

bool oracleExistsGlobally(const RandomModel& m, const Formula& phi, const DiscreteState& s) {
    return explicit_liveness::existsGlobally(m, phi, s);
}

bool oracleLeadsTo(const RandomModel& m, const Formula& p, const Formula& q) {
    return explicit_liveness::leadsTo(m, p, q, {initialState(m)});
}

// The fixed seed keeps the 300 rounds reproducible. The first disagreement stops the test and
// prints the model text with the formula.
TEST(LivenessOracle, UrgentModelsAgreeWithExplicitSearch) {
    std::mt19937 rng(1909);
    int agreedTrue = 0;
    int agreedFalse = 0;
    for (int round = 0; round < 300; ++round) {
        const RandomModel rm = randomModel(rng);
        const std::string text = rm.text();
        Model m(text);
        const Formula phi = randomFormula(rng, rm);
        const Formula p = randomFormula(rng, rm);
        const Formula q = randomFormula(rng, rm);
        // The first draw is shared by E[] and A<>, so each round checks one formula both ways and
        // a separate pair p, q for leads-to.
        const bool eg = existsGlobally(m, phi.text).found;
        const bool expectedEg = oracleExistsGlobally(rm, phi, initialState(rm));
        ASSERT_EQ(eg, expectedEg) << text << "E[] " << phi.text;
        const bool af = alwaysEventually(m, phi.text);
        // A<> phi is compared with the negation of E[] not phi. Only the oracle reads this
        // predicate, so its text stays empty.
        const Formula notPhi{"", [phi](const DiscreteState& s) { return !phi.holds(s); }};
        ASSERT_EQ(af, !oracleExistsGlobally(rm, notPhi, initialState(rm)))
            << text << "A<> " << phi.text;
        const bool leadsTo = !leadsToViolation(m, p.text, q.text).found;
        ASSERT_EQ(leadsTo, oracleLeadsTo(rm, p, q)) << text << p.text << " --> " << q.text;
        // The checker must have given back every state block after all three searches on this
        // model.
        ASSERT_EQ(m.statesInUse(), 0) << text;
        (eg ? agreedTrue : agreedFalse) += 1;
    }
    // Both verdicts occur often enough for the comparison to mean something.
    EXPECT_GT(agreedTrue, 15);
    // Only the E[] verdict is counted, and each of true and false must occur more than 15 times
    // out of 300 rounds.
    EXPECT_GT(agreedFalse, 15);
}

namespace rewriting = formula_rewriting;

// Atoms: location P<p>.L<l> numbered 8 * p + l, v<v> == c numbered
// 100 + 8 * v + c; negations through Not. The clock stays 0.
rewriting::Term randomTermAtom(std::mt19937& rng, const RandomModel& m) {
    // The draw order matches randomAtom: kind, process, location, variable, constant.
    const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
    const int p = std::uniform_int_distribution<int>(0, m.processes - 1)(rng);
    const int l = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
    const int v = std::uniform_int_distribution<int>(0, m.variables - 1)(rng);
    const int c = std::uniform_int_distribution<int>(0, VALUES - 1)(rng);
    // Atom numbers encode the atom. With at most 3 processes and 3 locations, location numbers
    // stay below 100; for example, P1.L2 gets 8 * 1 + 2 = 10 and v1 == 3 gets 100 + 8 + 3 = 111.
    const rewriting::Term location =
        rewriting::atom(8 * p + l, "P" + std::to_string(p) + ".L" + std::to_string(l));
    const rewriting::Term value =
        rewriting::atom(100 + 8 * v + c, "v" + std::to_string(v) + " == " + std::to_string(c));
    switch (kind) {
    case 0:
        return location;
    case 1:
        return rewriting::negation(location);
    case 2:
        return value;
    case 3:
        return rewriting::negation(value);
    case 4:
        // Clock bounds as in randomAtom: with x at 0, x <= c holds and x > c fails.
        return rewriting::bound(0, "x", rewriting::Relation::LessEqual, c);
    default:
        return rewriting::bound(0, "x", rewriting::Relation::Greater, c);
    }
}

// Of the shape randomFormula makes.
rewriting::Term randomTerm(std::mt19937& rng, const RandomModel& m) {
    return rewriting::randomDisjunction(rng, 3,
                                        [&m](std::mt19937& r) { return randomTermAtom(r, m); });
}

// The text comes from textOf. The predicate walks the term tree and decodes each leaf by its
// number, while bound leaves are evaluated by boundHoldsInHalves at clock value 0.
Formula formulaOf(const rewriting::Term& t) {
    return {rewriting::textOf(t), [t](const DiscreteState& s) {
                return rewriting::holds(t, [&s](const rewriting::Term& leaf) {
                    if (leaf.kind == rewriting::Term::Kind::Bound) {
                        return rewriting::boundHoldsInHalves(leaf, 0);
                    }
                    // For example, atom 10 checks locations[10 / 8] == 10 % 8, that is, process 1
                    // at L2. Atom 111 checks values[(111 - 100) / 8] == 11 % 8, that is, v1 == 3.
                    if (leaf.atom < 100) {
                        return s.locations[leaf.atom / 8] == leaf.atom % 8;
                    }
                    return s.values[(leaf.atom - 100) / 8] == (leaf.atom - 100) % 8;
                });
            }};
}

// A separate seed and 60 rounds. The oracle verdicts are computed once per round from the
// unrewritten terms, and each rewritten writing must reproduce them.
TEST(LivenessOracle, UrgentModelsAgreeInEveryWriting) {
    std::mt19937 rng(1910);
    int agreedTrue = 0;
    int agreedFalse = 0;
    for (int round = 0; round < 60; ++round) {
        const RandomModel rm = randomModel(rng);
        const std::string text = rm.text();
        Model m(text);
        const rewriting::Term phi = randomTerm(rng, rm);
        const rewriting::Term p = randomTerm(rng, rm);
        const rewriting::Term q = randomTerm(rng, rm);
        const Formula phiFormula = formulaOf(phi);
        const Formula notPhi{"",
                             [phiFormula](const DiscreteState& s) { return !phiFormula.holds(s); }};
        // The oracle runs before the writing loop because rewriting must not change the set a
        // formula denotes. The three verdicts therefore act as fixed expectations for every
        // writing.
        const bool eg = oracleExistsGlobally(rm, phiFormula, initialState(rm));
        const bool af = !oracleExistsGlobally(rm, notPhi, initialState(rm));
        const bool leadsTo = oracleLeadsTo(rm, formulaOf(p), formulaOf(q));
        for (int writing = 0; writing < 3; ++writing) {
            // Each writing rewrites phi, p and q independently from the shared generator, so the
            // three formulas in one writing generally differ in shape from one another.
            const std::string phiText =
                rewriting::textOf(rewriting::rewriteBounded(phi, rng, 4, 3));
            const std::string pText = rewriting::textOf(rewriting::rewriteBounded(p, rng, 4, 3));
            const std::string qText = rewriting::textOf(rewriting::rewriteBounded(q, rng, 4, 3));
            ASSERT_EQ(existsGlobally(m, phiText).found, eg) << text << "E[] " << phiText;
            ASSERT_EQ(alwaysEventually(m, phiText), af) << text << "A<> " << phiText;
            ASSERT_EQ(!leadsToViolation(m, pText, qText).found, leadsTo)
                << text << pText << " --> " << qText;
            // Block accounting is checked after each writing, so a leak points to the specific
            // text that caused it.
            ASSERT_EQ(m.statesInUse(), 0) << text;
        }
        (eg ? agreedTrue : agreedFalse) += 1;
    }
    // As in the first oracle test, both E[] verdicts must be common enough, here over 60 rounds,
    // for the agreement to mean something.
    EXPECT_GT(agreedTrue, 15);
    EXPECT_GT(agreedFalse, 15);
}

} // namespace
