// The runtime network built from a model document, end to end: tables in
// declaration order, the variable tree, the initial state, locations, edges
// with their guards, synchronisations, updates and assigned clocks, and
// queries compiled against the same tables.
#include "runtime/compiler/variable_kinds.h"
#include "runtime/expressions/constant.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/clock_expr.h"
#include "runtime/query/or_expr.h"
#include "runtime/query/tctl_expression_adaptor.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Two instances of T share clock and channel arguments of different kinds. P binds ref to i and k
// to x, Q binds ref to free and k to y, and both send on plain. The five transitions are l0 to l1,
// l1 to l2, l2 to l0 and two loops on l0; the tests reach them by index in that order.
const char* const FIXTURE = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>const int N = 3;
int[0,5] i = 2;
int[5,7] e;
int free;
bool b = true;
meta int m;
clock x, y, c[N];
urgent broadcast chan go;
chan ch[N];
chan plain;
typedef struct { int[0,9] f; bool g; } R;
R r;
R rs[2];
int a[N] = {1, 2, 3};
int f(int p) { return p + 1; }
</declaration>
  <template>
    <name>T</name>
    <parameter>const int id, int &amp;ref, int v, clock &amp;k, chan &amp;out</parameter>
    <declaration>int[0,4] w = id; clock z;</declaration>
    <location id="l0"><name>l0</name><label kind="invariant">z &lt;= 5</label></location>
    <location id="l1"><name>l1</name><committed/></location>
    <location id="l2"><name>l2</name><urgent/></location>
    <init ref="l0"/>
    <transition><source ref="l0"/><target ref="l1"/>
      <label kind="guard">z &gt; 1 &amp;&amp; i == 2</label>
      <label kind="synchronisation">out!</label>
      <label kind="assignment">z = 0, y = 5, w = 1</label></transition>
    <transition><source ref="l1"/><target ref="l2"/>
      <label kind="guard">k &lt; 3</label>
      <label kind="synchronisation">ch[i]?</label></transition>
    <transition><source ref="l2"/><target ref="l0"/></transition>
    <transition><source ref="l0"/><target ref="l0"/>
      <label kind="assignment">c[i] = 0, ref++</label></transition>
    <transition><source ref="l0"/><target ref="l0"/>
      <label kind="guard">i == 2 || x &lt; 3</label></transition>
  </template>
  <instantiation>P = T(1, i, 7, x, plain); Q = T(2, free, 0, y, plain);</instantiation>
  <system>system P, Q;</system>
</nta>
)";

// Formats each entry as name[min,max], for example "i[0,5]", so a table's order and ranges can be
// checked in one comparison.
std::vector<std::string> namesOf(const VariableInfo& table) {
    std::vector<std::string> names;
    for (const VariableEntry& entry : table.entries()) {
        names.push_back(entry.name + "[" + std::to_string(entry.min) + "," +
                        std::to_string(entry.max) + "]");
    }
    return names;
}

// Throws unless the handle is a ClockExpr with exactly one constraint. The returned reference
// lives inside the expression, so the handle must outlive it.
const ClockConstraint& onlyConstraint(const TCTLExpressionHandle& f) {
    const auto* clock = dynamic_cast<const ClockExpr*>(f.get());
    if (clock == nullptr || clock->getConstraints().size() != 1) {
        throw std::runtime_error("not a single clock constraint");
    }
    return clock->getConstraints().front();
}

// (i, j, bound, strict) of a constraint, evaluated on a state.
std::vector<int> tripleOf(const ClockConstraint& k, PublicState* s) {
    // Bounds and indices are evaluated on the state; the tests pass nullptr only where these are
    // constants.
    return {k.getI()->evaluate(s), k.getJ()->evaluate(s), k.getBound()->evaluate(s),
            k.isStrict() ? 1 : 0};
}

// Each test rebuilds the network from FIXTURE, so changes a test makes to states or tables do not
// reach the next one.
class BuilderSystem : public ::testing::Test {
  protected:
    void SetUp() override { m = RuntimeModel::fromXml(FIXTURE); }
    // Every state obtained through initial() is handed back here, so tests must not call giveBack
    // on those states themselves.
    void TearDown() override {
        for (GlobalState* s : held) {
            s->giveBack();
        }
    }
    GlobalState* initial() {
        held.push_back(m->system->getInitialState());
        return held.back();
    }
    Edge& edge(int process, int index) {
        return *m->system->getProcess(process)->getEdges().at(static_cast<std::size_t>(index));
    }
    // The index of an integer variable by its table name, such as "P.v" or "a[2]"; it is used
    // directly as a subscript into getIntegers().
    int slot(const std::string& name) { return integerVariables.find(name); }

