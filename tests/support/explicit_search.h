/*
 * Generates a random GenModel, prints it as model text, and explores the same GenModel as integer
 * States. Explorer keeps only a reference to that GenModel, so the model must outlive it.
 * successors() combines at most one unit delay with every enabled edge tuple fired from the
 * current state. reachable() closes the initial state under successors(), and afterTuple() lets
 * any amount of time pass before firing one given tuple. States order by operator<, so they can
 * key the std::set and std::map containers used by the searches.
 */
#ifndef TESTS_SUPPORT_EXPLICIT_SEARCH_H
#define TESTS_SUPPORT_EXPLICIT_SEARCH_H

// Random small networks of timed automata, their model text, and an explicit
// state search over the same description in integer time (clocks capped at
// the largest constant + 1): exact for the closed, diagonal-free constraints
// generated here, so it is an independent oracle for the symbolic search.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace explicit_search {

// Every bound drawn below is at most maxConstant: invariants use 1..3 and clock guards use 0..3.
// Clocks stop at clockCap = 4, so 4 stands for every value above 3; for example, x = 4 and x = 9
// satisfy exactly the same tests.
constexpr int maxConstant = 3;
constexpr int clockCap = maxConstant + 1;
// Guard and assignment values are drawn from 0..valueCount-1, which matches the declared range of
// v.
constexpr int valueCount = 4; // int[0,3] v

enum class Sync { None, BinarySend, BinaryReceive, BroadcastSend, BroadcastReceive };
enum class Kind { Normal, Committed, Urgent };

// A ClockTest whose clock is -1 always holds, and testText must not be called on it.
struct ClockTest {
    int clock = -1;    // -1: none
    bool upper = true; // x <= bound, else x >= bound
    int bound = 0;
};

// source and target index the owning process's kinds and invariants vectors, and reset indexes the
// model's clocks.
struct GenEdge {
    int source = 0;
    int target = 0;
    int guardValue = -1; // v == guardValue, -1 none
    ClockTest clockGuard;
    int assignValue = -1; // v = assignValue, -1 none
    int reset = -1;       // clock := 0, -1 none
    Sync sync = Sync::None;
};

// kinds and invariants have one entry per location, in the same order; location 0 is initial.
struct GenProcess {
    std::vector<Kind> kinds;
    std::vector<ClockTest> invariants; // upper bounds only
    std::vector<GenEdge> edges;
};

struct GenModel {
    int clocks = 0;
    std::vector<GenProcess> processes;
};

// The test is closed in both directions. For example, clocks {2, 4} with clock 1, upper and bound
// 3 gives 4 <= 3, which is false.
inline bool holds(const ClockTest& test, const std::vector<int>& clocks) {
    if (test.clock < 0) {
        return true;
    }
    int value = clocks[static_cast<std::size_t>(test.clock)];
    return test.upper ? value <= test.bound : value >= test.bound;
}

// pick(n) yields 0..n-1. Each model has 0..2 clocks (none unless withClocks), 2..4 processes, and
// each process has 1..4 locations and 1..4 edges.
inline GenModel generate(std::mt19937& random, bool withClocks) {
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    GenModel model;
    model.clocks = withClocks ? pick(3) : 0;
    int processes = 2 + pick(3);
    for (int p = 0; p < processes; ++p) {
        GenProcess process;
        int locations = 1 + pick(4);
        for (int l = 0; l < locations; ++l) {
            // Each location is committed with chance 1/8, urgent with 1/8, and otherwise normal.
            int k = pick(8);
            process.kinds.push_back(k == 0   ? Kind::Committed
                                    : k == 1 ? Kind::Urgent
                                             : Kind::Normal);
            ClockTest invariant;
            // Location 0 never gets an invariant, and every bound is at least 1.
            if (model.clocks > 0 && l > 0 && pick(3) == 0) {
                invariant.clock = pick(model.clocks);
                invariant.bound = 1 + pick(maxConstant);
            }
            process.invariants.push_back(invariant);
        }
        // The initial location is forced to be normal, so time can pass from the start unless
        // another rule stops it.
        process.kinds[0] = Kind::Normal;
        int edges = 1 + pick(4);
        for (int e = 0; e < edges; ++e) {
            GenEdge edge;
            edge.source = pick(locations);
            edge.target = pick(locations);
            if (pick(3) == 0) {
                edge.guardValue = pick(valueCount);
            }
            if (model.clocks > 0 && pick(2) == 0) {
                edge.clockGuard.clock = pick(model.clocks);
                edge.clockGuard.upper = pick(2) == 0;
                // upper is true when pick(2) gives 0, which yields x <= bound; otherwise the guard
                // is x >= bound. The bound covers 0..maxConstant.
                edge.clockGuard.bound = pick(maxConstant + 1);
            }
            if (pick(3) == 0) {
                edge.assignValue = pick(valueCount);
            }
            if (model.clocks > 0 && pick(2) == 0) {
                edge.reset = pick(model.clocks);
            }
            // Each of the four sync kinds has chance 1/7, and the remaining 3/7 of edges are
            // unsynchronised.
            int s = pick(7);
            edge.sync = s == 0   ? Sync::BinarySend
                        : s == 1 ? Sync::BinaryReceive
                        : s == 2 ? Sync::BroadcastSend
                        : s == 3 ? Sync::BroadcastReceive
                                 : Sync::None;
            if (edge.sync == Sync::BroadcastReceive) {
                edge.clockGuard = ClockTest(); // not allowed on broadcast receivers
            }
            process.edges.push_back(edge);
        }
        model.processes.push_back(process);
    }
    return model;
}

