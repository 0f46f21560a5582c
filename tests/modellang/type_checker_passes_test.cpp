/*
 * Tests for the type checker's passes over whole models. Each test builds a small model through
 * the fixture's helpers (globals, templates, locations, edges, functions, instances). It then runs
 * the checker and compares the collected reports and warnings, in order, against expected lists of
 * message, path and source position. Paths are built by `label` from 1-based template and element
 * indices in creation order, so an extra template created first shifts every index. Some tests
 * drive the checker directly, setting its context and visiting one element, or query it for
 * properties, update expressions and persistent variables. The determinism tests rebuild one
 * faulty model to show that repeated checks agree.
 */
#include "type_checker_fixture.h"

#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELK::test {
namespace {

// Paths a report carries for faults in the global declarations, in the first template's
// declarations, and in the instantiation section.
const std::string DECLARATION = "/nta/declaration";
const std::string TEMPLATE1 = "/nta/template[1]/declaration";
const std::string INSTANTIATION = "/nta/instantiation";

// Builds the path of one label of a template element, e.g. `label(2, "location", 3, "invariant")`
// gives `/nta/template[2]/location[3]/label[@kind="invariant"]`.
std::string label(int templ, const char* element, int number, const char* kind) {
    return "/nta/template[" + std::to_string(templ) + "]/" + element + "[" +
           std::to_string(number) + "]/label[@kind=\"" + kind + "\"]";
}

class TypeCheckerPasses : public CheckerFixture {};

// The model uses a constant-bounded range, a clock invariant, a clock guard, a send on a channel
// and a function call that increments `i`; none of these may produce an error or a warning.
TEST_F(TypeCheckerPasses, FaultlessModelLeavesTheCollectorEmpty) {
    SymbolRef n = global("N", prefixed(plainInt(), PREFIX_CONSTANT), num(3));
    SymbolRef x = global("x", BASE_CLOCK);
    // The range is `[0, N]` with `N` = 3, so the initial value 2 lies inside it.
    SymbolRef i = global("i", range(num(0), id(n)), num(2));
    SymbolRef ch = global("ch", BASE_CHANNEL);
    FunctionRecord* f = function("inc", {}, BASE_VOID);
    append(f, new ExprStatement(unary(EXPR_POST_INC, id(i))));
    TemplateRecord* t = templ("P");
    location(t, "idle", binary(EXPR_LESS_EQ, id(x), id(n)));
    edge(t, binary(EXPR_GREATER, id(x), num(1)), sync(id(ch), 1), call(f->symbol, {}));
    checkSystem();
    // Google Test evaluates the streamed message only on failure, so `front()` is reached only
    // when the list is non-empty.
    EXPECT_TRUE(reports().empty()) << reports().front();
    EXPECT_TRUE(warnings().empty());
}

TEST_F(TypeCheckerPasses, TypesOfDeclarations) {
    SymbolRef v = global("v", plainInt());
    // The expression handles are kept so their positions can identify which node each report
    // points at. Both bounds of the empty range 5..3 are reported, one report each.
    ExprNode lower = num(5), upper = num(3);
    global("a", range(lower, upper));
    ExprNode zero = num(0);
    global("b", TypeRef::makeArray(zero, plainInt()));
    ExprNode byVariable = id(v);
    global("c", range(num(0), byVariable));
    SymbolRef clock = global("x", BASE_CLOCK);
    ExprNode byClock = id(clock);
    global("d", range(num(0), byClock));
    // A size of -2 inside an outer array of 2 is still refused, so sizes are checked at every
    // nesting level. The expected reports follow declaration order.
    ExprNode nested = num(-2);
    global("e", arrayOf(2, TypeRef::makeArray(nested, BASE_BOOL)));
    checkSystem();
    EXPECT_EQ(reports(),
              (std::vector<Report>{
                  {"Invalid integer range", DECLARATION, lower.getPosition()},
                  {"Invalid integer range", DECLARATION, upper.getPosition()},
                  {"Invalid array size", DECLARATION, zero.getPosition()},
                  {"Constant expression expected", DECLARATION, byVariable.getPosition()},
                  {"Integer expression expected", DECLARATION, byClock.getPosition()},
                  {"Invalid array size", DECLARATION, nested.getPosition()},
              }));
}

// A constant template parameter may size an array inside the template. A value parameter and a
// reference parameter are both refused as non-constant, with the template's declaration path.
TEST_F(TypeCheckerPasses, TemplateParametersInTypes) {
    TemplateRecord* t = templ("P", {{"N", prefixed(plainInt(), PREFIX_CONSTANT)},
                                    {"M", plainInt()},
                                    {"R", prefixed(plainInt(), PREFIX_REFERENCE)}});
    SymbolRef n = templateParameter(t, 0), m = templateParameter(t, 1), r = templateParameter(t, 2);
    variable(*t, "byConstant", TypeRef::makeArray(id(n), plainInt()));
    ExprNode byValue = id(m), byReference = id(r);
    variable(*t, "byValue", TypeRef::makeArray(byValue, plainInt()));
    variable(*t, "byReference", TypeRef::makeArray(byReference, plainInt()));
    // Inside a record a size or range that cannot be evaluated is refused.
    ExprNode size = id(n), lower = id(n), upper = id(n);
    // Each of the three uses of `N` inside the record is reported separately, even though `N`
    // itself is constant.
    variable(*t, "inRecord",
             record({{"a", TypeRef::makeArray(size, BASE_BOOL)}, {"b", range(lower, upper)}}));
    checkSystem();
    EXPECT_EQ(reports(),
              (std::vector<Report>{
                  {"Constant expression expected", TEMPLATE1, byValue.getPosition()},
                  {"Constant expression expected", TEMPLATE1, byReference.getPosition()},
                  {"Parameterised types not allowed in records.", TEMPLATE1, size.getPosition()},
                  {"Parameterised types not allowed in records.", TEMPLATE1, lower.getPosition()},
                  {"Parameterised types not allowed in records.", TEMPLATE1, upper.getPosition()},
              }));
}

// A later declaration can use both a scalar constant and elements of a constant array that were
// declared before it.
TEST_F(TypeCheckerPasses, ConstantsAreKnownToLaterDeclarations) {
    SymbolRef n = global("N", prefixed(plainInt(), PREFIX_CONSTANT), num(2));
    SymbolRef table = global("T", prefixed(arrayOf(3, plainInt()), PREFIX_CONSTANT),
                             list(std::vector<int>{4, 0, 9}));
    // int[T[0], T[2]] and an array of size N + T[1] + 1 = 3 initialised with 3 items.
    global("r", range(index(id(table), num(0)), index(id(table), num(2))), num(5));
    global("a",
           TypeRef::makeArray(
               binary(EXPR_ADD, binary(EXPR_ADD, id(n), index(id(table), num(1))), num(1)),
               plainInt()),
           list(std::vector<int>{1, 2, 3}));
    // The range is `[T[0], T[2]]` = `[4, 9]`, so an initialiser of 3 falls below it; 5 for `r` is
    // accepted.
    ExprNode tooLow = num(3);
    global("s", range(index(id(table), num(0)), index(id(table), num(2))), tooLow);
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{
                             {"Initialiser is out of range", DECLARATION, tooLow.getPosition()}}));
    // After checking, the constant table is kept in the system's valuation as a list expression
    // carrying the declared array type.
    ExprNode stored = system.constantValuation().at(table);
    EXPECT_EQ(stored.getKind(), EXPR_LIST);
    EXPECT_TRUE(stored.getType() == table.getType());
}

