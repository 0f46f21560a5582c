/*
 * Tests expression nodes on a small model: the operand count of each kind, the types and values
 * the factories set, structural equality, which symbol an expression denotes as storage, and which
 * symbols it reads or changes. ExprFixture declares global ints, an array, a record variable whose
 * fields live in their own frame, and three functions whose parameter passing and recorded change
 * sets differ. RandomTrees builds thousands of seeded trees to check that changesAnyOf agrees with
 * collectChanges on every one of them.
 */
#include "mlcore_helpers.h"

#include "modellang/declarations.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace mlcore;

namespace {

// Symbols of a small model: ints x, y, z, i, an array a, a record variable r
// with fields f and h, and functions g (reference parameter), gc (constant
// reference parameter) and gv (value parameter, changes z).
class ExprFixture : public ::testing::Test {
  public:
    // The fields f and h are added to a separate root frame, so they are record fields and not
    // globals, and r's type is built from that frame. The functions g, gc and gv differ only in
    // their parameter prefix and their change set.
    ExprFixture() {
        globals.frame = ScopeFrame::createRoot();
        x = globals.frame.addSymbol("x", intType(0, 10));
        y = globals.frame.addSymbol("y", intType(0, 10));
        z = globals.frame.addSymbol("z", intType(0, 10));
        i = globals.frame.addSymbol("i", intType(0, 2));
        a = globals.frame.addSymbol("a", arrayOf(3, intType(0, 3)));
        fields = ScopeFrame::createRoot();
        f = fields.addSymbol("f", intType(0, 1));
        h = fields.addSymbol("h", BASE_BOOL);
        recordType = TypeRef::makeRecord(fields);
        r = globals.frame.addSymbol("r", recordType);
        g = defineFunction("g", PREFIX_REFERENCE, {});
        gc = defineFunction("gc", PREFIX_REFERENCE | PREFIX_CONSTANT, {});
        gv = defineFunction("gv", 0, {z});
    }

    // Builds a function type with one parameter "p" carrying the given prefix, and registers it
    // through globals.defineFunction, which fills record through the out-parameter. The function
    // then stores the symbols the call is taken to change and returns the function's symbol.
    SymbolRef defineFunction(const char* name, int parameterPrefix, SymbolSet changes) {
        ScopeFrame parameters = ScopeFrame::createRoot();
        parameters.addSymbol("p", intType(0, 10).withPrefix(true, parameterPrefix));
        FunctionRecord* record = nullptr;
        globals.defineFunction(TypeRef::makeFunction(parameters, BASE_VOID), name, record);
        record->changes = changes;
        return record->symbol;
    }

    // Field indexes outside the two fields, such as -1 or 2, are passed on purpose to test unknown
    // members.
    ExprNode member(ExprNode record, int field) {
        return ExprNode::makeMemberAccess(AT, record, field, BASE_INT);
    }
    // The callee goes in as operand 0, so a call with n arguments has n + 1 operands; two
    // arguments give 3.
    ExprNode call(const SymbolRef& function, std::vector<ExprNode> args) {
        args.insert(args.begin(), id(function));
        return ExprNode::makeNary(AT, EXPR_CALL, args, BASE_VOID);
    }
    // The record type is set explicitly, because member accesses take their fields from the
    // operand's type.
    ExprNode rec() {
        ExprNode e = id(r);
        e.setType(recordType);
        return e;
    }