inline std::string clockName(int c) {
    return "x" + std::to_string(c);
}

// For example, clock 1 with upper and bound 2 gives "x1 <= 2".
inline std::string testText(const ClockTest& test) {
    return clockName(test.clock) + (test.upper ? " <= " : " >= ") + std::to_string(test.bound);
}

// The model in the textual language: processes P0, P1, ... with locations
// l0, l1, ... (l0 initial), one binary channel a, one broadcast channel b.
inline std::string modelText(const GenModel& model) {
    std::ostringstream out;
    for (int c = 0; c < model.clocks; ++c) {
        out << "clock " << clockName(c) << ";\n";
    }
    out << "int[0,3] v;\nchan a;\nbroadcast chan b;\n";
    for (std::size_t p = 0; p < model.processes.size(); ++p) {
        const GenProcess& process = model.processes[p];
        out << "process P" << p << "() {\n  state ";
        for (std::size_t l = 0; l < process.kinds.size(); ++l) {
            out << (l > 0 ? ", " : "") << "l" << l;
            if (process.invariants[l].clock >= 0) {
                out << " { " << testText(process.invariants[l]) << " }";
            }
        }
        out << ";\n";
        // The commit list is printed before the urgent list, and a line is omitted when no
        // location has that kind.
        for (Kind kind : {Kind::Committed, Kind::Urgent}) {
            std::string list;
            for (std::size_t l = 0; l < process.kinds.size(); ++l) {
                if (process.kinds[l] == kind) {
                    list += (list.empty() ? "" : ", ") + ("l" + std::to_string(l));
                }
            }
            if (!list.empty()) {
                out << "  " << (kind == Kind::Committed ? "commit " : "urgent ") << list << ";\n";
            }
        }
        out << "  init l0;\n  trans ";
        for (std::size_t e = 0; e < process.edges.size(); ++e) {
            const GenEdge& edge = process.edges[e];
            // An edge with every label prints as "l0 -> l1 { guard v == 2 && x0 >= 1; sync a!;
            // assign v = 3, x0 = 0; }". Labels appear in the order guard, sync, assign, and
            // missing ones are left out.
            out << (e > 0 ? ",\n    " : "") << "l" << edge.source << " -> l" << edge.target
                << " { ";
            std::vector<std::string> guards;
            if (edge.guardValue >= 0) {
                guards.push_back("v == " + std::to_string(edge.guardValue));
            }
            if (edge.clockGuard.clock >= 0) {
                guards.push_back(testText(edge.clockGuard));
            }
            if (!guards.empty()) {
                // An edge has at most two guards, so they are joined by && at most once;
                // assignments below follow the same rule with a comma.
                out << "guard " << guards[0] << (guards.size() > 1 ? " && " + guards[1] : "")
                    << "; ";
            }
            switch (edge.sync) {
            case Sync::BinarySend:
                out << "sync a!; ";
                break;
            case Sync::BinaryReceive:
                out << "sync a?; ";
                break;
            case Sync::BroadcastSend:
                out << "sync b!; ";
                break;
            case Sync::BroadcastReceive:
                out << "sync b?; ";
                break;
            case Sync::None:
                break;
            }
            std::vector<std::string> assigns;
            if (edge.assignValue >= 0) {
                assigns.push_back("v = " + std::to_string(edge.assignValue));
            }
            if (edge.reset >= 0) {
                assigns.push_back(clockName(edge.reset) + " = 0");
            }
            if (!assigns.empty()) {
                out << "assign " << assigns[0] << (assigns.size() > 1 ? ", " + assigns[1] : "")
                    << "; ";
            }
            out << "}";
        }
        out << ";\n}\n";
    }
    out << "system ";
    for (std::size_t p = 0; p < model.processes.size(); ++p) {
        out << (p > 0 ? ", " : "") << "P" << p;
    }
    out << ";\n";
    return out.str();
}

