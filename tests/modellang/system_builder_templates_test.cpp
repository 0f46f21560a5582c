// Call sequences of the system builder for templates, edges,
// instantiations and the system line: the records, the messages and the stacks.
#include "builder_test_support.h"

#include "modellang/expr_kind.h"
#include "modellang/not_supported_exception.h"
#include "modellang/statement.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELK {
namespace {

using namespace test;

// Tests for the system builder that replay call sequences for templates, locations, edges,
// instantiations, the system line, update expressions and template-local declarations. Each test
// checks three things afterwards: the dumped system records, the builder's messages, and how many
// expressions are left on its expression stack. Table-driven cases go through `runCases`, while
// sequences that need checks partway through drive a `Fixture` directly. The macros and `templ`
// below hold the call prefixes and expected record text that the cases share.
#define ID(n) CALL(pushIdentifier(n))
// Three builder calls that push a plain named type, declare one variable of it and close the
// declaration. Inside an open template the same sequence produces a template-local variable, as
// the "local declarations" case shows.
#define GLOBAL(type, n)                                                                            \
    CALL(pushNamedType(TYPE_PREFIX_NONE, type, 0)), CALL(declareVariable(n, 0, false)),            \
        CALL(endVariableDeclaration())
// Opens a template with zero parameters and adds locations a and b, passing false so that neither
// takes an invariant from the stack.
#define TEMPLATE(n)                                                                                \
    CALL(beginTemplate(n, 0)), CALL(addLocation("a", false)), CALL(addLocation("b", false))
#define ENDT CALL(endTemplate())

// Expected records for GLOBAL int x, GLOBAL chan ch and TEMPLATE("T"); the int is dumped with its
// default range.
const char* const HEAD = "var x:int[-32767,32767]\nvar ch:chan\ntemplate T()\n"
                         "loc 0 a:location\nloc 1 b:location\n";

// Puts the given edge records between the fixed head and the template's closing line.
std::string templ(const std::string& edges) {
    return HEAD + edges + "end\n";
}

// An edge takes whichever expressions were marked as guard and update, plus a built
// synchronisation; any label left unset is dumped as guard 1, sync <empty>, assign 1. In "labels
// in another order", 7 is marked as update before 8 is marked as guard, and the dump shows guard 8
// assign 7, so the mark decides the role, not the position on the stack.
TEST(SystemBuilderTemplates, EdgesTakeTheirMarkedParts) {
    const std::vector<Case> cases = {
        {"no labels",
         {GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), CALL(addEdge("a", "b")), ENDT},
         "",
         {},
         0,
         0},
        {"only a synchronisation",
         {GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), ID("ch"), CALL(buildSync(1)),
          CALL(addEdge("a", "b")), ENDT},
         "",
         {},
         0,
         0},
        {"all three",
         {GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), ID("x"), NUM(0),
          CALL(applyBinary(EXPR_GREATER)), CALL(markGuard()), ID("ch"), CALL(buildSync(0)), ID("x"),
          NUM(1), CALL(applyAssignment(EXPR_ASSIGN)), CALL(markUpdate()), CALL(addEdge("a", "b")),
          ENDT},
         "",
         {},
         0,
         0},
        {"labels in another order",
         {GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), NUM(7), CALL(markUpdate()),
          ID("ch"), CALL(buildSync(1)), NUM(8), CALL(markGuard()), CALL(addEdge("b", "a")), ENDT},
         "",
         {},
         0,
         0},
        {"two edges",
         {GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), NUM(1), CALL(markGuard()),
          CALL(addEdge("a", "b")), NUM(2), CALL(markUpdate()), CALL(addEdge("b", "a")), ENDT},
         "",
         {},
         0,
         0},
    };
    // Parallel to cases by index. Edge numbers count from 0 within the template, so the second
    // edge of "two edges" is edge 1.
    const std::vector<std::string> edges = {
        "edge 0 a->b guard 1 sync <empty> assign 1\n",
        "edge 0 a->b guard 1 sync (525:1 ch) assign 1\n",
        "edge 0 a->b guard (25 x 0) sync (525:0 ch) assign (40 x 1)\n",
        "edge 0 b->a guard 8 sync (525:1 ch) assign 7\n",
        "edge 0 a->b guard 1 sync <empty> assign 1\nedge 1 b->a guard 1 sync <empty> assign 2\n",
    };
    // Each case is copied so that its records pointer can refer to `expected`, whose buffer stays
    // valid only for this iteration's runCases call.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string expected = templ(edges[i]);
        Case c = cases[i];
        c.records = expected.c_str();
        runCases({c});
    }
}

