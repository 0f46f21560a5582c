// Call sequences of the system builder for templates, edges,
// instantiations and the system line: the records, the messages and the stacks.
#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/not_supported_exception.h"
#include "modellang/statement.h"
#include "modellang/system_builder.h"
#include "modellang/system_visitor.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZELK {
namespace {

// Texts of trees, types and statements with every kind, prefix and range
// spelled out, so that the records are compared as built.
std::string tree(const ExprNode& e) {
    if (e.isEmpty()) {
        return "<empty>";
    }
    switch (e.getKind()) {
    case EXPR_CONST:
        return std::to_string(e.getValue());
    case EXPR_IDENT:
        return e.getSymbol().isNull() ? "<null>" : e.getSymbol().getName();
    default:
        break;
    }
    std::string text = "(" + std::to_string(e.getKind());
    if (e.getKind() == EXPR_MEMBER || e.getKind() == EXPR_SYNC) {
        text += ":" + std::to_string(e.getValue());
    }
    for (int i = 0; i < e.getSubCount(); ++i) {
        text += " " + tree(e.subExpression(i));
    }
    return text + ")";
}

std::string typeText(const TypeRef& t);

std::string frameText(const ScopeFrame& frame) {
    std::string text;
    for (int i = 0; !frame.isNull() && i < frame.symbolCount(); ++i) {
        const SymbolRef s = frame.symbolAt(i);
        text += (i == 0 ? "" : ";") + s.getName() + ":" + typeText(s.getType());
    }
    return text;
}

std::string typeText(const TypeRef& t) {
    if (t.isNull()) {
        return "null";
    }
    std::string text;
    const std::pair<int, const char*> words[] = {
        {PREFIX_CONSTANT, "const "},      {PREFIX_META, "meta "},
        {PREFIX_URGENT, "urgent "},       {PREFIX_BROADCAST, "broadcast "},
        {PREFIX_COMMITTED, "committed "}, {PREFIX_REFERENCE, "&"}};
    for (const auto& [bit, word] : words) {
        if (t.hasAnyPrefix(bit)) {
            text += word;
        }
    }
    if (t.hasBase(BASE_INT)) {
        text += "int";
        const auto bounds = t.getRangeBounds();
        if (!bounds.first.isEmpty()) {
            text += "[" + tree(bounds.first) + "," + tree(bounds.second) + "]";
        }
    } else if (t.hasBase(BASE_ARRAY)) {
        text += "array<" + tree(t.getArraySize()) + ">(" + typeText(t.getSubType()) + ")";
    } else if (t.hasBase(BASE_RECORD)) {
        text += "struct{" + frameText(t.getRecordFields()) + "}";
    } else if (t.hasBase(BASE_FUNCTION)) {
        text += "fn(" + frameText(t.getParameters()) + ")->" + typeText(t.getReturnType());
    } else if (t.hasBase(BASE_TYPENAME)) {
        text += "typename(" + typeText(t.getSubType()) + ")";
    } else if (t.hasBase(BASE_TEMPLATE)) {
        text += "template(" + frameText(t.getParameters()) + ")";
    } else {
        static const char* const names[] = {
            "unknown", "void",     "clock",     "int",      "bool",  "location",
            "chan",    "template", "instance",  "function", "array", "record",
            "process", "typename", "invariant", "guard",    "diff",  "constraint"};
        for (int i = 0; i < BASE_TYPE_COUNT; ++i) {
            if (t.getBase() == TypeRef(BaseType{i})) {
                text += names[i];
            }
        }
    }
    return text;
}

std::string statementText(const Statement* s);

std::string blockText(const BlockStatement* b) {
    std::string text = "{";
    for (const auto& s : *b) {
        text += " " + statementText(s.get());
    }
    return text + " }";
}

std::string statementText(const Statement* s) {
    if (s == nullptr) {
        return "<null>";
    }
    if (dynamic_cast<const EmptyStatement*>(s)) {
        return ";";
    }
    if (auto e = dynamic_cast<const ExprStatement*>(s)) {
        return tree(e->expr) + ";";
    }
    if (auto f = dynamic_cast<const ForStatement*>(s)) {
        return "for(" + tree(f->init) + ";" + tree(f->cond) + ";" + tree(f->step) + ") " +
               statementText(f->body.get());
    }
    if (auto i = dynamic_cast<const IterationStatement*>(s)) {
        return "iter(" + i->symbol.getName() + ":" + typeText(i->symbol.getType()) + ") " +
               statementText(i->body.get());
    }
    if (auto w = dynamic_cast<const WhileStatement*>(s)) {
        return "while(" + tree(w->cond) + ") " + statementText(w->body.get());
    }
    if (auto d = dynamic_cast<const DoWhileStatement*>(s)) {
        return "do " + statementText(d->body.get()) + " while(" + tree(d->cond) + ")";
    }
    if (auto sw = dynamic_cast<const SwitchStatement*>(s)) {
        return "switch(" + tree(sw->cond) + ")" + blockText(sw);
    }
    if (auto c = dynamic_cast<const CaseStatement*>(s)) {
        return "case(" + tree(c->cond) + ")" + blockText(c);
    }
    if (auto df = dynamic_cast<const DefaultStatement*>(s)) {
        return "default" + blockText(df);
    }
    if (auto b = dynamic_cast<const BlockStatement*>(s)) {
        return blockText(b);
    }
    if (auto i = dynamic_cast<const IfStatement*>(s)) {
        std::string text = "if(" + tree(i->cond) + ") " + statementText(i->thenStatement.get());
        if (i->elseStatement != nullptr) {
            text += " else " + statementText(i->elseStatement.get());
        }
        return text;
    }
    if (dynamic_cast<const BreakStatement*>(s)) {
        return "break;";
    }
    if (dynamic_cast<const ContinueStatement*>(s)) {
        return "continue;";
    }
    if (auto r = dynamic_cast<const ReturnStatement*>(s)) {
        return r->value.isEmpty() ? "return;" : "return " + tree(r->value) + ";";
    }
    return "?";
}

// The whole system through its visitor, one line per record; the built-in
// clock t(0) is left out.
class Dump : public SystemVisitor {
  public:
    void visitVariable(VariableRecord& v) override {
        if (v.symbol.getName() == "t(0)") {
            return;
        }
        text += "var " + v.symbol.getName() + ":" + typeText(v.symbol.getType());
        if (!v.init.isEmpty()) {
            text += "=" + tree(v.init);
        }
        text += "\n";
    }
    void visitFunction(FunctionRecord& f) override {
        text += "fun " + f.symbol.getName() + ":" + typeText(f.symbol.getType()) + " " +
                (f.body == nullptr ? "<no body>" : blockText(f.body.get()));
        for (const VariableRecord& local : f.locals) {
            text += " local " + local.symbol.getName() + ":" + typeText(local.symbol.getType());
        }
        text += "\n";
    }
    bool enterTemplate(TemplateRecord& t) override {
        text += "template " + t.symbol.getName() + "(" + frameText(t.parameters) + ")";
        if (!t.init.isNull()) {
            text += " init " + t.init.getName();
        }
        text += "\n";
        return true;
    }
    void leaveTemplate(TemplateRecord&) override { text += "end\n"; }
    void visitLocation(LocationRecord& l) override {
        text += "loc " + std::to_string(l.number) + " " + l.symbol.getName() + ":" +
                typeText(l.symbol.getType());
        if (!l.invariant.isEmpty()) {
            text += " inv " + tree(l.invariant);
        }
        text += "\n";
    }
    void visitEdge(EdgeRecord& e) override {
        text += "edge " + std::to_string(e.number) + " " + e.src->symbol.getName() + "->" +
                e.dst->symbol.getName() + " guard " + tree(e.guard) + " sync " + tree(e.sync) +
                " assign " + tree(e.assign) + "\n";
    }
    void visitInstance(InstanceRecord& i) override {
        text += "instance " + i.symbol.getName() + " of " + i.templ->symbol.getName();
        for (const auto& [param, arg] : i.mapping) {
            text += " " + param.getName() + "=" + tree(arg);
        }
        text += "\n";
    }
    void visitProcess(ProcessRecord& p) override {
        text += "process " + std::to_string(p.number) + " " + p.symbol.getName() + " of " +
                p.templ->symbol.getName() + "\n";
    }

