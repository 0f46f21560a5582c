#ifndef RUNTIME_COMPILER_VARIABLE_TABLE_H
#define RUNTIME_COMPILER_VARIABLE_TABLE_H

#include "foundation/object.h"
#include "runtime/compiler/variable.h"
#include "runtime/compiler/variable_kinds.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ControlState;

// Orders variables by their table index, never by address.
struct VariableIndexOrder {
    bool operator()(const Variable* a, const Variable* b) const {
        return a->getIndex() < b->getIndex();
    }
};
using VariableSet = std::set<Variable*, VariableIndexOrder>;

// The variables that compiled code names by index. Entry i has index i; the
// table owns its entries and only grows until it is cleared. Entry 0 is, by
// the builder's convention, the root: a constant 0 without symbol under
// which the globals hang, and which compiled clock constraints use for the
// reference clock.
class VariableTable : public base::Object {
  public:
    VariableTable() = default;
    VariableTable(const VariableTable&) = delete;
    VariableTable& operator=(const VariableTable&) = delete;
    ~VariableTable() override;

    // Gives the entry the next index, keeps it and, when a parent is given,
    // appends it to the parent's children. Answers the entry.
    Variable* addVariable(Variable* parent, std::unique_ptr<Variable> entry);

    // Factories over addVariable.
    ConstantVariable* addConstant(Variable* parent, ZELK::SymbolRef symbol, int32_t value);
    ClockVariable* addClock(Variable* parent, ZELK::SymbolRef symbol, int32_t clockIndex);
    RegularVariable* addInteger(Variable* parent, ZELK::SymbolRef symbol, int32_t integerIndex);
    MetaVariable* addMeta(Variable* parent, ZELK::SymbolRef symbol, int32_t metaIndex);
    Location* addLocation(Variable* parent, ZELK::SymbolRef symbol, int32_t processIndex,
                          const ControlState* location);
    StaticVariable* addStatic(Variable* parent, ZELK::SymbolRef symbol, std::string name,
                              int32_t minimum, int32_t maximum);

    int32_t size() const { return static_cast<int32_t>(entries.size()); }
    // The entry at the index; the index must be below size().
    Variable* at(int32_t index) const { return entries[static_cast<std::size_t>(index)]; }
    // The entries in index order (the interpreter reads them in place).
    const std::vector<Variable*>& getEntries() const { return entries; }

    // Destroys every entry and empties the table.
    void clear();

    // The clock indices of the entries whose class is exactly ClockVariable.
    std::set<int32_t> collectClocks(const VariableSet& variables) const;
    // The integer slots of the entries whose class is exactly RegularVariable.
    std::set<int32_t> collectIntegers(const VariableSet& variables) const;

    // Variable::print of every entry in index order, one per line.
    void print(std::ostream& out) const;

  private:
    std::vector<Variable*> entries;
};

#endif
