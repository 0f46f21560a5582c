// Call sequences of the system builder for functions and statements: the
// records they leave in the parsed system, the messages and the stacks.
#include "builder_test_support.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/statement.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELK {
namespace {

using namespace test;

// CALL wraps one builder call into a callable that takes the builder, the form the random driver
// also stores in std::function. VOID pushes the named type void with no range expressions; BEGIN
// places it before beginFunction as the return type.
#define VOID CALL(pushNamedType(TYPE_PREFIX_NONE, "void", 0))
#define ID(n) CALL(pushIdentifier(n))
#define STMT CALL(addExpressionStatement())
#define ASSIGN CALL(applyAssignment(EXPR_ASSIGN))
// GLOBAL pushes int before declareVariable because the declaration takes the type pushed before
// it. The name gets no dimensions and no initialiser. endVariableDeclaration closes the group, so
// the next call starts clean.
#define GLOBAL(n) INT, CALL(declareVariable(n, 0, false)), CALL(endVariableDeclaration())
// BEGIN always passes 0 as the second argument. The parameters a function gets come from the
// declareParameter calls made before it, as FunctionBodySeesItsParametersFirst shows.
#define BEGIN(n) VOID, CALL(beginFunction(n, 0))
#define ENDF CALL(endFunction())

// x = n; as a statement
#define SET(n) ID("x"), NUM(n), ASSIGN, STMT

// Each case pairs a call sequence with the records it must leave and the builder messages it must
// produce. Refused constructs still leave their records: a recursive call, a duplicate f and a
// clock local all show in the dump next to their messages. In the last case, y is out of scope
// after endBlock, so its use is recorded as 0 with an unknown-identifier message, while y stays
// among the function's locals in the dump.
TEST(SystemBuilderFunctions, FunctionsAndTheirBodies) {
    // The three parts of a for are pushed before beginFor, while a while's condition follows
    // beginWhile and a do-while's condition follows its body. endIf(true) closes the innermost
    // open if, so the else goes to the inner one. With no statement after beginElse, endIf(true)
    // still takes two statements from the block: the x = 1 made before the if becomes the
    // then-part and x = 2 the else-part. A switch takes its subject before beginSwitch and each
    // case label before beginCase.
    const std::vector<Case> cases = {
        {"int f(int x) { return x + 1; }",
         {INT, CALL(declareParameter("x", false, 0)), CALL(endParameterDeclaration()), INT,
          CALL(beginFunction("f", 1)), ID("x"), NUM(1), CALL(applyBinary(EXPR_ADD)),
          CALL(addReturn(true)), ENDF},
         "fun f:fn(x:int[-32767,32767])->int { return (0 x 1); }\n",
         {},
         0,
         0},
        {"void g() { }", {BEGIN("g"), ENDF}, "fun g:fn()->void { }\n", {}, 0, 0},
        {"recursion",
         {BEGIN("f"), CALL(beginCall("f")), CALL(endCall(0)), STMT, ENDF},
         "fun f:fn()->void { (527 f); }\n",
         {"recursion is not allowed"},
         0,
         0},
        {"call of an earlier function",
         {BEGIN("f"), ENDF, BEGIN("g"), CALL(beginCall("f")), CALL(endCall(0)), STMT, ENDF},
         "fun f:fn()->void { }\nfun g:fn()->void { (527 f); }\n",
         {},
         0,
         0},
        {"duplicate",
         {BEGIN("f"), ENDF, BEGIN("f"), CALL(addReturn(false)), ENDF},
         "fun f:fn()->void { }\nfun f:fn()->void { return; }\n",
         {"Duplicate definition"},
         0,
         0},
        {"locals",
         {BEGIN("f"), INT, CALL(declareVariable("y", 0, false)), CALL(endVariableDeclaration()),
          CALL(pushNamedType(TYPE_PREFIX_NONE, "clock", 0)), CALL(declareVariable("c", 0, false)),
          CALL(endVariableDeclaration()), ENDF},
         "fun f:fn()->void { } local y:int[-32767,32767] local c:clock\n",
         {"Clock declarations are not allowed inside functions"},
         0,
         0},
        {"statements",
         {GLOBAL("x"),
          BEGIN("f"),
          CALL(addEmptyStatement()),
          ID("x"),
          NUM(0),
          ASSIGN,
          NUM(1),
          NUM(2),
          CALL(beginFor()),
          SET(3),
          CALL(endFor()),
          CALL(beginWhile()),
          NUM(1),
          SET(4),
          CALL(endWhile()),
          CALL(beginDoWhile()),
          CALL(beginBlock()),
          SET(5),
          CALL(endBlock()),
          NUM(0),
          CALL(endDoWhile()),
          CALL(addReturn(false)),
          ENDF},
         "var x:int[-32767,32767]\n"
         "fun f:fn()->void { ; for((40 x 0);1;2) (40 x 3); while(1) (40 x 4); "
         "do { (40 x 5); } while(0) return; }\n",
         {},
         0,
         0},
        {"if and else",
         {GLOBAL("x"), BEGIN("f"), CALL(beginIf()), NUM(1), SET(1), CALL(beginElse()), SET(2),
          CALL(endIf(true)), CALL(beginIf()), NUM(2), SET(3), CALL(endIf(false)), ENDF},
         "var x:int[-32767,32767]\n"
         "fun f:fn()->void { if(1) (40 x 1); else (40 x 2); if(2) (40 x 3); }\n",
         {},
         0,
         0},
        {"else goes to the inner if",
         {GLOBAL("x"), BEGIN("f"), CALL(beginIf()), NUM(1), CALL(beginIf()), NUM(2), SET(1),
          CALL(beginElse()), SET(2), CALL(endIf(true)), CALL(endIf(false)), ENDF},
         "var x:int[-32767,32767]\n"
         "fun f:fn()->void { if(1) if(2) (40 x 1); else (40 x 2); }\n",
         {},
         0,
         0},
        {"else part never read",
         {GLOBAL("x"), BEGIN("f"), SET(1), CALL(beginIf()), NUM(1), SET(2), CALL(beginElse()),
          CALL(endIf(true)), ENDF},
         "var x:int[-32767,32767]\n"
         "fun f:fn()->void { if(1) (40 x 1); else (40 x 2); }\n",
         {},
         0,
         0},
        {"switch",
         {GLOBAL("x"), BEGIN("f"), ID("x"), CALL(beginSwitch()), NUM(1), CALL(beginCase()), SET(1),
          CALL(addBreak()), CALL(endCase()), CALL(beginDefault()), CALL(addContinue()),
          CALL(endDefault()), CALL(endSwitch()), ENDF},
         "var x:int[-32767,32767]\n"
         "fun f:fn()->void { switch(x){ case(1){ (40 x 1); break; } default{ continue; } } }\n",
         {},
         0,
         0},
        {"block declarations",
         {BEGIN("f"), CALL(beginBlock()), INT, CALL(declareVariable("y", 0, false)),
          CALL(endVariableDeclaration()), ID("y"), STMT, CALL(endBlock()), ENDF},
         "fun f:fn()->void { { y; } } local y:int[-32767,32767]\n",
         {},
         0,
         0},
        {"block scope ends with the block",
         {BEGIN("f"), CALL(beginBlock()), INT, CALL(declareVariable("y", 0, false)),
          CALL(endVariableDeclaration()), CALL(endBlock()), ID("y"), STMT, ENDF},
         "fun f:fn()->void { { } 0; } local y:int[-32767,32767]\n",
         {"Unknown identifier: y"},
         0,
         0},
    };
    runCases(cases);
}

// iterationStart takes the type pushed before it and declares the iterator, which then shows among
// the function's locals. Only ranged integer types pass. A refused bool iterator still leaves its
// iter record. A void one is dropped from the record, with both messages, while its body statement
// stays in the function.
TEST(SystemBuilderFunctions, Iterations) {
    // Over void, with a global i already declared, there is only the declaration message; the
    // record shows an iteration over the global i and adds no local. iterationEnd closes a block
    // left open in its body. With no statement given, the body prints as <null>. An if ended in
    // between takes the iteration as its then-part, so the break after it belongs to the function.
    // An iterationEnd with no start changes nothing and reports nothing.
    const std::vector<Case> cases = {
        {"int",
         {GLOBAL("x"), BEGIN("f"), INT, CALL(iterationStart("i")), ID("x"), ID("i"), ASSIGN, STMT,
          CALL(iterationEnd("i")), ENDF},
         "var x:int[-32767,32767]\n"
         "fun f:fn()->void { iter(i:int[-32767,32767]) (40 x i); } local i:int[-32767,32767]\n",
         {},
         0,
         0},
        {"ranged int",
         {BEGIN("f"), NUM(0), NUM(4), CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 2)),
          CALL(iterationStart("i")), CALL(addEmptyStatement()), CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { iter(i:int[0,4]) ; } local i:int[0,4]\n",
         {},
         0,
         0},
        {"bool",
         {BEGIN("f"), CALL(pushNamedType(TYPE_PREFIX_NONE, "bool", 0)), CALL(iterationStart("i")),
          CALL(addEmptyStatement()), CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { iter(i:bool) ; } local i:bool\n",
         {"Iterator is limited to integer types with a specified range."},
         0,
         0},
        {"void",
         {BEGIN("f"), VOID, CALL(iterationStart("i")), CALL(addEmptyStatement()),
          CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { ; }\n",
         {"Cannot declare variable of this type",
          "Iterator is limited to integer types with a specified range."},
         0,
         0},
        {"void over an outer name",
         {GLOBAL("i"), BEGIN("f"), VOID, CALL(iterationStart("i")), CALL(addEmptyStatement()),
          CALL(iterationEnd("i")), ENDF},
         "var i:int[-32767,32767]\nfun f:fn()->void { iter(i:int[-32767,32767]) ; }\n",
         {"Cannot declare variable of this type"},
         0,
         0},
        {"two in one block",
         {BEGIN("f"), INT, CALL(iterationStart("i")), CALL(addBreak()), CALL(iterationEnd("i")),
          CALL(addEmptyStatement()), INT, CALL(iterationStart("j")), CALL(addContinue()),
          CALL(iterationEnd("j")), ENDF},
         "fun f:fn()->void { iter(i:int[-32767,32767]) break; ; "
         "iter(j:int[-32767,32767]) continue; } local i:int[-32767,32767] "
         "local j:int[-32767,32767]\n",
         {},
         0,
         0},
        {"nested",
         {BEGIN("f"), INT, CALL(iterationStart("i")), INT, CALL(iterationStart("j")), ID("i"),
          ID("j"), CALL(applyBinary(EXPR_ADD)), STMT, CALL(iterationEnd("j")),
          CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { iter(i:int[-32767,32767]) iter(j:int[-32767,32767]) (0 i j); } "
         "local i:int[-32767,32767] local j:int[-32767,32767]\n",
         {},
         0,
         0},
        {"block body",
         {BEGIN("f"), INT, CALL(iterationStart("i")), CALL(beginBlock()), CALL(addBreak()),
          CALL(endBlock()), CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { iter(i:int[-32767,32767]) { break; } } local i:int[-32767,32767]\n",
         {},
         0,
         0},
        // Error recovery can leave the body's block open or deliver no body at all.
        {"body block never closed",
         {BEGIN("f"), INT, CALL(iterationStart("i")), CALL(beginBlock()), CALL(addBreak()),
          CALL(iterationEnd("i")), CALL(addContinue()), ENDF},
         "fun f:fn()->void { iter(i:int[-32767,32767]) { break; } continue; } "
         "local i:int[-32767,32767]\n",
         {},
         0,
         0},
        {"no body delivered",
         {BEGIN("f"), CALL(addBreak()), INT, CALL(iterationStart("i")), CALL(iterationEnd("i")),
          CALL(addContinue()), ENDF},
         "fun f:fn()->void { break; iter(i:int[-32767,32767]) <null> continue; } "
         "local i:int[-32767,32767]\n",
         {},
         0,
         0},
        {"iteration taken by an if",
         {BEGIN("f"), CALL(beginIf()), NUM(1), INT, CALL(iterationStart("i")), CALL(endIf(false)),
          CALL(addBreak()), CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { if(1) iter(i:int[-32767,32767]) <null> break; } "
         "local i:int[-32767,32767]\n",
         {},
         0,
         0},
        {"end without start",
         {BEGIN("f"), CALL(addBreak()), CALL(iterationEnd("i")), ENDF},
         "fun f:fn()->void { break; }\n",
         {},
         0,
         0},
    };
    runCases(cases);
}

// Constructs left open by error recovery: each end operation closes only its
// own construct, and the scope is the one saved when it opened.
TEST(SystemBuilderFunctions, UnbalancedSequences) {
    // Beginning g ends f, and the block still open in f is dropped together with the continue
    // inside it. endFunction also discards open inner blocks and an unfinished switch. Extra ends
    // leave the records as they were. End operations with nothing pushed still build their
    // statements, with 0 for missing expressions and <null> for missing bodies. With no function
    // open, statements leave no record at all. endTemplate closes the function opened inside the
    // template, so g is global and dumped before the template.
    const std::vector<Case> cases = {
        {"function without end, then another",
         {BEGIN("f"), CALL(addBreak()), CALL(beginBlock()), CALL(addContinue()), BEGIN("g"),
          CALL(addEmptyStatement()), ENDF},
         "fun f:fn()->void { break; }\nfun g:fn()->void { ; }\n",
         {},
         0,
         0},
        {"open inner blocks are destroyed",
         {BEGIN("f"), CALL(addBreak()), CALL(beginBlock()), CALL(beginBlock()), CALL(addContinue()),
          ENDF},
         "fun f:fn()->void { break; }\n",
         {},
         0,
         0},
        {"while without end",
         {BEGIN("f"), CALL(beginWhile()), NUM(1), CALL(addBreak()), ENDF},
         "fun f:fn()->void { break; }\n",
         {},
         1,
         0},
        {"extra block end keeps the body",
         {BEGIN("f"), CALL(endBlock()), CALL(endBlock()), CALL(addBreak()), ENDF},
         "fun f:fn()->void { break; }\n",
         {},
         0,
         0},
        {"extra function end", {BEGIN("f"), ENDF, ENDF, ENDF}, "fun f:fn()->void { }\n", {}, 0, 0},
        {"loops without parts",
         {BEGIN("f"), CALL(endFor()), CALL(endWhile()), CALL(endDoWhile()), CALL(endIf(true)),
          ENDF},
         "fun f:fn()->void { if(0) <null> else do while(0) for(0;0;0) <null> while(0) }\n",
         {},
         0,
         0},
        {"statements outside functions",
         {CALL(addBreak()), CALL(beginBlock()), CALL(addContinue()), CALL(endBlock()),
          CALL(endBlock()), NUM(1), CALL(addReturn(true)), CALL(endSwitch())},
         "",
         {},
         0,
         0},
        {"switch without end",
         {BEGIN("f"), NUM(1), CALL(beginSwitch()), NUM(2), CALL(beginCase()), CALL(addBreak()),
          ENDF},
         "fun f:fn()->void { }\n",
         {},
         0,
         0},
        {"template ends a function",
         {CALL(beginTemplate("T", 0)), BEGIN("f"), CALL(beginBlock()), CALL(endTemplate()),
          BEGIN("g"), ENDF},
         "fun g:fn()->void { }\ntemplate T()\nfun f:fn()->void { }\nend\n",
         {},
         0,
         0},
        {"return type missing",
         {CALL(beginFunction("f", 0)), ENDF},
         "fun f:fn()->void { }\n",
         {},
         0,
         0},
    };
    runCases(cases);
}

// global is the scope before any call; ScopeFrame values are compared with ==, so each check
// compares a saved frame with the builder's current one.
TEST(SystemBuilderFunctions, ScopesAreRestoredWhenConstructsEnd) {
    Fixture f;
    const ScopeFrame global = f.builder.getScope();
    for (const auto& call : Calls{BEGIN("f"), CALL(beginBlock()), INT, CALL(iterationStart("i")),
                                  CALL(beginBlock())}) {
        f.run(call);
    }
    // Nothing has been closed yet, so the scope and the counts reflect all five opening calls.
    EXPECT_FALSE(f.builder.getScope() == global);
    EXPECT_EQ(f.builder.openBlockCount(), 3u);
    EXPECT_EQ(f.builder.openIterationCount(), 1u);
    // The function's end closes everything it opened, whatever was left.
    f.run(ENDF);
    EXPECT_TRUE(f.builder.getScope() == global);
    EXPECT_EQ(f.builder.openBlockCount(), 0u);
    EXPECT_EQ(f.builder.openIterationCount(), 0u);
    // endFunction also clears the current function, so the next BEGIN starts outside any function.
    EXPECT_EQ(f.builder.getCurrentFunction(), nullptr);

    // A block closed inside an iteration restores the iteration's scope.
    f.run(BEGIN("g"));
    // body is the function's scope before the iterator exists, and loop is the scope with i
    // declared; each end must return exactly one level.
    const ScopeFrame body = f.builder.getScope();
    f.run(INT);
    f.run(CALL(iterationStart("i")));
    const ScopeFrame loop = f.builder.getScope();
    f.run(CALL(beginBlock()));
    f.run(CALL(endBlock()));
    // endBlock returns to the scope saved at beginBlock, which is the iteration's scope, not the
    // function's.
    EXPECT_TRUE(f.builder.getScope() == loop);
    f.run(CALL(iterationEnd("i")));
    EXPECT_TRUE(f.builder.getScope() == body);
    f.run(ENDF);
    EXPECT_TRUE(f.builder.getScope() == global);
    // Every construct here was closed in order, so no message may appear.
    EXPECT_TRUE(f.messages().empty());
}

// Parameters declared before beginFunction open the body's frame, ahead of the locals, and also
// make up the function type's parameter list. The reference parameter b prints as &int.
TEST(SystemBuilderFunctions, FunctionBodySeesItsParametersFirst) {
    Fixture f;
    for (const auto& call :
         Calls{INT, CALL(declareParameter("a", false, 0)), CALL(endParameterDeclaration()), INT,
               CALL(declareParameter("b", true, 0)), CALL(endParameterDeclaration()), BEGIN("f"),
               INT, CALL(declareVariable("y", 0, false)), CALL(endVariableDeclaration()), ENDF}) {
        f.run(call);
    }
    // back() is the latest function record, the f just ended.
    const FunctionRecord& function = f.system.globalDeclarations().functions.back();
    EXPECT_EQ(frameText(function.body->frame), "a:int[-32767,32767];b:&int;y:int[-32767,32767]");
    EXPECT_EQ(frameText(function.symbol.getType().getParameters()), "a:int[-32767,32767];b:&int");
    // The next function starts with no parameters.
    f.run(BEGIN("g"));
    f.run(ENDF);
    // An empty frame for g shows that f consumed the pending parameters.
    EXPECT_EQ(frameText(f.system.globalDeclarations().functions.back().body->frame), "");
}

// The builder is called directly here, so EXPECT_THROW sees the TypeException that a void iterator
// raises.
TEST(SystemBuilderFunctions, RefusedIteratorRaisesATypeException) {
    Fixture f;
    f.run(BEGIN("f"));
    f.run(VOID);
    EXPECT_THROW(f.builder.iterationStart("i"), TypeException);
    // The refused type is still taken off the type stack.
    EXPECT_EQ(f.builder.typeStackSize(), 0u);
    // An iterationEnd after a refused start, then endFunction, must leave no iteration open.
    f.builder.iterationEnd("i");
    f.builder.endFunction();
    EXPECT_EQ(f.builder.openIterationCount(), 0u);
}

TEST(SystemBuilderFunctions, DestroyedWhileOpen) {
    // Everything open when the builder goes is released (the sanitizers see
    // leaks); the function keeps its body.
    TimedAutomataSystem system;
    {
        // The builder lives only inside this block, while system outlives it, so the dump
        // afterwards reads what remains once the builder is destroyed.
        SystemBuilder builder(&system);
        builder.pushNamedType(TYPE_PREFIX_NONE, "void", 0);
        builder.beginFunction("f", 0);
        builder.addBreak();
        builder.beginBlock();
        builder.pushNamedType(TYPE_PREFIX_NONE, "int", 0);
        builder.iterationStart("i");
        builder.pushNumber(1);
        builder.beginSwitch();
        builder.addContinue();
    }
    // Only the break and the iterator's local survive; the open block, iteration and switch leave
    // no statement.
    EXPECT_EQ(dump(system), "fun f:fn()->void { break; } local i:int[-32767,32767]\n");
}

} // namespace
} // namespace ZELK