    std::string text;
};

std::string dump(TimedAutomataSystem& system) {
    Dump d;
    system.accept(d);
    return d.text;
}

// A builder on a new system with a collector, and the grammar's way of
// calling it: a TypeException is entered as an error and building goes on.
struct Fixture {
    Fixture() { builder.setErrorCollector(&errors); }

    void run(const std::function<void(SystemBuilder&)>& call) {
        try {
            call(builder);
        } catch (const TypeException& e) {
            errors.addError("%s", e.what());
        }
    }
    template <typename... Calls>
    void run(const std::function<void(SystemBuilder&)>& first, const Calls&... rest) {
        run(first);
        (run(rest), ...);
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const ErrorEntry& e : errors.errorList()) {
            out.push_back(e.message);
        }
        return out;
    }

    TimedAutomataSystem system;
    ErrorCollector errors;
    SystemBuilder builder{&system};
};

using Calls = std::vector<std::function<void(SystemBuilder&)>>;

#define CALL(expr) [](SystemBuilder& b) { b.expr; }

// One call sequence on a new system with what it must leave behind.
struct Case {
    const char* title;
    Calls calls;
    const char* records;               // the dump of the system
    std::vector<std::string> messages; // errors, raised ones included
    std::size_t expressions;           // left on the expression stack
    std::size_t types;                 // left on the type stack
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Fixture f;
        for (const auto& call : c.calls) {
            f.run(call);
        }
        EXPECT_EQ(dump(f.system), c.records);
        EXPECT_EQ(f.messages(), c.messages);
        EXPECT_EQ(f.builder.getExpressions().size(), c.expressions);
        EXPECT_EQ(f.builder.typeStackSize(), c.types);
    }
}

