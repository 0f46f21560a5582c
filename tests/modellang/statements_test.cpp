/*
 * Exercises the statement tree of the model language: how blocks, loops, conditionals and function
 * records own their child statements, how the default visitor traversal walks them, and what the
 * change collector gathers. The ownership tests give Marker statements a shared log and check the
 * order in which they were destroyed, so the log vector must outlive every marker that points at
 * it. The traversal tests use visitors that count leaves or blocks, so the value accept returns
 * shows which node was reached last. The change tests build statements over the fixture's frame
 * and compare the symbol set that CollectChangesVisitor gathers.
 */
#include "mlcore_helpers.h"

#include "modellang/abstract_statement_visitor.h"
#include "modellang/collect_changes_visitor.h"
#include "modellang/declarations.h"
#include "modellang/statement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace mlcore;

namespace {

// A statement that records its destruction.
class Marker : public EmptyStatement {
  public:
    // Keeps the log pointer without owning it; the destructor writes through it, so the vector has
    // to outlive the marker.
    Marker(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    ~Marker() override { log->push_back(name); }

  private:
    std::vector<std::string>* log;
    std::string name;
};

// Answers a distinct number per leaf so that the default traversal's answer
// shows which statement was visited last.
class LeafCounter : public AbstractStatementVisitor {
  public:
    // The counter is never reset between accept calls, so one visitor reused across several
    // statements keeps numbering leaves upward.
    int visitStatement(Statement*) override { return ++leaves; }
    int leaves = 0;
};

class BlockCounter : public LeafCounter {
  public:
    // Counts the block first, then delegates to the inherited visit, which still walks the
    // children and returns their answer.
    int visitBlockStatement(BlockStatement* stat) override {
        ++blocks;
        return LeafCounter::visitBlockStatement(stat);
    }
    int blocks = 0;
};

std::unique_ptr<Statement> exprStatement(ExprNode e) {
    return std::make_unique<ExprStatement>(e);
}

// A repeated name makes defineFunction return false, yet a second record is still appended, and
// the frame's lookup then reaches the newer symbol. Each record's symbol carries the record itself
// as user data, which is how a resolved symbol leads back to its function.
TEST(Statements, DefineFunctionAddsEvenARepeatedName) {
    declarations_t declarations;
    declarations.frame = ScopeFrame::createRoot();
    TypeRef type = TypeRef::makeFunction(ScopeFrame::createRoot(), BASE_VOID);
    FunctionRecord* first = nullptr;
    FunctionRecord* second = nullptr;
    EXPECT_TRUE(declarations.defineFunction(type, "f", first));
    EXPECT_FALSE(declarations.defineFunction(type, "f", second));
    EXPECT_EQ(declarations.functions.size(), 2u);
    EXPECT_NE(first, second);
    SymbolRef found;
    ASSERT_TRUE(declarations.frame.resolve("f", found));
    EXPECT_TRUE(found == second->symbol);
    EXPECT_EQ(found.getUserData(), second);
    EXPECT_EQ(first->symbol.getUserData(), first);
    EXPECT_TRUE(first->body == nullptr);
    EXPECT_TRUE(first->changes.empty());
}

// The statements are appended as A, B, C, a null entry, while, if, for, a bodiless if and an
// iteration, and the block destroys them last first. The empty loops and the bodiless if log
// nothing, the if logs else before then, and the log reads else, then, while-body, C, B, A. A is
// passed as a raw pointer, and the log shows the block owns it too.
TEST(Statements, BlockDestroysItsStatementsLastFirstAndLoopsOwnTheirParts) {
    std::vector<std::string> log;
    {
        BlockStatement block(ScopeFrame::createRoot());
        block.appendStatement(new Marker(&log, "A"));
        block.appendStatement(std::make_unique<Marker>(&log, "B"));
        block.appendStatement(std::make_unique<Marker>(&log, "C"));
        block.appendStatement(std::unique_ptr<Statement>()); // a null entry is skipped
        block.appendStatement(
            std::make_unique<WhileStatement>(num(1), std::make_unique<Marker>(&log, "while-body")));
        block.appendStatement(
            std::make_unique<IfStatement>(num(1), std::make_unique<Marker>(&log, "then"),
                                          std::make_unique<Marker>(&log, "else")));
        block.appendStatement(
            std::make_unique<ForStatement>(ExprNode(), ExprNode(), ExprNode(), nullptr));
        block.appendStatement(std::make_unique<IfStatement>(num(1), nullptr, nullptr));
        block.appendStatement(
            std::make_unique<IterationStatement>(SymbolRef(), ScopeFrame(), nullptr));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"else", "then", "while-body", "C", "B", "A"}));
}

TEST(Statements, TakeLastStatementPassesOwnership) {
    std::vector<std::string> log;
    BlockStatement block(ScopeFrame::createRoot());
    EXPECT_EQ(block.takeLastStatement(), nullptr);
    block.appendStatement(std::make_unique<Marker>(&log, "A"));
    block.appendStatement(std::make_unique<Marker>(&log, "B"));
    std::unique_ptr<Statement> last = block.takeLastStatement();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(block.statements.size(), 1u);
    // Only B is logged here; A is still owned by the block, which is destroyed after the
    // expectation runs.
    last.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
}