TEST_F(TypeCheckerPasses, Invariants) {
    SymbolRef x = global("x", BASE_CLOCK);
    SymbolRef i = global("i", plainInt());
    // Created first only so that `P` becomes template 2 in the report paths.
    TemplateRecord* unused = templ("Q");
    (void)unused;
    TemplateRecord* t = templ("P");
    // Locations are numbered 1 to 5 in creation order. `none` (no invariant) and `upper` (`x < 5`)
    // give no report.
    location(t, "none");
    location(t, "upper", binary(EXPR_LESS, id(x), num(5)));
    ExprNode lowerBound = binary(EXPR_GREATER, id(x), num(5));
    location(t, "lower", lowerBound);
    // An assignment inside a clock comparison gives two reports on the same node: the
    // invalid-invariant report comes before the side-effect report.
    ExprNode both = binary(EXPR_GREATER, id(x), assign(id(i), num(2)));
    location(t, "both", both);
    // A clock times an integer fails as an operand error only; no invalid-invariant report follows
    // for it.
    ExprNode broken = binary(EXPR_MUL, id(x), num(2));
    location(t, "broken", broken);
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{
                             {"Invalid invariant expression", label(2, "location", 3, "invariant"),
                              lowerBound.getPosition()},
                             {"Invalid invariant expression", label(2, "location", 4, "invariant"),
                              both.getPosition()},
                             {"Invariant must be side effect free",
                              label(2, "location", 4, "invariant"), both.getPosition()},
                             {"Invalid operands to binary operator",
                              label(2, "location", 5, "invariant"), broken.getPosition()},
                         }));
}

