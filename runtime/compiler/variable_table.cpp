/*
 * Keeps the table's entries as owned raw pointers in a vector ordered by index. addVariable is the
 * one place where an entry gets its index and joins its parent's children. Each typed factory
 * builds its kind and passes it through addKind to addVariable. clear, which the destructor also
 * runs, deletes the entries. The collect operations filter a VariableSet by exact dynamic class,
 * so a subclass of ClockVariable or RegularVariable is not collected.
 */
#include "runtime/compiler/variable_table.h"

#include <ostream>
#include <typeinfo>

VariableTable::~VariableTable() {
    clear();
}

Variable* VariableTable::addVariable(Variable* parent, std::unique_ptr<Variable> entry) {
    Variable* added = entry.get();
    // Example of growth: an empty vector reserves at least 16, at 16 entries at least 48, and at
    // 48 at least 112.
    if (entries.size() == entries.capacity()) { // no leak when the append fails
        entries.reserve(2 * entries.size() + 16);
    }
    // The index is set before push_back, so it equals the position the entry lands in.
    added->index = static_cast<int32_t>(entries.size());
    entries.push_back(entry.release());
    if (parent != nullptr) {
        parent->addChild(added);
    }
    return added;
}

namespace {

template <class Kind, class... Arguments>
Kind* addKind(VariableTable& table, Variable* parent, Arguments&&... arguments) {
    auto entry = std::make_unique<Kind>(std::forward<Arguments>(arguments)...);
    // The downcast is sound because addVariable answers the very pointer it was given, which was
    // built as Kind.
    return static_cast<Kind*>(table.addVariable(parent, std::move(entry)));
}

} // namespace

ConstantVariable* VariableTable::addConstant(Variable* parent, ZELK::SymbolRef symbol,
                                             int32_t value) {
    return addKind<ConstantVariable>(*this, parent, std::move(symbol), value);
}

ClockVariable* VariableTable::addClock(Variable* parent, ZELK::SymbolRef symbol,
                                       int32_t clockIndex) {
    return addKind<ClockVariable>(*this, parent, std::move(symbol), clockIndex);
}

RegularVariable* VariableTable::addInteger(Variable* parent, ZELK::SymbolRef symbol,
                                           int32_t integerIndex) {
    return addKind<RegularVariable>(*this, parent, std::move(symbol), integerIndex);
}

MetaVariable* VariableTable::addMeta(Variable* parent, ZELK::SymbolRef symbol, int32_t metaIndex) {
    return addKind<MetaVariable>(*this, parent, std::move(symbol), metaIndex);
}

Location* VariableTable::addLocation(Variable* parent, ZELK::SymbolRef symbol, int32_t processIndex,
                                     const ControlState* location) {
    return addKind<Location>(*this, parent, std::move(symbol), processIndex, location);
}

StaticVariable* VariableTable::addStatic(Variable* parent, ZELK::SymbolRef symbol, std::string name,
                                         int32_t minimum, int32_t maximum) {
    return addKind<StaticVariable>(*this, parent, std::move(symbol), std::move(name), minimum,
                                   maximum);
}

void VariableTable::clear() {
    // The child lists hold the same pointers without owning them, so each entry is deleted here
    // once.
    for (Variable* entry : entries) {
        delete entry;
    }
    entries.clear();
}

std::set<int32_t> VariableTable::collectClocks(const VariableSet& variables) const {
    std::set<int32_t> clocks;
    for (Variable* variable : variables) {
        if (typeid(*variable) == typeid(ClockVariable)) {
            // A ClockVariable's getValue answers its clock index without reading the state, so
            // null is passed.
            clocks.insert(variable->getValue(nullptr));
        }
    }
    return clocks;
}

std::set<int32_t> VariableTable::collectIntegers(const VariableSet& variables) const {
    std::set<int32_t> integers;
    for (Variable* variable : variables) {
        // typeid compares the exact dynamic class, so only plain RegularVariable entries give
        // their slot.
        if (typeid(*variable) == typeid(RegularVariable)) {
            integers.insert(static_cast<RegularVariable*>(variable)->getSlot());
        }
    }
    return integers;
}

void VariableTable::print(std::ostream& out) const {
    for (const Variable* entry : entries) {
        entry->print(out);
        out << '\n';
    }
}
