/*
 * Builds small networks straight through the runtime model API, so stage tests can drive filters
 * on states made by hand. A Network first gathers location and edge specs. build() then turns them
 * into Process, ControlState and Edge objects inside one System and runs its analysis. state()
 * asks that System for states, so it only works after build(). The expression doubles read, write
 * or reset parts of a PublicState, or throw; the clock helpers turn x op c into difference
 * constraints against reference clock 0; fischer() puts these parts together into a complete
 * example.
 */
#ifndef TESTS_ENGINE_STEP_STAGE_NETWORK_H
#define TESTS_ENGINE_STEP_STAGE_NETWORK_H

// Small networks built through the runtime API for the stage tests, with
// test doubles for compiled expressions (variable tests, assignments, clock
// resets, failures).

#include "runtime/expressions/comma_expression.h"
#include "runtime/expressions/constant.h"
#include "runtime/expressions/public_state.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"
#include "runtime/model/variable_info.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/clock_expr.h"
#include "runtime/query/tctl_expression_adaptor.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace stagetest {

// integers[slot] == value.
class Equals : public Expression {
  public:
    Equals(int slot, int32_t value) : slot(slot), value(value) {}
    void accept(ExpressionVisitor&) const override {}
    int32_t evaluate(PublicState* state) const override {
        // Yields 1 when the slot holds the value and 0 otherwise, so it can stand as a data guard.
        return state->getIntegers()[slot] == value ? 1 : 0;
    }

  private:
    int slot;
    int32_t value;
};

// integers[slot] := value.
class Assign : public Expression {
  public:
    Assign(int slot, int32_t value) : slot(slot), value(value) {}
    void accept(ExpressionVisitor&) const override {}
    int32_t evaluate(PublicState* state) const override {
        // Writes the slot in place and answers 1, so as an update it changes the very state it is
        // evaluated on.
        state->getIntegers()[slot] = value;
        return 1;
    }

  private:
    int slot;
    int32_t value;
};

// clock := value.
class Reset : public Expression {
  public:
    Reset(uint32_t clock, int32_t value) : clock(clock), value(value) {}
    void accept(ExpressionVisitor&) const override {}
    int32_t evaluate(PublicState* state) const override {
        // The clock index goes to resetClock unchanged; index 0 is the reference clock, so the
        // tests pass 1 and up.
        state->resetClock(clock, value);
        return 1;
    }

  private:
    uint32_t clock;
    int32_t value;
};

// Raises CannotEvaluateExpression.
class Failing : public Expression {
  public:
    void accept(ExpressionVisitor&) const override {}
    int32_t evaluate(PublicState*) const override {
        throw CannotEvaluateExpression("Division by zero at line %d", 7);
    }
};

inline ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

// Chains a and b in a CommaExpression so they run in that order; a null a yields b alone, which
// lets an update be built up from an empty handle.
inline ExpressionHandle both(ExpressionHandle a, ExpressionHandle b) {
    if (a.isNull()) {
        return b;
    }
    return ExpressionHandle(new CommaExpression(std::move(a), std::move(b)));
}

// The constant 1 wrapped as a TCTL expression, a clock constraint that always holds; build() puts
// it in place of missing invariants and clock guards.
inline TCTLExpressionHandle always() {
    return TCTLExpressionHandle(new TCTLExpressionAdaptor(constant(1)));
}

// x_i - x_j < c (strict) or <= c; index 0 is the reference clock.
inline TCTLExpressionHandle bound(int i, int j, int32_t c, bool strict) {
    // Only non-reference clocks go into ofI and ofJ, so a bound against clock 0 names a single
    // clock. Example: le(1, 5) calls bound(1, 0, 5, false), which gives x1 - x0 <= 5 with ofI {1}
    // and ofJ empty.
    std::set<int> ofI;
    std::set<int> ofJ;
    if (i != 0) {
        ofI.insert(i);
    }
    if (j != 0) {
        ofJ.insert(j);
    }
    return TCTLExpressionHandle(new ClockExpr(
        ClockConstraint(constant(i), constant(j), constant(c), strict, ofI, ofJ, c, c)));
}

// x <= c, x < c, x >= c, x > c.
inline TCTLExpressionHandle le(int x, int32_t c) {
    return bound(x, 0, c, false);
}
inline TCTLExpressionHandle lt(int x, int32_t c) {
    return bound(x, 0, c, true);
}
inline TCTLExpressionHandle ge(int x, int32_t c) {
    // x >= c is rewritten as x0 - x <= -c: ge(2, 2) becomes bound(0, 2, -2, false), which
    // constrains zone entry (0, 2).
    return bound(0, x, -c, false);
}
inline TCTLExpressionHandle gt(int x, int32_t c) {
    // Same rewrite as ge with a strict bound: 0 - x < -c.
    return bound(0, x, -c, true);
}
inline TCTLExpressionHandle conj(TCTLExpressionHandle a, TCTLExpressionHandle b) {
    return makeAndExpr(std::move(a), std::move(b));
}

