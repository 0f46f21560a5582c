/*
 * Defines the two global variable tables and their operations, which keep a vector of entries and
 * a name-to-slot map in step.
 */
#include "runtime/model/variable_info.h"

#include "runtime/model/exceptions.h"

VariableInfo integerVariables;
VariableInfo metaVariables;

int VariableInfo::find(const std::string& name) const {
    const auto found = slotOfName.find(name);
    return found == slotOfName.end() ? -1 : found->second;
}

int VariableInfo::add(const std::string& name, int min, int max, int init) {
    if (find(name) != -1) {
        throw RuntimeError("Duplicate variables added to VariableInfo.");
    }
    const int index = static_cast<int>(table.size());
    table.push_back(VariableEntry{min, max, init, index, name});
    try {
        // If the map insert throws, the pushed entry is popped so that the table and the map keep
        // the same size.
        slotOfName.emplace(name, index);
    } catch (...) {
        table.pop_back();
        throw;
    }
    return index;
}

const VariableEntry& VariableInfo::at(int index) const {
    // The unsigned cast sends negative slots, such as the -1 from find, past the size, so they
    // raise the error too.
    if (static_cast<unsigned>(index) >= table.size()) {
        throw RuntimeError("Index out of range in VariableInfo.");
    }
    return table[static_cast<size_t>(index)];
}

const VariableEntry& VariableInfo::lookup(const std::string& name) const {
    return at(find(name));
}

void VariableInfo::clear() {
    table.clear();
    slotOfName.clear();
}
