/*
 * Implements the concrete variable kinds, each of which keeps its value in a different place.
 * Clock, regular and meta entries hold only an index and go to the PublicState for values, and to
 * the model's clock, integer or meta tables for names and ranges, on every call. Constant and
 * static entries hold the value themselves and ignore the state. Every setter defined here checks
 * the range before writing, so a refused value leaves everything unchanged. Location entries
 * compare the process's current location by pointer.
 */
#include "runtime/compiler/variable_kinds.h"

#include "runtime/expressions/public_state.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/limits.h"
#include "runtime/model/variable_info.h"

#include <ostream>

ConstantVariable::ConstantVariable(ZELK::SymbolRef symbol, int32_t constantValue)
    : Variable(std::move(symbol)), value(constantValue) {}

int32_t ConstantVariable::getValue(PublicState*) const {
    return value;
}

void ConstantVariable::print(std::ostream& out) const {
    out << getIndex() << ": const " << getName() << " = " << value;
}

ClockVariable::ClockVariable(ZELK::SymbolRef symbol, int32_t clockIndex)
    : Variable(std::move(symbol)), clock(clockIndex) {}

// Reads as the clock index itself, not as the clock's value, which is why a null state is accepted
// here; collectClocks depends on this.
int32_t ClockVariable::getValue(PublicState*) const {
    return clock;
}

bool ClockVariable::setValue(PublicState* state, int32_t value) {
    // Larger values would leave the range in which the zone library is exact.
    if (value < 0 || value > MAX_CLOCK_CONSTANT) {
        return false;
    }
    state->resetClock(static_cast<uint32_t>(clock), value);
    return true;
}

std::string ClockVariable::getName() const {
    return ClockInfo::at(static_cast<uint32_t>(clock)).name;
}

RegularVariable::RegularVariable(ZELK::SymbolRef symbol, int32_t integerIndex)
    : Variable(std::move(symbol)), slot(integerIndex) {}

int32_t RegularVariable::getValue(PublicState* state) const {
    return state->getIntegers()[slot];
}

bool RegularVariable::setValue(PublicState* state, int32_t value) {
    // at() throws std::out_of_range for a slot beyond the integer-variable table, and it does so
    // before anything is written.
    const VariableEntry& entry = integerVariables.at(slot);
    if (value < entry.min || value > entry.max) {
        return false;
    }
    state->getIntegers()[slot] = value;
    return true;
}

std::string RegularVariable::getName() const {
    return integerVariables.at(slot).name;
}

MetaVariable::MetaVariable(ZELK::SymbolRef symbol, int32_t metaIndex)
    : Variable(std::move(symbol)), slot(metaIndex) {}

int32_t MetaVariable::getValue(PublicState* state) const {
    return state->getMetaVariables()[slot];
}

bool MetaVariable::setValue(PublicState* state, int32_t value) {
    const VariableEntry& entry = metaVariables.at(slot);
    if (value < entry.min || value > entry.max) {
        return false;
    }
    state->getMetaVariables()[slot] = value;
    return true;
}

std::string MetaVariable::getName() const {
    return metaVariables.at(slot).name;
}

Location::Location(ZELK::SymbolRef symbol, int32_t processIndex, const ControlState* location)
    : Variable(std::move(symbol)), process(processIndex), controlState(location) {}

int32_t Location::getValue(PublicState* state) const {
    // Compares pointers, so the test is 1 only when the process stands in this very ControlState
    // object.
    return state->getLocation(process) == controlState ? 1 : 0;
}

std::string Location::getName() const {
    return controlState->name;
}

namespace {

// Example: [-3, 5] starts at 0, [2, 9] starts at 2, and [-9, -4] starts at -9.
int32_t firstValueIn(int32_t minimum, int32_t maximum) {
    return minimum <= 0 && 0 <= maximum ? 0 : minimum;
}

} // namespace

StaticVariable::StaticVariable(ZELK::SymbolRef symbol, std::string name, int32_t minimum,
                               int32_t maximum)
    : Variable(std::move(symbol)), ownName(std::move(name)), lower(minimum), upper(maximum),
      value(firstValueIn(minimum, maximum)) {}

int32_t StaticVariable::getValue(PublicState*) const {
    return value;
}

// The state is ignored because the value lives in this entry, so every state that reads it sees
// the same value.
bool StaticVariable::setValue(PublicState*, int32_t newValue) {
    if (newValue < lower || newValue > upper) {
        return false;
    }
    value = newValue;
    return true;
}

std::string StaticVariable::getName() const {
    return ownName;
}