#define INT CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 0))
#define NUM(n) CALL(pushNumber(n))
#define ID(n) CALL(pushIdentifier(n))
#define GLOBAL(type, n)                                                                            \
    CALL(pushNamedType(TYPE_PREFIX_NONE, type, 0)), CALL(declareVariable(n, 0, false)),            \
        CALL(endVariableDeclaration())
#define TEMPLATE(n)                                                                                \
    CALL(beginTemplate(n, 0)), CALL(addLocation("a", false)), CALL(addLocation("b", false))
#define ENDT CALL(endTemplate())

const char* const HEAD = "var x:int[-32767,32767]\nvar ch:chan\ntemplate T()\n"
                         "loc 0 a:location\nloc 1 b:location\n";

std::string templ(const std::string& edges) {
    return HEAD + edges + "end\n";
}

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
    const std::vector<std::string> edges = {
        "edge 0 a->b guard 1 sync <empty> assign 1\n",
        "edge 0 a->b guard 1 sync (525:1 ch) assign 1\n",
        "edge 0 a->b guard (25 x 0) sync (525:0 ch) assign (40 x 1)\n",
        "edge 0 b->a guard 8 sync (525:1 ch) assign 7\n",
        "edge 0 a->b guard 1 sync <empty> assign 1\nedge 1 b->a guard 1 sync <empty> assign 2\n",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string expected = templ(edges[i]);
        Case c = cases[i];
        c.records = expected.c_str();
        runCases({c});
    }
}