    declarations_t globals;
    SymbolRef x, y, z, i, a, r, f, h, g, gc, gv;
    ScopeFrame fields;
    TypeRef recordType;
};

// Leaves, the empty node and kinds built without operands report 0 operands. A bare EXPR_ADD still
// reports its 2 slots, and both of them are empty.
TEST_F(ExprFixture, OperandCounts) {
    EXPECT_EQ(ExprNode().getSubCount(), 0);
    EXPECT_EQ(num(1).getSubCount(), 0);
    EXPECT_EQ(id(x).getSubCount(), 0);
    EXPECT_EQ(ExprNode::makeDeadlock(AT).getSubCount(), 0);
    EXPECT_EQ(ExprNode(EXPR_EXISTS_EVENTUALLY, AT).getSubCount(), 0);
    EXPECT_EQ(ExprNode(524, AT).getSubCount(), 0);
    EXPECT_EQ(ifx(id(x), num(1), num(2)).getSubCount(), 3);
    EXPECT_EQ(ExprNode::makeNary(AT, EXPR_LIST, {num(1), num(2), num(3), num(4)}, BASE_UNKNOWN)
                  .getSubCount(),
              4);
    EXPECT_EQ(call(g, {num(1), num(2)}).getSubCount(), 3);
    EXPECT_EQ(ExprNode(EXPR_ADD, AT).getSubCount(), 2);
    EXPECT_TRUE(ExprNode(EXPR_ADD, AT)[1].isEmpty());
}

// An identifier with a null symbol gets BASE_UNKNOWN as its type, and a sync has a null type but
// keeps its direction.
TEST_F(ExprFixture, FactoriesSetTypesAndValues) {
    EXPECT_TRUE(ExprNode::makeIdentifier(AT, SymbolRef()).getType() == TypeRef(BASE_UNKNOWN));
    EXPECT_TRUE(id(x).getType() == x.getType());
    EXPECT_TRUE(num(7).getType() == TypeRef(BASE_INT));
    ExprNode sync = ExprNode::makeSync(AT, id(x), 1);
    EXPECT_TRUE(sync.getType().isNull());
    EXPECT_EQ(sync.getDirection(), 1);
    EXPECT_TRUE(ExprNode::makeDeadlock(AT).getType() == TypeRef(BASE_CONSTRAINT));
    EXPECT_EQ(member(rec(), 1).getFieldIndex(), 1);
    SourcePosition where{1, 2, 3, 4};
    EXPECT_EQ(ExprNode::makeConstant(where, 1).getPosition(), where);
}

// isEqual compares kinds, values, symbols and operands but ignores position and type, so BASE_INT
// and BASE_BOOL sums compare equal. isSameNode compares node identity, and the empty node equals
// only another empty node.
TEST_F(ExprFixture, StructuralEquality) {
    ExprNode one = ExprNode::makeBinary({1, 1, 1, 2}, EXPR_ADD, id(x), num(1), BASE_INT);
    ExprNode two = ExprNode::makeBinary({5, 1, 5, 2}, EXPR_ADD, id(x), num(1), BASE_BOOL);
    EXPECT_TRUE(one.isEqual(two));
    EXPECT_TRUE(one == two);
    EXPECT_FALSE(one.isSameNode(two));
    EXPECT_FALSE(one.isEqual(bin(EXPR_ADD, id(x), num(2))));
    EXPECT_FALSE(one.isEqual(bin(EXPR_ADD, id(y), num(1))));
    EXPECT_FALSE(bin(EXPR_INDEX, id(a), num(0)).isEqual(bin(EXPR_INDEX, id(a), num(1))));
    ExprNode seven = num(7);
    seven.setType(BASE_BOOL);
    EXPECT_TRUE(seven.isEqual(num(7)));
    EXPECT_TRUE(ExprNode().isEqual(ExprNode()));
    EXPECT_FALSE(ExprNode().isEqual(num(0)));
    EXPECT_FALSE(num(0).isEqual(ExprNode()));
    EXPECT_FALSE(ExprNode::makeSync(AT, id(x), 1).isEqual(ExprNode::makeSync(AT, id(x), 0)));
    EXPECT_TRUE(one.isCreatedBefore(two));
}

// The then-branch of a conditional, the target of an assignment or prefix step, the array of an
// index and the right operand of a comma each give a symbol. Post-increments and arithmetic
// produce values and give none.
TEST_F(ExprFixture, ReferencedSymbol) {
    ExprNode element = bin(EXPR_INDEX, id(a), id(i));
    ExprNode field = member(rec(), 0);
    EXPECT_TRUE(field.getReferencedSymbol() == f);
    EXPECT_TRUE(ifx(id(z), id(x), id(y)).getReferencedSymbol() == x);
    EXPECT_TRUE(bin(EXPR_ASSIGN, id(x), num(3)).getReferencedSymbol() == x);
    EXPECT_TRUE(element.getReferencedSymbol() == a);
    EXPECT_TRUE(un(EXPR_PRE_INC, id(y)).getReferencedSymbol() == y);
    EXPECT_TRUE(bin(EXPR_COMMA, id(x), id(y)).getReferencedSymbol() == y);
    EXPECT_TRUE(un(EXPR_POST_INC, id(x)).getReferencedSymbol().isNull());
    EXPECT_TRUE(bin(EXPR_ADD, id(x), num(1)).getReferencedSymbol().isNull());
    // An unknown member (field -1), a field out of range and an operand
    // without a record type name no symbol.
    EXPECT_TRUE(member(rec(), -1).getReferencedSymbol().isNull());
    EXPECT_TRUE(member(rec(), 2).getReferencedSymbol().isNull());
    EXPECT_TRUE(member(id(x), 0).getReferencedSymbol().isNull());
    EXPECT_TRUE(member(ExprNode::makeSync(AT, id(x), 1), 0).getReferencedSymbol().isNull());
}

// A member denotes both the record variable and the chosen field. A conditional denotes either
// branch but not its condition, and an index does not denote its index variable.
TEST_F(ExprFixture, DesignatesAnyOf) {
    EXPECT_TRUE(member(rec(), 0).designatesAnyOf({r}));
    EXPECT_TRUE(member(rec(), 0).designatesAnyOf({f}));
    EXPECT_FALSE(member(rec(), 0).designatesAnyOf({h}));
    // An unknown member (field -1) still denotes storage of its operand.
    EXPECT_TRUE(member(rec(), -1).designatesAnyOf({r}));
    EXPECT_FALSE(member(rec(), -1).designatesAnyOf({f}));
    EXPECT_TRUE(ifx(id(z), id(x), id(y)).designatesAnyOf({y}));
    EXPECT_FALSE(ifx(id(z), id(x), id(y)).designatesAnyOf({z}));
    EXPECT_FALSE(bin(EXPR_INDEX, id(a), id(i)).designatesAnyOf({i}));
    EXPECT_FALSE(ExprNode().designatesAnyOf({x}));
    EXPECT_FALSE(un(EXPR_POST_INC, id(x)).designatesAnyOf({x}));
}

// A nested assignment on the right counts as a change. A reference parameter changes its argument,
// while a constant reference does not, and a value parameter changes only the function's recorded
// set (z). Writing a[i] leaves i unchanged, but a[i++] changes it.
TEST_F(ExprFixture, ChangesAnyOfThePartsEdgeCases) {
    SymbolSet justX{x};
    EXPECT_TRUE(un(EXPR_POST_INC, id(x)).changesAnyOf(justX));
    EXPECT_TRUE(bin(EXPR_ASSIGN, id(y), bin(EXPR_ASSIGN, id(x), num(1))).changesAnyOf(justX));
    EXPECT_TRUE(call(g, {id(x)}).changesAnyOf(justX));
    EXPECT_FALSE(bin(EXPR_ASSIGN, id(y), bin(EXPR_ADD, id(x), num(1))).changesAnyOf(justX));
    EXPECT_FALSE(call(gc, {id(x)}).changesAnyOf(justX));
    EXPECT_FALSE(call(gv, {id(x)}).changesAnyOf(justX));
    EXPECT_TRUE(call(gv, {id(x)}).changesAnyOf({z}));
    SymbolSet justI{i};
    EXPECT_FALSE(bin(EXPR_ASSIGN, bin(EXPR_INDEX, id(a), id(i)), num(0)).changesAnyOf(justI));
    EXPECT_TRUE(bin(EXPR_ASSIGN, bin(EXPR_INDEX, id(a), un(EXPR_POST_INC, id(i))), num(0))
                    .changesAnyOf(justI));
    EXPECT_TRUE(bin(EXPR_ADD, id(y), bin(EXPR_MUL, id(x), num(2))).dependsOnAny(justX));
    EXPECT_FALSE(bin(EXPR_ADD, id(y), num(2)).dependsOnAny(justX));
}

// The array a is collected, not its index i. A conditional passed by reference adds both branches,
// and a value-parameter call adds only gv's change set.
TEST_F(ExprFixture, CollectChanges) {
    SymbolSet changes;
    bin(EXPR_COMMA, bin(EXPR_ASSIGN, bin(EXPR_INDEX, id(a), id(i)), num(1)),
        un(EXPR_POST_INC, id(y)))
        .collectChanges(changes);
    EXPECT_EQ(changes, (SymbolSet{a, y}));

    // Writing a field of a record variable changes the variable too.
    changes.clear();
    bin(EXPR_ASSIGN, member(rec(), 1), num(1)).collectChanges(changes);
    EXPECT_EQ(changes, (SymbolSet{r, h}));

    changes.clear();
    bin(EXPR_ASSIGN, member(rec(), -1), num(1)).collectChanges(changes);
    EXPECT_EQ(changes, (SymbolSet{r}));
    EXPECT_TRUE(bin(EXPR_ASSIGN, member(rec(), -1), num(1)).changesAnyOf({r}));

    changes.clear();
    call(g, {ifx(id(i), id(x), id(y))}).collectChanges(changes);
    EXPECT_EQ(changes, (SymbolSet{x, y}));

    changes.clear();
    call(gv, {id(x)}).collectChanges(changes);
    EXPECT_EQ(changes, (SymbolSet{z}));
}

// A call whose operand 0 is not a function (a variable whose user data is a
// variable record, an unknown name) is judged by its operands only.
TEST_F(ExprFixture, CallOfANonFunctionReadsNoFunctionRecord) {
    // Both symbols carry user data that is an int and not a function record.
    auto notARecord = std::make_unique<int>(0);
    SymbolRef variable = globals.frame.addSymbol("v", intType(0, 1), notARecord.get());
    SymbolRef untyped = globals.frame.addSymbol("u", TypeRef(), notARecord.get());
    // The callees are a typed variable, a symbol without a type and a null symbol.
    for (const SymbolRef& callee : {variable, untyped, SymbolRef()}) {
        ExprNode e = call(callee, {id(x), bin(EXPR_ASSIGN, id(y), num(1))});
        EXPECT_FALSE(e.changesAnyOf({x}));
        EXPECT_TRUE(e.changesAnyOf({y}));
        SymbolSet changes;
        e.collectChanges(changes);
        EXPECT_EQ(changes, (SymbolSet{y}));
    }
    // A call with no operands at all, not even a callee, changes nothing.
    ExprNode empty = ExprNode::makeNary(AT, EXPR_CALL, {}, BASE_VOID);
    EXPECT_FALSE(empty.changesAnyOf({x}));
}

// Random trees: changesAnyOf(S) answers exactly whether collectChanges meets S.
class RandomTrees {
  public:
    // The fixed seed makes every run build the same trees, so a failure reproduces.
    RandomTrees(ExprFixture* fixture, unsigned seed) : owner(fixture), random(seed) {}