// An edge naming an unknown location is refused with a message and consumes nothing: the guard,
// sync and update stay on the stack (three expressions) and the next accepted edge a->b takes
// them. The edge b->b after that finds nothing pending and gets the defaults.
TEST(SystemBuilderTemplates, RefusedEdgesLeaveTheirPartsPending) {
    Fixture f;
    f.run(GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), NUM(5), CALL(markGuard()),
          ID("ch"), CALL(buildSync(1)), NUM(6), CALL(markUpdate()), CALL(addEdge("a", "nowhere")),
          CALL(addEdge("nowhere", "b")));
    // Guard 5, the synchronisation and update 6 are all still pending after both refusals.
    EXPECT_EQ(f.builder.getExpressions().size(), 3u);
    f.run(CALL(addEdge("a", "b")), CALL(addEdge("b", "b")), ENDT);
    EXPECT_EQ(dump(f.system), templ("edge 0 a->b guard 5 sync (525:1 ch) assign 6\n"
                                    "edge 1 b->b guard 1 sync <empty> assign 1\n"));
    // The destination is checked first, so a->nowhere reports the destination and nowhere->b
    // reports the source.
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"No such location (destination)",
                                                      "No such location (source)"}));
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
}

// Stale marks: marked expressions that were consumed elsewhere or reshaped by later operators must
// not be read as edge labels.
TEST(SystemBuilderTemplates, StaleMarks) {
    Fixture f;
    f.run(GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"));
    // A guard label handed over for a location stays pending for the next
    // edge that marks no guard of its own.
    f.run(NUM(3), CALL(markGuard()), CALL(addLocation("c", false)), CALL(addEdge("a", "c")));
    // A mark whose expression was popped since counts as no mark: nothing
    // below the stack's bottom is read or removed.
    f.run(NUM(4), CALL(markGuard()), CALL(addLocation("d", true)), CALL(addEdge("c", "d")));
    // Both pending values are gone: 3 became the guard of a->c and 4 became the invariant of d
    // (see the dump), which leaves the guard mark of c->d pointing at nothing.
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
    // Stack 1,2,3 with the update mark on 3, then the synchronisation with the guard mark on it.
    // The three additions fold all four entries into one sum, so neither mark still designates an
    // expression and edge d->a falls back to defaults.
    f.run(NUM(1), NUM(2), NUM(3), CALL(markUpdate()), ID("ch"), CALL(buildSync(0)),
          CALL(markGuard()), CALL(applyBinary(EXPR_ADD)), CALL(applyBinary(EXPR_ADD)),
          CALL(applyBinary(EXPR_ADD)), CALL(addEdge("d", "a")));
    // The sum designated by none of the marks stays below.
    EXPECT_EQ(f.builder.getExpressions().size(), 1u);
    f.run(ENDT);
    // The added locations c and d take indices 2 and 3, after a and b.
    EXPECT_EQ(dump(f.system),
              HEAD + std::string("loc 2 c:location\nloc 3 d:location inv 4\n"
                                 "edge 0 a->c guard 3 sync <empty> assign 1\n"
                                 "edge 1 c->d guard 1 sync <empty> assign 1\n"
                                 "edge 2 d->a guard 1 sync <empty> assign 1\nend\n"));
    EXPECT_TRUE(f.messages().empty());
}

// Location marks and checks. A location keeps its first of committed or urgent and refuses the
// other in either order, and a variable name and an unknown name get the same "Location expected
// here" message.
TEST(SystemBuilderTemplates, LocationsAndTheirMarks) {
    const std::vector<Case> cases = {
        {"committed then urgent",
         {TEMPLATE("T"), CALL(markCommitted("a")), CALL(markUrgent("a")), CALL(markUrgent("b")),
          CALL(markCommitted("b")), ENDT},
         "template T()\nloc 0 a:committed location\nloc 1 b:urgent location\nend\n",
         {"States cannot be committed and urgent at the same time.",
          "States cannot be committed and urgent at the same time."},
         0,
         0},
        {"a variable is no location",
         {GLOBAL("int", "x"), TEMPLATE("T"), CALL(markCommitted("x")), CALL(markUrgent("nope")),
          CALL(setInitialLocation("x")), CALL(setInitialLocation("b")), ENDT},
         "var x:int[-32767,32767]\ntemplate T() init b\nloc 0 a:location\nloc 1 b:location\nend\n",
         {"Location expected here", "Location expected here", "Location expected here"},
         0,
         0},
        {"later initial location wins",
         {TEMPLATE("T"), CALL(setInitialLocation("a")), CALL(setInitialLocation("b")), ENDT},
         "template T() init b\nloc 0 a:location\nloc 1 b:location\nend\n",
         {},
         0,
         0},
        {"invariants",
         {GLOBAL("int", "x"), CALL(beginTemplate("T", 0)), ID("x"), NUM(5),
          CALL(applyBinary(EXPR_LESS)), CALL(addLocation("a", true)), CALL(addLocation("b", true)),
          ENDT},
         "var x:int[-32767,32767]\ntemplate T()\nloc 0 a:location inv (20 x 5)\n"
         "loc 1 b:location\nend\n",
         {},
         0,
         0},
        {"repeated location",
         {TEMPLATE("T"), CALL(addLocation("a", false)), ENDT},
         "template T()\nloc 0 a:location\nloc 1 b:location\nloc 2 a:location\nend\n",
         {"Duplicate definition of a"},
         0,
         0},
        {"location named like a parameter",
         {CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 0)), CALL(declareParameter("p", false, 0)),
          CALL(endParameterDeclaration()), CALL(beginTemplate("T", 1)),
          CALL(addLocation("p", false)), ENDT},
         "template T(p:int[-32767,32767])\nloc 0 p:location\nend\n",
         {"Duplicate definition of p"},
         0,
         0},
        {"location outside a template",
         {NUM(1), CALL(addLocation("a", true)), CALL(addLocation("b", false)),
          CALL(markCommitted("a"))},
         "",
         {"Location expected here"},
         0,
         0},
    };
    // In "repeated location" and "location named like a parameter" the duplicate location is still
    // recorded (index 2, or the parameter name) alongside the message. Outside any template the
    // three calls produce no records and a single message.
    runCases(cases);
}

