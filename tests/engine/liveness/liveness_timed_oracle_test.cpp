// E[], A<> and --> on random closed timed models (non-strict guards and
// invariants, constants up to 3) against a reference written here over a
// discrete-time graph: clock values in half units, capped above the largest
// constant, a delay step of one half unit. With closed constraints every
// region of the zone graph is met by such a grid point, and a half step
// never jumps over a region. The formulas are also given to the checker in
// random equivalent writings, which must not change a verdict.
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

constexpr int MAX_CONSTANT = 3;
constexpr int CAP = 2 * MAX_CONSTANT + 1; // half units beyond every constant

// A clock bound x <= c (upper) or x >= c (lower).
struct ClockBound {
    int clock = -1; // -1: none
    bool upper = true;
    int constant = 0;

    bool holds(const std::vector<int>& halves) const {
        if (clock < 0) {
            return true;
        }
        const int h = halves[clock];
        return upper ? h <= 2 * constant : h >= 2 * constant;
    }
    std::string text() const {
        return std::string(clock == 0 ? "x" : "y") + (upper ? " <= " : " >= ") +
               std::to_string(constant);
    }
};

struct TimedEdge {
    int source, target;
    std::vector<ClockBound> guard;
    std::vector<int> resets;
};

struct TimedState {
    std::vector<int> locations;
    std::vector<int> halves;
    bool operator<(const TimedState& o) const {
        return locations != o.locations ? locations < o.locations : halves < o.halves;
    }
};

struct TimedModel {
    int processes = 1;
    int locations = 2;
    int clocks = 1;
    std::vector<std::vector<ClockBound>> invariants; // per process, per location
    std::vector<std::vector<TimedEdge>> edges;

    bool invariantsHold(const TimedState& s) const {
        for (int p = 0; p < processes; ++p) {
            if (!invariants[p][s.locations[p]].holds(s.halves)) {
                return false;
            }
        }
        return true;
    }

    std::vector<TimedState> successors(const TimedState& s) const {
        std::vector<TimedState> result;
        TimedState later = s;
        for (int& h : later.halves) {
            h = std::min(h + 1, CAP);
        }
        if (later.halves != s.halves && invariantsHold(later)) {
            result.push_back(later);
        } else if (later.halves == s.halves) {
            result.push_back(later); // every clock beyond the constants: time goes on
        }
        for (int p = 0; p < processes; ++p) {
            for (const TimedEdge& e : edges[p]) {
                if (e.source != s.locations[p]) {
                    continue;
                }
                bool enabled = true;
                for (const ClockBound& b : e.guard) {
                    enabled = enabled && b.holds(s.halves);
                }
                if (!enabled) {
                    continue;
                }
                TimedState t = s;
                t.locations[p] = e.target;
                for (int c : e.resets) {
                    t.halves[c] = 0;
                }
                if (invariantsHold(t)) {
                    result.push_back(t);
                }
            }
        }
        return result;
    }