// Plain description of one edge; build() replaces its null handles with defaults.
struct EdgeSpec {
    EdgeSpec(int process, int from, int to, int sync = 0)
        : process(process), from(from), to(to), sync(sync) {}

    // process indexes the Network's processes; from and to are local location indices within that
    // process.
    int process;
    int from;
    int to;
    // Signed channel id (+ send, - receive), 0 for none; ignored when
    // syncExpression is given.
    int sync = 0;
    // A null dataGuard becomes constant 1 and a null clockGuard becomes always() in build();
    // update is passed on as it is, null included.
    ExpressionHandle dataGuard;
    TCTLExpressionHandle clockGuard;
    ExpressionHandle update;
    // Clock indices set by the update, handed to addAssignedClocks unchanged; fischer pairs {x}
    // with its Reset of x.
    std::set<int> assigned;
    ExpressionHandle syncExpression;
};

// Per-location flags and invariant; build() turns a null invariant into always().
struct LocationSpec {
    bool committed = false;
    bool urgent = false;
    TCTLExpressionHandle invariant;
};

// A network under construction. Making one resets the process-wide clock,
// channel and variable tables.
class Network {
  public:
    // Clocks after the reference clock; channels as (urgent, broadcast);
    // integer variables v0, v1, ... with initial value 0.
    Network(const std::vector<std::string>& clocks,
            const std::vector<std::pair<bool, bool>>& channels, int integers) {
        // Clearing comes before any addClock, so the clock numbering starts again for every
        // Network.
        ClockInfo::clear();
        ChannelInfo::clear();
        integerVariables.clear();
        metaVariables.clear();
        tauClockIndex = -1;
        // Clock 0 is the reference clock; the named clocks follow at 1, 2 and so on, which is why
        // x0 in fischer is clock 1.
        ClockInfo::addClock("t(0)");
        for (const std::string& name : clocks) {
            ClockInfo::addClock(name);
        }
        // Names count from c0, yet the tests address the first channel as sync 1, because 0 means
        // no synchronisation.
        int k = 0;
        for (const auto& [urgent, broadcast] : channels) {
            ChannelInfo::addChannel(urgent, broadcast, "c" + std::to_string(k++), 0);
        }
        for (int v = 0; v < integers; ++v) {
            integerVariables.add("v" + std::to_string(v), -100, 100, 0);
        }
    }

    // A process of n locations; answers its index.
    int addProcess(int locations) {
        // Locations start out not committed, not urgent and with a null invariant.
        processes.push_back(std::vector<LocationSpec>(static_cast<size_t>(locations)));
        return static_cast<int>(processes.size()) - 1;
    }
    // Indices are not checked: p and l must come from earlier addProcess calls.
    LocationSpec& location(int p, int l) {
        return processes[static_cast<size_t>(p)][static_cast<size_t>(l)];
    }
    // Answers the edge's position in the list of all edges.
    size_t addEdge(EdgeSpec spec) {
        // build() creates edges in this order, so the returned position also indexes
        // Network::edges.
        edgeSpecs.push_back(std::move(spec));
        return edgeSpecs.size() - 1;
    }

    // Builds and analyses the System.
    System& build() {
        // The location count over all processes is the second size the System constructor takes.
        int total = 0;
        for (const auto& locations : processes) {
            total += static_cast<int>(locations.size());
        }
        system = new System(static_cast<int>(processes.size()), total);
        std::vector<std::vector<EdgeHandle>> perProcess(processes.size());
        std::vector<Process*> made;
        for (size_t p = 0; p < processes.size(); ++p) {
            auto* process =
                new Process(static_cast<int>(processes[p].size()), "P" + std::to_string(p));
            for (size_t l = 0; l < processes[p].size(); ++l) {
                const LocationSpec& spec = processes[p][l];
                // Each location is registered in the System's location table under (process, local
                // index) and named L<p>_<l>.
                ControlState* location = system->getLocations().addLocation(
                    static_cast<int>(p), static_cast<int>(l),
                    "L" + std::to_string(p) + "_" + std::to_string(l), spec.committed, spec.urgent);
                location->setInvariant(spec.invariant.isNull() ? always() : spec.invariant, "");
                process->setLocation(static_cast<int>(l), location);
            }
            // Location 0 of each process is its initial location.
            process->initial = process->locations[0];
            made.push_back(process);
        }
        // Edges are made only after every process exists, so source and target can be looked up by
        // index in their own process.
        for (const EdgeSpec& spec : edgeSpecs) {
            auto* edge = new Edge();
            Process* process = made[static_cast<size_t>(spec.process)];
            edge->source = process->locations[static_cast<size_t>(spec.from)];
            edge->target = process->locations[static_cast<size_t>(spec.to)];
            std::set<int> ids;
            if (spec.sync != 0) {
                ids.insert(spec.sync);
            }
            // An explicit syncExpression replaces the evaluated value, but the id set and the
            // label still come from sync; with sync 0 the set is empty and the label is tau.
            edge->setSynchronisation(spec.syncExpression.isNull() ? constant(spec.sync)
                                                                  : spec.syncExpression,
                                     ids, spec.sync == 0 ? "tau" : "c");
            edge->setGuard(spec.dataGuard.isNull() ? constant(1) : spec.dataGuard,
                           spec.clockGuard.isNull() ? always() : spec.clockGuard, "");
            edge->setUpdate(spec.update, "");
            edge->addAssignedClocks(spec.assigned);
            // Each edge goes into its process's list, in addEdge order, and into the flat edges
            // list that tests index with addEdge's answer.
            perProcess[static_cast<size_t>(spec.process)].push_back(EdgeHandle(edge));
            edges.push_back(edge);
        }
        for (size_t p = 0; p < made.size(); ++p) {
            made[p]->setEdges(perProcess[p]);
            system->setProcess(static_cast<int>(p), made[p]);
        }
        // Analysis runs only once every process, with its edges, is set on the System.
        system->analyseProcesses();
        return *system;
    }

