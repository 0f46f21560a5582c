#ifndef RUNTIME_MODEL_VARIABLE_INFO_H
#define RUNTIME_MODEL_VARIABLE_INFO_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One variable: its inclusive range, initial value and slot (its position in
// the table and in the state's value vector).
struct VariableEntry {
    int min;
    int max;
    int init;
    int index;
    std::string name;
};

// A table of variables with a name index, so that adding n variables costs
// O(n) lookups rather than O(n^2) compares.
class VariableInfo {
  public:
    VariableInfo() = default;
    VariableInfo(const VariableInfo&) = delete;
    VariableInfo& operator=(const VariableInfo&) = delete;

    int size() const { return static_cast<int>(table.size()); }
    // The slot of the entry with that name, or -1.
    int find(const std::string& name) const;
    // Appends {min, max, init, new size - 1, name} and answers the slot.
    // Raises RuntimeError "Duplicate variables added to VariableInfo." (table
    // unchanged) when the name is present.
    int add(const std::string& name, int min, int max, int init);
    // Raises RuntimeError "Index out of range in VariableInfo." when index,
    // taken as unsigned, is not below the size.
    const VariableEntry& at(int index) const;
    // at(find(name)): an unknown name raises the index error.
    const VariableEntry& lookup(const std::string& name) const;
    void clear();

    const std::vector<VariableEntry>& entries() const { return table; }

  private:
    std::vector<VariableEntry> table;
    std::unordered_map<std::string, int> slotOfName;
};

// The model's integer and boolean variables.
extern VariableInfo integerVariables;
// The variables declared meta and the verifier's internal counters.
extern VariableInfo metaVariables;

#endif
