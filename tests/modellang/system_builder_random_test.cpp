// Random call sequences of whole models through the system builder: balanced
// ones must leave the stacks at their base, damaged ones must be survived
// without a crash, a leak or a dangling record.
#include "builder_test_support.h"

#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/statement.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ZELK {
namespace {

using namespace test;

// Drives a builder with well-formed constructs of a model and, when asked,
// damages the call sequence on the way: a call is left out or a random call
// of any operation is slipped in before it, as error productions can do.
class Driver {
  public:
    // The seed fixes every choice the driver makes, so a seed shown by SCOPED_TRACE replays the
    // same sequence. damage is the chance that each call is disturbed; 0 gives balanced sequences.
    Driver(unsigned seed, double damage) : rng(seed), damageRate(damage) {
        // Refusals reported by the builder and exceptions caught in guard end up in the same
        // collector.
        builder.setErrorCollector(&errors);
    }

    // Uniform over 0 to n-1, so n must be at least 1; for example, pick(3) yields 0, 1 or 2.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    template <typename T>
    const T& oneOf(const std::vector<T>& items) {
        // Uniform choice of one element; items must not be empty.
        return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
    }
    const char* name(const std::vector<const char*>& names) { return oneOf(names); }

    // One call of the sequence; returns whether it raised.
    bool call(const std::function<void(SystemBuilder&)>& f) {
        // With probability damageRate the call is disturbed and damaged is set. Half of the time
        // the call is dropped and reported as not raising; otherwise a junk call runs first and
        // then the intended one.
        if (chance(damageRate)) {
            damaged = true;
            if (chance(0.5)) {
                return false;
            }
            // A throw from junk is caught by its own guard, so the intended call still runs
            // afterwards.
            guard([this](SystemBuilder&) { junk(); });
        }
        return guard(f);
    }

    bool guard(const std::function<void(SystemBuilder&)>& f) {
        // A TypeException becomes a collected error, and the sequence goes on as a parser would.
        // Any other exception fails the test. Both are reported as raised.
        try {
            f(builder);
        } catch (const TypeException& e) {
            errors.addError("%s", e.what());
            return true;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected exception: " << e.what();
            return true;
        }
        return false;
    }

