/*
 * Implements reference-counted, immutable type descriptions. Each TypeRef points at a TypeBlock
 * holding a count, prefix bits, a base, an optional sub type, a frame, size and range expressions
 * and a depth. Base types are shared blocks made once and never freed; other types get a fresh
 * block from a make function. Copies share a block, the last handle hands it to DeferredRelease,
 * and withPrefix makes a new block rather than changing a shared one.
 */
#include "modellang/type.h"

#include "modellang/deferred_release.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"

#include <algorithm>
#include <cassert>
#include <ostream>

namespace ZELK {

// The parts used depend on the base: sub for arrays, functions and type names, frame for records,
// functions, templates and processes, size for arrays, the range for integers.
struct TypeBlock {
    // Starts at 1 for the TypeRef that adopts a new block.
    int count = 1;
    unsigned prefix = 0;
    TypeRef base;
    TypeRef sub;
    ScopeFrame frame;
    ExprNode size;
    ExprNode rangeLower;
    ExprNode rangeUpper;
    int depth = 1;
    TypeBlock* nextReleased = nullptr; // link of the pending releases
};

// A base type is its own base.
TypeRef TypeRef::makeBase() {
    // The block refers to itself as its base, raising the count to 2, so that self-reference keeps
    // the count above zero.
    auto* base = new TypeBlock;
    base->base.block = base;
    ++base->count;
    return TypeRef(base);
}

// The base types are made on first use and never destroyed, so they are
// valid whenever any code, static initialisers included, asks for them.
TypeBlock* TypeRef::baseBlock(int index) {
    static TypeBlock* const* const table = [] {
        auto** blocks = new TypeBlock*[BASE_TYPE_COUNT];
        for (int i = 0; i < BASE_TYPE_COUNT; ++i) {
            TypeRef base = makeBase();
            blocks[i] = base.block;
            // Clearing the handle stops its destructor from dropping the count, so each base block
            // keeps its count of 2.
            base.block = nullptr; // the table keeps this reference for ever
        }
        return blocks;
    }();
    assert(index >= 0 && index < BASE_TYPE_COUNT);
    return table[index];
}

TypeRef::TypeRef(BaseType base) : block(baseBlock(base.index)) {
    ++block->count;
}

TypeRef::TypeRef(const TypeRef& other) : block(other.block) {
    if (block != nullptr)
        ++block->count;
}

TypeRef& TypeRef::operator=(const TypeRef& other) {
    // Copy and swap: self-assignment works, and the old block loses its reference when the copy is
    // destroyed.
    TypeRef copy(other);
    std::swap(block, copy.block);
    return *this;
}

TypeRef& TypeRef::operator=(TypeRef&& other) noexcept {
    // The old block passes to other and is released when other is destroyed.
    std::swap(block, other.block);
    return *this;
}

TypeRef::~TypeRef() {
    // Hands the block over instead of deleting it here, so a long chain of sub types is not freed
    // by nested destructor calls.
    if (block != nullptr && --block->count == 0)
        release(block);
}

void TypeRef::release(TypeBlock* block) {
    DeferredRelease<TypeBlock>::release(block);
}

int TypeRef::getDepth() const {
    return block == nullptr ? 0 : block->depth;
}

int TypeRef::deepestSymbolType(const ScopeFrame& frame) {
    int deepest = 0;
    // A null frame counts as having no symbols, giving depth 0.
    const int count = frame.isNull() ? 0 : frame.symbolCount();
    for (int i = 0; i < count; ++i)
        deepest = std::max(deepest, frame.symbolAt(i).getType().getDepth());
    return deepest;
}

TypeRef TypeRef::makeInteger(ExprNode lower, ExprNode upper) {
    TypeRef type(new TypeBlock);
    // Depth stays 1, and an empty lower bound means an integer without range.
    type.block->base = BASE_INT;
    type.block->rangeLower = std::move(lower);
    type.block->rangeUpper = std::move(upper);
    return type;
}

TypeRef TypeRef::makeRecord(ScopeFrame fields) {
    TypeRef type(new TypeBlock);
    type.block->base = BASE_RECORD;
    // Computed before the frame is moved into the block. Example: fields int and int[2] have
    // depths 1 and 2, so the record gets 3.
    type.block->depth = deepestSymbolType(fields) + 1;
    type.block->frame = std::move(fields);
    return type;
}

TypeRef TypeRef::makeFunction(ScopeFrame parameters, TypeRef result) {
    TypeRef type(new TypeBlock);
    type.block->base = BASE_FUNCTION;
    // Both depths are read before the parameters and result are moved.
    type.block->depth = std::max(deepestSymbolType(parameters), result.getDepth()) + 1;
    type.block->frame = std::move(parameters);
    type.block->sub = std::move(result);
    return type;
}

TypeRef TypeRef::makeArray(ExprNode size, TypeRef element) {
    TypeRef type(new TypeBlock);
    type.block->base = BASE_ARRAY;
    // Example: for int[2][3] the int has depth 1, the inner array 2 and the outer array 3.
    type.block->depth = element.getDepth() + 1;
    type.block->size = std::move(size);
    type.block->sub = std::move(element);
    return type;
}

TypeRef TypeRef::makeTypeName(TypeRef named) {
    TypeRef type(new TypeBlock);
    type.block->base = BASE_TYPENAME;
    // A type name adds no level; it takes the depth of the type it names.
    type.block->depth = named.getDepth();
    type.block->sub = std::move(named);
    return type;
}

TypeRef TypeRef::makeTemplate(ScopeFrame parameters) {
    TypeRef type(new TypeBlock);
    type.block->base = BASE_TEMPLATE;
    // Template and process types keep the default depth of 1.
    type.block->frame = std::move(parameters);
    return type;
}

TypeRef TypeRef::makeProcess(ScopeFrame scope) {
    TypeRef type(new TypeBlock);
    type.block->base = BASE_PROCESS;
    type.block->frame = std::move(scope);
    return type;
}

TypeRef TypeRef::getBase() const {
    assert(block != nullptr);
    return block->base;
}

ScopeFrame TypeRef::getRecordFields() const {
    assert(block != nullptr);
    return block->frame;
}

ScopeFrame TypeRef::getParameters() const {
    // Parameters and scope are stored in the same frame field as record fields.
    return getRecordFields();
}
ScopeFrame TypeRef::getScope() const {
    return getRecordFields();
}

TypeRef TypeRef::getSubType() const {
    assert(block != nullptr);
    return block->sub;
}

TypeRef TypeRef::getReturnType() const {
    return getSubType();
}

ExprNode TypeRef::getArraySize() const {
    assert(block != nullptr);
    return block->size;
}

std::pair<ExprNode, ExprNode> TypeRef::getRangeBounds() const {
    assert(block != nullptr);
    return {block->rangeLower, block->rangeUpper};
}

bool TypeRef::hasAnyPrefix(int bits) const {
    assert(block != nullptr);
    return (block->prefix & static_cast<unsigned>(bits)) != 0;
}

TypeRef TypeRef::withPrefix(bool set, int bits) const {
    assert(block != nullptr);
    // The member-wise copy shares the source's parts and its base, so a prefixed int still has the
    // shared int block as base and passes hasBase(BASE_INT); the result is never equal to the
    // source, even with unchanged bits.
    TypeRef type(new TypeBlock(*block));
    // The copied count and release link belong to the source block, so both are reset for the new
    // one.
    type.block->count = 1;
    type.block->nextReleased = nullptr;
    if (set)
        type.block->prefix |= static_cast<unsigned>(bits);
    else
        type.block->prefix &= ~static_cast<unsigned>(bits);
    return type;
}

} // namespace ZELK
