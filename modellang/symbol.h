#ifndef MODELLANG_SYMBOL_H
#define MODELLANG_SYMBOL_H

#include "modellang/type.h"

#include <cstdint>
#include <set>
#include <string>

namespace ZELK {

class ScopeFrame;
struct ScopeBlock;
struct SymbolBlock;

// Counted handle to a declared name with its type and the record it stands
// for; null is a legal value. Symbols compare by identity and are ordered by
// creation, so sets and maps of symbols list them in declaration order.
class SymbolRef {
  public:
    SymbolRef() = default;
    SymbolRef(const SymbolRef& other);
    SymbolRef(SymbolRef&& other) noexcept : block(other.block) { other.block = nullptr; }
    SymbolRef& operator=(const SymbolRef& other);
    SymbolRef& operator=(SymbolRef&& other) noexcept;
    ~SymbolRef();

    bool isNull() const { return block == nullptr; }
    friend bool operator==(const SymbolRef& a, const SymbolRef& b) { return a.block == b.block; }
    friend bool operator<(const SymbolRef& a, const SymbolRef& b) {
        return a.serial() < b.serial();
    }

    ScopeFrame getOwnerFrame() const;
    TypeRef getType() const;
    void setType(TypeRef type);
    void* getUserData() const;
    void setUserData(void* data);
    std::string getName() const;

    // Position in the order of creation (from 1); 0 for the null symbol.
    std::uint64_t serial() const;

  private:
    friend class ScopeFrame;
    static SymbolRef create(ScopeBlock* owner, TypeRef type, const std::string& name,
                            void* userData);

    SymbolBlock* block = nullptr;
};

// Sets of symbols, in the order of SymbolRef::operator<.
using SymbolSet = std::set<SymbolRef>;

} // namespace ZELK

#endif
