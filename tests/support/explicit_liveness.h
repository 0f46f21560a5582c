#ifndef TESTS_SUPPORT_EXPLICIT_LIVENESS_H
#define TESTS_SUPPORT_EXPLICIT_LIVENESS_H

// Explicit-state references for the liveness checks, over any model that
// lists the successors of a state (m.successors(s), states ordered by <):
// predicates as text for the checker and as a test for the reference, random
// disjunctions of conjunctions of atoms, E[] by a colour-marking depth-first
// search and --> over the states reachable from the given starts.

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace explicit_liveness {

// A state formula as text for the checker and as a predicate for the
// reference.
template <class State>
struct Predicate {
    std::string text;
    std::function<bool(const State&)> holds;
};

// The complement, without text.
template <class State>
Predicate<State> negation(const Predicate<State>& f) {
    return {"", [f](const State& s) { return !f.holds(s); }};
}

// A disjunction of 1..maxDisjuncts conjunctions of one or two atoms, each
// conjunction in parentheses; atomOf(rng) draws one atom.
template <class State, class AtomOf>
Predicate<State> randomDisjunction(std::mt19937& rng, int maxDisjuncts, AtomOf atomOf) {
    const int disjuncts = std::uniform_int_distribution<int>(1, maxDisjuncts)(rng);
    std::string text;
    std::vector<std::vector<Predicate<State>>> form;
    for (int d = 0; d < disjuncts; ++d) {
        const int conjuncts = std::uniform_int_distribution<int>(1, 2)(rng);
        std::vector<Predicate<State>> conjunction;
        std::string part;
        for (int c = 0; c < conjuncts; ++c) {
            conjunction.push_back(atomOf(rng));
            part += (c > 0 ? " && " : "") + conjunction.back().text;
        }
        text += (d > 0 ? " || " : "") + ("(" + part + ")");
        form.push_back(conjunction);
    }
    return {text, [form](const State& s) {
                for (const auto& conjunction : form) {
                    bool all = true;
                    for (const Predicate<State>& a : conjunction) {
                        all = all && a.holds(s);
                    }
                    if (all) {
                        return true;
                    }
                }
                return false;
            }};
}

namespace detail {

// Whether a phi-run from s goes on forever or ends in a state without
// successors inside phi; colour 1 marks the current path, 2 a finished state.
template <class Model, class State>
bool existsGloballyFrom(const Model& m, const Predicate<State>& phi, const State& s,
                        std::map<State, int>& colour) {
    if (!phi.holds(s)) {
        return false;
    }
    auto found = colour.find(s);
    if (found != colour.end()) {
        return found->second == 1; // on the current path: a cycle
    }
    colour[s] = 1;
    const std::vector<State> next = m.successors(s);
    if (next.empty()) {
        return true; // deadlocked inside phi
    }
    for (const State& t : next) {
        if (existsGloballyFrom(m, phi, t, colour)) {
            return true;
        }
    }
    colour[s] = 2;
    return false;
}

} // namespace detail

// E[] phi from s.
template <class Model, class State>
bool existsGlobally(const Model& m, const Predicate<State>& phi, const State& s) {
    std::map<State, int> colour;
    return detail::existsGloballyFrom(m, phi, s, colour);
}

// p --> q: no state reachable from the starts satisfies p and E[] not q.
template <class Model, class State>
bool leadsTo(const Model& m, const Predicate<State>& p, const Predicate<State>& q,
             const std::vector<State>& starts) {
    const Predicate<State> notQ = negation(q);
    std::set<State> seen(starts.begin(), starts.end());
    std::vector<State> todo(starts.begin(), starts.end());
    while (!todo.empty()) {
        const State s = todo.back();
        todo.pop_back();
        if (p.holds(s) && existsGlobally(m, notQ, s)) {
            return false;
        }
        for (const State& t : m.successors(s)) {
            if (seen.insert(t).second) {
                todo.push_back(t);
            }
        }
    }
    return true;
}

} // namespace explicit_liveness

#endif