// Visiting a location that has no invariant must leave the path that `setGuardContext` set for
// edge 1 unchanged.
TEST_F(TypeCheckerPasses, LocationWithoutInvariantKeepsThePath) {
    TemplateRecord* t = templ("P");
    LocationRecord* plain = location(t, "plain");
    EdgeRecord* e = edge(t, ExprNode(), ExprNode(), ExprNode());
    TypeChecker checker(&system, &errors);
    checker.enterTemplate(*t);
    checker.setGuardContext(*e);
    checker.visitLocation(*plain);
    EXPECT_EQ(checker.pathText(), label(1, "transition", 1, "guard"));
}

TEST_F(TypeCheckerPasses, Edges) {
    SymbolRef x = global("x", BASE_CLOCK);
    SymbolRef i = global("i", plainInt());
    SymbolRef plain = global("c", BASE_CHANNEL);
    SymbolRef urgent = global("u", prefixed(BASE_CHANNEL, PREFIX_URGENT));
    SymbolRef broadcast = global("bc", prefixed(BASE_CHANNEL, PREFIX_BROADCAST));
    SymbolRef channels = global("cs", arrayOf(3, BASE_CHANNEL));
    TemplateRecord* t = templ("P");
    // A lambda, so each edge gets its own clock-guard node.
    auto clockGuard = [&] { return binary(EXPR_GREATER, id(x), num(1)); };
    ExprNode invalidGuard = binary(EXPR_NOT_EQUAL, id(x), num(5));
    edge(t, invalidGuard, ExprNode(), ExprNode()); // 1
    ExprNode sideGuard = binary(EXPR_GREATER, unary(EXPR_POST_INC, id(i)), num(0));
    edge(t, sideGuard, ExprNode(), ExprNode()); // 2
    ExprNode notChannel = id(i);
    edge(t, ExprNode(), sync(notChannel, 1), ExprNode()); // 3
    ExprNode sideSync = sync(index(id(channels), unary(EXPR_POST_INC, id(i))), 1);
    edge(t, ExprNode(), sideSync, ExprNode()); // 4
    ExprNode urgentSync = sync(id(urgent), 0);
    edge(t, clockGuard(), urgentSync, ExprNode());             // 5
    // A broadcast sender with a clock guard is accepted, unlike the receiver on edge 7.
    edge(t, clockGuard(), sync(id(broadcast), 1), ExprNode()); // 6
    ExprNode receiver = sync(id(broadcast), 0);
    edge(t, clockGuard(), receiver, ExprNode());                                      // 7
    // Edges 8 and 9 show that integer guards are allowed on urgent and broadcast-receiving edges;
    // only clock guards are refused there.
    edge(t, binary(EXPR_GREATER, id(i), num(1)), sync(id(urgent), 0), ExprNode());    // 8
    edge(t, binary(EXPR_GREATER, id(i), num(1)), sync(id(broadcast), 0), ExprNode()); // 9
    ExprNode compare = binary(EXPR_EQUAL, id(i), num(1));
    // A comparison used as an assignment is not an error, only a warning.
    edge(t, ExprNode(), sync(id(plain), 1), compare); // 10
    ExprNode clockCompare = binary(EXPR_EQUAL, id(x), num(1));
    // A clock comparison as an assignment is both refused and warned about, at the same position.
    edge(t, ExprNode(), ExprNode(), clockCompare); // 11
    // Edge 12 shows that a comma expression of a clock reset and an integer assignment is a valid
    // update.
    edge(t, ExprNode(), ExprNode(),
         binary(EXPR_COMMA, assign(id(x), num(0)), assign(id(i), num(2))));
    checkSystem();
    EXPECT_EQ(reports(),
              (std::vector<Report>{
                  {"Invalid guard", label(1, "transition", 1, "guard"), invalidGuard.getPosition()},
                  {"Guard must be side effect free", label(1, "transition", 2, "guard"),
                   sideGuard.getPosition()},
                  {"Channel expected", label(1, "transition", 3, "synchronisation"),
                   notChannel.getPosition()},
                  {"Synchronisation must be side effect free",
                   label(1, "transition", 4, "synchronisation"), sideSync.getPosition()},
                  {"Clock guards are not allowed on urgent edges.",
                   label(1, "transition", 5, "synchronisation"), urgentSync.getPosition()},
                  {"Clock guards are not allowed on broadcast receivers.",
                   label(1, "transition", 7, "synchronisation"), receiver.getPosition()},
                  {"Invalid assignment expression", label(1, "transition", 11, "assignment"),
                   clockCompare.getPosition()},
              }));
    EXPECT_EQ(warnings(),
              (std::vector<Report>{
                  {"Expression does not have any effect", label(1, "transition", 10, "assignment"),
                   compare.getPosition()},
                  {"Expression does not have any effect", label(1, "transition", 11, "assignment"),
                   clockCompare.getPosition()},
              }));
}