    // Any operation with arbitrary arguments, counts above what is stacked
    // included.
    void junk() {
        SystemBuilder& b = builder;
        // The names include a blank one and names of types, templates, locations and functions, so
        // calls meet unknown, clashing and empty names. k up to 5 lets counts exceed what is
        // stacked.
        const char* n = name({"x", "y", "i", "f", "T", "U", "P", "l0", "l1", "nope", "int", ""});
        const unsigned k = static_cast<unsigned>(pick(6));
        // Casts any value from 0 to 8 to a prefix code.
        const TypePrefixCode prefix = TypePrefixCode(pick(9));
        // pick(60) ranges over 0 to 59, while cases 0 to 58 are listed, so only 59 reaches the
        // default.
        switch (pick(60)) {
        case 0:
            b.pushNamedType(prefix, n, k % 3);
            break;
        case 1:
            b.pushStructType(prefix, k);
            break;
        case 2:
            b.addStructField(n, k % 3);
            break;
        case 3:
            b.endStructField();
            break;
        case 4:
            b.addTypeDefinition(n, k % 3);
            break;
        case 5:
            b.endTypeDefinition();
            break;
        case 6:
            b.declareVariable(n, k % 3, chance(0.5));
            break;
        case 7:
            b.endVariableDeclaration();
            break;
        case 8:
            b.buildInitialiserList(k);
            break;
        case 9:
            b.nameFieldInitialiser(n);
            break;
        case 10:
            b.declareProgressMeasure(chance(0.5));
            break;
        case 11:
            b.declareParameter(n, chance(0.5), k % 3);
            break;
        case 12:
            b.endParameterDeclaration();
            break;
        case 13:
            b.beginFunction(n, k);
            break;
        case 14:
            b.endFunction();
            break;
        case 15:
            b.beginTemplate(chance(0.2) ? nullptr : n, k);
            break;
        case 16:
            b.endTemplate();
            break;
        case 17:
            b.addLocation(n, chance(0.5));
            break;
        case 18:
            b.markCommitted(n);
            break;
        case 19:
            b.markUrgent(n);
            break;
        case 20:
            b.setInitialLocation(n);
            break;
        case 21:
            b.addEdge(n, name({"l0", "l1", "nope"}));
            break;
        case 22:
            b.markGuard();
            break;
        case 23:
            b.buildSync(pick(2));
            break;
        case 24:
            b.markUpdate();
            break;
        case 25:
            b.beginBlock();
            break;
        case 26:
            b.endBlock();
            break;
        case 27:
            b.endFor();
            break;
        case 28:
            b.iterationStart(n);
            break;
        case 29:
            b.iterationEnd(n);
            break;
        case 30:
            b.endWhile();
            break;
        case 31:
            b.endDoWhile();
            break;
        case 32:
            b.endIf(chance(0.5));
            break;
        case 33:
            b.beginSwitch();
            break;
        case 34:
            b.endSwitch();
            break;
        case 35:
            b.beginCase();
            break;
        case 36:
            b.endCase();
            break;
        case 37:
            b.beginDefault();
            break;
        case 38:
            b.endDefault();
            break;
        case 39:
            b.addExpressionStatement();
            break;
        case 40:
            b.addReturn(chance(0.5));
            break;
        case 41:
            b.pushIdentifier(n);
            break;
        case 42:
            b.beginCall(n);
            break;
        case 43:
            b.endCall(k);
            break;
        case 44:
            b.applyIndex();
            break;
        case 45:
            // Picks one of the eleven consecutive kind values starting at EXPR_ASSIGN.
            b.applyAssignment(EXPR_ASSIGN + pick(11));
            break;
        case 46:
            b.applyUnary(oneOf(std::vector<int>{EXPR_ADD, EXPR_SUB, EXPR_LNOT}));
            break;
        case 47:
            // Passes raw values 0 to 13 as the binary kind.
            b.applyBinary(pick(14));
            break;
        case 48:
            b.applyInlineIf();
            break;
        case 49:
            b.applyComma();
            break;
        case 50:
            b.applyMemberAccess(n);
            break;
        case 51:
            b.endInstantiation(n, name({"T", "U", "x", "nope"}), k);
            break;
        case 52:
            b.addSystemProcess(n);
            break;
        case 53:
            b.setBeforeUpdate();
            break;
        case 54:
            b.setAfterUpdate();
            break;
        case 55:
            b.applyPostIncrement();
            break;
        case 56:
            b.pushNumber(pick(5));
            break;
        case 57:
            // May detach the collector, so later builder messages of the episode are not
            // collected; guard still writes to errors directly.
            b.setErrorCollector(chance(0.5) ? nullptr : &errors);
            break;
        case 58:
            // Arbitrary positions from 0 to 8 in every field.
            b.setPosition(SourcePosition{pick(9), pick(9), pick(9), pick(9)});
            break;
        default:
            b.addBreak();
            break;
        }
    }

