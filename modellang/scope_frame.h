#ifndef MODELLANG_SCOPE_FRAME_H
#define MODELLANG_SCOPE_FRAME_H

#include "modellang/symbol.h"
#include "modellang/type.h"

#include <string>

namespace ZELK {

struct ScopeBlock;

// Counted handle to one scope: its symbols in the order added, a name index
// and an optional enclosing scope (not counted). Frames compare by identity.
class ScopeFrame {
  public:
    ScopeFrame() = default;
    ScopeFrame(const ScopeFrame& other);
    ScopeFrame(ScopeFrame&& other) noexcept : block(other.block) { other.block = nullptr; }
    ScopeFrame& operator=(const ScopeFrame& other);
    ScopeFrame& operator=(ScopeFrame&& other) noexcept;
    ~ScopeFrame();

    static ScopeFrame createRoot();
    static ScopeFrame createChild(const ScopeFrame& parent);

    bool isNull() const { return block == nullptr; }
    friend bool operator==(const ScopeFrame& a, const ScopeFrame& b) { return a.block == b.block; }

    int symbolCount() const;
    SymbolRef symbolAt(int i) const;

    // Appends a new symbol owned by this frame; a non-empty name is indexed,
    // replacing the index entry of an earlier symbol of that name.
    SymbolRef addSymbol(const std::string& name, TypeRef type, void* userData = nullptr);
    // Appends the symbols of another frame, shared; their owner stays.
    void addSymbolsOf(const ScopeFrame& other);

    int indexOf(const std::string& name) const;
    // Looks the name up here, then in the enclosing frames.
    bool resolve(const std::string& name, SymbolRef& result) const;

    ScopeFrame getParent() const; // throws NoParentException without parent
    bool hasParent() const;

  private:
    friend class SymbolRef;
    explicit ScopeFrame(ScopeBlock* shared); // takes a new reference

    ScopeBlock* block = nullptr;
};

} // namespace ZELK

#endif