    std::unique_ptr<RuntimeModel> m;
    std::vector<GlobalState*> held;
};

TEST_F(BuilderSystem, TablesInDeclarationOrder) {
    // Globals come first in declaration order, with struct fields flattened as r.f and arrays
    // split per element. Each instance's integers follow, only v and w, because id is const and
    // ref is a reference. N is absent and m has its own table.
    EXPECT_EQ(namesOf(integerVariables),
              (std::vector<std::string>{
                  "i[0,5]", "e[5,7]", "free[-32767,32767]", "b[0,1]", "r.f[0,9]", "r.g[0,1]",
                  "rs[0].f[0,9]", "rs[0].g[0,1]", "rs[1].f[0,9]", "rs[1].g[0,1]",
                  "a[0][-32767,32767]", "a[1][-32767,32767]", "a[2][-32767,32767]",
                  "P.v[-32767,32767]", "P.w[0,4]", "Q.v[-32767,32767]", "Q.w[0,4]"}));
    EXPECT_EQ(namesOf(metaVariables), (std::vector<std::string>{"m[-32767,32767]"}));
    std::vector<std::string> clocks;
    for (const ClockEntry& c : ClockInfo::entries()) {
        clocks.push_back(c.name);
    }
    // Clock 0 is the reference clock, so x is 1, y 2, c[0..2] 3 to 5, P.z 6 and Q.z 7; these
    // indices recur in the constraints below.
    EXPECT_EQ(clocks,
              (std::vector<std::string>{"t(0)", "x", "y", "c[0]", "c[1]", "c[2]", "P.z", "Q.z"}));
    std::vector<std::string> channels;
    for (const ChannelEntry& c : ChannelInfo::entries()) {
        // Each entry reads id, name, "u" if urgent, "b" if broadcast, then the priority; "1goub0"
        // is go with id 1, urgent and broadcast at priority 0.
        channels.push_back(std::to_string(c.id) + c.name + (c.urgent ? "u" : "") +
                           (c.broadcast ? "b" : "") + std::to_string(c.priority));
    }
    EXPECT_EQ(channels,
              (std::vector<std::string>{"1goub0", "2ch[0]0", "3ch[1]0", "4ch[2]0", "5plain0"}));
    EXPECT_EQ(ChannelInfo::urgentChannelCount(), 1);
}

TEST_F(BuilderSystem, VariableTreeMirrorsTheFrames) {
    const VariableTable& table = *m->builder->getVariableTable();
    // Entry 0 is the root: value 0 and no symbol. Its children mirror the global frame one to one.
    Variable* root = table.at(0);
    EXPECT_EQ(root->getValue(nullptr), 0);
    EXPECT_TRUE(root->getSymbol().isNull());
    const ZELK::ScopeFrame& globals = m->model->globalDeclarations().frame;
    ASSERT_EQ(root->getChildCount(), globals.symbolCount());
    for (int k = 0; k < globals.symbolCount(); ++k) {
        EXPECT_TRUE(root->getChild(k)->getSymbol() == globals.symbolAt(k)) << k;
    }
    // Process P: its constant holds the process number; its children follow
    // the template frame (parameters, variables, locations).
    Variable* p = root->lookup(m->model->processes().front().symbol);
    ASSERT_NE(p, nullptr);
    // P is process 0, so its constant holds 0.
    EXPECT_EQ(p->getValue(nullptr), 0);
    const ZELK::ScopeFrame& frame = m->model->processes().front().templ->frame;
    ASSERT_EQ(p->getChildCount(), frame.symbolCount());
    // ref is a constant holding the table index of i; k that of clock x.
    Variable* ref = p->getChild(1);
    Variable* i = root->getChild(globals.indexOf("i"));
    EXPECT_EQ(ref->getValue(nullptr), i->getIndex());
    Variable* k = p->getChild(3);
    // k holds the table index of x's entry, and that entry holds x's clock index 1.
    EXPECT_EQ(table.at(k->getValue(nullptr))->getValue(nullptr), 1);
    // Array elements are reached by position.
    Variable* c = root->getChild(globals.indexOf("c"));
    ASSERT_EQ(c->getChildCount(), 3);
    // Element 2 of c holds 5, the clock index of c[2].
    EXPECT_EQ(c->getChild(2)->getValue(nullptr), 5);
}