// Each of the seven parameters of `P` gets one argument, in order; `fixed` (`a[2]`) and `constRef`
// (the literal 5) are accepted.
TEST_F(TypeCheckerPasses, Instantiations) {
    SymbolRef g = global("g", range(0, 10));
    SymbolRef a = global("a", arrayOf(3, range(0, 10)));
    TemplateRecord* t =
        templ("P", {{"value", range(0, 10)},
                    {"ref", prefixed(range(0, 10), PREFIX_REFERENCE)},
                    {"element", prefixed(range(0, 10), PREFIX_REFERENCE)},
                    {"fixed", prefixed(range(0, 10), PREFIX_REFERENCE)},
                    {"constRef", prefixed(range(0, 10), PREFIX_REFERENCE | PREFIX_CONSTANT)},
                    {"side", range(0, 10)},
                    {"outside", range(0, 10)}});
    // The test expects a global variable passed to a by-value parameter to be refused as
    // incompatible.
    ExprNode byValue = id(g);
    // Indexing with the variable `g` gives an element that is refused for a reference parameter,
    // while the fixed index 2 is accepted.
    ExprNode movingElement = index(id(a), id(g));
    ExprNode side = unary(EXPR_PRE_INC, id(g));
    // 12 is outside the parameter range `[0, 10]`.
    ExprNode outside = num(12);
    instance("I", t, {byValue, id(g), movingElement, index(id(a), num(2)), num(5), side, outside});
    checkSystem();
    EXPECT_EQ(reports(),
              (std::vector<Report>{
                  {"Incompatible argument", INSTANTIATION, byValue.getPosition()},
                  {"Incompatible argument", INSTANTIATION, movingElement.getPosition()},
                  {"Argument must be side effect free", INSTANTIATION, side.getPosition()},
                  {"Range of argument is outside of the range of the formal parameter",
                   INSTANTIATION, outside.getPosition()},
              }));
}