// Template naming, nesting and scope. A clashing name still yields a template record, a null name
// is dumped as an empty name, and a nested begin is refused so that its location lands in the
// outer T.
TEST(SystemBuilderTemplates, TemplatesAndTheirScopes) {
    const std::vector<Case> cases = {
        {"name taken",
         {GLOBAL("int", "x"), CALL(beginTemplate("x", 0)), ENDT},
         "var x:int[-32767,32767]\ntemplate x()\nend\n",
         {"Identifier defined multiple times"},
         0,
         0},
        {"no name",
         {CALL(beginTemplate(nullptr, 0)), CALL(addLocation("a", false)),
          CALL(setInitialLocation("a")), CALL(addEdge("a", "a")), ENDT},
         "template () init a\nloc 0 a:location\nedge 0 a->a guard 1 sync <empty> assign 1\nend\n",
         {},
         0,
         0},
        {"nested template",
         {CALL(beginTemplate("T", 0)), CALL(beginTemplate("U", 0)), CALL(addLocation("a", false)),
          ENDT, ENDT},
         "template T()\nloc 0 a:location\nend\n",
         {"Templates cannot be nested"},
         0,
         0},
        {"local declarations",
         {CALL(beginTemplate("T", 0)), GLOBAL("int", "y"), CALL(addLocation("a", false)), ID("y"),
          CALL(markGuard()), CALL(addEdge("a", "a")), ENDT, ID("y"),
          CALL(addExpressionStatement())},
         "template T()\nvar y:int[-32767,32767]\nloc 0 a:location\n"
         "edge 0 a->a guard y sync <empty> assign 1\nend\n",
         {"Unknown identifier: y"},
         0,
         0},
        {"end without template", {ENDT, ENDT}, "", {}, 0, 0},
    };
    // In "local declarations", y resolves inside T as a guard but is unknown once the template has
    // ended. Extra ENDT calls with no open template produce neither records nor messages.
    runCases(cases);
}

