/*
 * Keeps a declared name's data in one shared, counted block. create gives each new block a count
 * of 1 and the next serial from a program-wide counter. Copies share the block and raise its
 * count, moves swap the pointer, and the last handle to go deletes the block. The owner scope and
 * user data are held as plain pointers and are never released here. Every accessor but serial
 * asserts a non-null handle; serial answers 0 for null.
 */
#include "modellang/symbol.h"

#include "modellang/scope_frame.h"

#include <cassert>
#include <utility>

namespace ZELK {

struct SymbolBlock {
    int count = 1;
    ScopeBlock* owner = nullptr; // not counted
    TypeRef type;
    void* userData = nullptr; // not owned
    std::string name;
    std::uint64_t serial = 0;
};

namespace {

// Serials start at 1, so 0 stays free for the null handle.
std::uint64_t nextSymbolSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

SymbolRef SymbolRef::create(ScopeBlock* owner, TypeRef type, const std::string& name,
                            void* userData) {
    SymbolRef symbol;
    symbol.block = new SymbolBlock{1, owner, std::move(type), userData, name, nextSymbolSerial()};
    return symbol;
}

SymbolRef::SymbolRef(const SymbolRef& other) : block(other.block) {
    if (block != nullptr)
        ++block->count;
}

SymbolRef& SymbolRef::operator=(const SymbolRef& other) {
    // The copy raises the count before the swap, so self-assignment works, and the old block is
    // released when the copy is destroyed.
    SymbolRef copy(other);
    std::swap(block, copy.block);
    return *this;
}

SymbolRef& SymbolRef::operator=(SymbolRef&& other) noexcept {
    std::swap(block, other.block);
    return *this;
}

SymbolRef::~SymbolRef() {
    if (block != nullptr && --block->count == 0)
        delete block;
}

ScopeFrame SymbolRef::getOwnerFrame() const {
    assert(block != nullptr);
    return ScopeFrame(block->owner);
}

TypeRef SymbolRef::getType() const {
    assert(block != nullptr);
    return block->type;
}

void SymbolRef::setType(TypeRef type) {
    assert(block != nullptr);
    block->type = std::move(type);
}

void* SymbolRef::getUserData() const {
    assert(block != nullptr);
    return block->userData;
}

void SymbolRef::setUserData(void* data) {
    assert(block != nullptr);
    block->userData = data;
}

std::string SymbolRef::getName() const {
    assert(block != nullptr);
    return block->name;
}

std::uint64_t SymbolRef::serial() const {
    return block == nullptr ? 0 : block->serial;
}

} // namespace ZELK