TEST_F(TypeCheckerPasses, InstanceArgumentsBindLaterParameters) {
    // The evaluator of an instantiation knows the instance's own bindings:
    // the range of v names the parameter N, bound to 3 in I and 10 in J.
    ScopeFrame params = ScopeFrame::createRoot();
    SymbolRef n = params.addSymbol("N", prefixed(plainInt(), PREFIX_CONSTANT));
    params.addSymbol("v", range(num(0), id(n)));
    // The template is defined from a hand-built root frame so that `v`'s range can name the
    // parameter `N` declared just before it.
    TemplateRecord* t = system.defineTemplate("P", params);
    ExprNode tooLarge = num(5);
    // In `I` the second argument 5 exceeds `N` = 3; in `J` the same 5 fits within `N` = 10, so
    // only one report is expected.
    instance("I", t, {num(3), tooLarge});
    instance("J", t, {num(10), num(5)});
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{
                             {"Range of argument is outside of the range of the formal parameter",
                              INSTANTIATION, tooLarge.getPosition()}}));
}

// A clock comparison used as a statement is refused in both functions. The global function's
// report carries the global declaration path, while the template-local one is in template 2
// because `Q` was created first.
TEST_F(TypeCheckerPasses, FunctionBodiesCarryTheirDeclarationPath) {
    SymbolRef x = global("x", BASE_CLOCK);
    FunctionRecord* globalFunction = function("g", {}, BASE_VOID);
    ExprNode first = binary(EXPR_LESS, id(x), num(1));
    append(globalFunction, new ExprStatement(first));
    templ("Q");
    TemplateRecord* t = templ("P");
    FunctionRecord* local = function(*t, "h", {}, BASE_VOID);
    ExprNode second = binary(EXPR_LESS, id(x), num(2));
    append(local, new ExprStatement(second));
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{
                             {"Invalid expression in function", DECLARATION, first.getPosition()},
                             {"Invalid expression in function", "/nta/template[2]/declaration",
                              second.getPosition()},
                         }));
}

// A function's set of changed symbols includes what its callees change: `both` changes `j`
// directly and `i` through its call to `setI`.
TEST_F(TypeCheckerPasses, FunctionsRecordTheirChanges) {
    SymbolRef i = global("i", plainInt());
    SymbolRef j = global("j", plainInt());
    FunctionRecord* setI = function("setI", {}, BASE_VOID);
    append(setI, new ExprStatement(assign(id(i), num(1))));
    FunctionRecord* both = function("both", {}, BASE_VOID);
    append(both, new ExprStatement(call(setI->symbol, {})));
    append(both, new ExprStatement(unary(EXPR_PRE_DEC, id(j))));
    checkSystem();
    EXPECT_EQ(setI->changes, (SymbolSet{i}));
    EXPECT_EQ(both->changes, (SymbolSet{i, j}));
}

// Properties are checked one by one without visiting the system; every report carries an empty
// path.
TEST_F(TypeCheckerPasses, Properties) {
    SymbolRef x = global("x", BASE_CLOCK);
    SymbolRef i = global("i", plainInt());
    TypeChecker checker(&system, &errors);
    checker.setDeclarationContext(); // a query sets its own (empty) path
    ExprNode assigning = assign(id(i), num(1));
    // An assignment to an integer is refused only for its side effect; the clock assignment
    // further down is refused as both a side effect and a non-constraint.
    checker.checkPropertyExpression(assigning);
    ExprNode clock = id(x);
    checker.checkPropertyExpression(clock);
    ExprNode clockAssign = assign(id(x), num(0));
    checker.checkPropertyExpression(clockAssign);
    // A leads-to whose right side is the clock difference `x - 1` is refused as a whole, at the
    // leads-to node's position. The next leads-to, with two comparisons, is accepted, and so is
    // the deadlock.
    ExprNode leadsTo = binary(EXPR_LEADS_TO, binary(EXPR_NOT_EQUAL, id(x), num(1)),
                              binary(EXPR_SUB, id(x), num(1)));
    checker.checkPropertyExpression(leadsTo);
    checker.checkPropertyExpression(binary(EXPR_LEADS_TO, binary(EXPR_LESS, id(i), num(1)),
                                           binary(EXPR_NOT_EQUAL, id(x), num(2))));
    checker.checkPropertyExpression(ExprNode::makeDeadlock(at()));
    // Multiplying two clocks gives only the operand error, with no separate constraint report.
    ExprNode broken = binary(EXPR_MUL, id(x), id(x));
    checker.checkPropertyExpression(broken);
    EXPECT_EQ(reports(), (std::vector<Report>{
                             {"Property must be side effect free", "", assigning.getPosition()},
                             {"Property must be a constraint", "", clock.getPosition()},
                             {"Property must be side effect free", "", clockAssign.getPosition()},
                             {"Property must be a constraint", "", clockAssign.getPosition()},
                             {"Property must be a constraint", "", leadsTo.getPosition()},
                             {"Invalid operands to binary operator", "", broken.getPosition()},
                         }));
}