// A discrete part: the location of each process, then v.
using Discrete = std::vector<int>;

// States compare lexicographically by locations, then v, then clocks. This ordering lets them
// serve as set and map keys for both the explicit search and the liveness reference.
struct State {
    std::vector<int> locations;
    int v = 0;
    std::vector<int> clocks;
    bool operator<(const State& other) const {
        return std::tie(locations, v, clocks) < std::tie(other.locations, other.v, other.clocks);
    }
    Discrete discrete() const {
        Discrete d = locations;
        d.push_back(v);
        return d;
    }
};

// An edge tuple by (process, edge index) pairs, the sender first, then the
// receivers in ascending process order.
using Tuple = std::vector<std::pair<int, int>>;

class Explorer {
  public:
    explicit Explorer(const GenModel& model) : model(model) {}

    State initial() const {
        State s;
        s.locations.assign(model.processes.size(), 0);
        s.clocks.assign(static_cast<std::size_t>(model.clocks), 0);
        return s;
    }

    // Each process's current-location invariant is tested against the shared clock values.
    bool invariantsHold(const State& s) const {
        for (std::size_t p = 0; p < model.processes.size(); ++p) {
            if (!holds(model.processes[p].invariants[static_cast<std::size_t>(s.locations[p])],
                       s.clocks)) {
                return false;
            }
        }
        return true;
    }

    // Any process in a committed or urgent location stops time for the whole network.
    bool timeCanPass(const State& s) const {
        for (std::size_t p = 0; p < model.processes.size(); ++p) {
            if (kindOf(s, p) != Kind::Normal) {
                return false;
            }
        }
        return true;
    }

    // The state one time unit later, when time may pass and the invariants hold.
    bool delay(const State& s, State& out) const {
        // Without clocks a delay would leave the state unchanged, so no delay successor is
        // produced.
        if (!timeCanPass(s) || model.clocks == 0) {
            return false;
        }
        out = s;
        for (int& c : out.clocks) {
            c = std::min(c + 1, clockCap);
        }
        // When every clock is already at clockCap, the delayed state equals s and is rejected to
        // avoid a self-loop; for example, {4,4} becomes {4,4}. A delay is also refused when it
        // would break an invariant, such as x0 <= 2 with x0 at 2.
        return invariantsHold(out) && out.clocks != s.clocks;
    }

    // Every enabled tuple of s.
    std::vector<Tuple> tuples(const State& s) const {
        std::vector<Tuple> result;
        // If any process is committed, only tuples with at least one committed participant are
        // kept. The sender counts as a participant.
        bool committedMode = false;
        for (std::size_t p = 0; p < model.processes.size(); ++p) {
            committedMode = committedMode || kindOf(s, p) == Kind::Committed;
        }
        auto committed = [&](int p) {
            return kindOf(s, static_cast<std::size_t>(p)) == Kind::Committed;
        };
        int n = static_cast<int>(model.processes.size());
        for (int p = 0; p < n; ++p) {
            for (int e : enabled(s, p, Sync::None)) {
                if (!committedMode || committed(p)) {
                    result.push_back({{p, e}});
                }
            }
        }
        // Every sender edge pairs with every receive edge of each other process, so two senders
        // and three receivers give six tuples.
        for (int p = 0; p < n; ++p) {
            for (int e : enabled(s, p, Sync::BinarySend)) {
                for (int q = 0; q < n; ++q) {
                    if (q == p) {
                        continue;
                    }
                    for (int f : enabled(s, q, Sync::BinaryReceive)) {
                        if (!committedMode || committed(p) || committed(q)) {
                            result.push_back({{p, e}, {q, f}});
                        }
                    }
                }
            }
            for (int e : enabled(s, p, Sync::BroadcastSend)) {
                // partial starts with the sender alone and is crossed with every enabled receive
                // edge of each other process. Processes with none are skipped, so a broadcast
                // never blocks; for example, receivers with 2 and 1 edges give 2 tuples of length
                // 3.
                std::vector<Tuple> partial{{{p, e}}};
                for (int q = 0; q < n; ++q) {
                    std::vector<int> receivers =
                        q == p ? std::vector<int>{} : enabled(s, q, Sync::BroadcastReceive);
                    if (receivers.empty()) {
                        continue;
                    }
                    std::vector<Tuple> grown;
                    for (const Tuple& t : partial) {
                        for (int f : receivers) {
                            Tuple u = t;
                            u.emplace_back(q, f);
                            grown.push_back(u);
                        }
                    }
                    partial = grown;
                }
                for (const Tuple& t : partial) {
                    bool ok = !committedMode;
                    for (const auto& [q, f] : t) {
                        ok = ok || committed(q);
                    }
                    if (ok) {
                        result.push_back(t);
                    }
                }
            }
        }
        return result;
    }