    // Constructs. Each leaves the stacks as it found them unless damaged.
    void expression(int depth) {
        // A leaf is taken at depth 0 or with 30% chance, so the recursion always ends. Each
        // undamaged expression adds exactly one entry to the expression stack, which every caller
        // relies on.
        if (depth <= 0 || chance(0.3)) {
            switch (pick(5)) {
            case 0:
                call(CALL(pushTrue()));
                return;
            case 1:
                call(CALL(pushFalse()));
                return;
            case 2:
                call(CALL(pushDeadlock()));
                return;
            case 3: {
                const int v = pick(7);
                call([v](SystemBuilder& b) { b.pushNumber(v); });
                return;
            }
            default: {
                const char* n = name({"x", "y", "a", "r", "ch", "c", "i", "P", "T", "nope"});
                call([n](SystemBuilder& b) { b.pushIdentifier(n); });
                return;
            }
            }
        }
        // Each case pushes its operands first and then applies one operator, leaving one
        // expression in all; for example, case 1 pushes two, and applyBinary turns them into one.
        switch (pick(10)) {
        case 0: {
            expression(depth - 1);
            const int kind = oneOf(std::vector<int>{EXPR_ADD, EXPR_SUB, EXPR_LNOT, EXPR_RATE});
            call([kind](SystemBuilder& b) { b.applyUnary(kind); });
            return;
        }
        case 1: {
            expression(depth - 1);
            expression(depth - 1);
            const int kind = oneOf(std::vector<int>{EXPR_ADD, EXPR_MUL, EXPR_LAND, EXPR_LESS,
                                                    EXPR_EQUAL, EXPR_MAXIMUM});
            call([kind](SystemBuilder& b) { b.applyBinary(kind); });
            return;
        }
        case 2: {
            expression(depth - 1);
            expression(depth - 1);
            const int kind = EXPR_ASSIGN + pick(11);
            call([kind](SystemBuilder& b) { b.applyAssignment(kind); });
            return;
        }
        case 3:
            expression(depth - 1);
            expression(depth - 1);
            call(CALL(applyIndex()));
            return;
        case 4:
            expression(depth - 1);
            // One of the four increment and decrement calls, chosen as a ready callable.
            call(oneOf(std::vector<std::function<void(SystemBuilder&)>>{
                CALL(applyPostIncrement()), CALL(applyPreIncrement()), CALL(applyPostDecrement()),
                CALL(applyPreDecrement())}));
            return;
        case 5:
            expression(depth - 1);
            expression(depth - 1);
            expression(depth - 1);
            call(CALL(applyInlineIf()));
            return;
        case 6:
            expression(depth - 1);
            expression(depth - 1);
            call(CALL(applyComma()));
            return;
        case 7: {
            expression(depth - 1);
            const char* n = name({"f", "g", "l0", "x"});
            call([n](SystemBuilder& b) { b.applyMemberAccess(n); });
            return;
        }
        // Cases 8 and 9 both land here. beginCall comes first, then each argument's expression
        // followed by addCallArgument with its index, then endCall with the count, which is 0 to
        // 2.
        default: {
            const char* n = name({"f", "g", "x", "nope"});
            call([n](SystemBuilder& b) { b.beginCall(n); });
            const unsigned args = static_cast<unsigned>(pick(3));
            for (unsigned i = 0; i < args; ++i) {
                expression(depth - 1);
                call([i](SystemBuilder& b) { b.addCallArgument(i); });
            }
            call([args](SystemBuilder& b) { b.endCall(args); });
            return;
        }
        }
    }

    // NONE is listed twice, so it is drawn in 2 of 7 picks.
    const std::vector<TypePrefixCode> prefixes = {
        TYPE_PREFIX_NONE,   TYPE_PREFIX_NONE,      TYPE_PREFIX_CONST,
        TYPE_PREFIX_URGENT, TYPE_PREFIX_BROADCAST, TYPE_PREFIX_URGENT_BROADCAST,
        TYPE_PREFIX_META};

    // Leaves exactly one type on the type stack when undamaged.
    void type(int depth) {
        const TypePrefixCode prefix = oneOf(prefixes);
        // A struct is taken at depth above 0 with 20% chance. Each field group pushes its type,
        // then one or two names with their dimension expressions, then endStructField.
        // pushStructType receives the total number of names; groups of 2 and 1 names give 3.
        if (depth > 0 && chance(0.2)) {
            unsigned fields = 0;
            for (int d = pick(3); d > 0; --d) {
                type(depth - 1);
                for (int names = 1 + pick(2); names > 0; --names) {
                    const unsigned dims = dimensions();
                    const char* n = name({"f", "g", "h"});
                    call([n, dims](SystemBuilder& b) { b.addStructField(n, dims); });
                    ++fields;
                }
                call(CALL(endStructField()));
            }
            call([prefix, fields](SystemBuilder& b) { b.pushStructType(prefix, fields); });
            return;
        }
        // int is listed twice to favour it. R is the name that typeDefinition always defines, and
        // nope is never defined.
        const char* n = name({"int", "int", "bool", "clock", "chan", "void", "R", "nope"});
        unsigned range = 0;
        // Only int and bool draw range expressions, 0 to 2 of them, pushed before pushNamedType,
        // which receives that count.
        if (std::string(n) == "int" || std::string(n) == "bool") {
            range = static_cast<unsigned>(oneOf(std::vector<int>{0, 0, 1, 2}));
        }
        for (unsigned i = 0; i < range; ++i) {
            expression(1);
        }
        call([prefix, n, range](SystemBuilder& b) { b.pushNamedType(prefix, n, range); });
    }