TEST(SystemBuilderTemplates, RefusedEdgesLeaveTheirPartsPending) {
    Fixture f;
    f.run(GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"), NUM(5), CALL(markGuard()),
          ID("ch"), CALL(buildSync(1)), NUM(6), CALL(markUpdate()), CALL(addEdge("a", "nowhere")),
          CALL(addEdge("nowhere", "b")));
    EXPECT_EQ(f.builder.getExpressions().size(), 3u);
    f.run(CALL(addEdge("a", "b")), CALL(addEdge("b", "b")), ENDT);
    EXPECT_EQ(dump(f.system), templ("edge 0 a->b guard 5 sync (525:1 ch) assign 6\n"
                                    "edge 1 b->b guard 1 sync <empty> assign 1\n"));
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"No such location (destination)",
                                                      "No such location (source)"}));
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
}

TEST(SystemBuilderTemplates, StaleMarks) {
    Fixture f;
    f.run(GLOBAL("int", "x"), GLOBAL("chan", "ch"), TEMPLATE("T"));
    // A guard label handed over for a location stays pending for the next
    // edge that marks no guard of its own.
    f.run(NUM(3), CALL(markGuard()), CALL(addLocation("c", false)), CALL(addEdge("a", "c")));
    // A mark whose expression was popped since counts as no mark: nothing
    // below the stack's bottom is read or removed.
    f.run(NUM(4), CALL(markGuard()), CALL(addLocation("d", true)), CALL(addEdge("c", "d")));
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
    f.run(NUM(1), NUM(2), NUM(3), CALL(markUpdate()), ID("ch"), CALL(buildSync(0)),
          CALL(markGuard()), CALL(applyBinary(EXPR_ADD)), CALL(applyBinary(EXPR_ADD)),
          CALL(applyBinary(EXPR_ADD)), CALL(addEdge("d", "a")));
    // The sum designated by none of the marks stays below.
    EXPECT_EQ(f.builder.getExpressions().size(), 1u);
    f.run(ENDT);
    EXPECT_EQ(dump(f.system),
              HEAD + std::string("loc 2 c:location\nloc 3 d:location inv 4\n"
                                 "edge 0 a->c guard 3 sync <empty> assign 1\n"
                                 "edge 1 c->d guard 1 sync <empty> assign 1\n"
                                 "edge 2 d->a guard 1 sync <empty> assign 1\nend\n"));
    EXPECT_TRUE(f.messages().empty());
}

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
    runCases(cases);
}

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
    runCases(cases);
}

TEST(SystemBuilderTemplates, InstantiationsBindParametersInOrder) {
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
    struct Instantiation {
        const char* title;
        Calls calls;
        std::string records;
        std::vector<std::string> messages;
        std::size_t expressions;
    };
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
    EXPECT_EQ(f.system.processes().front().mapping.size(), 1u);
    // The process name now reaches the template's members.
    f.run(CALL(pushIdentifier("U")), CALL(applyMemberAccess("l")));
    EXPECT_EQ(tree(f.builder.getExpressions().back()), "(521:0 U)");
}

TEST(SystemBuilderTemplates, UpdateExpressionsAndPriorities) {
    Fixture f;
    f.run(GLOBAL("int", "x"), ID("x"), NUM(1), CALL(applyAssignment(EXPR_ASSIGN)),
          CALL(setBeforeUpdate()), NUM(2), CALL(setAfterUpdate()), NUM(3), CALL(setAfterUpdate()),
          CALL(setBeforeUpdate()));
    EXPECT_EQ(tree(f.system.beforeUpdate()), "(40 x 1)");
    EXPECT_EQ(tree(f.system.afterUpdate()), "3");
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
    f.run(CALL(startPriorityList("a")), CALL(addSamePriority("b")), CALL(addNextPriority("c")));
    EXPECT_EQ(f.messages(),
              (std::vector<std::string>{"Priority syntax disabled", "Priority syntax disabled",
                                        "Priority syntax disabled"}));
    EXPECT_THROW(f.builder.addProperty(EXPR_ALWAYS_GLOBALLY, 1), NotSupportedException);
    f.builder.handleQuit();
}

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
    EXPECT_TRUE(f.builder.getScope() == f.system.globalDeclarations().frame);
    EXPECT_TRUE(f.messages().empty());
}

} // namespace
} // namespace ZELK
