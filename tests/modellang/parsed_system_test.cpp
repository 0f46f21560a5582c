/*
 * Tests how a TimedAutomataSystem records declarations: the built-in symbols of a new system,
 * variables and constants with the constant valuation, templates with their locations and edges,
 * instances and processes from the system line, and the order in which accept drives a
 * SystemVisitor. Most checks compare the record returned by a define call with the user data of
 * its symbol and with what the frames resolve. Failures are checked through the message text of
 * the TypeException thrown. Records are held through pointers across later definitions, so the
 * tests also rely on those addresses staying valid.
 */
#include "mlcore_helpers.h"

#include "modellang/exceptions.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mlcore;

namespace {

// Runs the action and returns the message of the TypeException it throws, or a fixed marker if
// nothing is thrown, so a test compares one string whether or not the call fails; other exception
// types pass through uncaught.
std::string thrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const TypeException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(ParsedSystem, NewSystemHoldsTheBuiltInSymbols) {
    TimedAutomataSystem system;
    const ScopeFrame& global = system.globalDeclarations().frame;
    // The five type names come first, each a typename symbol over its base type, and the clock
    // t(0) comes last as the single variable of the global declarations.
    const char* names[] = {"bool", "int", "chan", "clock", "void", "t(0)"};
    const BaseType bases[] = {BASE_BOOL, BASE_INT, BASE_CHANNEL, BASE_CLOCK, BASE_VOID};
    ASSERT_EQ(global.symbolCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(global.symbolAt(i).getName(), names[i]);
    for (int i = 0; i < 5; ++i) {
        TypeRef type = global.symbolAt(i).getType();
        EXPECT_TRUE(type.hasBase(BASE_TYPENAME));
        EXPECT_TRUE(type.getSubType() == TypeRef(bases[i]));
        EXPECT_EQ(global.symbolAt(i).getUserData(), nullptr);
    }
    ASSERT_EQ(system.globalDeclarations().variables.size(), 1u);
    const VariableRecord& clock = system.globalDeclarations().variables.front();
    EXPECT_EQ(clock.symbol.getName(), "t(0)");
    EXPECT_TRUE(clock.symbol.getType() == TypeRef(BASE_CLOCK));
    EXPECT_TRUE(clock.init.isEmpty());
    // The clock symbol's user data points back at its own variable record; the same back link is
    // checked later for templates, locations and processes.
    EXPECT_EQ(clock.symbol.getUserData(), &clock);
    EXPECT_TRUE(system.constantValuation().empty());
    EXPECT_TRUE(system.beforeUpdate().isEmpty());
    EXPECT_TRUE(system.afterUpdate().isEmpty());
    system.assignBeforeUpdate(num(1));
    EXPECT_EQ(system.beforeUpdate().getValue(), 1);
}

TEST(ParsedSystem, VariablesConstantsAndDuplicates) {
    TimedAutomataSystem system;
    declarations_t& globals = system.globalDeclarations();
    TypeRef constant = TypeRef(BASE_INT).withPrefix(true, PREFIX_CONSTANT);
    // A constant with an initialiser is entered both in the constant symbols and in the valuation,
    // keyed by its symbol, with the initialiser (3 here) as its value.
    VariableRecord* n = system.defineVariable(globals, constant, "N", num(3));
    EXPECT_EQ(n->init.getValue(), 3);
    EXPECT_EQ(system.constantSymbols().count(n->symbol), 1u);
    EXPECT_EQ(system.constantValuation().at(n->symbol).getValue(), 3);

    // Redefining N still appends a record with a new symbol before throwing; that duplicate keeps
    // no initialiser and is entered neither as a constant nor in the valuation.
    EXPECT_EQ(thrownText([&] { system.defineVariable(globals, constant, "N", num(4)); }),
              "Duplicate definition of identifier N");
    const VariableRecord& duplicate = globals.variables.back();
    EXPECT_TRUE(duplicate.init.isEmpty());
    EXPECT_EQ(system.constantSymbols().count(duplicate.symbol), 0u);
    EXPECT_EQ(system.constantValuation().count(duplicate.symbol), 0u);
    SymbolRef found;
    ASSERT_TRUE(globals.frame.resolve("N", found));
    EXPECT_TRUE(found == duplicate.symbol); // the newer definition wins

    TemplateRecord* templ = system.defineTemplate("P", ScopeFrame::createRoot());
    // A template-level constant is entered in the same system-wide valuation as a global one.
    VariableRecord* local = system.defineVariable(*templ, constant, "K", num(5));
    EXPECT_EQ(system.constantValuation().count(local->symbol), 1u);
    FunctionRecord* function = nullptr;
    templ->defineFunction(TypeRef::makeFunction(ScopeFrame::createRoot(), BASE_VOID), "f",
                          function);
    ScopeFrame block = ScopeFrame::createChild(templ->frame);
    // A constant local to a function body is not entered in the valuation; its record goes to the
    // function's locals and its name to the given block frame.
    VariableRecord* inFunction =
        system.defineLocalVariable(*function, block, constant, "L", num(6));
    EXPECT_EQ(system.constantValuation().count(inFunction->symbol), 0u);
    EXPECT_EQ(function->locals.size(), 1u);
    EXPECT_EQ(block.indexOf("L"), 0);
    // The duplicate local also leaves a record behind before throwing, which is why locals grows
    // to two.
    EXPECT_EQ(
        thrownText([&] { system.defineLocalVariable(*function, block, BASE_INT, "L", num(1)); }),
        "Duplicate definition of identifier L");
    EXPECT_EQ(function->locals.size(), 2u);

    // A progress measure keeps the empty guard and the measure exactly as given.
    ProgressRecord* progress = system.defineProgressMeasure(globals, ExprNode(), num(2));
    EXPECT_TRUE(progress->guard.isEmpty());
    EXPECT_EQ(progress->measure.getValue(), 2);
}

TEST(ParsedSystem, LocationsShareTheTemplateScope) {
    TimedAutomataSystem system;
    ScopeFrame parameters = ScopeFrame::createRoot();
    // The template's frame holds these parameters (p at index 0) and has the global frame as its
    // parent.
    parameters.addSymbol("p", BASE_INT);
    TemplateRecord* templ = system.defineTemplate("T", parameters);
    EXPECT_TRUE(templ->symbol.getType().hasBase(BASE_TEMPLATE));
    EXPECT_EQ(templ->symbol.getUserData(), templ);
    EXPECT_TRUE(templ->frame.getParent() == system.globalDeclarations().frame);
    EXPECT_EQ(templ->frame.indexOf("p"), 0);

    LocationRecord* a = templ->defineLocation("a", ExprNode());
    EXPECT_EQ(a->number, 0);
    EXPECT_TRUE(a->symbol.getType().hasBase(BASE_LOCATION));
    EXPECT_EQ(a->symbol.getUserData(), a);
    // A duplicate location name throws only after the location is appended with the next number
    // and the given invariant, so numbering keeps counting: the clash with p takes number 2 and
    // the clash with v takes number 3.
    EXPECT_EQ(thrownText([&] { templ->defineLocation("a", num(1)); }), "Duplicate definition of a");
    EXPECT_EQ(templ->locations.size(), 2u);
    EXPECT_EQ(templ->locations.back().number, 1);
    EXPECT_EQ(templ->locations.back().invariant.getValue(), 1);
    EXPECT_EQ(thrownText([&] { templ->defineLocation("p", ExprNode()); }),
              "Duplicate definition of p");
    // Template variables share the frame with locations, so a location cannot reuse the name v.
    system.defineVariable(*templ, BASE_INT, "v", ExprNode());
    EXPECT_EQ(thrownText([&] { templ->defineLocation("v", ExprNode()); }),
              "Duplicate definition of v");
    EXPECT_EQ(templ->locations.back().number, 3);
}

TEST(ParsedSystem, NumberingAndStableAddresses) {
    TimedAutomataSystem system;
    std::vector<TemplateRecord*> templates;
    for (const char* name : {"A", "B"}) {
        TemplateRecord* templ = system.defineTemplate(name, ScopeFrame::createRoot());
        templates.push_back(templ);
        LocationRecord* first = templ->defineLocation("l0", ExprNode());
        // Two hundred locations are added after first; the check below expects first to stay at
        // the same address with its symbol's user data still pointing at it.
        for (int i = 1; i < 200; ++i)
            templ->defineLocation("l" + std::to_string(i), ExprNode());
        for (int i = 0; i < 3; ++i) {
            // Edge numbers count from 0 within each template, and src and dst point at the
            // location records behind the given symbols.
            EdgeRecord* edge = templ->defineEdge(first->symbol, templ->locations.back().symbol);
            EXPECT_EQ(edge->number, i);
            EXPECT_EQ(edge->src, first);
            EXPECT_EQ(edge->dst, &templ->locations.back());
            EXPECT_TRUE(edge->guard.isEmpty() && edge->assign.isEmpty() && edge->sync.isEmpty());
        }
        EXPECT_EQ(first->symbol.getUserData(), first); // still where it was put
    }
    EXPECT_EQ(templates[0]->number, 0);
    EXPECT_EQ(templates[1]->number, 1);
    int expected = 0;
    // Location numbers restart at 0 in each template and follow definition order.
    for (const LocationRecord& location : templates[1]->locations)
        EXPECT_EQ(location.number, expected++);
}

TEST(ParsedSystem, SystemLine) {
    TimedAutomataSystem system;
    ScopeFrame parameters = ScopeFrame::createRoot();
    SymbolRef p = parameters.addSymbol("p", BASE_INT);
    TemplateRecord* withParameters = system.defineTemplate("T", parameters);
    TemplateRecord* plain = system.defineTemplate("U", ScopeFrame::createRoot());
    InstanceRecord* instance = system.defineInstance("I", withParameters);
    instance->mapping[p] = num(4);
    EXPECT_TRUE(instance->symbol.getType().hasBase(BASE_INSTANCE));
    VariableRecord* variable =
        system.defineVariable(system.globalDeclarations(), BASE_INT, "v", ExprNode());

    SymbolRef name = instance->symbol;
    ProcessRecord* first = system.defineProcess(name);
    EXPECT_EQ(first->number, 0);
    EXPECT_EQ(first->templ, withParameters);
    EXPECT_EQ(first->mapping.at(p).getValue(), 4);
    EXPECT_TRUE(name == first->symbol);
    EXPECT_TRUE(name.getType().hasBase(BASE_PROCESS));
    EXPECT_TRUE(name.getType().getScope() == withParameters->frame);
    EXPECT_EQ(name.getUserData(), first);
    SymbolRef resolved;
    ASSERT_TRUE(system.globalDeclarations().frame.resolve("I", resolved));
    EXPECT_TRUE(resolved == first->symbol);

    SymbolRef plainName = plain->symbol;
    // A template without parameters can be used as a process directly, with an empty mapping.
    ProcessRecord* second = system.defineProcess(plainName);
    EXPECT_EQ(second->number, 1);
    EXPECT_TRUE(second->mapping.empty());

    SymbolRef parameterised = withParameters->symbol;
    // A parameterised template used directly and a non-template symbol both throw and add no
    // process; the variable's symbol still equals its record's symbol afterwards.
    EXPECT_EQ(thrownText([&] { system.defineProcess(parameterised); }),
              "Invalid use of parameterised template: T");
    SymbolRef notTemplate = variable->symbol;
    EXPECT_EQ(thrownText([&] { system.defineProcess(notTemplate); }), "Not a template: v");
    EXPECT_EQ(system.processes().size(), 2u);
    EXPECT_TRUE(notTemplate == variable->symbol);
}

// Records every call of the visitor as a line.
class RecordingVisitor : public SystemVisitor {
  public:
    void enterSystem(TimedAutomataSystem&) override { log.push_back("enterSystem"); }
    void leaveSystem(TimedAutomataSystem&) override { log.push_back("leaveSystem"); }
    void visitVariable(VariableRecord& r) override {
        log.push_back("variable " + r.symbol.getName());
    }
    // Returning false for the skipped name makes accept pass over that template's contents, and
    // the expected log in VisitorOrder shows that leaveTemplate is then not called for it either.
    bool enterTemplate(TemplateRecord& r) override {
        log.push_back("enter " + r.symbol.getName());
        return r.symbol.getName() != skipped;
    }
    void leaveTemplate(TemplateRecord& r) override { log.push_back("leave " + r.symbol.getName()); }
    void visitLocation(LocationRecord& r) override {
        log.push_back("location " + r.symbol.getName());
    }
    void visitEdge(EdgeRecord& r) override { log.push_back("edge " + std::to_string(r.number)); }
    void visitInstance(InstanceRecord& r) override {
        log.push_back("instance " + r.symbol.getName());
    }
    void visitProcess(ProcessRecord& r) override { log.push_back("process " + r.symbol.getName()); }
    void visitFunction(FunctionRecord& r) override {
        log.push_back("function " + r.symbol.getName());
    }

    // Name of the template whose enterTemplate returns false.
    std::string skipped;
    std::vector<std::string> log;
};

TEST(ParsedSystem, VisitorOrder) {
    TimedAutomataSystem system;
    TypeRef functionType = TypeRef::makeFunction(ScopeFrame::createRoot(), BASE_VOID);
    FunctionRecord* function = nullptr;
    system.globalDeclarations().defineFunction(functionType, "g", function);
    system.defineVariable(system.globalDeclarations(), BASE_INT, "x", ExprNode());
    system.defineProgressMeasure(system.globalDeclarations(), ExprNode(), num(1));
    for (const char* name : {"A", "B", "C"}) {
        TemplateRecord* templ = system.defineTemplate(name, ScopeFrame::createRoot());
        LocationRecord* l = templ->defineLocation(std::string("l") + name, ExprNode());
        templ->defineEdge(l->symbol, l->symbol);
        templ->defineFunction(functionType, std::string("f") + name, function);
        system.defineVariable(*templ, BASE_BOOL, std::string("v") + name, ExprNode());
        // Each local goes to the function just defined for this template, under a fresh root
        // frame.
        system.defineLocalVariable(*function, ScopeFrame::createRoot(), BASE_INT, "local",
                                   ExprNode());
    }
    TemplateRecord& c = system.templates().back();
    system.defineInstance("I", &c);
    SymbolRef name = c.symbol;
    system.defineProcess(name);

    RecordingVisitor visitor;
    visitor.skipped = "B";
    system.accept(visitor);
    // System variables (the built-in clock first) and global functions come before the templates;
    // each entered template logs its variables, functions, locations and edges between enter and
    // leave. B is entered, but nothing inside it is logged and neither is its leave. Instances and
    // processes come last, while the progress measure and the function locals produce no line.
    std::vector<std::string> expected = {
        "enterSystem", "variable t(0)", "variable x",  "function g",  "enter A",
        "variable vA", "function fA",   "location lA", "edge 0",      "leave A",
        "enter B",     "enter C",       "variable vC", "function fC", "location lC",
        "edge 0",      "leave C",       "instance I",  "process C",   "leaveSystem"};
    EXPECT_EQ(visitor.log, expected);

    SystemVisitor defaults; // every default does nothing and enters every template
    system.accept(defaults);
    EXPECT_TRUE(defaults.enterTemplate(c));
}

} // namespace