TEST_F(BuilderSystem, InitialState) {
    GlobalState* s = initial();
    const int* v = s->getIntegers();
    EXPECT_EQ(v[slot("i")], 2);
    EXPECT_EQ(v[slot("e")], 5); // the default of a range without 0 is its lower bound
    EXPECT_EQ(v[slot("b")], 1);
    EXPECT_EQ(v[slot("a[2]")], 3);
    EXPECT_EQ(v[slot("P.v")], 7);
    // w is initialised from id, so P.w is 1 and Q.w is 2. P.v is 7 from its argument.
    EXPECT_EQ(v[slot("P.w")], 1);
    EXPECT_EQ(v[slot("Q.w")], 2);
    EXPECT_EQ(s->getLocation(0)->name, "l0");
    EXPECT_EQ(s->getLocation(1)->localIndex, 0);
}

TEST_F(BuilderSystem, Locations) {
    const Process& p = *m->system->getProcess(0);
    ASSERT_EQ(p.getLocationCount(), 3);
    EXPECT_EQ(p.initial, p.locations[0]);
    EXPECT_FALSE(p.locations[0]->committed || p.locations[0]->urgent);
    EXPECT_TRUE(p.locations[1]->committed);
    EXPECT_TRUE(p.locations[2]->urgent);
    EXPECT_EQ(p.locations[0]->invariantText, "z <= 5");
    // z <= 5 on P.z becomes clock 6 minus clock 0 at most 5, not strict.
    EXPECT_EQ(tripleOf(onlyConstraint(p.locations[0]->invariant), nullptr),
              (std::vector<int>{6, 0, 5, 0}));
    // The committed l1 has no invariant and gets an adaptor around constant 1. Pointer equality
    // shows makeConstant(1) returns one shared object.
    const auto* none = dynamic_cast<const TCTLExpressionAdaptor*>(p.locations[1]->invariant.get());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getExpression().get(), CommonBuilder::makeConstant(1).get());
    // Locations of Q follow those of P in the location table.
    EXPECT_EQ(m->system->getProcess(1)->locations[0]->id, 3);
}

TEST_F(BuilderSystem, EdgeGuardsSynchronisationsAndUpdates) {
    for (int process = 0; process < 2; ++process) {
        const auto& edges = m->system->getProcess(process)->getEdges();
        ASSERT_EQ(edges.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(edges[static_cast<std::size_t>(k)]->index, k);
            EXPECT_EQ(edges[static_cast<std::size_t>(k)]->process, process);
        }
    }
    GlobalState* s = initial();
    Edge& e0 = edge(0, 0);
    EXPECT_EQ(e0.updateText, "z := 0, y := 5, w := 1"); // texts in the old syntax
    EXPECT_EQ(e0.guardText, "z > 1 && i == 2");
    EXPECT_EQ(e0.syncText, "out!");
    EXPECT_EQ(e0.source->name, "l0");
    EXPECT_EQ(e0.target->name, "l1");
    // 0 - z < -1 on the process's own clock z (index 6).
    const ClockConstraint& g = onlyConstraint(e0.clockGuard);
    // z > 1 is stored as 0 - z < -1: i 0, j 6, bound -1, strict.
    EXPECT_EQ(tripleOf(g, s), (std::vector<int>{0, 6, -1, 1}));
    EXPECT_EQ(g.getClocksOfJ(), std::set<int>{6});
    EXPECT_TRUE(g.getClocksOfI().empty());
    EXPECT_EQ(g.getLower(), -1);
    // The data guard is the whole guard; its clock test does not narrow.
    EXPECT_EQ(e0.dataGuard->evaluate(s), 0);
    s->delay();
    EXPECT_EQ(e0.dataGuard->evaluate(s), 1);
    // out is bound to plain, whose id is 5.
    EXPECT_EQ(e0.channelIds, std::set<int>{5});
    EXPECT_EQ(e0.sync->evaluate(s), 5);
    // Both clocks written by e0 count, y (2) and z (6), including the reset to 0.
    EXPECT_EQ(e0.assignedClocks, (std::set<int>{2, 6}));

    Edge& e1 = edge(0, 1);
    const ClockConstraint& k = onlyConstraint(e1.clockGuard);
    // For P, k refers to x: x - 0 < 3 gives (1, 0, 3, strict).
    EXPECT_EQ(tripleOf(k, s), (std::vector<int>{1, 0, 3, 1}));
    EXPECT_EQ(k.getClocksOfI(), std::set<int>{1});
    // i is not known at build time, so the receive may use any of ch[0..2] (ids 2 to 4). Receives
    // are listed negated; e0's send on plain is listed as +5.
    EXPECT_EQ(e1.channelIds, (std::set<int>{-4, -3, -2}));
    // Q's k refers to y, so its constraint is on clock 2.
    EXPECT_EQ(onlyConstraint(edge(1, 1).clockGuard).getClocksOfI(), std::set<int>{2});

    Edge& e2 = edge(0, 2);
    // An edge with no labels gets the text "tau" and no channels. Its sync and data guard are the
    // shared constants 0 and 1, and its clock guard is an adaptor.
    EXPECT_EQ(e2.syncText, "tau");
    EXPECT_TRUE(e2.channelIds.empty());
    EXPECT_EQ(e2.sync.get(), CommonBuilder::makeConstant(0).get());
    EXPECT_EQ(e2.dataGuard.get(), CommonBuilder::makeConstant(1).get());
    EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor*>(e2.clockGuard.get()), nullptr);

    // c[i] = 0 certainly assigns no clock; ref++ reaches the argument.
    Edge& e3 = edge(0, 3);
    EXPECT_TRUE(e3.assignedClocks.empty());
    e3.applyUpdate(s);
    // In P, ref is i, so ref++ raises i from 2 to 3.
    EXPECT_EQ(s->getIntegers()[slot("i")], 3);
    // i is set back to 0 before Q's update, which also evaluates c[i]; i at 3 would index past c's
    // three elements.
    s->getIntegers()[slot("i")] = 0;
    edge(1, 3).applyUpdate(s);
    // In Q, ref is free, so the same update raises free from 0 to 1.
    EXPECT_EQ(s->getIntegers()[slot("free")], 1);
}