// The before and after update expressions are assigned before the checker exists, and only
// constructing the checker is enough to report their faults.
TEST_F(TypeCheckerPasses, UpdateExpressionsAreCheckedOnConstruction) {
    SymbolRef x = global("x", BASE_CLOCK);
    ExprNode before = binary(EXPR_MUL, id(x), num(2));
    ExprNode after = unary(EXPR_NEGATE, id(x));
    system.assignBeforeUpdate(before);
    system.assignAfterUpdate(after);
    TypeChecker checker(&system, &errors);
    EXPECT_EQ(reports(), (std::vector<Report>{
                             {"Invalid operands to binary operator", "", before.getPosition()},
                             {"Invalid operation for type", "", after.getPosition()},
                         }));
}

// The checker is built with no collector here and is used only for its set of persistent
// variables.
TEST_F(TypeCheckerPasses, PersistentVariables) {
    SymbolRef constant = global("C", prefixed(plainInt(), PREFIX_CONSTANT), num(1));
    SymbolRef plainVariable = global("v", plainInt());
    FunctionRecord* f = function("f", {{"p", plainInt()}}, BASE_VOID);
    SymbolRef localVariable = local(f, "l", plainInt());
    TemplateRecord* t =
        templ("P", {{"cv", prefixed(plainInt(), PREFIX_CONSTANT)},
                    {"nv", plainInt()},
                    {"nr", prefixed(plainInt(), PREFIX_REFERENCE)},
                    {"cr", prefixed(plainInt(), PREFIX_REFERENCE | PREFIX_CONSTANT)}});
    SymbolRef templateVariable = variable(*t, "tv", BASE_CLOCK)->symbol;
    TypeChecker checker(&system, nullptr);
    const SymbolSet& persistent = checker.getPersistentVariables().getVariables();
    // The first variable of the global declarations is present before any the test adds, and it is
    // expected among the persistent ones.
    SymbolRef time = system.globalDeclarations().variables.front().symbol;
    // Template parameters other than the constant `cv` are included: the value parameter `nv`,
    // both references and the template clock `tv`. The global constant, function parameters and
    // function locals are excluded.
    EXPECT_EQ(persistent,
              (SymbolSet{time, plainVariable, templateParameter(t, 1), templateParameter(t, 2),
                         templateParameter(t, 3), templateVariable}));
    EXPECT_FALSE(persistent.count(constant));
    EXPECT_FALSE(persistent.count(parameter(f, 0)));
    EXPECT_FALSE(persistent.count(localVariable));
}