    // A state at the given local indices and integer values, zone the
    // universe (every clock >= 0) unless initial.
    GlobalState* state(const std::vector<int>& at, const std::vector<int32_t>& values = {},
                       bool initial = false) {
        GlobalState* s = system->newState();
        for (size_t p = 0; p < at.size(); ++p) {
            s->locations()[p] =
                system->getProcess(static_cast<int>(p))->locations[static_cast<size_t>(at[p])];
        }
        for (int v = 0; v < integerVariables.size(); ++v) {
            // Missing values default to 0; for example, values {5} with two variables gives 5 and
            // 0.
            s->getIntegers()[v] = static_cast<size_t>(v) < values.size() ? values[v] : 0;
        }
        if (initial) {
            region::setInitial(s->zone);
        } else {
            dbmInitUniverse(s->zone->matrix(), s->zone->dim);
        }
        // Every state starts with the same bookkeeping: storeFlag 0 and traceIndex -1.
        s->storeFlag = 0;
        s->traceIndex = -1;
        return s;
    }

    // The number of states handed out and not given back.
    uint32_t statesOut() const { return system->getBlockCount() - system->getFreeCount(); }

    // Public so tests reach the System and the Edge objects directly; edges follows addEdge order.
    SystemHandle system;
    std::vector<Edge*> edges;

  private:
    std::vector<std::vector<LocationSpec>> processes;
    std::vector<EdgeSpec> edgeSpecs;
};

// Fischer's mutual exclusion for n processes with constant k: process p has
// clock x_p (index p + 1) and locations A (0), req (1, x_p <= k), wait (2)
// and cs (3); the shared variable id is integer 0.
inline Network fischer(int n, int32_t k) {
    std::vector<std::string> clocks;
    for (int p = 0; p < n; ++p) {
        clocks.push_back("x" + std::to_string(p));
    }
    // No channels and one integer, the shared id.
    Network net(clocks, {}, 1);
    for (int p = 0; p < n; ++p) {
        const int x = p + 1;
        net.addProcess(4);
        net.location(p, 1).invariant = le(x, k);
        auto reset = [x] { return ExpressionHandle(new Reset(static_cast<uint32_t>(x), 0)); };
        // A to req while id is 0, resetting x.
        EdgeSpec request{p, 0, 1, 0};
        request.dataGuard = ExpressionHandle(new Equals(0, 0));
        request.update = reset();
        request.assigned = {x};
        net.addEdge(request);
        // req to wait within k, writing id := p + 1 and then resetting x; both runs the Assign
        // before the Reset.
        EdgeSpec set{p, 1, 2, 0};
        set.clockGuard = le(x, k);
        set.update = both(ExpressionHandle(new Assign(0, p + 1)), reset());
        set.assigned = {x};
        net.addEdge(set);
        // wait back to req once id has become free again.
        EdgeSpec retry{p, 2, 1, 0};
        retry.dataGuard = ExpressionHandle(new Equals(0, 0));
        retry.update = reset();
        retry.assigned = {x};
        net.addEdge(retry);
        // wait to cs only after more than k units, and only while id still holds this process's
        // own number p + 1.
        EdgeSpec enter{p, 2, 3, 0};
        enter.clockGuard = gt(x, k);
        enter.dataGuard = ExpressionHandle(new Equals(0, p + 1));
        net.addEdge(enter);
        // Leaving cs frees id.
        EdgeSpec leave{p, 3, 0, 0};
        leave.update = ExpressionHandle(new Assign(0, 0));
        net.addEdge(leave);
    }
    // Built before returning, so callers get a ready System.
    net.build();
    return net;
}

} // namespace stagetest

#endif