    // At depth 0 or below only choices 0 to 2 are drawn: a constant, a variable or the empty node.
    // Otherwise choices 12 and 13 both fall to default, so a bare target is twice as likely as
    // other forms. pick(14) covers the binary kinds from 0 up to EXPR_MAXIMUM.
    ExprNode make(int depth) {
        int choice = pick(depth <= 0 ? 3 : 14);
        switch (choice) {
        case 0:
            return num(pick(5));
        case 1:
            return id(anyVariable());
        case 2:
            return ExprNode();
        case 3:
            return bin(EXPR_ASSIGN + pick(11), target(depth - 1), make(depth - 1));
        case 4:
            return un(EXPR_POST_INC + pick(4), target(depth - 1));
        case 5:
            return bin(pick(14), make(depth - 1), make(depth - 1));
        case 6:
            return ifx(make(depth - 1), make(depth - 1), make(depth - 1));
        case 7:
            return bin(EXPR_COMMA, make(depth - 1), make(depth - 1));
        case 8:
            return callOf(depth - 1);
        case 9:
            return bin(EXPR_INDEX, id(owner->a), make(depth - 1));
        case 10:
            return ExprNode::makeSync(AT, target(depth - 1), pick(2));
        case 11:
            return un(EXPR_LNOT, make(depth - 1));
        default:
            return target(depth - 1);
        }
    }