    // Pushes one expression per dimension and returns the count for the declaring call; 0 is drawn
    // with 3 in 5 odds.
    unsigned dimensions() {
        const unsigned dims = static_cast<unsigned>(oneOf(std::vector<int>{0, 0, 0, 1, 2}));
        for (unsigned i = 0; i < dims; ++i) {
            expression(1);
        }
        return dims;
    }

    // At depth 0, or with 60% chance, the initialiser is a single expression. Otherwise it has 1
    // to 3 items, each followed by nameFieldInitialiser with a blank name half of the time, and
    // then buildInitialiserList with the item count.
    void initialiser(int depth) {
        if (depth <= 0 || chance(0.6)) {
            expression(2);
            return;
        }
        const unsigned items = static_cast<unsigned>(1 + pick(3));
        for (unsigned i = 0; i < items; ++i) {
            initialiser(depth - 1);
            const char* n = name({"", "", "f", "g"});
            call([n](SystemBuilder& b) { b.nameFieldInitialiser(n); });
        }
        call([items](SystemBuilder& b) { b.buildInitialiserList(items); });
    }

    // One type serves 1 or 2 declarators. Each declarator pushes its dimensions and, when init is
    // drawn, its initialiser before declareVariable. A single endVariableDeclaration closes the
    // group.
    void variable() {
        type(2);
        for (int names = 1 + pick(2); names > 0; --names) {
            const unsigned dims = dimensions();
            const bool init = chance(0.4);
            if (init) {
                initialiser(2);
            }
            const char* n = name({"x", "y", "a", "r", "ch", "c", "i"});
            call([n, dims, init](SystemBuilder& b) { b.declareVariable(n, dims, init); });
        }
        call(CALL(endVariableDeclaration()));
    }

    // Always defines R, so later types that name R can find it.
    void typeDefinition() {
        type(2);
        const unsigned dims = dimensions();
        call([dims](SystemBuilder& b) { b.addTypeDefinition("R", dims); });
        call(CALL(endTypeDefinition()));
    }

    // Up to two parameters, each closed by its own endParameterDeclaration; they are declared
    // ahead of the function or template that follows.
    void parameters() {
        for (int p = pick(3); p > 0; --p) {
            type(1);
            const unsigned dims = dimensions();
            const bool reference = chance(0.4);
            const char* n = name({"p", "q", "x"});
            call(
                [n, reference, dims](SystemBuilder& b) { b.declareParameter(n, reference, dims); });
            call(CALL(endParameterDeclaration()));
        }
    }

    // A statement leaves the scope, the open blocks and iterations and the
    // stacks as it found them.
    void statement(int depth) {
        // Snapshots taken before the body. Each must match again afterwards unless damage or a
        // refused edge or instantiation has made the comparison meaningless.
        const ScopeFrame scope = builder.getScope();
        const std::size_t blocks = builder.openBlockCount();
        const std::size_t iterations = builder.openIterationCount();
        const std::size_t expressions = builder.getExpressions().size();
        statementBody(depth);
        if (!damaged && !dirty) {
            EXPECT_TRUE(builder.getScope() == scope);
            EXPECT_EQ(builder.openBlockCount(), blocks);
            EXPECT_EQ(builder.openIterationCount(), iterations);
            EXPECT_EQ(builder.getExpressions().size(), expressions);
        }
    }