// A model with a fault of every family of the passes. A record initialiser
// whose faults are reported (not thrown) is still normalised, so a second
// check of the same system no longer sees those faults; it is left out
// where one system is checked twice.
void buildFaultyModel(ModelBuilder& m, bool reportedRecordFault) {
    SymbolRef x = m.global("x", BASE_CLOCK);
    SymbolRef i = m.global("i", m.range(0, 10));
    SymbolRef c = m.global("c", BASE_CHANNEL);
    // The model's faults include an empty range and three items for an array of 2.
    m.global("bad", m.range(7, 2));
    m.global("arr", m.arrayOf(2, m.plainInt()), m.list(std::vector<int>{1, 2, 3}));
    if (reportedRecordFault) {
        // Duplicate field name `a`, followed by an unnamed item.
        m.global("rec", ModelBuilder::record({{"a", m.plainInt()}, {"b", m.plainInt()}}),
                 m.list(Items{{"a", m.num(1)}, {"a", m.num(2)}, {"", m.num(3)}}));
    }
    FunctionRecord* f = m.function(
        "f", {{"r", ModelBuilder::prefixed(m.plainInt(), PREFIX_REFERENCE)}}, m.plainInt());
    // A local array initialised with a scalar, plus a clock comparison statement and a `while` on
    // a clock in the body.
    m.local(f, "l", m.arrayOf(2, m.plainInt()), m.num(4));
    ModelBuilder::append(f, new ExprStatement(m.binary(EXPR_LESS, m.id(x), m.num(1))));
    ModelBuilder::append(f, new WhileStatement(m.id(x), std::make_unique<EmptyStatement>()));
    TemplateRecord* t =
        m.templ("P", {{"p", m.range(0, 3)}, {"q", m.range(0, 3)}, {"s", m.range(0, 3)}});
    // A lower-bound invariant. The first edge adds an invalid guard, a non-channel sync and a
    // clock comparison as an update.
    ModelBuilder::location(t, "a", m.binary(EXPR_GREATER, m.id(x), m.num(3)));
    m.edge(t, m.binary(EXPR_NOT_EQUAL, m.id(x), m.num(2)), m.sync(m.id(i), 1),
           m.binary(EXPR_EQUAL, m.id(x), m.num(0)));
    m.edge(t, m.binary(EXPR_GREATER, m.id(x), m.num(2)), m.sync(m.id(c), 0),
           m.call(f->symbol, {m.num(1)}));
    // Three faulty arguments: 9 outside `[0, 3]`, a variable for a value parameter, and a side
    // effect.
    m.instance("I", t, {m.num(9), m.id(i), m.unary(EXPR_POST_INC, m.id(i))});
}

TEST(TypeCheckerDeterminism, FreshCheckersOverTheSameSystemReportTheSame) {
    ModelBuilder m;
    buildFaultyModel(m, false);
    ErrorCollector first, second;
    {
        TypeChecker checker(&m.system, &first);
        m.system.accept(checker);
    }
    {
        TypeChecker checker(&m.system, &second);
        m.system.accept(checker);
    }
    // At least 12 reports, so equality of the two lists is not trivially met by empty lists.
    EXPECT_GE(first.errorList().size(), 12u);
    EXPECT_EQ(toReports(first.errorList()), toReports(second.errorList()));
    EXPECT_EQ(toReports(first.warningList()), toReports(second.warningList()));
    // Separately built copies of the model report the same as well.
    ModelBuilder copy, other;
    buildFaultyModel(copy, true);
    buildFaultyModel(other, true);
    copy.checkSystem();
    other.checkSystem();
    EXPECT_EQ(copy.reports(), other.reports());
    // The record initialiser adds exactly one report over the model that lacks it.
    EXPECT_EQ(copy.reports().size(), first.errorList().size() + 1);
    // Instantiation bindings are checked in parameter order.
    std::vector<std::string> instantiation;
    // Collects the instantiation messages from the first run to check that they follow the
    // parameter order `p`, `q`, `s`.
    for (const ErrorEntry& entry : first.errorList()) {
        if (entry.path == INSTANTIATION) {
            instantiation.push_back(entry.message);
        }
    }
    EXPECT_EQ(instantiation,
              (std::vector<std::string>{
                  "Range of argument is outside of the range of the formal parameter",
                  "Incompatible argument", "Argument must be side effect free"}));
}

// With a null collector, visiting the system and checking a faulty property must run through. The
// builder's own collector must stay empty.
TEST(TypeCheckerDeterminism, NullCollectorRunsEveryCheckSilently) {
    ModelBuilder m;
    buildFaultyModel(m, true);
    TypeChecker checker(&m.system, nullptr);
    m.system.accept(checker);
    checker.checkPropertyExpression(m.binary(EXPR_MUL, m.num(1), m.id(m.global("y", BASE_CLOCK))));
    EXPECT_TRUE(m.reports().empty());
}

} // namespace
} // namespace ZELK::test