TEST_F(BuilderSystem, DisjunctiveGuardWithAClockSide) {
    // i == 2 || x < 3 is a guard; its clock part is the whole disjunction.
    Edge& e4 = edge(0, 4);
    // The left side, i == 2, has no clock and is wrapped in an adaptor. The right side is x < 3.
    const auto* either = dynamic_cast<const OrExpr*>(e4.clockGuard.get());
    ASSERT_NE(either, nullptr);
    EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor*>(either->getLeft().get()), nullptr);
    EXPECT_EQ(tripleOf(onlyConstraint(either->getRight()), nullptr),
              (std::vector<int>{1, 0, 3, 1}));
    EXPECT_TRUE(e4.clockGuard->isConvex());
    GlobalState* s = initial();
    s->delay();
    EXPECT_TRUE(e4.applyClockGuard(s)); // i == 2: the zone is not narrowed
    // After the delay, the zone entry (1, 0) for x's upper bound stays unbounded.
    EXPECT_EQ(s->zone->at(1, 0), BOUND_INFINITY);
    s->getIntegers()[slot("i")] = 1;
    EXPECT_TRUE(e4.applyClockGuard(s));
    // With i at 1 only the clock side can hold, so x's upper bound becomes that of x < 3.
    EXPECT_EQ(s->zone->at(1, 0), 6); // x < 3
    EXPECT_EQ(e4.dataGuard->evaluate(s), 1);
}

TEST_F(BuilderSystem, QueriesSeeProcessMembers) {
    GlobalState* s = initial();
    // Queries name locations and variables through the instance, as P.l0 or Q.w.
    EXPECT_TRUE(m->query("P.l0")->evaluate(s));
    EXPECT_FALSE(m->query("P.l1")->evaluate(s));
    EXPECT_TRUE(m->query("P.w == 1 && Q.w == 2")->evaluate(s));
    // Q.k is Q's reference to clock y: the clock set is {y}, the bound 3.
    const TCTLExpressionHandle q = m->query("Q.k < 3");
    const ClockConstraint& k = onlyConstraint(q);
    EXPECT_EQ(k.getClocksOfI(), std::set<int>{2});
    EXPECT_EQ(tripleOf(k, s), (std::vector<int>{2, 0, 3, 1}));
    // With only i set, the constraint's upper bound is read back as 3.
    EXPECT_EQ(k.getUpper(), 3);
}

} // namespace
