// Functions and statements of the system builder. Statements arrive bottom
// up: their parts are appended to the top block first and taken back out by
// the operation that assembles them. Only blocks and switch, case and default
// bodies are opened in advance.
#include "modellang/system_builder.h"

#include "modellang/exceptions.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <memory>
#include <utility>

namespace ZELK {

void SystemBuilder::appendStatement(std::unique_ptr<Statement> statement) {
    // Outside a function body (only reachable through an unbalanced call
    // sequence) the statement has no owner and is dropped.
    if (inFunction()) {
        blockStack.back().block->appendStatement(std::move(statement));
    }
}

std::unique_ptr<Statement> SystemBuilder::takeLastStatement() {
    if (!inFunction()) {
        return nullptr;
    }
    return blockStack.back().block->takeLastStatement();
}

void SystemBuilder::openBlock(std::unique_ptr<BlockStatement> block, const ScopeFrame& saved) {
    BlockStatement* raw = block.get();
    blockStack.push_back({std::move(block), raw, saved});
}

void SystemBuilder::forgetIterationsAbove(std::size_t depth) {
    while (!iterations.empty() && iterations.back().depth >= depth) {
        iterations.pop_back();
    }
}

// Pops the top block into the block below it and restores the scope it saved.
// A function's body is never popped here: it belongs to its record.
void SystemBuilder::closeTopBlock() {
    if (blockStack.empty() || blockStack.back().isBody()) {
        return;
    }
    OpenBlock top = std::move(blockStack.back());
    blockStack.pop_back();
    forgetIterationsAbove(blockStack.size());
    scope = top.saved;
    appendStatement(std::move(top.owned));
}

// Destroys an abandoned block; iterations appended to it go with it.
void SystemBuilder::destroyTopBlock() {
    const ScopeFrame saved = blockStack.back().saved;
    blockStack.pop_back(); // a block that is no body is destroyed with its entry
    forgetIterationsAbove(blockStack.size());
    scope = saved;
}

void SystemBuilder::closeFunction() {
    if (currentFunction == nullptr) {
        return;
    }
    assert(!blockStack.empty() && blockStack.front().isBody());
    while (blockStack.size() > 1) {
        destroyTopBlock();
    }
    destroyTopBlock(); // pops the body, which its record keeps
    currentFunction = nullptr;
}

void SystemBuilder::beginFunction(const char* name, unsigned) {
    // A function abandoned by a syntax error ends where the next one begins.
    closeFunction();
    const TypeRef result = topType();
    popType();
    const TypeRef type = TypeRef::makeFunction(parameters, result);
    FunctionRecord* function = nullptr;
    if (!getCurrentDeclarations().defineFunction(type, nameText(name), function)) {
        reportError("Duplicate definition");
    }
    currentFunction = function;
    const ScopeFrame saved = scope;
    scope = ScopeFrame::createChild(scope);
    scope.addSymbolsOf(parameters);
    parameters = ScopeFrame::createRoot();
    function->body = std::make_unique<BlockStatement>(scope);
    assert(blockStack.empty());
    blockStack.push_back({nullptr, function->body.get(), saved});
}

void SystemBuilder::endFunction() {
    closeFunction();
}

void SystemBuilder::beginCall(const char* name) {
    ExpressionBuilder::beginCall(name);
    SymbolRef symbol;
    if (currentFunction != nullptr && resolveName(name, symbol) &&
        symbol == currentFunction->symbol) {
        throw TypeException("recursion is not allowed");
    }
}

void SystemBuilder::beginBlock() {
    if (!inFunction()) {
        return;
    }
    const ScopeFrame saved = scope;
    scope = ScopeFrame::createChild(scope);
    openBlock(std::make_unique<BlockStatement>(scope), saved);
}

void SystemBuilder::endBlock() {
    closeTopBlock();
}

void SystemBuilder::addEmptyStatement() {
    appendStatement(std::make_unique<EmptyStatement>());
}

void SystemBuilder::beginFor() {}

void SystemBuilder::endFor() {
    std::unique_ptr<Statement> body = takeLastStatement();
    std::vector<ExprNode> parts = popOperands(3);
    appendStatement(std::make_unique<ForStatement>(parts[0], parts[1], parts[2], std::move(body)));
}

void SystemBuilder::iterationStart(const char* name) {
    if (!inFunction()) {
        popType();
        return;
    }
    const ScopeFrame saved = scope;
    scope = ScopeFrame::createChild(scope);
    BlockStatement* owner = blockStack.back().block;
    iterations.push_back({nullptr, owner, blockStack.size() - 1, saved});
    try {
        declareVariable(name, 0, false);
    } catch (...) {
        endVariableDeclaration();
        throw;
    }
    endVariableDeclaration();
    SymbolRef symbol;
    if (!resolveName(name, symbol)) {
        // The iterator's type was refused ("Cannot declare variable of this
        // type") and no outer name matches: there is nothing to iterate.
        throw TypeException("Iterator is limited to integer types with a specified range.");
    }
    auto statement = std::make_unique<IterationStatement>(symbol, scope);
    iterations.back().statement = statement.get();
    owner->appendStatement(std::move(statement));
    const TypeRef type = symbol.getType();
    if (!type.hasBase(BASE_INT) || hasNoRange(type)) {
        throw TypeException("Iterator is limited to integer types with a specified range.");
    }
}

// Whether the statement is held by the block, and not as its last statement.
static bool holdsBefore(BlockStatement* block, const Statement* statement) {
    auto found = std::find_if(block->begin(), block->end(),
                              [statement](const auto& held) { return held.get() == statement; });
    return found != block->end() && std::next(found) != block->end();
}

void SystemBuilder::iterationEnd(const char*) {
    if (iterations.empty()) {
        return;
    }
    const OpenIteration open = iterations.back();
    iterations.pop_back();
    if (open.statement != nullptr) {
        assert(open.depth < blockStack.size() && blockStack[open.depth].block == open.owner);
        // Blocks opened inside the body and never closed become its parts.
        while (blockStack.size() > open.depth + 1) {
            closeTopBlock();
        }
        if (holdsBefore(open.owner, open.statement)) {
            open.statement->body = open.owner->takeLastStatement();
        }
    }
    scope = open.saved;
}

void SystemBuilder::beginWhile() {}

void SystemBuilder::endWhile() {
    std::unique_ptr<Statement> body = takeLastStatement();
    appendStatement(std::make_unique<WhileStatement>(popOperand(), std::move(body)));
}

void SystemBuilder::beginDoWhile() {}

void SystemBuilder::endDoWhile() {
    std::unique_ptr<Statement> body = takeLastStatement();
    appendStatement(std::make_unique<DoWhileStatement>(std::move(body), popOperand()));
}

void SystemBuilder::beginIf() {}

void SystemBuilder::beginElse() {}

void SystemBuilder::endIf(bool hasElse) {
    std::unique_ptr<Statement> elsePart = hasElse ? takeLastStatement() : nullptr;
    std::unique_ptr<Statement> thenPart = takeLastStatement();
    appendStatement(
        std::make_unique<IfStatement>(popOperand(), std::move(thenPart), std::move(elsePart)));
}

void SystemBuilder::addBreak() {
    appendStatement(std::make_unique<BreakStatement>());
}

void SystemBuilder::addContinue() {
    appendStatement(std::make_unique<ContinueStatement>());
}

void SystemBuilder::beginSwitch() {
    ExprNode condition = popOperand();
    if (inFunction()) {
        openBlock(std::make_unique<SwitchStatement>(scope, condition), scope);
    }
}

void SystemBuilder::endSwitch() {
    closeTopBlock();
}

void SystemBuilder::beginCase() {
    ExprNode value = popOperand();
    if (inFunction()) {
        openBlock(std::make_unique<CaseStatement>(scope, value), scope);
    }
}

void SystemBuilder::endCase() {
    closeTopBlock();
}

void SystemBuilder::beginDefault() {
    if (inFunction()) {
        openBlock(std::make_unique<DefaultStatement>(scope), scope);
    }
}

void SystemBuilder::endDefault() {
    closeTopBlock();
}

void SystemBuilder::addExpressionStatement() {
    appendStatement(std::make_unique<ExprStatement>(popOperand()));
}

void SystemBuilder::addReturn(bool hasValue) {
    if (hasValue) {
        appendStatement(std::make_unique<ReturnStatement>(popOperand()));
    } else {
        appendStatement(std::make_unique<ReturnStatement>());
    }
}

} // namespace ZELK