    void statementBody(int depth) {
        // At depth 0 only the four flat statements can be drawn, which ends the nesting.
        const int choice = depth <= 0 ? pick(4) : pick(12);
        switch (choice) {
        case 0:
            call(CALL(addEmptyStatement()));
            return;
        case 1:
            expression(3);
            call(CALL(addExpressionStatement()));
            return;
        case 2: {
            const bool value = chance(0.5);
            if (value) {
                expression(2);
            }
            call([value](SystemBuilder& b) { b.addReturn(value); });
            return;
        }
        case 3:
            if (chance(0.5)) {
                call(CALL(addBreak()));
            } else {
                call(CALL(addContinue()));
            }
            return;
        case 4:
            call(CALL(beginBlock()));
            for (int d = pick(2); d > 0; --d) {
                // Declarations come before the block's statements.
                chance(0.8) ? variable() : typeDefinition();
            }
            statements(depth - 1);
            call(CALL(endBlock()));
            return;
        case 5:
            // A for takes its three expressions before beginFor, unlike while and do-while.
            expression(2);
            expression(2);
            expression(2);
            call(CALL(beginFor()));
            statement(depth - 1);
            call(CALL(endFor()));
            return;
        case 6: {
            // The iterator's type is pushed before iterationStart, and the same name is passed to
            // iterationEnd.
            type(1);
            const char* n = name({"i", "j", "x"});
            call([n](SystemBuilder& b) { b.iterationStart(n); });
            statement(depth - 1);
            call([n](SystemBuilder& b) { b.iterationEnd(n); });
            return;
        }
        case 7:
            call(CALL(beginWhile()));
            expression(2);
            statement(depth - 1);
            call(CALL(endWhile()));
            return;
        case 8:
            call(CALL(beginDoWhile()));
            statement(depth - 1);
            expression(2);
            call(CALL(endDoWhile()));
            return;
        case 9:
            call(CALL(beginIf()));
            expression(2);
            statement(depth - 1);
            // The else branch, when taken, ends with endIf(true); otherwise endIf(false) closes
            // the if.
            if (chance(0.5)) {
                call(CALL(beginElse()));
                statement(depth - 1);
                call(CALL(endIf(true)));
            } else {
                call(CALL(endIf(false)));
            }
            return;
        default:
            // The switch subject comes before beginSwitch and each case label before beginCase;
            // there are 0 to 2 cases and an optional default.
            expression(1);
            call(CALL(beginSwitch()));
            for (int c = pick(3); c > 0; --c) {
                expression(1);
                call(CALL(beginCase()));
                statements(depth - 1);
                call(CALL(endCase()));
            }
            if (chance(0.5)) {
                call(CALL(beginDefault()));
                statements(depth - 1);
                call(CALL(endDefault()));
            }
            call(CALL(endSwitch()));
            return;
        }
    }

    void statements(int depth) {
        for (int s = pick(3); s > 0; --s) {
            statement(depth);
        }
    }

    // The order is parameters, then the return type, then beginFunction with 0. Locals precede the
    // statements, which nest up to depth 3.
    void function() {
        parameters();
        type(1);
        const char* n = name({"f", "g"});
        call([n](SystemBuilder& b) { b.beginFunction(n, 0); });
        for (int d = pick(3); d > 0; --d) {
            variable();
        }
        statements(3);
        call(CALL(endFunction()));
    }

    void edge() {
        std::vector<int> labels = {0, 1, 2};
        // The shuffle draws from rng, so the order of the labels is still fixed by the seed.
        std::shuffle(labels.begin(), labels.end(), rng);
        // Each label is kept with 50% chance, and its expression is pushed right before its
        // marking call.
        for (int label : labels) {
            if (chance(0.5)) {
                continue;
            }
            expression(2);
            if (label == 0) {
                call(CALL(markGuard()));
            } else if (label == 1) {
                const int direction = pick(2);
                call([direction](SystemBuilder& b) { b.buildSync(direction); });
            } else {
                call(CALL(markUpdate()));
            }
        }
        // Each end is a location name, with a 5% chance of a name that is not a location.
        const char* from = chance(0.05) ? "nope" : name({"l0", "l1", "l2"});
        const char* to = chance(0.05) ? "x" : name({"l0", "l1", "l2"});
        if (call([from, to](SystemBuilder& b) { b.addEdge(from, to); })) {
            dirty = true; // the refused edge's parts stay pending
        }
    }

