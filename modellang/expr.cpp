/*
 * Expression nodes are handles that share a reference-counted block; copies share the block, and
 * the last handle to go frees it through DeferredRelease, so deep trees are freed without deep
 * recursion. Factory functions build nodes with their operands, type, depth and a creation serial.
 * The analysis methods walk the tree to find which symbols an expression designates as storage,
 * may change (through assignments, increments, or calls via non-constant reference parameters and
 * the callee's change set) or reads. The symbol sets are compared by a merge over their ordered
 * contents.
 */
#include "modellang/expr.h"

#include "modellang/declarations.h"
#include "modellang/deferred_release.h"
#include "modellang/scope_frame.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

namespace ZELK {

// count is the number of handles sharing the block; kind decides how value and operands are read.
struct ExprBlock {
    int count = 1;
    SourcePosition position;
    int kind = 0;
    int value = 0;
    SymbolRef symbol;
    TypeRef type;
    std::unique_ptr<ExprNode[]> operands; // delete[] releases the last first
    // serial orders nodes by creation, and depth is 1 for a leaf.
    std::uint64_t serial = 0;
    int depth = 1;
    ExprBlock* nextReleased = nullptr; // link of the pending releases
};

namespace {

// A single counter serves all nodes, so the first node gets 1 and an empty handle's serial of 0
// comes before all of them.
std::uint64_t nextNodeSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

bool isAssignment(int kind) {
    // Relies on the assignment kinds being contiguous from EXPR_ASSIGN to EXPR_SHR_ASSIGN; the
    // increment and decrement kinds below rely on the same kind of range.
    return kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN;
}

bool isIncrementOrDecrement(int kind) {
    return kind >= EXPR_POST_INC && kind <= EXPR_PRE_DEC;
}

// True for a reference parameter without a constant prefix, through which the callee can write to
// its argument.
bool isNonConstantReference(const SymbolRef& parameter) {
    TypeRef type = parameter.getType();
    return !type.isNull() && type.hasAnyPrefix(PREFIX_REFERENCE) &&
           !type.hasAnyPrefix(PREFIX_CONSTANT);
}

// Walks both sets in ascending order as in a merge. For {a, c} and {b, c}, a and b are stepped
// past and the shared c answers true.
bool meets(const SymbolSet& a, const SymbolSet& b) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

} // namespace

// Kinds with a fixed operand count get their slots here; n-ary kinds (negative count) get theirs
// later in reserveOperands.
ExprNode::ExprNode(int kind, const SourcePosition& position) : block(new ExprBlock) {
    block->position = position;
    block->kind = kind;
    block->serial = nextNodeSerial();
    int count = exprKindOperandCount(kind);
    if (count > 0)
        block->operands = std::make_unique<ExprNode[]>(static_cast<std::size_t>(count));
}

// A copy shares the block and only raises its count.
ExprNode::ExprNode(const ExprNode& other) : block(other.block) {
    if (block != nullptr)
        ++block->count;
}

ExprNode& ExprNode::operator=(const ExprNode& other) {
    // Copy and swap: the count rises before the old block is dropped, so self-assignment leaves
    // the block alive.
    ExprNode copy(other);
    std::swap(block, copy.block);
    return *this;
}

ExprNode& ExprNode::operator=(ExprNode&& other) noexcept {
    // The source takes the old block and releases it when it is destroyed.
    std::swap(block, other.block);
    return *this;
}

ExprNode::~ExprNode() {
    if (block != nullptr && --block->count == 0)
        release(block);
}

void ExprNode::release(ExprBlock* block) {
    // Blocks freed while another release runs are queued, so freeing a long operand chain uses
    // constant stack.
    DeferredRelease<ExprBlock>::release(block);
}

int ExprNode::getDepth() const {
    return block == nullptr ? 0 : block->depth;
}

// The depth of a node whose first n operands are set.
void ExprNode::setDepthFromOperands(int n) {
    // With operand depths 2 and 4, the node's depth becomes 5.
    int deepest = 0;
    for (int i = 0; i < n; ++i)
        deepest = std::max(deepest, block->operands[static_cast<std::size_t>(i)].getDepth());
    block->depth = deepest + 1;
}

int ExprNode::getKind() const {
    assert(block != nullptr);
    return block->kind;
}

const SourcePosition& ExprNode::getPosition() const {
    assert(block != nullptr);
    return block->position;
}

int ExprNode::getSubCount() const {
    if (block == nullptr)
        return 0;
    int count = exprKindOperandCount(block->kind);
    // N-ary kinds store their operand count in value.
    return count < 0 ? block->value : count;
}

int ExprNode::getValue() const {
    assert(block != nullptr);
    return block->value;
}

SymbolRef ExprNode::getSymbol() const {
    assert(block != nullptr);
    return block->symbol;
}

TypeRef ExprNode::getType() const {
    assert(block != nullptr);
    return block->type;
}

void ExprNode::setType(TypeRef type) {
    assert(block != nullptr);
    block->type = std::move(type);
}

ExprNode& ExprNode::operator[](int i) const {
    assert(block != nullptr && i >= 0 && i < getSubCount());
    // The operand comes back modifiable even from a const handle, so assigning to it changes the
    // tree for every handle that shares this block.
    return block->operands[static_cast<std::size_t>(i)];
}

// Makes room for n operands when the kind's own count is smaller, so that a
// factory given a kind of another count never writes out of bounds; the
// operands beyond the kind's count stay out of sight.
void ExprNode::reserveOperands(int n) {
    // A binary kind with n = 2 returns at once. An n-ary kind (count 0) with n = 3 gets three
    // fresh slots, and with n = 0 it keeps no array at all.
    int count = std::max(exprKindOperandCount(block->kind), 0);
    if (count >= n && (count > 0 || n == 0))
        return;
    auto operands = std::make_unique<ExprNode[]>(static_cast<std::size_t>(std::max(n, count)));
    for (int i = 0; i < count; ++i)
        operands[static_cast<std::size_t>(i)] = block->operands[static_cast<std::size_t>(i)];
    block->operands = std::move(operands);
}

bool ExprNode::isCreatedBefore(const ExprNode& other) const {
    // An empty handle counts as serial 0, so it comes before every node.
    std::uint64_t mine = block == nullptr ? 0 : block->serial;
    std::uint64_t theirs = other.block == nullptr ? 0 : other.block->serial;
    return mine < theirs;
}

ExprNode ExprNode::makeConstant(const SourcePosition& position, int value) {
    ExprNode node(EXPR_CONST, position);
    node.block->value = value;
    node.block->type = BASE_INT;
    return node;
}

ExprNode ExprNode::makeIdentifier(const SourcePosition& position, SymbolRef symbol) {
    ExprNode node(EXPR_IDENT, position);
    // An identifier without a symbol is typed unknown.
    node.block->type = symbol.isNull() ? TypeRef(BASE_UNKNOWN) : symbol.getType();
    node.block->symbol = std::move(symbol);
    return node;
}

ExprNode ExprNode::makeNary(const SourcePosition& position, int kind,
                            const std::vector<ExprNode>& operands, TypeRef type) {
    assert(exprKindOperandCount(kind) < 0);
    ExprNode node(kind, position);
    // value must hold the count before the depth is computed, since setDepthFromOperands is given
    // it as the number of set operands.
    node.block->value = static_cast<int>(operands.size());
    node.reserveOperands(static_cast<int>(operands.size()));
    std::copy(operands.begin(), operands.end(), node.block->operands.get());
    node.setDepthFromOperands(node.block->value);
    node.block->type = std::move(type);
    return node;
}

ExprNode ExprNode::makeUnary(const SourcePosition& position, int kind, ExprNode operand,
                             TypeRef type) {
    assert(exprKindOperandCount(kind) == 1);
    ExprNode node(kind, position);
    node.reserveOperands(1);
    node.block->operands[0] = std::move(operand);
    node.setDepthFromOperands(1);
    node.block->type = std::move(type);
    return node;
}

ExprNode ExprNode::makeBinary(const SourcePosition& position, int kind, ExprNode left,
                              ExprNode right, TypeRef type) {
    assert(exprKindOperandCount(kind) == 2);
    ExprNode node(kind, position);
    node.reserveOperands(2);
    node.block->operands[0] = std::move(left);
    node.block->operands[1] = std::move(right);
    node.setDepthFromOperands(2);
    node.block->type = std::move(type);
    return node;
}

ExprNode ExprNode::makeTernary(const SourcePosition& position, int kind, ExprNode first,
                               ExprNode second, ExprNode third, TypeRef type) {
    assert(exprKindOperandCount(kind) == 3);
    ExprNode node(kind, position);
    node.reserveOperands(3);
    node.block->operands[0] = std::move(first);
    node.block->operands[1] = std::move(second);
    node.block->operands[2] = std::move(third);
    node.setDepthFromOperands(3);
    node.block->type = std::move(type);
    return node;
}

ExprNode ExprNode::makeMemberAccess(const SourcePosition& position, ExprNode operand, int field,
                                    TypeRef type) {
    ExprNode node = makeUnary(position, EXPR_MEMBER, std::move(operand), std::move(type));
    // The field position goes into value, which isEqual also compares.
    node.block->value = field;
    return node;
}

ExprNode ExprNode::makeSync(const SourcePosition& position, ExprNode channel, int direction) {
    ExprNode node = makeUnary(position, EXPR_SYNC, std::move(channel), TypeRef());
    // The direction goes into value; a sync node has no type.
    node.block->value = direction;
    return node;
}

ExprNode ExprNode::makeDeadlock(const SourcePosition& position) {
    ExprNode node(EXPR_DEADLOCK, position);
    node.block->type = BASE_CONSTRAINT;
    return node;
}

// Compares structure only: kind, value, symbol and operands, recursively. Type and position are
// ignored, and one shared block is equal to itself at once.
bool ExprNode::isEqual(const ExprNode& other) const {
    if (block == other.block)
        return true;
    if (block == nullptr || other.block == nullptr)
        return false;
    int count = getSubCount();
    if (count != other.getSubCount() || block->kind != other.block->kind ||
        block->value != other.block->value || !(block->symbol == other.block->symbol))
        return false;
    for (int i = 0; i < count; ++i)
        if (!(*this)[i].isEqual(other[i]))
            return false;
    return true;
}

// The field a member access names: the symbol at the field position in the
// frame of the operand's type; null when there is no such symbol (an unknown
// member has the field position -1).
SymbolRef ExprNode::fieldSymbol() const {
    // The field position indexes the record frame of operand 0's type; a negative or too large
    // position yields a null symbol.
    TypeRef type = (*this)[0].isEmpty() ? TypeRef() : (*this)[0].getType();
    if (type.isNull())
        return SymbolRef();
    ScopeFrame fields = type.getRecordFields();
    int field = block->value;
    if (fields.isNull() || field < 0 || field >= fields.symbolCount())
        return SymbolRef();
    return fields.symbolAt(field);
}

// Follows the operand that holds the storage: operand 0 for indexing, pre-increment,
// pre-decrement, assignments and sync, the field symbol for a member access, and operand 1 for a
// conditional or a comma. Other kinds, including post-increment, give a null symbol.
SymbolRef ExprNode::getReferencedSymbol() const {
    if (block == nullptr)
        return SymbolRef();
    int kind = block->kind;
    if (kind == EXPR_IDENT)
        return block->symbol;
    if (kind == EXPR_INDEX || kind == EXPR_PRE_INC || kind == EXPR_PRE_DEC || isAssignment(kind) ||
        kind == EXPR_SYNC)
        return (*this)[0].getReferencedSymbol();
    if (kind == EXPR_MEMBER)
        return fieldSymbol();
    if (kind == EXPR_IF || kind == EXPR_COMMA)
        return (*this)[1].getReferencedSymbol();
    return SymbolRef();
}

bool ExprNode::designatesAnyOf(const SymbolSet& symbols) const {
    SymbolSet designated;
    // Collects the designated symbols first and then looks for any overlap with the given set.
    collectDesignated(designated);
    return meets(designated, symbols);
}

void ExprNode::collectDesignated(SymbolSet& symbols) const {
    if (block == nullptr)
        return;
    int kind = block->kind;
    // Unlike getReferencedSymbol, a conditional designates both branches, and a member access
    // designates both its operand and its field.
    if (kind == EXPR_IDENT) {
        if (!block->symbol.isNull())
            symbols.insert(block->symbol);
    } else if (isAssignment(kind) || kind == EXPR_INDEX || kind == EXPR_PRE_INC ||
               kind == EXPR_PRE_DEC) {
        (*this)[0].collectDesignated(symbols);
    } else if (kind == EXPR_MEMBER) {
        // The operand's storage holds the member, also when the field is
        // unknown (position -1).
        (*this)[0].collectDesignated(symbols);
        SymbolRef field = fieldSymbol();
        if (!field.isNull())
            symbols.insert(field);
    } else if (kind == EXPR_IF) {
        (*this)[1].collectDesignated(symbols);
        (*this)[2].collectDesignated(symbols);
    } else if (kind == EXPR_COMMA) {
        (*this)[1].collectDesignated(symbols);
    }
}

// The record of the called function, when operand 0 names a symbol of
// function type that has one; null otherwise.
const FunctionRecord* ExprNode::calledFunction() const {
    // A function symbol's user data is its FunctionRecord, as set up in defineFunction.
    SymbolRef called = (*this)[0].getReferencedSymbol();
    if (called.isNull())
        return nullptr;
    TypeRef type = called.getType();
    if (type.isNull() || !type.hasBase(BASE_FUNCTION))
        return nullptr;
    return static_cast<const FunctionRecord*>(called.getUserData());
}

bool ExprNode::changesAnyOf(const SymbolSet& symbols) const {
    if (block == nullptr)
        return false;
    int count = getSubCount();
    // Sub-expressions are checked first, so an assignment nested inside any operand counts as
    // well.
    for (int i = 0; i < count; ++i)
        if ((*this)[i].changesAnyOf(symbols))
            return true;
    int kind = block->kind;
    if (isAssignment(kind) || isIncrementOrDecrement(kind))
        return (*this)[0].designatesAnyOf(symbols);
    if (kind != EXPR_CALL || count == 0)
        return false;
    const FunctionRecord* function = calledFunction();
    if (function == nullptr)
        return false;
    ScopeFrame parameters;
    if (!function->symbol.isNull() && !function->symbol.getType().isNull())
        parameters = function->symbol.getType().getParameters();
    int parameterCount = parameters.isNull() ? 0 : parameters.symbolCount();
    // Argument j + 1 pairs with parameter j, because operand 0 is the callee; parameters or
    // arguments beyond the shorter list are skipped.
    for (int j = 0; j < parameterCount && j < count - 1; ++j)
        if (isNonConstantReference(parameters.symbolAt(j)) &&
            (*this)[j + 1].designatesAnyOf(symbols))
            return true;
    // Also true when the callee's recorded change set meets the symbols, whatever the arguments
    // are.
    return meets(function->changes, symbols);
}

bool ExprNode::dependsOnAny(const SymbolSet& symbols) const {
    if (block == nullptr)
        return false;
    // Any identifier anywhere in the tree counts as a read, including an assignment target.
    if (block->kind == EXPR_IDENT && symbols.count(block->symbol) != 0)
        return true;
    int count = getSubCount();
    for (int i = 0; i < count; ++i)
        if ((*this)[i].dependsOnAny(symbols))
            return true;
    return false;
}

void ExprNode::collectChanges(SymbolSet& symbols) const {
    if (block == nullptr)
        return;
    int count = getSubCount();
    for (int i = 0; i < count; ++i)
        (*this)[i].collectChanges(symbols);
    int kind = block->kind;
    // For assignments and increments, operands have already added their own changes and the
    // target's designated symbols are added last.
    if (isAssignment(kind) || isIncrementOrDecrement(kind)) {
        (*this)[0].collectDesignated(symbols);
        return;
    }
    if (kind != EXPR_CALL || count == 0)
        return;
    const FunctionRecord* function = calledFunction();
    if (function == nullptr)
        return;
    // A call adds all that the callee may change, plus the storage of each argument passed to a
    // non-constant reference parameter.
    symbols.insert(function->changes.begin(), function->changes.end());
    ScopeFrame parameters;
    if (!function->symbol.isNull() && !function->symbol.getType().isNull())
        parameters = function->symbol.getType().getParameters();
    int parameterCount = parameters.isNull() ? 0 : parameters.symbolCount();
    for (int j = 0; j < parameterCount && j < count - 1; ++j)
        if (isNonConstantReference(parameters.symbolAt(j)))
            (*this)[j + 1].collectDesignated(symbols);
}

} // namespace ZELK
