#ifndef RUNTIME_COMPILER_VARIABLE_H
#define RUNTIME_COMPILER_VARIABLE_H

#include "modellang/symbol.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

class PublicState;

// A run-time binding of compiled code: compiled programs name storage only by
// the index of its Variable in a VariableTable, and the Variable reads and
// writes that storage on a state. Entries form a tree that mirrors the
// model's scopes: the children of an array or record are its elements or
// fields in order, the children of a function its parameters, then its
// locals. Not counted: the table owns its entries.
//
// The base kind has no storage: reading or writing it raises Bug.
class Variable {
  public:
    explicit Variable(ZELK::SymbolRef symbol);
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    virtual ~Variable();

    // The value on the state (some kinds ignore the state; it may be null).
    virtual int32_t getValue(PublicState* state) const;
    // Stores the value; false when it is refused, and then nothing changed.
    virtual bool setValue(PublicState* state, int32_t value);
    // setValue of the value plus delta (wrapping), answering what it answers.
    virtual bool increment(PublicState* state, int32_t delta);
    // The name used in messages; "" for an anonymous entry.
    virtual std::string getName() const;
    // "index: name" (the table's listing).
    virtual void print(std::ostream& out) const;

    int32_t getIndex() const { return index; }
    const ZELK::SymbolRef& getSymbol() const { return symbol; }
    Variable* getParent() const { return parent; }
    Variable* getFirstChild() const { return children.empty() ? nullptr : children.front(); }
    Variable* getNextSibling() const { return nextSibling; }

    // Appends the child at the end of the child list and makes this its parent.
    void addChild(Variable* child);
    // Child n counted from 0; null when there is no such child (also n < 0).
    Variable* getChild(int32_t n) const {
        return n >= 0 && static_cast<std::size_t>(n) < children.size() ? children[n] : nullptr;
    }
    int32_t getChildCount() const { return static_cast<int32_t>(children.size()); }
    // The first direct child whose symbol is the symbol; null when none.
    Variable* findChild(const ZELK::SymbolRef& wanted) const;
    // findChild here, then on the parent, and so on up; null when no ancestor
    // has such a child.
    Variable* lookup(const ZELK::SymbolRef& wanted) const;

  private:
    friend class VariableTable;

    int32_t index = -1;
    ZELK::SymbolRef symbol;
    Variable* nextSibling = nullptr;
    Variable* parent = nullptr;
    std::vector<Variable*> children;
    // First child per symbol serial, for children that have a symbol.
    std::unordered_map<std::uint64_t, Variable*> childBySymbol;
};

#endif
