/*
 * Implements scope frames as counted handles to a shared block of symbols: copies raise the
 * block's count, destruction lowers it and the last handle deletes the block. A child block points
 * at its parent block without counting it, so the parent stays reachable only while some handle
 * holds it. Symbols are kept in insertion order with a name index into that list, and resolve
 * walks from a block out through its parents.
 */
#include "modellang/scope_frame.h"

#include "modellang/exceptions.h"

#include <cassert>
#include <map>
#include <utility>
#include <vector>

namespace ZELK {

struct ScopeBlock {
    // A new block starts at 1 for the handle that creates it.
    int count = 1;
    bool hasParent = false;
    ScopeBlock* parent = nullptr; // not counted
    std::vector<SymbolRef> symbols;
    std::map<std::string, int> index;
};

// Takes a new reference, so copies and getParent each add to the count.
ScopeFrame::ScopeFrame(ScopeBlock* shared) : block(shared) {
    if (block != nullptr)
        ++block->count;
}

ScopeFrame::ScopeFrame(const ScopeFrame& other) : ScopeFrame(other.block) {}

ScopeFrame& ScopeFrame::operator=(const ScopeFrame& other) {
    // Copy then swap: the copy's destructor releases the old block, and self-assignment leaves the
    // count unchanged.
    ScopeFrame copy(other);
    std::swap(block, copy.block);
    return *this;
}

ScopeFrame& ScopeFrame::operator=(ScopeFrame&& other) noexcept {
    // The old block passes to other and is released when other is destroyed.
    std::swap(block, other.block);
    return *this;
}

ScopeFrame::~ScopeFrame() {
    if (block != nullptr && --block->count == 0)
        delete block;
}

ScopeFrame ScopeFrame::createRoot() {
    ScopeFrame frame;
    frame.block = new ScopeBlock;
    return frame;
}

ScopeFrame ScopeFrame::createChild(const ScopeFrame& parent) {
    assert(!parent.isNull());
    ScopeFrame frame = createRoot();
    frame.block->hasParent = true;
    frame.block->parent = parent.block;
    return frame;
}

int ScopeFrame::symbolCount() const {
    assert(block != nullptr);
    return static_cast<int>(block->symbols.size());
}

SymbolRef ScopeFrame::symbolAt(int i) const {
    assert(block != nullptr && i >= 0 && i < symbolCount());
    return block->symbols[static_cast<std::size_t>(i)];
}

SymbolRef ScopeFrame::addSymbol(const std::string& name, TypeRef type, void* userData) {
    assert(block != nullptr);
    SymbolRef symbol = SymbolRef::create(block, std::move(type), name, userData);
    block->symbols.push_back(symbol);
    // An unnamed symbol is listed but not indexed; a repeated name points the index at the newest
    // symbol.
    if (!name.empty())
        block->index[name] = symbolCount() - 1;
    return symbol;
}

void ScopeFrame::addSymbolsOf(const ScopeFrame& other) {
    assert(block != nullptr && !other.isNull());
    // Copy first: the other frame may be this one.
    std::vector<SymbolRef> symbols = other.block->symbols;
    for (const SymbolRef& symbol : symbols) {
        block->symbols.push_back(symbol);
        std::string name = symbol.getName();
        if (!name.empty())
            block->index[name] = symbolCount() - 1;
    }
}

int ScopeFrame::indexOf(const std::string& name) const {
    assert(block != nullptr);
    auto it = block->index.find(name);
    return it == block->index.end() ? -1 : it->second;
}

bool ScopeFrame::resolve(const std::string& name, SymbolRef& result) const {
    for (const ScopeBlock* frame = block; frame != nullptr;
         frame = frame->hasParent ? frame->parent : nullptr) {
        auto it = frame->index.find(name);
        if (it != frame->index.end()) {
            result = frame->symbols[static_cast<std::size_t>(it->second)];
            return true;
        }
    }
    return false;
}

ScopeFrame ScopeFrame::getParent() const {
    assert(block != nullptr);
    if (!block->hasParent)
        throw NoParentException();
    // The returned handle counts the parent block as one more reference.
    return ScopeFrame(block->parent);
}

bool ScopeFrame::hasParent() const {
    assert(block != nullptr);
    return block->hasParent;
}

} // namespace ZELK