    // The successor of s along an enabled tuple; false when the target
    // invariants fail.
    bool fire(const State& s, const Tuple& tuple, State& out) const {
        // Guards are not re-checked here, so the tuple must come from tuples(s). All locations
        // move first, then updates apply in tuple order. A later update of v wins, so sender v = 1
        // followed by receiver v = 2 leaves v = 2.
        out = s;
        for (const auto& [p, e] : tuple) {
            const GenEdge& edge =
                model.processes[static_cast<std::size_t>(p)].edges[static_cast<std::size_t>(e)];
            out.locations[static_cast<std::size_t>(p)] = edge.target;
        }
        for (const auto& [p, e] : tuple) {
            const GenEdge& edge =
                model.processes[static_cast<std::size_t>(p)].edges[static_cast<std::size_t>(e)];
            if (edge.assignValue >= 0) {
                out.v = edge.assignValue;
            }
            if (edge.reset >= 0) {
                out.clocks[static_cast<std::size_t>(edge.reset)] = 0;
            }
        }
        // Only the target invariants are checked. The clocks are the reset values and have not
        // been delayed.
        return invariantsHold(out);
    }

    // Every state reachable from the initial state (the initial state must
    // satisfy its invariants, which clocks at 0 always do).
    std::set<State> reachable() const {
        // This is a depth-first closure over successors(), in which seen both records the result
        // and stops repeat visits.
        std::set<State> seen{initial()};
        std::vector<State> work{initial()};
        while (!work.empty()) {
            State s = work.back();
            work.pop_back();
            for (const State& t : successors(s)) {
                if (seen.insert(t).second) {
                    work.push_back(t);
                }
            }
        }
        return seen;
    }

    // The delay successor comes first. Two tuples reaching the same state produce duplicate
    // entries.
    std::vector<State> successors(const State& s) const {
        std::vector<State> result;
        State t;
        if (delay(s, t)) {
            result.push_back(t);
        }
        for (const Tuple& tuple : tuples(s)) {
            if (fire(s, tuple, t)) {
                result.push_back(t);
            }
        }
        return result;
    }

    // The states after time (any number of units) and then the tuple, from
    // any state of from.
    std::set<State> afterTuple(const std::set<State>& from, const Tuple& tuple) const {
        // delayed is the closure of from under unit delays, and it includes from itself.
        std::set<State> delayed = from;
        std::vector<State> work(from.begin(), from.end());
        while (!work.empty()) {
            State s = work.back();
            work.pop_back();
            State t;
            if (delay(s, t) && delayed.insert(t).second) {
                work.push_back(t);
            }
        }
        std::set<State> result;
        for (const State& s : delayed) {
            for (const Tuple& enabledTuple : tuples(s)) {
                State t;
                // A match needs the exact same pairs in the same order as tuples() builds them,
                // meaning sender first and receivers ascending.
                if (enabledTuple == tuple && fire(s, tuple, t)) {
                    result.insert(t);
                }
            }
        }
        return result;
    }

    const GenModel& model;

  private:
    // This reads the kind of process p's current location.
    Kind kindOf(const State& s, std::size_t p) const {
        return model.processes[p].kinds[static_cast<std::size_t>(s.locations[p])];
    }

    // The edges of process p leaving its location with this sync whose guards hold.
    std::vector<int> enabled(const State& s, int p, Sync sync) const {
        std::vector<int> result;
        const GenProcess& process = model.processes[static_cast<std::size_t>(p)];
        for (std::size_t e = 0; e < process.edges.size(); ++e) {
            const GenEdge& edge = process.edges[e];
            if (edge.source == s.locations[static_cast<std::size_t>(p)] && edge.sync == sync &&
                (edge.guardValue < 0 || edge.guardValue == s.v) &&
                holds(edge.clockGuard, s.clocks)) {
                result.push_back(static_cast<int>(e));
            }
        }
        return result;
    }
};

} // namespace explicit_search

#endif