TEST(Statements, DefaultTraversal) {
    LeafCounter visitor;
    BlockStatement empty(ScopeFrame::createRoot());
    EXPECT_EQ(empty.accept(&visitor), 0);

    IfStatement withoutElse(num(1), std::make_unique<EmptyStatement>());
    // The then branch is leaf 1, and an if without else answers with that leaf's number.
    EXPECT_EQ(withoutElse.accept(&visitor), 1);
    IfStatement withElse(num(1), std::make_unique<EmptyStatement>(),
                         std::make_unique<ReturnStatement>());
    EXPECT_EQ(withElse.accept(&visitor), 3); // then is leaf 2, else leaf 3

    BlockStatement block(ScopeFrame::createRoot());
    block.appendStatement(std::make_unique<BreakStatement>());
    block.appendStatement(std::make_unique<ForStatement>(ExprNode(), ExprNode(), ExprNode(),
                                                         std::make_unique<ContinueStatement>()));
    // The counter carries on from 3: break is leaf 4 and the for body's continue is leaf 5, and
    // the block answers with its last child's value.
    EXPECT_EQ(block.accept(&visitor), 5);

    BlockCounter counting;
    SwitchStatement switchStatement(ScopeFrame::createRoot(), num(0));
    switchStatement.appendStatement(
        std::make_unique<CaseStatement>(ScopeFrame::createRoot(), num(1)));
    switchStatement.appendStatement(std::make_unique<DefaultStatement>(ScopeFrame::createRoot()));
    static_cast<BlockStatement*>(switchStatement.statements[1].get())
        ->appendStatement(std::make_unique<EmptyStatement>());
    // The case holds no statements, so the only leaf is the default's empty statement, numbered 1
    // by this fresh visitor; statements[1] is the default, cast to BlockStatement so a statement
    // can be appended into it.
    EXPECT_EQ(switchStatement.accept(&counting), 1);
    EXPECT_EQ(counting.blocks, 3); // switch, case and default go through the block visit
}

class ChangeFixture : public ::testing::Test {
  public:
    ChangeFixture() {
        x = frame.addSymbol("x", intType(0, 5));
        y = frame.addSymbol("y", intType(0, 5));
        k = frame.addSymbol("k", intType(0, 3));
    }
    // Runs a fresh CollectChangesVisitor into a new set, so each call reports only the changes of
    // the statement it is given.
    SymbolSet collect(Statement& statement) {
        SymbolSet changes;
        CollectChangesVisitor visitor(&changes);
        statement.accept(&visitor);
        return changes;
    }
    ScopeFrame frame = ScopeFrame::createRoot();
    SymbolRef x, y, k;
};

TEST_F(ChangeFixture, AssignmentDeepInsideIsFound) {
    BlockStatement body(frame);
    body.appendStatement(std::make_unique<IfStatement>(
        id(y), std::make_unique<WhileStatement>(bin(EXPR_LESS, id(y), num(3)),
                                                exprStatement(bin(EXPR_ASSIGN, id(x), num(1))))));
    body.appendStatement(std::make_unique<ReturnStatement>(id(y)));
    // y is read in the if condition, the loop test and the return, but only the assignment to x,
    // nested three levels down, counts as a change.
    EXPECT_EQ(collect(body), (SymbolSet{x}));
}

TEST_F(ChangeFixture, EveryStatementKindContributesItsExpressions) {
    BlockStatement body(frame);
    body.appendStatement(std::make_unique<ForStatement>(ExprNode(), ExprNode(), ExprNode(),
                                                        std::make_unique<EmptyStatement>()));
    body.appendStatement(std::make_unique<IterationStatement>(k, ScopeFrame::createChild(frame),
                                                              std::make_unique<BreakStatement>()));
    EXPECT_TRUE(collect(body).empty()); // the loop variable is no change

    body.appendStatement(std::make_unique<IterationStatement>(
        k, ScopeFrame::createChild(frame), exprStatement(un(EXPR_POST_INC, id(k)))));
    // body still holds the earlier statements; the new iteration's post-increment of k is what
    // adds k.
    EXPECT_EQ(collect(body), (SymbolSet{k}));

    BlockStatement parts(frame);
    parts.appendStatement(std::make_unique<ForStatement>(
        bin(EXPR_ASSIGN, id(x), num(0)), ExprNode(), un(EXPR_PRE_INC, id(y)), nullptr));
    // The for loop's initialiser assigns x and its step increments y; the null body adds nothing.
    EXPECT_EQ(collect(parts), (SymbolSet{x, y}));

    auto switchStatement = std::make_unique<SwitchStatement>(frame, un(EXPR_POST_DEC, id(k)));
    auto caseStatement = std::make_unique<CaseStatement>(frame, num(1));
    caseStatement->appendStatement(exprStatement(bin(EXPR_ASSIGN, id(x), num(2))));
    switchStatement->appendStatement(std::move(caseStatement));
    // Both the decrement of k in the switch condition and the assignment inside the case are
    // gathered.
    EXPECT_EQ(collect(*switchStatement), (SymbolSet{k, x}));

    DoWhileStatement loop(std::make_unique<ContinueStatement>(), bin(EXPR_ASSIGN, id(y), num(1)));
    // A do-while's condition is scanned even though its body only continues.
    EXPECT_EQ(collect(loop), (SymbolSet{y}));
    ReturnStatement result(bin(EXPR_ASSIGN, id(x), num(1)));
    EXPECT_EQ(collect(result), (SymbolSet{x}));
    ReturnStatement bare;
    EXPECT_TRUE(collect(bare).empty());
    IfStatement noElse(bin(EXPR_ASSIGN, id(y), num(1)), std::make_unique<EmptyStatement>());
    EXPECT_EQ(collect(noElse), (SymbolSet{y}));
}

TEST(Statements, FunctionRecordOwnsItsBody) {
    std::vector<std::string> log;
    {
        FunctionRecord record;
        record.body = std::make_unique<BlockStatement>(ScopeFrame::createRoot());
        record.body->appendStatement(std::make_unique<Marker>(&log, "body"));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"body"}));
}

} // namespace