TEST(SystemBuilderTemplates, InstantiationsBindParametersInOrder) {
    // Declares p and q as pending parameters that beginTemplate("T", 2) then takes in declaration
    // order; x is declared after the template ends.
    const Calls twoParameters = {CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 0)),
                                 CALL(declareParameter("p", false, 0)),
                                 CALL(endParameterDeclaration()),
                                 CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 0)),
                                 CALL(declareParameter("q", false, 0)),
                                 CALL(endParameterDeclaration()),
                                 CALL(beginTemplate("T", 2)),
                                 ENDT,
                                 GLOBAL("int", "x")};
    const std::string head = "var x:int[-32767,32767]\ntemplate T(p:int[-32767,32767];"
                             "q:int[-32767,32767])\nend\n";
    // `expressions` is the expected size of the expression stack after the case has run.
    struct Instantiation {
        const char* title;
        Calls calls;
        std::string records;
        std::vector<std::string> messages;
        std::size_t expressions;
    };
    // Arguments bind to p then q in stack order. Surplus arguments bind only as far as the
    // parameters go and leave one expression behind, and too few bind a prefix. When the name is
    // not a template or is unknown, no instance is recorded and the argument stays on the stack. A
    // count larger than the stack holds records a bare instance without any message. Some cases
    // never call beginInstantiation.
    const std::vector<Instantiation> cases = {
        {"exact",
         {CALL(beginInstantiation("P", "T")), NUM(1), NUM(2), CALL(endInstantiation("P", "T", 2))},
         head + "instance P of T p=1 q=2\n",
         {},
         0},
        {"too many",
         {NUM(9), CALL(beginInstantiation("P", "T")), NUM(1), NUM(2), NUM(3),
          CALL(endInstantiation("P", "T", 3))},
         head + "instance P of T p=1 q=2\n",
         {"Too many arguments"},
         1},
        {"too few",
         {CALL(beginInstantiation("P", "T")), NUM(1), CALL(endInstantiation("P", "T", 1))},
         head + "instance P of T p=1\n",
         {"Too few arguments"},
         0},
        {"not a template",
         {NUM(1), CALL(endInstantiation("P", "x", 1))},
         head,
         {"Not a template: x"},
         1},
        {"unknown", {NUM(1), CALL(endInstantiation("P", "U", 1))}, head, {"Unknown identifier"}, 1},
        {"arguments missing from the stack",
         {CALL(endInstantiation("P", "T", 2))},
         head + "instance P of T\n",
         {},
         0},
    };
    // Each case gets a fresh fixture and replays the shared prefix, so no state carries over
    // between cases. SCOPED_TRACE tags failures with the case title.
    for (const Instantiation& c : cases) {
        SCOPED_TRACE(c.title);
        Fixture f;
        for (const auto& call : twoParameters) {
            f.run(call);
        }
        for (const auto& call : c.calls) {
            f.run(call);
        }
        EXPECT_EQ(dump(f.system), c.records);
        EXPECT_EQ(f.messages(), c.messages);
        EXPECT_EQ(f.builder.getExpressions().size(), c.expressions);
    }
}