    void templateDefinition() {
        parameters();
        // nullptr, drawn 1 time in 4, exercises a template with no name.
        const char* n = name({"T", "U", "x", nullptr});
        call([n](SystemBuilder& b) { b.beginTemplate(n, 0); });
        for (int d = pick(3); d > 0; --d) {
            chance(0.7) ? variable() : function();
        }
        // One to three locations, with names that may repeat; an invariant's expression is pushed
        // first when drawn.
        for (int l = 1 + pick(3); l > 0; --l) {
            const bool invariant = chance(0.4);
            if (invariant) {
                expression(2);
            }
            const char* location = name({"l0", "l1", "l2"});
            call([location, invariant](SystemBuilder& b) { b.addLocation(location, invariant); });
        }
        for (int m = pick(3); m > 0; --m) {
            // x is never a location, so some of these marks name nothing.
            const char* location = name({"l0", "l1", "x"});
            // Wrapping one lambda in std::function gives the conditional operator a common type;
            // the two lambdas have distinct types.
            call(chance(0.5) ? std::function<void(SystemBuilder&)>(
                                   [location](SystemBuilder& b) { b.markCommitted(location); })
                             : [location](SystemBuilder& b) { b.markUrgent(location); });
        }
        // nope exercises an initial location that does not exist.
        const char* init = name({"l0", "l1", "nope"});
        call([init](SystemBuilder& b) { b.setInitialLocation(init); });
        for (int e = pick(4); e > 0; --e) {
            edge();
        }
        call(CALL(endTemplate()));
    }

    void instantiation() {
        const char* n = name({"P", "Q"});
        // Mostly a template that exists: an unknown one leaves its arguments.
        std::vector<const char*> known;
        // Only templates already recorded in this episode under T or U count as known.
        for (const TemplateRecord& t : system.templates()) {
            if (t.symbol.getName() == "T" || t.symbol.getName() == "U") {
                // Stores a string literal rather than the record's name, so the pointer keeps
                // static storage for the lambdas that capture it.
                known.push_back(t.symbol.getName() == "T" ? "T" : "U");
            }
        }
        // With no known template, the instantiation is skipped nine times in ten.
        if (known.empty() && chance(0.9)) {
            return;
        }
        // When no template is known, or 5% of the time, the template named is x or nope.
        const char* t = known.empty() || chance(0.05) ? name({"x", "nope"}) : name(known);
        call([n, t](SystemBuilder& b) { b.beginInstantiation(n, t); });
        // Zero to three argument expressions wait on the stack for endInstantiation, which
        // receives their count.
        const unsigned args = static_cast<unsigned>(pick(4));
        for (unsigned i = 0; i < args; ++i) {
            expression(2);
        }
        if (call([n, t, args](SystemBuilder& b) { b.endInstantiation(n, t, args); })) {
            dirty = true; // the arguments of a refused instantiation stay
        }
    }

    void construct() {
        // Nine kinds of top-level construct. A progress measure pushes its optional guard before
        // its value. An update expression goes before setBeforeUpdate or setAfterUpdate. The
        // default builds a priority list over a, b and c.
        switch (pick(9)) {
        case 0:
            variable();
            return;
        case 1:
            typeDefinition();
            return;
        case 2:
            function();
            return;
        case 3:
            templateDefinition();
            return;
        case 4:
            instantiation();
            return;
        case 5: {
            const char* n = name({"P", "Q", "T", "U", "x"});
            call([n](SystemBuilder& b) { b.addSystemProcess(n); });
            return;
        }
        case 6: {
            const bool guarded = chance(0.5);
            if (guarded) {
                expression(2);
            }
            expression(2);
            call([guarded](SystemBuilder& b) { b.declareProgressMeasure(guarded); });
            return;
        }
        case 7:
            expression(2);
            if (chance(0.5)) {
                call(CALL(setBeforeUpdate()));
            } else {
                call(CALL(setAfterUpdate()));
            }
            return;
        default:
            call(CALL(startPriorityList("a")));
            call(CALL(addSamePriority("b")));
            call(CALL(addNextPriority("c")));
            return;
        }
    }

