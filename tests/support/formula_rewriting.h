#ifndef TESTS_SUPPORT_FORMULA_REWRITING_H
#define TESTS_SUPPORT_FORMULA_REWRITING_H

// State formulas as small trees, and random rewritings of one into another
// writing of the same set of states: distribution of && over || and of || over
// &&, De Morgan (a formula as the negation of its complement), a clock bound
// split at a constant into two pieces that overlap or touch, double negation
// and reordering. The leaves are clock-free atoms (text only; the test gives
// their truth) and bounds of one clock against an integer constant.

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace formula_rewriting {

enum class Relation { Less, LessEqual, GreaterEqual, Greater };

struct Term {
    enum class Kind { Atom, Bound, Not, And, Or };
    Kind kind = Kind::Atom;
    // Atom: the test's own number for it, and its text.
    int atom = -1;
    std::string text;
    // Bound: clock relation constant.
    int clock = -1;
    std::string clockName;
    Relation relation = Relation::LessEqual;
    int constant = 0;
    // Not: one part; And, Or: two or more.
    std::vector<Term> parts;
};

inline Term atom(int id, std::string text) {
    Term t;
    t.atom = id;
    t.text = std::move(text);
    return t;
}

inline Term bound(int clock, std::string clockName, Relation relation, int constant) {
    Term t;
    t.kind = Term::Kind::Bound;
    t.clock = clock;
    t.clockName = std::move(clockName);
    t.relation = relation;
    t.constant = constant;
    return t;
}

inline Term combine(Term::Kind kind, std::vector<Term> parts) {
    if (parts.size() == 1) {
        return parts.front();
    }
    Term t;
    t.kind = kind;
    t.parts = std::move(parts);
    return t;
}

// A disjunction of one to maxDisjuncts conjunctions of one or two atoms, each
// drawn by atomOf(rng): the shape of the oracles' random formulas.
template <class AtomOf>
Term randomDisjunction(std::mt19937& rng, int maxDisjuncts, AtomOf atomOf) {
    std::vector<Term> disjuncts;
    const int count = std::uniform_int_distribution<int>(1, maxDisjuncts)(rng);
    for (int d = 0; d < count; ++d) {
        std::vector<Term> conjuncts;
        const int size = std::uniform_int_distribution<int>(1, 2)(rng);
        for (int c = 0; c < size; ++c) {
            conjuncts.push_back(atomOf(rng));
        }
        disjuncts.push_back(combine(Term::Kind::And, std::move(conjuncts)));
    }
    return combine(Term::Kind::Or, std::move(disjuncts));
}

inline Term negation(Term part) {
    Term t;
    t.kind = Term::Kind::Not;
    t.parts.push_back(std::move(part));
    return t;
}

inline const char* relationText(Relation r) {
    switch (r) {
    case Relation::Less:
        return " < ";
    case Relation::LessEqual:
        return " <= ";
    case Relation::GreaterEqual:
        return " >= ";
    case Relation::Greater:
        return " > ";
    }
    return " ? ";
}

inline bool isUpper(Relation r) {
    return r == Relation::Less || r == Relation::LessEqual;
}

inline bool isStrict(Relation r) {
    return r == Relation::Less || r == Relation::Greater;
}

// Query text, every inner And, Or and Not in parentheses.
inline std::string textOf(const Term& t) {
    switch (t.kind) {
    case Term::Kind::Atom:
        return t.text;
    case Term::Kind::Bound:
        return t.clockName + relationText(t.relation) + std::to_string(t.constant);
    case Term::Kind::Not:
        return "!(" + textOf(t.parts.front()) + ")";
    case Term::Kind::And:
    case Term::Kind::Or: {
        std::string out = "(";
        for (std::size_t k = 0; k < t.parts.size(); ++k) {
            out += (k > 0 ? (t.kind == Term::Kind::And ? " && " : " || ") : "");
            out += textOf(t.parts[k]);
        }
        return out + ")";
    }
    }
    return "?";
}

// Truth of t; leaf(term) answers for an Atom or a Bound.
template <class Leaf>
bool holds(const Term& t, const Leaf& leaf) {
    switch (t.kind) {
    case Term::Kind::Atom:
    case Term::Kind::Bound:
        return leaf(t);
    case Term::Kind::Not:
        return !holds(t.parts.front(), leaf);
    case Term::Kind::And:
        return std::all_of(t.parts.begin(), t.parts.end(),
                           [&leaf](const Term& p) { return holds(p, leaf); });
    case Term::Kind::Or:
        return std::any_of(t.parts.begin(), t.parts.end(),
                           [&leaf](const Term& p) { return holds(p, leaf); });
    }
    return false;
}

// Whether `value relation constant` holds for a value given in half units.
inline bool boundHoldsInHalves(const Term& b, int halves) {
    const int c = 2 * b.constant;
    switch (b.relation) {
    case Relation::Less:
        return halves < c;
    case Relation::LessEqual:
        return halves <= c;
    case Relation::GreaterEqual:
        return halves >= c;
    case Relation::Greater:
        return halves > c;
    }
    return false;
}

inline int leafCount(const Term& t) {
    if (t.parts.empty()) {
        return 1;
    }
    int n = 0;
    for (const Term& p : t.parts) {
        n += leafCount(p);
    }
    return n;
}

// The number of disjuncts of t's disjunctive normal form (negations pushed
// to the leaves), saturated at limit.
inline long disjunctCount(const Term& t, bool negated, long limit) {
    switch (t.kind) {
    case Term::Kind::Atom:
    case Term::Kind::Bound:
        return 1;
    case Term::Kind::Not:
        return disjunctCount(t.parts.front(), !negated, limit);
    case Term::Kind::And:
    case Term::Kind::Or: {
        const bool sum = (t.kind == Term::Kind::Or) != negated;
        long n = sum ? 0 : 1;
        for (const Term& p : t.parts) {
            const long k = disjunctCount(p, negated, limit);
            n = std::min(limit, sum ? n + k : n * k);
        }
        return n;
    }
    }
    return 1;
}

// Whether every clock bound of t (of its complement, when negated) is
// non-strict once the negations are pushed to the leaves.
inline bool isClosed(const Term& t, bool negated) {
    switch (t.kind) {
    case Term::Kind::Atom:
        return true;
    case Term::Kind::Bound:
        return isStrict(t.relation) == negated;
    case Term::Kind::Not:
        return isClosed(t.parts.front(), !negated);
    case Term::Kind::And:
    case Term::Kind::Or:
        return std::all_of(t.parts.begin(), t.parts.end(),
                           [negated](const Term& p) { return isClosed(p, negated); });
    }
    return false;
}

// The complement, negation pushed to the leaves: bounds flip, atoms are
// negated, And and Or swap.
inline Term complement(const Term& t) {
    switch (t.kind) {
    case Term::Kind::Atom:
        return negation(t);
    case Term::Kind::Bound: {
        static const Relation flipped[] = {Relation::GreaterEqual, Relation::Greater,
                                           Relation::Less, Relation::LessEqual};
        Term c = t;
        c.relation = flipped[static_cast<int>(t.relation)];
        return c;
    }
    case Term::Kind::Not:
        return t.parts.front();
    case Term::Kind::And:
    case Term::Kind::Or: {
        std::vector<Term> parts;
        for (const Term& p : t.parts) {
            parts.push_back(complement(p));
        }
        return combine(t.kind == Term::Kind::And ? Term::Kind::Or : Term::Kind::And,
                       std::move(parts));
    }
    }
    return t;
}

// Whether bound a implies bound b (same clock, same direction).
inline bool implies(const Term& a, const Term& b) {
    if (isUpper(a.relation) != isUpper(b.relation)) {
        return false;
    }
    const bool tighter = isUpper(a.relation) ? a.constant < b.constant : a.constant > b.constant;
    return tighter || (a.constant == b.constant && (isStrict(a.relation) || !isStrict(b.relation)));
}

// b && cut, or cut alone when it implies b.
inline Term restrictBound(const Term& b, const Term& cut) {
    if (implies(cut, b)) {
        return cut;
    }
    return combine(Term::Kind::And, {b, cut});
}

// b as (b && below d) || (b && above d), the cuts at d overlapping (<= and
// >=) or touching (< and >=, <= and >).
inline Term splitBound(const Term& b, int d, int cutKind) {
    const Relation low = cutKind == 1 ? Relation::Less : Relation::LessEqual;
    const Relation high = cutKind == 2 ? Relation::Greater : Relation::GreaterEqual;
    const Term below = bound(b.clock, b.clockName, low, d);
    const Term above = bound(b.clock, b.clockName, high, d);
    return combine(Term::Kind::Or, {restrictBound(b, below), restrictBound(b, above)});
}

// For an And (Or) with an Or (And) part: the part's members distributed over
// the rest, e.g. (a || b) && c as (a && c) || (b && c).
inline bool distribute(const Term& t, std::mt19937& rng, Term& out) {
    if (t.kind != Term::Kind::And && t.kind != Term::Kind::Or) {
        return false;
    }
    const Term::Kind inner = t.kind == Term::Kind::And ? Term::Kind::Or : Term::Kind::And;
    std::vector<std::size_t> candidates;
    for (std::size_t k = 0; k < t.parts.size(); ++k) {
        if (t.parts[k].kind == inner) {
            candidates.push_back(k);
        }
    }
    if (candidates.empty()) {
        return false;
    }
    const std::size_t chosen = candidates[rng() % candidates.size()];
    std::vector<Term> rest;
    for (std::size_t k = 0; k < t.parts.size(); ++k) {
        if (k != chosen) {
            rest.push_back(t.parts[k]);
        }
    }
    const Term others = combine(t.kind, rest);
    std::vector<Term> spread;
    for (const Term& member : t.parts[chosen].parts) {
        spread.push_back(combine(t.kind, {member, others}));
    }
    out = combine(inner, std::move(spread));
    return true;
}

// A random writing of the same set. depth bounds the nesting of rewritings;
// split constants are drawn from [0, maxConstant]; a distribution that
// would give more than maxLeaves leaves is not made. A bound is split at
// every other visit, since the pieces it makes are what the liveness search
// must join again.
inline Term rewrite(const Term& t, std::mt19937& rng, int depth, int maxConstant,
                    int maxLeaves = 40) {
    if (depth <= 0) {
        return t;
    }
    Term shape = t;
    const unsigned roll = rng() % 12;
    if (roll < 2) { // De Morgan
        return negation(rewrite(complement(t), rng, depth - 1, maxConstant, maxLeaves));
    }
    if (roll == 2) {
        return negation(negation(rewrite(t, rng, depth - 1, maxConstant, maxLeaves)));
    }
    if (t.kind == Term::Kind::Bound && roll < 9) {
        const int d = static_cast<int>(rng() % static_cast<unsigned>(maxConstant + 1));
        shape = splitBound(t, d, static_cast<int>(rng() % 3));
    } else if (roll < 6) {
        Term spread;
        if (distribute(t, rng, spread) && leafCount(spread) <= maxLeaves) {
            shape = spread;
        }
    } else if (roll < 9) {
        std::shuffle(shape.parts.begin(), shape.parts.end(), rng);
    }
    for (Term& p : shape.parts) {
        p = rewrite(p, rng, depth - 1, maxConstant, maxLeaves);
    }
    return shape;
}

// A rewriting whose normal form and whose negation's normal form have at
// most maxDisjuncts disjuncts each (the liveness search splits a state into
// one piece per disjunct); the depth is lowered until one is found.
inline Term rewriteBounded(const Term& t, std::mt19937& rng, int depth, int maxConstant,
                           long maxDisjuncts = 8) {
    for (int d = depth; d > 0; --d) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            Term w = rewrite(t, rng, d, maxConstant);
            if (disjunctCount(w, false, maxDisjuncts + 1) <= maxDisjuncts &&
                disjunctCount(w, true, maxDisjuncts + 1) <= maxDisjuncts) {
                return w;
            }
        }
    }
    return t;
}

} // namespace formula_rewriting

#endif