// System line: the instance P and the parameterless template U both become processes (U as an
// instance of itself). T is refused because it has a parameter, x is not a template and Q is
// unknown; the refusals report in call order.
TEST(SystemBuilderTemplates, SystemLine) {
    Fixture f;
    f.run(CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 0)), CALL(declareParameter("p", false, 0)),
          CALL(endParameterDeclaration()), CALL(beginTemplate("T", 1)), ENDT,
          CALL(beginTemplate("U", 0)), CALL(addLocation("l", false)), ENDT, GLOBAL("int", "x"),
          NUM(4), CALL(endInstantiation("P", "T", 1)));
    f.run(CALL(addSystemProcess("P")), CALL(addSystemProcess("U")), CALL(addSystemProcess("T")),
          CALL(addSystemProcess("x")), CALL(addSystemProcess("Q")), CALL(finishModel()));
    EXPECT_EQ(dump(f.system), "var x:int[-32767,32767]\ntemplate T(p:int[-32767,32767])\nend\n"
                              "template U()\nloc 0 l:location\nend\ninstance P of T p=4\n"
                              "process 0 P of T\nprocess 1 U of U\n");
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"Invalid use of parameterised template: T",
                                                      "Not a template: x", "No such template: Q"}));
    ASSERT_EQ(f.system.processes().size(), 2u);
    // P's process carries one mapping entry, matching its single binding p=4.
    EXPECT_EQ(f.system.processes().front().mapping.size(), 1u);
    // The process name now reaches the template's members.
    f.run(CALL(pushIdentifier("U")), CALL(applyMemberAccess("l")));
    EXPECT_EQ(tree(f.builder.getExpressions().back()), "(521:0 U)");
}

// Before and after update expressions each take the top of the stack. A second setAfterUpdate
// replaces 2 with 3, while the final setBeforeUpdate on an empty stack keeps x=1.
TEST(SystemBuilderTemplates, UpdateExpressionsAndPriorities) {
    Fixture f;
    f.run(GLOBAL("int", "x"), ID("x"), NUM(1), CALL(applyAssignment(EXPR_ASSIGN)),
          CALL(setBeforeUpdate()), NUM(2), CALL(setAfterUpdate()), NUM(3), CALL(setAfterUpdate()),
          CALL(setBeforeUpdate()));
    EXPECT_EQ(tree(f.system.beforeUpdate()), "(40 x 1)");
    EXPECT_EQ(tree(f.system.afterUpdate()), "3");
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
    // Each priority call is refused with its own message.
    f.run(CALL(startPriorityList("a")), CALL(addSamePriority("b")), CALL(addNextPriority("c")));
    EXPECT_EQ(f.messages(),
              (std::vector<std::string>{"Priority syntax disabled", "Priority syntax disabled",
                                        "Priority syntax disabled"}));
    // Properties are not supported and throw instead of reporting a message.
    EXPECT_THROW(f.builder.addProperty(EXPR_ALWAYS_GLOBALLY, 1), NotSupportedException);
    f.builder.handleQuit();
}

// A constant, a progress measure and a function declared inside a template are stored in that
// template's record; the constant's value also enters the system-wide constant valuation.
TEST(SystemBuilderTemplates, TemplateVariablesGoToTheTemplate) {
    Fixture f;
    f.run(CALL(beginTemplate("T", 0)), CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)), NUM(2),
          CALL(declareVariable("N", 0, true)), CALL(endVariableDeclaration()), ID("N"),
          CALL(declareProgressMeasure(false)), CALL(pushNamedType(TYPE_PREFIX_NONE, "void", 0)),
          CALL(beginFunction("f", 0)), CALL(endFunction()), ENDT);
    const TemplateRecord& t = f.system.templates().front();
    EXPECT_EQ(t.variables.size(), 1u);
    EXPECT_EQ(t.functions.size(), 1u);
    EXPECT_EQ(t.progress.size(), 1u);
    EXPECT_EQ(f.system.globalDeclarations().variables.size(), 1u); // t(0)
    EXPECT_EQ(f.system.constantValuation().size(), 1u);
    // Ending the template returns the builder's scope to the global frame.
    EXPECT_TRUE(f.builder.getScope() == f.system.globalDeclarations().frame);
    EXPECT_TRUE(f.messages().empty());
}

} // namespace
} // namespace ZELK