    // Each of the eight symbols, including the fields f and h, joins the set with probability one
    // third.
    SymbolSet anySet() {
        SymbolSet set;
        for (const SymbolRef& s : all())
            if (pick(3) == 0)
                set.insert(s);
        return set;
    }

  private:
    // Builds expressions that denote storage, the forms getReferencedSymbol follows. pick(4) - 1
    // gives fields from -1 to 2, so unknown and out-of-range members appear too.
    ExprNode target(int depth) {
        switch (pick(depth <= 0 ? 2 : 7)) {
        case 0:
            return id(anyVariable());
        case 1:
            return owner->member(owner->rec(), pick(4) - 1);
        case 2:
            return bin(EXPR_INDEX, target(depth - 1), make(depth - 1));
        case 3:
            return ifx(make(depth - 1), target(depth - 1), target(depth - 1));
        case 4:
            return bin(EXPR_COMMA, make(depth - 1), target(depth - 1));
        case 5:
            return un(EXPR_PRE_INC + 2 * pick(2), target(depth - 1));
        default:
            return bin(EXPR_ASSIGN, target(depth - 1), make(depth - 1));
        }
    }
    // x is among the callees so that calls of a non-function occur. Each call gets zero to two
    // arguments, each either a storage form or any expression.
    ExprNode callOf(int depth) {
        SymbolRef callees[] = {owner->g, owner->gc, owner->gv, owner->x};
        std::vector<ExprNode> args;
        int count = pick(3);
        for (int k = 0; k < count; ++k)
            args.push_back(pick(2) == 0 ? target(depth) : make(depth));
        return owner->call(callees[pick(4)], args);
    }
    std::vector<SymbolRef> all() {
        return {owner->x, owner->y, owner->z, owner->i, owner->a, owner->r, owner->f, owner->h};
    }
    SymbolRef anyVariable() {
        SymbolRef variables[] = {owner->x, owner->y, owner->z, owner->i, owner->a};
        return variables[pick(5)];
    }
    // Uniform over 0 to n - 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    ExprFixture* owner;
    std::mt19937 random;
};

// Four random sets per tree are each tested against the collected changes by direct intersection.
// ASSERT stops at the first disagreement and prints the tree. The final count requires over 1000
// meeting pairs, so the check cannot pass only on empty intersections.
TEST_F(ExprFixture, ChangesAnyOfAgreesWithCollectChangesOnRandomTrees) {
    RandomTrees trees(this, 12345);
    int changing = 0;
    for (int n = 0; n < 3000; ++n) {
        ExprNode e = trees.make(5);
        SymbolSet changes;
        e.collectChanges(changes);
        for (int k = 0; k < 4; ++k) {
            SymbolSet s = trees.anySet();
            bool meets = false;
            for (const SymbolRef& symbol : s)
                meets = meets || changes.count(symbol) != 0;
            ASSERT_EQ(e.changesAnyOf(s), meets) << e.toString(false);
            changing += meets ? 1 : 0;
        }
    }
    EXPECT_GT(changing, 1000); // the trees do change things
}

} // namespace