    std::string text() const {
        std::ostringstream out;
        out << (clocks == 1 ? "clock x;\n" : "clock x, y;\n");
        for (int p = 0; p < processes; ++p) {
            out << "process P" << p << "() { state ";
            for (int l = 0; l < locations; ++l) {
                out << (l > 0 ? ", " : "") << "L" << l;
                if (invariants[p][l].clock >= 0) {
                    out << " { " << invariants[p][l].text() << " }";
                }
            }
            out << "; init L0;";
            if (!edges[p].empty()) {
                out << "\n  trans ";
                for (size_t k = 0; k < edges[p].size(); ++k) {
                    const TimedEdge& e = edges[p][k];
                    out << (k > 0 ? ", " : "") << "L" << e.source << " -> L" << e.target << " { ";
                    if (!e.guard.empty()) {
                        out << "guard ";
                        for (size_t g = 0; g < e.guard.size(); ++g) {
                            out << (g > 0 ? " && " : "") << e.guard[g].text();
                        }
                        out << "; ";
                    }
                    if (!e.resets.empty()) {
                        out << "assign ";
                        for (size_t r = 0; r < e.resets.size(); ++r) {
                            out << (r > 0 ? ", " : "") << (e.resets[r] == 0 ? "x" : "y") << " = 0";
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
};

ClockBound randomBound(std::mt19937& rng, int clocks, bool upper) {
    ClockBound b;
    b.clock = std::uniform_int_distribution<int>(0, clocks - 1)(rng);
    b.upper = upper;
    b.constant = std::uniform_int_distribution<int>(upper ? 1 : 0, MAX_CONSTANT)(rng);
    return b;
}

// With mostlyBounded, three locations in four get an invariant instead of one
// in two: runs are forced on more often.
TimedModel randomTimedModel(std::mt19937& rng, bool mostlyBounded = false) {
    TimedModel m;
    m.processes = std::uniform_int_distribution<int>(1, 2)(rng);
    m.locations = std::uniform_int_distribution<int>(2, 3)(rng);
    m.clocks = std::uniform_int_distribution<int>(1, 2)(rng);
    m.invariants.assign(m.processes, std::vector<ClockBound>(m.locations));
    m.edges.resize(m.processes);
    for (int p = 0; p < m.processes; ++p) {
        for (int l = 0; l < m.locations; ++l) {
            const auto roll = static_cast<unsigned>(rng());
            if (mostlyBounded ? roll % 4 != 0 : roll % 2 == 0) {
                m.invariants[p][l] = randomBound(rng, m.clocks, true);
            }
        }
        const int count = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int k = 0; k < count; ++k) {
            TimedEdge e;
            e.source = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
            e.target = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
            const int guards = std::uniform_int_distribution<int>(0, 2)(rng);
            for (int g = 0; g < guards; ++g) {
                e.guard.push_back(randomBound(rng, m.clocks, rng() % 2 == 0));
            }
            for (int c = 0; c < m.clocks; ++c) {
                if (rng() % 2 == 0) {
                    e.resets.push_back(c);
                }
            }
            m.edges[p].push_back(e);
        }
    }
    return m;
}

using Formula = explicit_liveness::Predicate<TimedState>;

Formula randomAtom(std::mt19937& rng, const TimedModel& m) {
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    const int p = std::uniform_int_distribution<int>(0, m.processes - 1)(rng);
    const int l = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
    const std::string loc = "P" + std::to_string(p) + ".L" + std::to_string(l);
    if (kind == 0) {
        return {loc, [p, l](const TimedState& s) { return s.locations[p] == l; }};
    }
    if (kind == 1) {
        return {"!" + loc, [p, l](const TimedState& s) { return s.locations[p] != l; }};
    }
    const ClockBound b = randomBound(rng, m.clocks, kind == 2);
    return {b.text(), [b](const TimedState& s) { return b.holds(s.halves); }};
}

Formula randomFormula(std::mt19937& rng, const TimedModel& m) {
    return explicit_liveness::randomDisjunction<TimedState>(
        rng, 2, [&m](std::mt19937& r) { return randomAtom(r, m); });
}

using explicit_liveness::negation;

TimedState initialState(const TimedModel& m) {
    return TimedState{std::vector<int>(m.processes, 0), std::vector<int>(m.clocks, 0)};
}

bool referenceExistsGlobally(const TimedModel& m, const Formula& phi, const TimedState& s) {
    return explicit_liveness::existsGlobally(m, phi, s);
}

// From the start state when its invariants hold.
bool referenceLeadsTo(const TimedModel& m, const Formula& p, const Formula& q) {
    const TimedState start = initialState(m);
    std::vector<TimedState> starts;
    if (m.invariantsHold(start)) {
        starts.push_back(start);
    }
    return explicit_liveness::leadsTo(m, p, q, starts);
}

TEST(LivenessTimedOracle, ClosedModelsAgreeWithTheHalfUnitGrid) {
    std::mt19937 rng(2026);
    int holding = 0;
    int failing = 0;
    for (int round = 0; round < 120; ++round) {
        const TimedModel tm = randomTimedModel(rng);
        const TimedState start = initialState(tm);
        if (!tm.invariantsHold(start)) {
            continue;
        }
        const std::string text = tm.text();
        Model m(text);
        const Formula phi = randomFormula(rng, tm);
        const bool eg = existsGlobally(m, phi.text).found;
        ASSERT_EQ(eg, referenceExistsGlobally(tm, phi, start)) << text << "E[] " << phi.text;
        ASSERT_EQ(alwaysEventually(m, phi.text), !referenceExistsGlobally(tm, negation(phi), start))
            << text << "A<> " << phi.text;
        const Formula p = randomFormula(rng, tm);
        const Formula q = randomFormula(rng, tm);
        ASSERT_EQ(!leadsToViolation(m, p.text, q.text).found, referenceLeadsTo(tm, p, q))
            << text << p.text << " --> " << q.text;
        ASSERT_EQ(m.statesInUse(), 0) << text;
        (eg ? holding : failing) += 1;
    }
    EXPECT_GT(holding, 15);
    EXPECT_GT(failing, 15);
}

namespace rewriting = formula_rewriting;

// Location atoms are numbered process * 8 + location. Two atoms in three
// bound a clock, strictly or not.
rewriting::Term randomTermAtom(std::mt19937& rng, const TimedModel& m) {
    const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
    const int p = std::uniform_int_distribution<int>(0, m.processes - 1)(rng);
    const int l = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
    if (kind < 2) {
        rewriting::Term at =
            rewriting::atom(8 * p + l, "P" + std::to_string(p) + ".L" + std::to_string(l));
        return kind == 0 ? at : rewriting::negation(at);
    }
    const ClockBound b = randomBound(rng, m.clocks, kind % 2 == 0);
    const bool strict = rng() % 2 == 0;
    const rewriting::Relation upper =
        strict ? rewriting::Relation::Less : rewriting::Relation::LessEqual;
    const rewriting::Relation lower =
        strict ? rewriting::Relation::Greater : rewriting::Relation::GreaterEqual;
    return rewriting::bound(b.clock, b.clock == 0 ? "x" : "y", b.upper ? upper : lower, b.constant);
}

// Of the shape randomFormula makes: one or two disjuncts of one or two atoms.
rewriting::Term randomTerm(std::mt19937& rng, const TimedModel& m) {
    return rewriting::randomDisjunction(rng, 2,
                                        [&m](std::mt19937& r) { return randomTermAtom(r, m); });
}

bool termHolds(const rewriting::Term& t, const TimedState& s) {
    return rewriting::holds(t, [&s](const rewriting::Term& leaf) {
        if (leaf.kind == rewriting::Term::Kind::Atom) {
            return s.locations[leaf.atom / 8] == leaf.atom % 8;
        }
        return rewriting::boundHoldsInHalves(leaf, s.halves[leaf.clock]);
    });
}

Formula formulaOf(const rewriting::Term& t) {
    return {rewriting::textOf(t), [t](const TimedState& s) { return termHolds(t, s); }};
}

// Every grid point of every location vector.
std::vector<TimedState> gridStates(const TimedModel& m) {
    std::vector<TimedState> all{initialState(m)};
    for (int p = 0; p < m.processes; ++p) {
        std::vector<TimedState> more;
        for (const TimedState& s : all) {
            for (int l = 0; l < m.locations; ++l) {
                TimedState t = s;
                t.locations[p] = l;
                more.push_back(t);
            }
        }
        all.swap(more);
    }
    for (int c = 0; c < m.clocks; ++c) {
        std::vector<TimedState> more;
        for (const TimedState& s : all) {
            for (int h = 0; h <= CAP; ++h) {
                TimedState t = s;
                t.halves[c] = h;
                more.push_back(t);
            }
        }
        all.swap(more);
    }
    return all;
}

// The leaves bound single clocks by integers, so agreement on the half-unit
// grid is agreement everywhere: a check of the rewriting itself.
bool sameSet(const TimedModel& m, const rewriting::Term& a, const rewriting::Term& b) {
    for (const TimedState& s : gridStates(m)) {
        if (termHolds(a, s) != termHolds(b, s)) {
            return false;
        }
    }
    return true;
}

// Adds, to one in two locations with an invariant x <= c, an edge that
// leaves it at x >= c: time must run to the invariant's bound, across the
// pieces of a split formula, before the edge is taken.
TimedModel withForcedExits(TimedModel m, std::mt19937& rng) {
    for (int p = 0; p < m.processes; ++p) {
        for (int l = 0; l < m.locations; ++l) {
            const ClockBound& invariant = m.invariants[p][l];
            if (invariant.clock < 0 || rng() % 2 != 0) {
                continue;
            }
            TimedEdge e;
            e.source = l;
            e.target = std::uniform_int_distribution<int>(0, m.locations - 1)(rng);
            e.guard.push_back(ClockBound{invariant.clock, false, invariant.constant});
            if (rng() % 2 == 0) {
                e.resets.push_back(invariant.clock);
            }
            m.edges[p].push_back(e);
        }
    }
    return m;
}

// Another writing of t; every other one is the negation of a writing of the
// complement, so that the search, which works on the negation, meets the
// pieces made by the splits.
rewriting::Term writeAgain(const rewriting::Term& t, std::mt19937& rng) {
    if (rng() % 2 == 0) {
        return rewriting::rewriteBounded(t, rng, 4, MAX_CONSTANT);
    }
    return rewriting::negation(
        rewriting::rewriteBounded(rewriting::complement(t), rng, 4, MAX_CONSTANT));
}

// Whether the search meets the formula as pieces: it works on the formula
// itself for E[], on its negation for A<> and for the right side of -->.
bool splitIntoPieces(Model& m, const std::string& text, bool negated) {
    TCTLExpressionHandle formula = m.query(text);
    return !(negated ? formula->negate() : formula)->isConvex();
}

// The checker's verdicts on the writings of a formula must equal its verdict
// on the formula as generated. That verdict must equal the grid's where the
// grid is exact, that is where the set the search keeps to is closed (an open
// one admits runs whose delays shrink for ever, which no grid holds).
TEST(LivenessTimedOracle, EquivalentWritingsAgreeWithTheHalfUnitGrid) {
    std::mt19937 rng(4);
    int pieces = 0;
    int gridChecks = 0;
    int leadsToHolding = 0;
    int leadsToFailing = 0;
    for (int round = 0; round < 200; ++round) {
        const TimedModel tm = withForcedExits(randomTimedModel(rng, true), rng);
        const TimedState start = initialState(tm);
        if (!tm.invariantsHold(start)) {
            continue;
        }
        const std::string text = tm.text();
        Model m(text);
        const rewriting::Term phi = randomTerm(rng, tm);
        const rewriting::Term p = randomTermAtom(rng, tm);
        const rewriting::Term q = randomTerm(rng, tm);
        const bool eg = existsGlobally(m, textOf(phi)).found;
        const bool ae = alwaysEventually(m, textOf(phi));
        const bool lt = !leadsToViolation(m, textOf(p), textOf(q)).found;
        const Formula phiFormula = formulaOf(phi);
        if (rewriting::isClosed(phi, false)) {
            ASSERT_EQ(eg, referenceExistsGlobally(tm, phiFormula, start))
                << text << "E[] " << textOf(phi);
            ++gridChecks;
        }
        if (rewriting::isClosed(phi, true)) {
            ASSERT_EQ(ae, !referenceExistsGlobally(tm, negation(phiFormula), start))
                << text << "A<> " << textOf(phi);
            ++gridChecks;
        }
        if (rewriting::isClosed(p, false) && rewriting::isClosed(q, true)) {
            ASSERT_EQ(lt, referenceLeadsTo(tm, formulaOf(p), formulaOf(q)))
                << text << textOf(p) << " --> " << textOf(q);
            ++gridChecks;
        }
        for (int writing = 0; writing < 3; ++writing) {
            const rewriting::Term phiW = writeAgain(phi, rng);
            const rewriting::Term pW = writeAgain(p, rng);
            const rewriting::Term qW = writeAgain(q, rng);
            ASSERT_TRUE(sameSet(tm, phi, phiW)) << textOf(phi) << " as " << textOf(phiW);
            ASSERT_TRUE(sameSet(tm, p, pW)) << textOf(p) << " as " << textOf(pW);
            ASSERT_TRUE(sameSet(tm, q, qW)) << textOf(q) << " as " << textOf(qW);
            const std::string phiText = textOf(phiW);
            const std::string pText = textOf(pW);
            const std::string qText = textOf(qW);
            ASSERT_EQ(existsGlobally(m, phiText).found, eg)
                << text << "E[] " << phiText << "\nas E[] " << textOf(phi);
            ASSERT_EQ(alwaysEventually(m, phiText), ae)
                << text << "A<> " << phiText << "\nas A<> " << textOf(phi);
            ASSERT_EQ(!leadsToViolation(m, pText, qText).found, lt)
                << text << pText << " --> " << qText << "\nas " << textOf(p) << " --> "
                << textOf(q);
            ASSERT_EQ(m.statesInUse(), 0) << text;
            pieces += splitIntoPieces(m, phiText, false) ? 1 : 0;
            pieces += splitIntoPieces(m, phiText, true) ? 1 : 0;
            pieces += splitIntoPieces(m, qText, true) ? 1 : 0;
        }
        (lt ? leadsToHolding : leadsToFailing) += 1;
    }
    EXPECT_GT(pieces, 1000);
    EXPECT_GT(gridChecks, 150);
    EXPECT_GT(leadsToHolding, 30);
    EXPECT_GT(leadsToFailing, 30);
}

} // namespace