    // Declaration order matters: system and errors are constructed before builder, which takes
    // &system in its initialiser, and builder is destroyed first.
    std::mt19937 rng;
    double damageRate;
    // Set once any call was dropped or preceded by junk.
    bool damaged = false;
    // Set when a refused edge or instantiation leaves parts on the stacks, which turns off the
    // balance checks.
    bool dirty = false;
    TimedAutomataSystem system;
    ErrorCollector errors;
    SystemBuilder builder{&system};
};

// Walks every record and statement the build left, so that the sanitizers
// see any dangling or shared part.
std::size_t walk(TimedAutomataSystem& system) {
    // Starts from the full dump, then adds the text of every template function's body.
    std::string text = dump(system);
    for (const TemplateRecord& t : system.templates()) {
        for (const FunctionRecord& f : t.functions) {
            // A function with no body is skipped rather than read.
            text += f.body == nullptr ? "" : blockText(f.body.get());
        }
    }
    // The length is returned so that the text the walk builds has a use.
    return text.size();
}

TEST(SystemBuilderRandom, BalancedConstructsKeepTheStacksAtTheirBase) {
    // Counts constructs that passed every base check across all seeds.
    int checked = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Driver d(seed, 0.0);
        // At most 20 constructs per seed, stopping at the first refused edge or instantiation.
        for (int n = 0; n < 20 && !d.dirty; ++n) {
            // Stack sizes are compared with their values before the construct, not with zero,
            // since nothing before it was left unbalanced.
            const std::size_t expressions = d.builder.getExpressions().size();
            const std::size_t types = d.builder.typeStackSize();
            d.construct();
            if (d.dirty) {
                break;
            }
            ASSERT_EQ(d.builder.getExpressions().size(), expressions);
            ASSERT_EQ(d.builder.typeStackSize(), types);
            ASSERT_EQ(d.builder.openBlockCount(), 0u);
            ASSERT_EQ(d.builder.openIterationCount(), 0u);
            ASSERT_EQ(d.builder.getCurrentFunction(), nullptr);
            ASSERT_EQ(d.builder.getCurrentTemplate(), nullptr);
            // Back at global scope, the builder's scope equals the global declarations' frame.
            ASSERT_TRUE(d.builder.getScope() == d.system.globalDeclarations().frame);
            ++checked;
        }
        walk(d.system);
    }
    // Refused edges and instantiations end an episode's checks; most
    // constructs must still have been checked.
    EXPECT_GT(checked, 2000);
}

TEST(SystemBuilderRandom, DamagedSequencesAreSurvived) {
    // 150 seeds at a 4% disturbance rate per call; only survival and sound stacks are checked, not
    // the records.
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        Driver d(seed, 0.04);
        for (int n = 0; n < 25; ++n) {
            d.construct();
            // After every construct, each stacked expression must still be non-empty, whatever
            // calls were dropped or slipped in.
            for (const ExprNode& e : d.builder.getExpressions()) {
                ASSERT_FALSE(e.isEmpty());
            }
        }
        // Twenty-five constructs give enough calls for each seed to have been disturbed at least
        // once.
        EXPECT_TRUE(d.damaged);
        // Finishing the model closes what is still open.
        d.guard(CALL(endFunction()));
        // Called through guard, so a refusal is collected rather than ending the test.
        d.guard(CALL(endTemplate()));
        EXPECT_EQ(d.builder.openIterationCount(), 0u);
        EXPECT_EQ(d.builder.getCurrentFunction(), nullptr);
        EXPECT_EQ(d.builder.getCurrentTemplate(), nullptr);
        // Walking afterwards reads every record the damaged build left.
        walk(d.system);
    }
}

} // namespace
} // namespace ZELK
