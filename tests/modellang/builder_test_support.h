// Support for the tests of the expression and system builders: texts of
// trees, types, statements and whole systems with every kind, prefix and
// range spelled out, and a builder driven the way the grammar drives it.
#ifndef TESTS_MODELLANG_BUILDER_TEST_SUPPORT_H
#define TESTS_MODELLANG_BUILDER_TEST_SUPPORT_H

#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/statement.h"
#include "modellang/system_builder.h"
#include "modellang/system_visitor.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZELK::test {

// Texts of trees, types and statements with every kind, prefix and range
// spelled out, so that the records are compared as built.
inline std::string tree(const ExprNode& e) {
    // An empty node prints as a marker instead of being inspected, so missing operands show up in
    // the compared text.
    if (e.isEmpty()) {
        return "<empty>";
    }
    // Leaves: a constant prints its value, an identifier prints its symbol's name or "<null>" when
    // it has none, and deadlock prints a word. Every other kind falls through to the bracketed
    // form.
    switch (e.getKind()) {
    case EXPR_CONST:
        return std::to_string(e.getValue());
    case EXPR_IDENT:
        return e.getSymbol().isNull() ? "<null>" : e.getSymbol().getName();
    case EXPR_DEADLOCK:
        return "deadlock";
    default:
        break;
    }
    // Inner nodes print as "(K sub sub ...)", where K is the kind's number, so an addition of 2
    // and 3 prints as "(K 2 3)" with K the value of EXPR_ADD.
    std::string text = "(" + std::to_string(e.getKind());
    // These two kinds carry a value besides their operands. It is printed after a colon so nodes
    // that differ only in that value are told apart.
    if (e.getKind() == EXPR_MEMBER || e.getKind() == EXPR_SYNC) {
        text += ":" + std::to_string(e.getValue());
    }
    for (int i = 0; i < e.getSubCount(); ++i) {
        text += " " + tree(e.subExpression(i));
    }
    return text + ")";
}

// Declared ahead because frame text and type text call each other for fields and parameters.
inline std::string typeText(const TypeRef& t);

inline std::string frameText(const ScopeFrame& frame) {
    std::string text;
    // A null frame gives an empty string. Otherwise symbols are joined by ";" as name:type, for
    // example "x:int[0,9];y:array<2>(bool)".
    for (int i = 0; !frame.isNull() && i < frame.symbolCount(); ++i) {
        const SymbolRef s = frame.symbolAt(i);
        text += (i == 0 ? "" : ";") + s.getName() + ":" + typeText(s.getType());
    }
    return text;
}

inline std::string typeText(const TypeRef& t) {
    if (t.isNull()) {
        return "null";
    }
    std::string text;
    // Each prefix bit is tested on its own and written in this fixed order, so a type with several
    // prefixes gets several words, such as "const &int".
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
        // An int with an empty lower bound prints as plain "int". A bounded one prints both bounds
        // as trees, such as "int[0,5]".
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
        // The name at index i is used for BaseType{i}, so the table must follow the enum's order
        // and hold at least BASE_TYPE_COUNT names. A base that matches no index adds nothing.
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

// Declared ahead because blocks and statements recurse into each other.
inline std::string statementText(const Statement* s);

inline std::string blockText(const BlockStatement* b) {
    std::string text = "{";
    // Each child is printed after a space, so a block holding one empty statement prints "{ ; }".
    for (const auto& s : *b) {
        text += " " + statementText(s.get());
    }
    return text + " }";
}

inline std::string statementText(const Statement* s) {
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
    // Switch, case and default are passed to blockText, so they are block statements themselves.
    // They must be tested before the plain BlockStatement check, or they would print as bare
    // blocks.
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
        // The else part is printed only when there is one.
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
        // An empty value prints "return;" instead of "return <empty>;".
        return r->value.isEmpty() ? "return;" : "return " + tree(r->value) + ";";
    }
    // "?" marks any statement class not matched above.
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
        // A function without a body prints "<no body>". Its locals follow on the same line, in the
        // order the record lists them.
        text += "fun " + f.symbol.getName() + ":" + typeText(f.symbol.getType()) + " " +
                (f.body == nullptr ? "<no body>" : blockText(f.body.get()));
        for (const VariableRecord& local : f.locals) {
            text += " local " + local.symbol.getName() + ":" + typeText(local.symbol.getType());
        }
        text += "\n";
    }
    // Always returns true; the template's line is later closed by the "end" line that
    // leaveTemplate writes.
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
        // Both endpoints are dereferenced, so every edge in a dumped system needs src and dst set.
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

    // Collects one newline-terminated line per record, in visiting order.
    std::string text;
};

// A new Dump is made on each call, so repeated dumps do not pile up text.
inline std::string dump(TimedAutomataSystem& system) {
    Dump d;
    system.accept(d);
    return d.text;
}

// The collector's messages in the order they were entered.
inline std::vector<std::string> errorMessages(const ErrorCollector& errors) {
    std::vector<std::string> out;
    // Only errors are collected; warnings are not part of the compared list.
    for (const ErrorEntry& e : errors.errorList()) {
        out.push_back(e.message);
    }
    return out;
}

// One builder call as the grammar makes it: a TypeException is entered as an
// error and building goes on.
template <typename Builder, typename Call>
void runAsGrammar(Builder& builder, ErrorCollector& errors, const Call& call) {
    // Only TypeException is turned into an error. Any other exception leaves the call and fails
    // the running test.
    try {
        call(builder);
    } catch (const TypeException& e) {
        // The message is passed as the argument of "%s", so percent signs in it are not read as
        // format directives.
        errors.addError("%s", e.what());
    }
}

// A system builder on a new system with a collector, called as the grammar
// calls it.
struct Fixture {
    // The collector is attached before any call, so errors the builder enters itself and errors
    // from caught exceptions land in one list, in order.
    Fixture() { builder.setErrorCollector(&errors); }

    void run(const std::function<void(SystemBuilder&)>& call) {
        runAsGrammar(builder, errors, call);
    }
    template <typename... Calls>
    void run(const std::function<void(SystemBuilder&)>& first, const Calls&... rest) {
        // The fold runs the calls left to right, each under its own catch, so one throwing call
        // does not skip the calls after it.
        run(first);
        (run(rest), ...);
    }

    std::vector<std::string> messages() const { return errorMessages(errors); }

    // Members initialise in declaration order, and the builder takes the system's address, so
    // system must stay declared above builder.
    TimedAutomataSystem system;
    ErrorCollector errors;
    SystemBuilder builder{&system};
};

using Calls = std::vector<std::function<void(SystemBuilder&)>>;

// One builder call for a table of calls; it serves the expression builder
// and the system builder alike.
#define CALL(expr) [](auto& b) { b.expr; }

// One call sequence on a new system with what it must leave behind.
struct Case {
    // Used as the scoped trace, so each failure names its case.
    const char* title;
    Calls calls;
    const char* records;               // the dump of the system
    std::vector<std::string> messages; // errors, raised ones included
    std::size_t expressions;           // left on the expression stack
    std::size_t types;                 // left on the type stack
};

// Every case gets a new Fixture, so cases share no state. Its calls run in table order, and then
// the dump, the messages and both stack sizes are compared.
inline void runCases(const std::vector<Case>& cases) {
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

// The calls most sequences start from.
#define INT CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 0))
#define NUM(n) CALL(pushNumber(n))

} // namespace ZELK::test

#endif
